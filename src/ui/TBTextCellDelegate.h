#pragma once

#include <QStyledItemDelegate>

// The plain text cell of both tables: the model's display text in black, in
// selected rows too, on whatever the row has painted beneath; elided at the
// right, never wrapped.
class TBTextCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TBTextCellDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
