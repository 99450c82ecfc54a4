#pragma once

#include "ui/TBActionsCell.h"

#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>

// Paints the actions cell of a results row: its play (or pause) button and,
// unless hidden, its download button, with the pictures TBActionsCell picks.
// The cell of a row comes from the given function, asked at paint time.
class TBActionsCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using CellForRow = std::function<TBActionsCell(int row)>;

    explicit TBActionsCellDelegate(CellForRow cellForRow, QObject *parent = nullptr);

    // The picture ":/images/<name>.svg" at the button size for a screen's
    // pixel ratio; kept in the pixmap cache once drawn.
    static QPixmap image(const QString &name, qreal devicePixelRatio);
    // Draws a cell into rect.
    static void paintCell(QPainter *painter, const QRect &rect, const TBActionsCell &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    CellForRow m_cellForRow;
};
