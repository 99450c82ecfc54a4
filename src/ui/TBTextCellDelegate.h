#pragma once

#include <QStyledItemDelegate>

// The plain text cell of both tables: the model's display text in black, in
// selected rows too, on whatever the row has painted beneath; elided at the
// right, never wrapped. A text of AsideRole stands at the cell's right in
// grey, and the display text gives way to it.
class TBTextCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int AsideRole = Qt::UserRole + 40;

    explicit TBTextCellDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
