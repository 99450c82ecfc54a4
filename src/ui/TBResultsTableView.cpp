/*
 * Draws the result rows and turns raw mouse events into button clicks, row drags and a hover look.
 * Pointer moves, scrolling, resizing and model changes lead to evaluateHover, which compares the
 * row under the pointer with the row last drawn as hovered and repaints the hover cells of those
 * two. A press on a button is remembered and becomes a signal only when the release lands on the
 * same button of the same row; other presses go to the base view and may start a row drag.
 * Remembered row numbers are valid for one arrangement of the model, so setModel and
 * modelRowsChanged drop the hover and the pending press.
 */
#include "ui/TBResultsTableView.h"

#include "core/TBAudioItem.h"
#include "search/TBResultOrdering.h"
#include "ui/TBActionsCellDelegate.h"
#include "ui/TBResultsModel.h"
#include "ui/TBTableLook.h"
#include "ui/TBTextCellDelegate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <utility>

namespace {

// The columns whose look depends on the hover. A column that gains a hover look has to be added
// here, or its cells keep the old look when the pointer moves on.
const int kHoverColumns[] = {TBResultList::ActionsColumn, TBResultList::KbpsColumn, TBResultList::SizeColumn};

} // namespace

TBResultsTableView::TBResultsTableView(QWidget *parent) : QTableView(parent) {
    setObjectName(QStringLiteral("resultsTableView"));
    TBTableLook::apply(this);
    m_textDelegate = new TBTextCellDelegate(this);
    // The delegate fetches its cell through this callback, so what is painted and what
    // actionButtonAt tests come from the same actionsCell.
    m_actionsDelegate = new TBActionsCellDelegate([this](int row) { return actionsCell(row); }, this);
    setItemDelegate(m_textDelegate);
    setItemDelegateForColumn(TBResultList::ActionsColumn, m_actionsDelegate);
    // The pointer is followed over the rows whether or not a button is held.
    setMouseTracking(true);
    // The viewport is a widget of its own and receives the mouse events, so it needs the flag too.
    viewport()->setMouseTracking(true);
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

bool TBResultsTableView::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        m_altHeld = TBResultOrdering::altAfterKeyEvent(m_altHeld, key->modifiers(), key->key());
    }
    // Key events are only observed here; whether an event goes on to its target is left to the
    // base class.
    return QTableView::eventFilter(watched, event);
}

void TBResultsTableView::setCurrentRowTest(CurrentRowTest test) {
    m_isCurrentRow = std::move(test);
    viewport()->update();
}

void TBResultsTableView::setPlayingTest(PlayingTest test) {
    m_isPlaying = std::move(test);
    viewport()->update();
}

void TBResultsTableView::setModel(QAbstractItemModel *model) {
    // A view does not own its model, so the old one may live on and keep signalling. Its changes
    // must not reset the hover over the new one.
    for (const QMetaObject::Connection &connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    // Runs before the connects below: slots are called in the order they were connected, so the
    // base view has handled a change before modelRowsChanged looks for the row under the pointer.
    QTableView::setModel(model);
    m_hoverRow = -1;
    m_prevRow = -1;
    m_pressedButton = TBActionsCell::NoButton;
    if (!model)
        return;
    // The new model may arrive with a hover row already set. The call works on model(), so it has
    // to follow the base setModel.
    setModelHoverRow(-1);

    // Rows that move, arrive or leave under a still pointer change the row
    // under it; whatever the model did to its own hover row, take it again.
    m_modelConnections = {
        connect(model, &QAbstractItemModel::modelReset, this, &TBResultsTableView::modelRowsChanged),
        connect(model, &QAbstractItemModel::layoutChanged, this, &TBResultsTableView::modelRowsChanged),
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TBResultsTableView::modelRowsChanged),
        connect(model, &QAbstractItemModel::rowsInserted, this, &TBResultsTableView::modelRowsChanged),
    };

    QHeaderView *header = horizontalHeader();
    // The calls below address sections by index, so they run only when the model has exactly the
    // expected columns. Another model keeps the default header.
    if (header->count() == TBResultList::ColumnCount) {
        header->setStretchLastSection(false);
        header->setSectionResizeMode(TBResultList::ActionsColumn, QHeaderView::Fixed);
        header->setSectionResizeMode(TBResultList::ArtistColumn, QHeaderView::Stretch);
        header->setSectionResizeMode(TBResultList::TitleColumn, QHeaderView::Stretch);
        setColumnWidth(TBResultList::ActionsColumn, TBActionsCell::kPreferredWidth);
        // Wider where the header's text needs it (Russian titles are longer).
        TBTableLook::setColumnWidth(this, TBResultList::DurationColumn, 76);
        TBTableLook::setColumnWidth(this, TBResultList::KbpsColumn, 84);
        TBTableLook::setColumnWidth(this, TBResultList::SizeColumn, 84);
    }
}

TBResultsModel *TBResultsTableView::resultsModel() const {
    // Null without a model or with one of another type; callers have to test for it.
    return qobject_cast<TBResultsModel *>(model());
}

// Built anew on each call from the model, the two tests and m_hoverRow, so nothing has to be
// invalidated when one of them changes; a repaint is enough. A row without a track gives an empty
// cell.
TBActionsCell TBResultsTableView::actionsCell(int row) const {
    const TBResultsModel *results = resultsModel();
    const TBAudioItemPtr item = results ? results->audioItem(row) : nullptr;
    if (!item)
        return TBActionsCell();
    const bool play = m_isPlaying && m_isPlaying(*item);
    const bool current = m_isCurrentRow && m_isCurrentRow(row);
    // An invalid variant becomes nullopt, which keeps "no download state" apart from a status
    // whose value is 0.
    const QVariant download =
        results->index(row, TBResultList::ActionsColumn).data(TBResultList::DownloadStateRole);
    return TBActionsCell(item, play, row == m_hoverRow, current,
                         download.isValid() ? std::optional(DownloadStatus(download.toULongLong()))
                                            : std::nullopt);
}

TBActionsCell::Button TBResultsTableView::actionButtonAt(const QPoint &point, int *row) const {
    const QModelIndex index = indexAt(point);
    // The row is reported even when no button is hit: a point on the title in row 4 sets 4 and
    // returns NoButton, and a point off the cells sets -1.
    if (row)
        *row = index.isValid() ? index.row() : -1;
    if (!index.isValid() || index.column() != TBResultList::ActionsColumn)
        return TBActionsCell::NoButton;
    return actionsCell(index.row()).buttonAt(visualRect(index), point);
}

void TBResultsTableView::reloadActionButtonsOnHoverRow(int row) {
    const QAbstractItemModel *m = model();
    if (!m || row < 0 || row >= m->rowCount())
        return;
    for (const int column : kHoverColumns) {
        // Cells scrolled out of view are skipped, so updateCell is called just for rectangles that
        // touch the viewport.
        const QRect rect = visualRect(m->index(row, column));
        if (rect.isValid() && rect.intersects(viewport()->rect()))
            updateCell(rect);
    }
}

void TBResultsTableView::clearMouseHoverInfo() {
    m_hoverRow = -1;
    setModelHoverRow(-1);
    // m_prevRow is cleared after this, as it names the row to redraw. m_hoverRow and the model's
    // hover row are already -1, so the cells repaint without the hover look.
    if (m_prevRow != -1)
        reloadActionButtonsOnHoverRow(m_prevRow);
    m_prevRow = -1;
    updateCursor();
}

void TBResultsTableView::updateTrackingAreas() {
    // m_pointer is kept in viewport coordinates, so it stays right while the rows move beneath it.
    if (m_pointerInside)
        evaluateHover();
}

void TBResultsTableView::reloadPlayState() {
    viewport()->update();
}

void TBResultsTableView::updateCell(const QRect &rect) {
    viewport()->update(rect);
}

void TBResultsTableView::pointerMoved(const QPoint &point) {
    m_pointer = point;
    // While a mouse button is held, moves arrive from outside the viewport as well; these end the
    // hover.
    m_pointerInside = viewport()->rect().contains(point);
    evaluateHover();
}

void TBResultsTableView::pointerLeft() {
    m_pointerInside = false;
    clearMouseHoverInfo();
}

void TBResultsTableView::evaluateHover() {
    // The rectangle is tested again because the viewport may have shrunk since the last move,
    // leaving m_pointer outside with m_pointerInside still true.
    if (!m_pointerInside || !viewport()->rect().contains(m_pointer)) {
        if (m_prevRow != -1)
            clearMouseHoverInfo();
        return;
    }
    m_hoverRow = rowAt(m_pointer.y());
    // Going from row 2 to row 3 sets the model's hover row to 3, redraws the hover cells of both
    // rows and then remembers 3. Moves within row 3 redraw nothing. Empty space below the rows
    // counts as row -1.
    if (m_hoverRow != m_prevRow) {
        setModelHoverRow(m_hoverRow);
        if (m_prevRow != -1)
            reloadActionButtonsOnHoverRow(m_prevRow);
        if (m_hoverRow != -1)
            reloadActionButtonsOnHoverRow(m_hoverRow);
        m_prevRow = m_hoverRow;
    }
    // Outside the row test, since the pointer can move on or off a button without leaving the row.
    updateCursor();
}

void TBResultsTableView::setModelHoverRow(int row) {
    TBResultsModel *results = resultsModel();
    if (!results || results->hoverRow() == row)
        return;
    // The model would announce the change of both rows as changed data; the
    // hover cells are redrawn here instead, and only those.
    const QSignalBlocker blocker(results);
    results->setHoverRow(row);
}

void TBResultsTableView::updateCursor() {
    const bool overButton = m_pointerInside && actionButtonAt(m_pointer) != TBActionsCell::NoButton;
    // Qt sets this attribute in setCursor and clears it in unsetCursor, so it serves as the record
    // of the current state and no member is needed.
    const bool showsHand = viewport()->testAttribute(Qt::WA_SetCursor);
    if (overButton && !showsHand)
        viewport()->setCursor(Qt::PointingHandCursor);
    else if (!overButton && showsHand)
        viewport()->unsetCursor();
}

void TBResultsTableView::modelRowsChanged() {
    m_hoverRow = -1;
    // With no previous row, evaluateHover treats the row under the pointer as new even if its
    // number is the same, and passes it to the model again.
    m_prevRow = -1;
    setModelHoverRow(-1);
    // The pressed row number may now belong to another track, so a release after the change must
    // not act.
    m_pressedButton = TBActionsCell::NoButton;
    updateTrackingAreas();
}

void TBResultsTableView::paintEvent(QPaintEvent *event) {
    {
        // The inner scope ends this painter before the base view opens its own, as a widget takes
        // one active painter at a time. The order also puts the rows' background under the cells,
        // and the empty text and focus frame over them.
        QPainter painter(viewport());
        TBTableLook::paintRows(this, &painter, event->rect(), m_isCurrentRow);
    }
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    TBTableLook::paintEmptyText(this, &painter, m_emptyText);
    TBTableLook::paintFocusFrame(this, &painter);
}

void TBResultsTableView::setEmptyText(const QString &text) {
    if (text == m_emptyText)
        return;
    m_emptyText = text;
    viewport()->update();
}

bool TBResultsTableView::viewportEvent(QEvent *event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
        // The base view would redraw whole rows as the pointer crosses them;
        // the hover look here is drawn from the mouse moves alone.
        return true;
    case QEvent::Leave:
        pointerLeft();
        break;
    default:
        break;
    }
    return QTableView::viewportEvent(event);
}

void TBResultsTableView::setRowDragging(bool on) {
    // Switching in either direction also drops a drag that is under way, so its release reports no
    // move.
    m_rowDragging = on;
    m_dragRow = -1;
    m_dragging = false;
}

void TBResultsTableView::mouseMoveEvent(QMouseEvent *event) {
    pointerMoved(event->position().toPoint());
    if (m_dragRow >= 0 && (event->buttons() & Qt::LeftButton)) {
        // The drag waits until the pointer has gone far enough, so a slightly shaky click remains
        // a click. With a start distance of 10, a move by 6 and 3 gives 9 and does not start it; 6
        // and 4 does.
        if (!m_dragging && (event->position().toPoint() - m_dragStart).manhattanLength() >=
                               QApplication::startDragDistance()) {
            m_dragging = true;
            viewport()->setCursor(Qt::ClosedHandCursor);
        }
        if (m_dragging) {
            // From here on the base view does not see the moves, so the selection does not grow
            // along with the drag.
            event->accept();
            return;
        }
    }
    // Plain moves only change the hover look; with a button held the base
    // view extends the selection.
    if (event->buttons() != Qt::NoButton && m_pressedButton == TBActionsCell::NoButton)
        QTableView::mouseMoveEvent(event);
}

void TBResultsTableView::mousePressEvent(QMouseEvent *event) {
    const QPoint point = event->position().toPoint();
    // A press on a button does not reach the base view, so using the buttons leaves the selection
    // as it is.
    if (event->button() == Qt::LeftButton && actionButtonAt(point) != TBActionsCell::NoButton) {
        pressButton(point);
        event->accept();
        return;
    }
    // A press below the last row gives -1 and so cannot start a drag. The base view still gets the
    // press and selects as usual.
    m_dragRow = m_rowDragging && event->button() == Qt::LeftButton ? rowAt(point.y()) : -1;
    m_dragStart = point;
    m_dragging = false;
    QTableView::mousePressEvent(event);
}

void TBResultsTableView::mouseDoubleClickEvent(QMouseEvent *event) {
    // A quick second click on a button is one more click of the button, not a
    // double click of the row.
    const QPoint point = event->position().toPoint();
    // For two quick clicks Qt sends press, release, double click, release. The second click has no
    // press event of its own, so it is armed here for the release that follows.
    if (event->button() == Qt::LeftButton && actionButtonAt(point) != TBActionsCell::NoButton) {
        pressButton(point);
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void TBResultsTableView::mouseReleaseEvent(QMouseEvent *event) {
    // Any release ends the drag; exchange resets the members while keeping the old values for the
    // tests below.
    const int from = std::exchange(m_dragRow, -1);
    if (std::exchange(m_dragging, false) && event->button() == Qt::LeftButton) {
        viewport()->unsetCursor();
        updateCursor();
        // Below the last row is the last row.
        const int y = event->position().toPoint().y();
        int to = rowAt(y);
        // rowAt gives -1 when no row is hit, and the positive y picks out the space under the
        // rows. With 5 rows, a release under them gives 4; one above the viewport of an unscrolled
        // table stays at -1 and reports nothing. An empty model also ends at -1.
        if (to < 0 && y > 0 && model())
            to = model()->rowCount() - 1;
        event->accept();
        if (to >= 0 && to != from)
            Q_EMIT rowDragged(from, to);
        return;
    }
    if (m_pressedButton == TBActionsCell::NoButton || event->button() != Qt::LeftButton) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    int row = -1;
    const TBActionsCell::Button released = actionButtonAt(event->position().toPoint(), &row);
    // Copied and cleared before activate, so that handlers run by its signals find no press
    // pending.
    const TBActionsCell::Button pressed = m_pressedButton;
    const int pressedRow = m_pressedRow;
    m_pressedButton = TBActionsCell::NoButton;
    m_pressedRow = -1;
    event->accept();
    // Sliding off the button before letting go cancels the click, as does ending on the same
    // button of another row.
    if (released == pressed && row == pressedRow)
        activate(row, released);
}

void TBResultsTableView::pressButton(const QPoint &point) {
    int row = -1;
    m_pressedButton = actionButtonAt(point, &row);
    m_pressedRow = row;
}

void TBResultsTableView::activate(int row, TBActionsCell::Button button) {
    // The cell is read again at the release, so play or pause is chosen by the state at that
    // moment rather than at the press.
    const TBActionsCell cell = actionsCell(row);
    if (!cell.audioItem())
        return;
    const TBActionsCellRef ref{row, cell.audioItem()};
    switch (button) {
    case TBActionsCell::PlayButton:
        if (cell.play())
            Q_EMIT pauseButtonClicked(ref);
        else
            Q_EMIT playButtonClicked(ref);
        break;
    case TBActionsCell::DownloadButton:
        Q_EMIT downloadButtonClicked(ref);
        break;
    case TBActionsCell::NoButton:
        break;
    }
}

void TBResultsTableView::scrollContentsBy(int dx, int dy) {
    // The base view scrolls first, so that the row lookups below already see the new position.
    QTableView::scrollContentsBy(dx, dy);
    updateTrackingAreas();
    // Sideways scrolling changes the row's cells under the pointer but not the rows on screen.
    if (dy != 0)
        Q_EMIT visibleRowsChanged(firstVisibleRow(), visibleRowCount());
}

void TBResultsTableView::resizeEvent(QResizeEvent *event) {
    QTableView::resizeEvent(event);
    updateTrackingAreas();
    if (event->size().height() != event->oldSize().height())
        Q_EMIT visibleRowsChanged(firstVisibleRow(), visibleRowCount());
}

int TBResultsTableView::firstVisibleRow() const {
    return qMax(0, rowAt(0));
}

int TBResultsTableView::visibleRowCount() const {
    // At least 1, so the division below cannot be by zero.
    const int rowHeight = qMax(1, verticalHeader()->defaultSectionSize());
    // A row cut by the bottom edge counts.
    return (viewport()->height() + rowHeight - 1) / rowHeight + 1;
}
