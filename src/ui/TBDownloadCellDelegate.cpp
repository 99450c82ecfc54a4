/*
 * Places the bar of TBDownloadCell inside a table cell and suggests the column's size. The base
 * class's paint is not called, so no default text or selection background is drawn here.
 */
#include "ui/TBDownloadCellDelegate.h"

#include "ui/TBDownloadCell.h"
#include "ui/TBTableLook.h"

TBDownloadCellDelegate::TBDownloadCellDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QRect TBDownloadCellDelegate::barRect(const QRect &cell) {
    // A cell of 100 by 24 leaves a bar of 88 by 16.
    return cell.adjusted(kHorizontalInset, kVerticalInset, -kHorizontalInset, -kVerticalInset);
}

void TBDownloadCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const {
    if (!index.isValid())
        return;
    QFont font = option.font;
    font.setWeight(QFont::DemiBold);
    TBDownloadCell::fromIndex(index).draw(painter, QRectF(barRect(option.rect)), font);
}

QSize TBDownloadCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    // On each side the bar's inset plus the text margin of 6 inside the bar: a text 80 wide asks
    // for 104.
    return QSize(option.fontMetrics.horizontalAdvance(text) + 2 * (kHorizontalInset + 6),
                 TBTableLook::kRowHeight);
}
