/*
 * Turns keys, double clicks and drags into requests on the queue model, and paints the rows' look
 * around Qt's own table painting. Changing the queue resets the model and so clears the selection;
 * the handlers therefore gather the selected rows first, make the change, then pass the resulting
 * rows to selectRows. Playing is only asked for, with playRequested.
 */
#include "ui/TBPlayQueueView.h"

#include "ui/TBPlayQueueModel.h"
#include "ui/TBTableLook.h"
#include "ui/TBTextCellDelegate.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

TBPlayQueueView::TBPlayQueueView(QWidget *parent) : QTableView(parent) {
    setObjectName(QStringLiteral("playQueueView"));
    TBTableLook::apply(this);
    setItemDelegate(new TBTextCellDelegate(this));
    // Tab leaves the table for the next control instead of walking through its cells.
    setTabKeyNavigation(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropOverwriteMode(false);

    m_moveUp = makeAction(QKeySequence(Qt::CTRL | Qt::Key_Up), QStringLiteral("queueMoveUpAction"));
    connect(m_moveUp, &QAction::triggered, this, [this] { shiftSelection(-1); });
    m_moveDown = makeAction(QKeySequence(Qt::CTRL | Qt::Key_Down), QStringLiteral("queueMoveDownAction"));
    connect(m_moveDown, &QAction::triggered, this, [this] { shiftSelection(1); });
    m_remove = makeAction(QKeySequence(QKeySequence::Delete), QStringLiteral("queueRemoveAction"));
    connect(m_remove, &QAction::triggered, this, [this] {
        if (!m_model)
            return;
        const QList<int> rows = selectedRowList();
        // Taken before the removal, which clears the selection. If the last of five rows is
        // removed, min(4, 3) puts the cursor on row 3, the new last one.
        const int first = rows.isEmpty() ? 0 : rows.constFirst();
        m_model->removeTrackRows(rows);
        // The row after the removed ones takes the cursor, so Delete goes on down the queue.
        if (m_model->rowCount() > 0)
            selectRows({std::min(first, m_model->rowCount() - 1)});
    });
    m_play = makeAction(QKeySequence(Qt::Key_Return), QStringLiteral("queuePlayAction"));
    // Return and the keypad's Enter are different keys in Qt, so both are listed.
    m_play->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    connect(m_play, &QAction::triggered, this, [this] { playRow(currentIndex().row()); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { playRow(index.row()); });
}

QAction *TBPlayQueueView::makeAction(const QKeySequence &key, const QString &objectName) {
    auto *action = new QAction(this);
    action->setObjectName(objectName);
    action->setShortcut(key);
    // The key works only while this table itself has the focus, so Delete or Return elsewhere in
    // the window is left alone.
    action->setShortcutContext(Qt::WidgetShortcut);
    addAction(action);
    return action;
}

// The base class goes first: the header has no sections to size until the model is set. With any
// other kind of model m_model is null and the queue actions do nothing.
void TBPlayQueueView::setModel(QAbstractItemModel *model) {
    QTableView::setModel(model);
    m_model = qobject_cast<TBPlayQueueModel *>(model);
    if (!m_model)
        return;
    connect(m_model, &TBPlayQueueModel::rowsMoved, this, &TBPlayQueueView::selectRows);
    QHeaderView *header = horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(TBPlayQueueModel::TrackColumn, QHeaderView::Stretch);
    TBTableLook::setColumnWidth(this, TBPlayQueueModel::DurationColumn, 64);
}

void TBPlayQueueView::setEmptyText(const QString &text) {
    if (text == m_emptyText)
        return;
    m_emptyText = text;
    viewport()->update();
}

QList<int> TBPlayQueueView::selectedRowList() const {
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no order; sorted, the first entry is the topmost row, on which
    // the remove action relies.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TBPlayQueueView::selectRows(const QList<int> &rows) {
    if (!m_model || rows.isEmpty())
        return;
    QItemSelection selection;
    for (int row : rows)
        selection.select(m_model->index(row, 0), m_model->index(row, TBPlayQueueModel::ColumnCount - 1));
    // NoUpdate moves only the cursor; the next call then replaces the whole selection in one step.
    selectionModel()->setCurrentIndex(m_model->index(rows.constFirst(), 0), QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    scrollTo(m_model->index(rows.constFirst(), 0));
}

void TBPlayQueueView::shiftSelection(int step) {
    if (m_model)
        selectRows(m_model->shiftRows(selectedRowList(), step));
}

void TBPlayQueueView::playRow(int row) {
    if (!m_model)
        return;
    // The playing row, and row -1 when there is no current index, have no waiting index and ask
    // for nothing.
    if (const qsizetype index = m_model->waitingIndex(row); index >= 0)
        Q_EMIT playRequested(index);
}

// The row backgrounds go under the cells and the empty text over them. The inner block ends the
// first painter before the base class opens its own, as a widget can have only one active painter
// at a time.
void TBPlayQueueView::paintEvent(QPaintEvent *event) {
    {
        QPainter painter(viewport());
        TBTableLook::paintRows(this, &painter, event->rect(),
                               [this](int row) { return m_model && m_model->isPlayingRow(row); });
    }
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    TBTableLook::paintEmptyText(this, &painter, m_emptyText);
}
