/*
 * Draws one line of text per cell and leaves the background alone, since it does not call the base
 * class's paint. The cell is narrowed by the padding, then by the aside text if there is one, and
 * what is left decides where the main text is cut. sizeHint uses the same padding with the fixed
 * row height.
 */
#include "ui/TBTextCellDelegate.h"

#include "ui/TBTableLook.h"

#include <QPainter>

TBTextCellDelegate::TBTextCellDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void TBTextCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    const QRect rect = option.rect.adjusted(TBTableLook::kTextPadding, 0, -TBTableLook::kTextPadding, 0);
    if (rect.width() <= 0)
        return;
    painter->save();
    painter->setFont(option.font);
    QRect textRect = rect;
    if (const QString aside = index.data(AsideRole).toString(); !aside.isEmpty()) {
        const int width = option.fontMetrics.horizontalAdvance(aside);
        painter->setPen(QColor(0x6E, 0x6E, 0x6E));
        painter->drawText(rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, aside);
        // In a 200 px cell at 0 the padded right edge is 191; an aside of 30 px moves it to 191 -
        // 30 - 16 = 145.
        textRect.setRight(rect.right() - width - 2 * TBTableLook::kTextPadding);
    }
    painter->setPen(Qt::black);
    const QString shown = option.fontMetrics.elidedText(text, Qt::ElideRight, qMax(0, textRect.width()));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter->restore();
}

QSize TBTextCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    return QSize(option.fontMetrics.horizontalAdvance(text) + 2 * TBTableLook::kTextPadding,
                 TBTableLook::kRowHeight);
}
