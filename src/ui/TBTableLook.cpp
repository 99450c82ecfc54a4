/*
 * Gives tables a common appearance through static functions that keep no state of their own. apply
 * sets up a view's behaviour, palette and header, while the paint functions draw with the caller's
 * painter in viewport coordinates. paintRows fills whole rows, so it has to come before the cells
 * are drawn or it would cover their text; paintFocusFrame comes after them. setColumnWidth
 * measures the header, so it should follow apply, whose style sheet sets the padding that is
 * measured.
 */
#include "ui/TBTableLook.h"

#include "ui/TBColor.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QTableView>

#include <algorithm>

QColor TBTableLook::selectionColor() {
    return pxColorWithHexValue(QStringLiteral("c8e6f4"));
}

QColor TBTableLook::currentRowMiddleColor() {
    return pxColorWithHexValue(QStringLiteral("e9f0f4"));
}

QColor TBTableLook::separatorColor() {
    return pxColorWithHexValue(QStringLiteral("EDF0F3"));
}

QColor TBTableLook::focusColor() {
    return pxColorWithHexValue(QStringLiteral("0099DC"));
}

QColor TBTableLook::headerTextColor() {
    return pxColorWithHexValue(QStringLiteral("6B7782"));
}

TBTableLook::RowLook TBTableLook::rowLook(bool selected, bool current) {
    if (selected)
        return SelectedRow;
    return current ? CurrentRow : PlainRow;
}

void TBTableLook::apply(QTableView *view) {
    if (!view)
        return;
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    QHeaderView *rows = view->verticalHeader();
    rows->hide();
    // The style's own minimum could be taller than kRowHeight, so it is replaced as well; Fixed
    // then keeps the user from resizing rows.
    rows->setMinimumSectionSize(kRowHeight);
    rows->setDefaultSectionSize(kRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    // Any selection fill, ours or the style's, uses the same colour, and text
    // stays dark on it.
    QPalette palette = view->palette();
    // Both groups get the same colours, so a selection does not change its look when the window
    // stops being the active one.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, selectionColor());
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::Text, Qt::black);
    }
    view->setPalette(palette);

    QHeaderView *header = view->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionsMovable(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(24);
    header->setFixedHeight(kHeaderHeight);
    // name() gives the colour as "#rrggbb"; mid(1) drops the "#", which the style sheet text
    // already holds before %1.
    header->setStyleSheet(QStringLiteral("QHeaderView { background: #FFFFFF; border: none; }"
                                         "QHeaderView::section { background: #FFFFFF; color: #%1;"
                                         " border: none; border-bottom: 1px solid #DDE2E7;"
                                         " border-right: 1px solid #EDF0F3; padding: 0px 6px 0px %2px; }")
                              .arg(headerTextColor().name().mid(1).toUpper())
                              .arg(kTextPadding));
}

void TBTableLook::setColumnWidth(QTableView *view, int column, int width) {
    QHeaderView *header = view->horizontalHeader();
    // Measured as the header measures a section: its text, its padding and,
    // while shown, the sort indicator; measured with the indicator either way,
    // as any column may come to carry it.
    const bool indicatorShown = header->isSortIndicatorShown();
    header->setSortIndicatorShown(true);
    const int needed = header->sectionSizeHint(column);
    header->setSortIndicatorShown(indicatorShown);
    // A wish of 40 with a header needing 62 gives 62; a wish of 100 stays 100.
    view->setColumnWidth(column, std::max(width, needed));
}

void TBTableLook::paintRows(const QTableView *view, QPainter *painter, const QRect &dirty,
                            const std::function<bool(int row)> &isCurrentRow) {
    const QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model || !painter || model->rowCount() == 0)
        return;
    // rowAt gives -1 where no row lies. With three rows of 28 px, unscrolled, and dirty reaching
    // down to 199, the bottom finds none, so last becomes 2, the final row.
    int first = view->rowAt(dirty.top());
    int last = view->rowAt(dirty.bottom());
    if (first < 0)
        first = 0;
    if (last < 0)
        last = model->rowCount() - 1;
    const int width = view->viewport()->width();
    const QItemSelectionModel *selection = view->selectionModel();
    for (int row = first; row <= last; ++row) {
        const QRect rect(0, view->rowViewportPosition(row), width, view->rowHeight(row));
        // Rows are visited from top to bottom, so once one starts below dirty the rest do too.
        if (rect.top() > dirty.bottom())
            break;
        const bool selected = selection && selection->isRowSelected(row, QModelIndex());
        // isCurrentRow is asked just for unselected rows, and it is tested first because calling
        // an empty std::function throws.
        const bool current = !selected && isCurrentRow && isCurrentRow(row);
        switch (rowLook(selected, current)) {
        case SelectedRow:
            painter->fillRect(rect, selectionColor());
            break;
        case CurrentRow:
            paintCurrentRow(painter, rect);
            break;
        case PlainRow:
            break;
        }
        // Selected rows run together as one block.
        if (!selected)
            painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), separatorColor());
    }
}

void TBTableLook::paintCurrentRow(QPainter *painter, const QRect &rect) {
    // right() is left + width - 1, so 1 is added to span the full width: a rect at 0 of width 100
    // runs from 0 to 100, with the tint strongest at 50. Equal y values make the gradient purely
    // horizontal.
    QLinearGradient band(rect.left(), 0, rect.right() + 1, 0);
    band.setColorAt(0.0, Qt::white);
    band.setColorAt(0.5, currentRowMiddleColor());
    band.setColorAt(1.0, Qt::white);
    painter->fillRect(rect, band);
}

void TBTableLook::paintEmptyText(const QTableView *view, QPainter *painter, const QString &text) {
    const QAbstractItemModel *model = view->model();
    // A view without a model counts as empty too.
    if (text.isEmpty() || (model && model->rowCount() > 0))
        return;
    const QRect area = view->viewport()->rect().adjusted(kTextPadding * 3, 0, -kTextPadding * 3, 0);
    painter->save();
    painter->setPen(headerTextColor());
    painter->drawText(area, int(Qt::AlignCenter | Qt::TextWordWrap), text);
    painter->restore();
}

void TBTableLook::paintFocusFrame(const QTableView *view, QPainter *painter) {
    const QModelIndex current = view->currentIndex();
    if (!view->hasFocus() || !current.isValid())
        return;
    const QRect row(0, view->rowViewportPosition(current.row()), view->viewport()->width(),
                    view->rowHeight(current.row()));
    // Two lines across the row, above and below its cells' content.
    painter->fillRect(QRect(row.left(), row.top(), row.width(), 2), focusColor());
    painter->fillRect(QRect(row.left(), row.bottom() - 1, row.width(), 2), focusColor());
}
