/*
 * Connects the results table to the player, the download queue and the search requests, mostly
 * through the signals and callbacks set up in the constructor. Row numbers taken from the
 * selection are turned into tracks through the application's result list, so table and list have
 * to describe the same rows at the time of a call. The state of the download button is not tracked
 * step by step but worked out anew from the selection and the queue after each reported change.
 */
#include "ui/TBResultsPane.h"

#include "application/TBApplication.h"
#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadQueue.h"
#include "player/TBPlayerController.h"
#include "search/TBResultList.h"
#include "search/TBResultOrdering.h"
#include "search/TBSearchRequests.h"
#include "ui/TBDownloadsPane.h"
#include "ui/TBResultsMenu.h"
#include "ui/TBResultsModel.h"
#include "ui/TBResultsTableView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TBResultsPane::TBResultsPane(TBApplication *app, QWidget *parent) : QWidget(parent), m_app(app) {
    setObjectName(QStringLiteral("resultsPane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_model = new TBResultsModel(app->resultList(), this);
    m_table = new TBResultsTableView(this);
    m_table->setObjectName(QStringLiteral("resultsTableView"));
    m_table->setModel(m_model);
    m_table->setCurrentRowTest([app](int row) { return app->isCurrentAudioRow(row); });
    TBPlayerController *player = app->playerController();
    // Tracks are compared by URL, not by row or pointer, so the playing track is still recognised
    // when a new list holds it in another object or at another row.
    m_table->setPlayingTest([player](const TBAudioItem &item) {
        const TBAudioItemPtr current = player->currentAudioItem();
        return current && player->isPlaying() && current->url() == item.url();
    });
    connect(m_table, &TBResultsTableView::playButtonClicked, player,
            &TBPlayerController::playFromActionsCell);
    connect(m_table, &TBResultsTableView::pauseButtonClicked, player,
            [player](const TBActionsCellRef &) { player->stopMusic(); });
    connect(m_table, &TBResultsTableView::downloadButtonClicked, app, [app](const TBActionsCellRef &cell) {
        app->downloadQueue()->addDownloadFromAudioItem(cell.audioItem);
    });
    m_model->attachHeader(m_table->horizontalHeader());
    //% "Type a phrase or paste a VK link"
    m_table->setEmptyText(qtTrId("EMPTY_RESULTS"));
    layout->addWidget(m_table);

    m_addListButton =
        TBDownloadsPane::makeButton("DOWNLOAD_SELECTED", QStringLiteral("downloadSelectedButton"), this);

    TBSearchRequests *search = app->searchRequests();
    // The rows on screen are probed first.
    connect(m_table, &TBResultsTableView::visibleRowsChanged, search, &TBSearchRequests::setVisibleRows);
    // The signal above fires on scrolling and on a change of height, so the range at the start has
    // to be passed by hand.
    search->setVisibleRows(m_table->firstVisibleRow(), m_table->visibleRowCount());
    connect(m_table, &QAbstractItemView::doubleClicked, search,
            [this](const QModelIndex &index) { activateRow(index.row()); });
    // The selection model is created by setModel, so this connection has to come after it. Giving
    // the table another model would bring a new selection model that is not connected here.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TBResultsPane::updateAddListButton);
    // A model reset empties the selection without a selectionChanged signal, so the button needs
    // this second trigger.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TBResultsPane::updateAddListButton);
    connect(m_addListButton, &QPushButton::clicked, app->downloadQueue(), [this] { downloadSelected(); });
    connect(app->downloadQueue(), &TBDownloadQueue::addListButtonUpdateRequested, this,
            [this] { updateAddListButton(); });

    player->setSelectedRow([this] { return firstSelectedRow(); });
    // The rows whose play/pause look changed (old and new current track).
    connect(player, &TBPlayerController::rowsChanged, m_model, [this](const QList<int> &rows) {
        for (int row : rows) {
            m_model->refreshActionsCell(row);
        }
        // The band of the current track runs across the whole row; refreshing the actions cells
        // alone would leave it on the old row.
        m_table->reloadPlayState();
    });
    // The playing row's button shows pause or play: redraw when that flips,
    // not on every tick of the time fields.
    connect(player, &TBPlayerController::uiStateChanged, m_table,
            [this, playing = false](const TBPlayerUIState &state) mutable {
                // `playing` lives in the lambda between calls and starts as false: the states
                // false, true, true, false cause two redraws.
                if (state.playing != playing) {
                    playing = state.playing;
                    m_table->reloadPlayState();
                }
            });
    m_menu = new TBResultsMenu(this, app);
}

QList<QWidget *> TBResultsPane::tabOrder() const {
    return {m_addListButton, m_table};
}

void TBResultsPane::showSearchFinished(const QString &sought) {
    if (!m_app->resultList()->results().isEmpty()) {
        // A new list shows from its first row.
        m_table->scrollToTop();
        // Set even though rows now cover it, so that an earlier "Nothing found" does not come back
        // when the list is emptied later.
        m_table->setEmptyText(qtTrId("EMPTY_RESULTS"));
        return;
    }
    if (sought.isEmpty()) {
        m_table->setEmptyText(tbText("PROCESS_SEARCH_EMPTY_TEXT"));
        return;
    }
    //% "Nothing found for “%@”"
    m_table->setEmptyText(tbFormat("EMPTY_RESULTS_NOTHING_FOUND", sought));
}

void TBResultsPane::activateRow(int row) {
    const QList<TBAudioItemPtr> &results = m_app->resultList()->results();
    // The calls to results.at below have no range check of their own. They rely on this answer,
    // made from the row and the list's size, being neither Play nor Download for a row outside the
    // list.
    const TBDoubleClickAction action = TBResultOrdering::doubleClickAction(
        row, results.size(), TBSettings::integerValue(TBSettings::DownloadOnDoubleClick),
        m_table->isAltHeld());
    if (action == TBDoubleClickAction::Play)
        m_app->playerController()->playFromActionsCell(TBActionsCellRef{row, results.at(row)});
    else if (action == TBDoubleClickAction::Download)
        m_app->downloadQueue()->addDownloadFromAudioItem(results.at(row));
}

int TBResultsPane::playRow() const {
    const QItemSelectionModel *selection = m_table->selectionModel();
    if (!selection)
        return -1;
    const QModelIndex current = m_table->currentIndex();
    // The cursor can rest on a row that is not selected, as after a Ctrl-click that deselects it,
    // so its validity alone is not enough.
    if (current.isValid() && selection->isRowSelected(current.row(), current.parent()))
        return current.row();
    int row = -1;
    // selectedRows promises no order, hence the minimum: rows listed as 7, 3, 5 give 3.
    for (const QModelIndex &index : selection->selectedRows())
        row = row < 0 ? index.row() : std::min(row, index.row());
    return row;
}

// Takes neither the cursor nor the lowest number into account: a selection listed as 7, 3, 5 gives
// 7 here.
int TBResultsPane::firstSelectedRow() const {
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

QList<TBAudioItemPtr> TBResultsPane::selectedTracks() const {
    const QList<TBAudioItemPtr> &results = m_app->resultList()->results();
    QList<int> rows;
    // selectedRows reports a row only when all its columns are selected.
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QList<TBAudioItemPtr> tracks;
    for (int row : rows) {
        // Rows the list no longer reaches are skipped: with 4 results, the selected rows 1 and 6
        // yield one track.
        if (row >= 0 && row < results.size())
            tracks.append(results.at(row));
    }
    return tracks;
}

void TBResultsPane::downloadSelected() {
    // In the order of the list, not the order the rows were picked in.
    m_app->downloadQueue()->clickDownloadTheList(selectedTracks());
    // Tracks just queued count as present in the queue, so the button is worked out again at once.
    updateAddListButton();
}

void TBResultsPane::updateAddListButton() {
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows()) {
        rows.append(index.row());
    }
    // The rows go in as the selection lists them, unsorted. The callback tells whether a track
    // already has an entry in the download queue.
    m_addListButton->setEnabled(TBResultOrdering::addListButtonEnabled(
        m_app->resultList()->results(), rows,
        [this](const TBAudioItem &track) { return m_app->downloadQueue()->entryFor(track) != nullptr; }));
}
