/*
 * Draws the play and download buttons of a results row straight into the cell, with no widgets.
 * For a valid index, paint asks the stored function for that row's TBActionsCell and passes it to
 * paintCell, which takes the pictures and positions from it. The pictures come from image, which
 * shares them through Qt's application-wide pixmap cache.
 */
#include "ui/TBActionsCellDelegate.h"

#include "ui/TBTableLook.h"

#include <QIcon>
#include <QPainter>
#include <QPixmapCache>

TBActionsCellDelegate::TBActionsCellDelegate(CellForRow cellForRow, QObject *parent)
    : QStyledItemDelegate(parent), m_cellForRow(std::move(cellForRow)) {}

QPixmap TBActionsCellDelegate::image(const QString &name, qreal devicePixelRatio) {
    // The ratio is part of the key, so a screen at 2 does not reuse the 20 pixel picture made for
    // 1 but gets its own of 40 device pixels.
    const QString key = QStringLiteral("tb-actions:%1@%2").arg(name).arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const QSize size(TBActionsCell::kButtonSize, TBActionsCell::kButtonSize);
    pixmap = QIcon(QStringLiteral(":/images/%1.svg").arg(name)).pixmap(size, devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void TBActionsCellDelegate::paintCell(QPainter *painter, const QRect &rect, const TBActionsCell &cell) {
    // A default-made cell has no track and leaves the rectangle untouched.
    if (!painter || !cell.audioItem())
        return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    painter->drawPixmap(TBActionsCell::playButtonRect(rect), image(cell.shownPlayImage(), ratio));
    if (!cell.downloadButtonHidden())
        painter->drawPixmap(TBActionsCell::downloadButtonRect(rect), image(cell.shownDownloadImage(), ratio));
}

void TBActionsCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const {
    // Calling an empty std::function would throw in the middle of painting.
    if (!m_cellForRow || !index.isValid())
        return;
    paintCell(painter, option.rect, m_cellForRow(index.row()));
}

QSize TBActionsCellDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return QSize(TBActionsCell::kPreferredWidth, TBTableLook::kRowHeight);
}
