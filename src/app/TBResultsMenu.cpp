#include "app/TBResultsMenu.h"

#include "app/TBMainWindow.h"
#include "core/TBConfiguration.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadQueue.h"
#include "player/TBPlayerController.h"
#include "search/TBSearchController.h"
#include "ui/TBResultsTableView.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMenu>

#include <algorithm>

TBResultsMenu::TBResultsMenu(TBMainWindow *window) : QObject(window), m_window(window) {
    TBResultsTableView *table = window->resultsTableView();
    m_menu = new QMenu(table);
    m_menu->setObjectName(QStringLiteral("resultsMenu"));
    //% "&Play"
    m_play = m_menu->addAction(qtTrId("RESULTS_MENU_PLAY"), this, [this] {
        const int row = playRow();
        if (row >= 0)
            m_window->playerController()->playFromActionsCell(
                {row, m_window->searchController()->results().at(row)});
    });
    //% "&Download"
    m_download = m_menu->addAction(qtTrId("RESULTS_MENU_DOWNLOAD"), this, [this] {
        for (const TBAudioItemPtr &track : selectedTracks())
            m_window->downloadQueue()->addDownloadFromAudioItem(track);
    });
    //% "&Add to My Music"
    m_addToVK = m_menu->addAction(qtTrId("RESULTS_MENU_ADD_TO_VK"), this, [this] {
        for (const TBAudioItemPtr &track : selectedTracks())
            m_window->playerController()->addToVK(track);
    });
    m_menu->addSeparator();
    //% "&Copy Link to the Track"
    m_copyLink = m_menu->addAction(qtTrId("RESULTS_MENU_COPY_LINK"), this, [this] {
        const QList<TBAudioItemPtr> tracks = selectedTracks();
        QStringList links;
        for (const TBAudioItemPtr &track : tracks)
            links.append(trackLink(TBConfiguration::shared().vkDomain(), *track));
        QGuiApplication::clipboard()->setText(links.join(u'\n'));
    });
    //% "&Search for This Artist"
    m_searchArtist = m_menu->addAction(qtTrId("RESULTS_MENU_SEARCH_ARTIST"), this, [this] {
        const QList<TBAudioItemPtr> tracks = selectedTracks();
        if (!tracks.isEmpty())
            m_window->searchController()->startSearchWithPhrase(tracks.first()->artist());
    });

    table->viewport()->installEventFilter(this);
    auto *shiftF10 = new QAction(table);
    shiftF10->setObjectName(QStringLiteral("resultsMenuKeyAction"));
    shiftF10->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)});
    shiftF10->setShortcutContext(Qt::WidgetShortcut);
    table->addAction(shiftF10);
    connect(shiftF10, &QAction::triggered, this, &TBResultsMenu::popupAtCursorRow);
}

bool TBResultsMenu::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::ContextMenu)
        return QObject::eventFilter(watched, event);
    auto *request = static_cast<QContextMenuEvent *>(event);
    if (request->reason() != QContextMenuEvent::Mouse) {
        popupAtCursorRow();
        return true;
    }
    // A right click on a row outside the selection selects that row.
    TBResultsTableView *table = m_window->resultsTableView();
    const QModelIndex at = table->indexAt(request->pos());
    if (at.isValid() && !table->selectionModel()->isRowSelected(at.row(), at.parent())) {
        table->setCurrentIndex(at);
        table->selectRow(at.row());
    }
    popup(request->pos());
    return true;
}

QString TBResultsMenu::trackLink(const QString &domain, const TBAudioItem &track) {
    return QStringLiteral("https://%1/audio%2_%3").arg(domain, track.owner_id(), track.vkID());
}

QList<TBAudioItemPtr> TBResultsMenu::selectedTracks() const {
    const QList<TBAudioItemPtr> &results = m_window->searchController()->results();
    QList<int> rows;
    for (const QModelIndex &index : m_window->resultsTableView()->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QList<TBAudioItemPtr> tracks;
    for (int row : rows) {
        if (row >= 0 && row < results.size())
            tracks.append(results.at(row));
    }
    return tracks;
}

int TBResultsMenu::playRow() const {
    TBResultsTableView *table = m_window->resultsTableView();
    const QItemSelectionModel *selection = table->selectionModel();
    const QModelIndex current = table->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), current.parent()))
        return current.row();
    int row = -1;
    for (const QModelIndex &index : selection->selectedRows())
        row = row < 0 ? index.row() : std::min(row, index.row());
    return row;
}

void TBResultsMenu::updateEntries() {
    const QList<TBAudioItemPtr> tracks = selectedTracks();
    const bool any = !tracks.isEmpty();
    m_play->setEnabled(any);
    m_download->setEnabled(any);
    m_addToVK->setEnabled(any && m_window->isUserLoggedIn());
    m_copyLink->setEnabled(any);
    m_searchArtist->setEnabled(any && !tracks.first()->artist().isEmpty());
}

void TBResultsMenu::popupAtCursorRow() {
    const TBResultsTableView *table = m_window->resultsTableView();
    const QModelIndex current = table->currentIndex();
    popup(current.isValid() ? table->visualRect(current).center() : QPoint(0, 0));
}

void TBResultsMenu::popup(const QPoint &viewportPoint) {
    updateEntries();
    m_menu->popup(m_window->resultsTableView()->viewport()->mapToGlobal(viewportPoint));
}
