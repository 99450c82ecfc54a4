#include "ui/TBActionsCellDelegate.h"

#include "ui/TBTableLook.h"

#include <QHash>
#include <QIcon>
#include <QPainter>

TBActionsCellDelegate::TBActionsCellDelegate(CellForRow cellForRow, QObject *parent)
    : QStyledItemDelegate(parent), m_cellForRow(std::move(cellForRow)) {}

QPixmap TBActionsCellDelegate::image(const QString &name, qreal devicePixelRatio) {
    // Four pictures, one or two pixel ratios: a handful of entries.
    static QHash<QString, QPixmap> cache;
    const QString key = name + QLatin1Char('@') + QString::number(devicePixelRatio);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return found.value();
    const QSize size(TBActionsCell::kButtonSize, TBActionsCell::kButtonSize);
    QPixmap pixmap = QIcon(QStringLiteral(":/images/%1.svg").arg(name)).pixmap(size, devicePixelRatio);
    cache.insert(key, pixmap);
    return pixmap;
}

void TBActionsCellDelegate::paintCell(QPainter *painter, const QRect &rect, const TBActionsCell &cell) {
    if (!painter || !cell.audioItem())
        return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    painter->drawPixmap(TBActionsCell::playButtonRect(rect), image(cell.shownPlayImage(), ratio));
    if (!cell.downloadButtonHidden())
        painter->drawPixmap(TBActionsCell::downloadButtonRect(rect), image(cell.shownDownloadImage(), ratio));
}

void TBActionsCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const {
    if (!m_cellForRow || !index.isValid())
        return;
    paintCell(painter, option.rect, m_cellForRow(index.row()));
}

QSize TBActionsCellDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return QSize(TBActionsCell::kPreferredWidth, TBTableLook::kRowHeight);
}
