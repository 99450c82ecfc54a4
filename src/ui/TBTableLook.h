#pragma once

#include <QColor>

#include <functional>

class QPainter;
class QRect;
class QTableView;

// The look both tables share: rows about 28 px high without a grid, a thin
// separator under each row, a quiet header, the selection colour "c8e6f4"
// and, in the results table, a white to "e9f0f4" to white band across the
// row of the current track, and a frame around the current row of the table
// that has the keyboard.
class TBTableLook {
public:
    enum RowLook { PlainRow, SelectedRow, CurrentRow };

    static constexpr int kRowHeight = 28;
    static constexpr int kHeaderHeight = 26;
    static constexpr int kTextPadding = 8;

    static QColor selectionColor();
    static QColor currentRowMiddleColor();
    static QColor separatorColor();
    static QColor headerTextColor();

    // A selected row has the selection colour, also when it holds the current
    // track; an unselected current row gets the band.
    static RowLook rowLook(bool selected, bool current);

    // Rows, header, selection and palette of a table.
    static void apply(QTableView *view);
    // Sets the column's width to `width`, or wider where its header's text
    // (in the language installed) needs more, with room for the sort indicator.
    static void setColumnWidth(QTableView *view, int column, int width);
    // Paints the backgrounds of the rows that meet dirty (viewport
    // coordinates) and the separators under them. isCurrentRow may be empty.
    static void paintRows(const QTableView *view, QPainter *painter, const QRect &dirty,
                          const std::function<bool(int row)> &isCurrentRow);
    // When the view has no rows: text in the middle of its viewport, in the
    // header's quiet colour, wrapped to the viewport's width.
    static void paintEmptyText(const QTableView *view, QPainter *painter, const QString &text);
    // The band of the current track's row over rect.
    static void paintCurrentRow(QPainter *painter, const QRect &rect);
    // While the view has the keyboard: a frame in focusColor() around its
    // current row (two lines across it, top and bottom), painted over the cells.
    static QColor focusColor();
    static void paintFocusFrame(const QTableView *view, QPainter *painter);
};
