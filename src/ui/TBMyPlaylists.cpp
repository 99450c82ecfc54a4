/*
 * Connects the playlists panel, the results' context menu and the results table to the playlist
 * service and the search requests. A user's action becomes a request, and the list on screen
 * changes when the service or the search reports back. Opening a playlist is a search: m_opening
 * and m_linked hold what is under way, and searchFinished turns them into m_open and m_shownLink,
 * which describe the list shown. Edits of the open playlist wait for their answer through whenDone
 * and then check that the same playlist is still open. Rows on screen are changed by copying
 * unsortedResults, editing the copy and passing it to replaceResults.
 */
#include "ui/TBMyPlaylists.h"

#include "account/TBSignIn.h"
#include "application/TBApplication.h"
#include "core/TBAudioItem.h"
#include "core/TBTranslations.h"
#include "search/TBCoverCache.h"
#include "search/TBPlaylists.h"
#include "search/TBResultList.h"
#include "search/TBSearchRequests.h"
#include "ui/TBAlternativeSearchView.h"
#include "ui/TBPlaylistsView.h"
#include "ui/TBResultsMenu.h"
#include "ui/TBResultsPane.h"
#include "ui/TBResultsTableView.h"
#include "ui/TBSearchBar.h"
#include "ui/TBSearchPane.h"

#include <QIcon>
#include <QItemSelectionModel>
#include <QSet>
#include <QShortcut>

#include <algorithm>
#include <utility>

TBMyPlaylists::TBMyPlaylists(TBApplication *app, TBSearchPane *searchPane, TBResultsPane *resultsPane,
                             QObject *parent)
    : QObject(parent), m_app(app), m_searchPane(searchPane), m_resultsPane(resultsPane),
      m_playlists(app->playlists()), m_view(new TBPlaylistsView) {
    searchPane->alternativeView()->addSection(m_view);

    connect(m_view, &TBPlaylistsView::shown, this, &TBMyPlaylists::fetchOnce);
    // Signing in or out may change whose playlists are wanted, so the next fetchOnce asks again.
    connect(m_app, &TBApplication::signedIn, this, [this] { m_fetched = false; });
    connect(m_app, &TBApplication::signedOut, this, [this] { m_fetched = false; });
    connect(m_playlists, &TBPlaylists::playlistsChanged, this, &TBMyPlaylists::showList);
    // Fills in covers that showList did not find in the cache. Several playlists can share an
    // address, so the loop goes on after a match.
    connect(m_app->coverCache(), &TBCoverCache::coverReady, this,
            [this](const QString &url, const QString &file) {
                const QList<TBPlaylist> &all = m_playlists->playlists();
                for (int row = 0; row < all.size(); ++row) {
                    if (all.at(row).cover.toString() == url)
                        m_view->setCover(row, QIcon(file));
                }
            });

    // Turns a row of the panel into its playlist, relying on showList adding entries in the order
    // of playlists(). It returns a copy, which stays valid if the list changes, and nothing for a
    // row out of range, so that the handlers below do nothing.
    const auto at = [this](int row) -> std::optional<TBPlaylist> {
        const QList<TBPlaylist> &all = m_playlists->playlists();
        return row >= 0 && row < all.size() ? std::optional(all.at(row)) : std::nullopt;
    };
    connect(m_view, &TBPlaylistsView::openRequested, this, [this, at](int row) {
        if (const auto playlist = at(row))
            open(*playlist);
    });
    connect(m_view, &TBPlaylistsView::createRequested, m_playlists,
            [this](const QString &title) { m_playlists->create(title); });
    connect(m_view, &TBPlaylistsView::renameRequested, this, [this, at](int row, const QString &title) {
        if (const auto playlist = at(row))
            m_playlists->rename(*playlist, title);
    });
    connect(m_view, &TBPlaylistsView::deleteRequested, this, [this, at](int row) {
        if (const auto playlist = at(row))
            m_playlists->remove(*playlist);
    });
    connect(m_view, &TBPlaylistsView::addSelectedRequested, this, [this, at](int row) {
        if (const auto playlist = at(row))
            addTracks(*playlist, selectedTracks());
    });
    // Follows the link whose tracks are on screen, not one that is still loading.
    connect(m_view, &TBPlaylistsView::followRequested, this, [this] {
        if (m_shownLink)
            m_playlists->follow(m_shownLink->ownerId, m_shownLink->id, m_shownLink->accessKey);
    });
    // Runs for every kind of action, so each step checks which one ended. The menu's loading state
    // is cleared after a failure too, or it would go on waiting.
    connect(m_playlists, &TBPlaylists::finished, this, [this](TBPlaylists::Action action, bool succeeded) {
        if (action == TBPlaylists::Action::List) {
            // Asked for again when next wanted.
            if (!succeeded)
                m_fetched = false;
            m_resultsPane->menu()->setPlaylistsLoading(false);
        }
        // A new playlist stands first: it is the one to add to next.
        if (action == TBPlaylists::Action::Create && succeeded)
            m_view->setCurrentRow(0);
        if (action == TBPlaylists::Action::Follow && succeeded)
            m_view->setFollowable(false);
    });

    TBSearchRequests *search = m_app->searchRequests();
    connect(search, &TBSearchRequests::searchFinished, this, &TBMyPlaylists::searchFinished);
    connect(search, &TBSearchRequests::searchStarted, this, &TBMyPlaylists::searchStarted);
    // Return in the empty field that names the playlist lists it again.
    connect(searchPane->searchBar(), &TBSearchBar::relistRequested, this, [this] {
        if (m_open)
            open(*m_open);
    });

    // The results' context menu: its playlist entries act here.
    TBResultsMenu *menu = resultsPane->menu();
    // The menu asks when it needs the playlists, so the list is fetched even if the panel was
    // never shown.
    connect(menu, &TBResultsMenu::playlistsWanted, this, [this, menu] {
        fetchOnce();
        menu->setOwnPlaylistOpen(isOwnPlaylistOpen());
    });
    connect(menu, &TBResultsMenu::addToPlaylistRequested, this, &TBMyPlaylists::addTracks);
    connect(menu, &TBResultsMenu::removeFromPlaylistRequested, this, &TBMyPlaylists::removeFromOpenPlaylist);
    connect(menu, &TBResultsMenu::removeFromMyMusicRequested, this, &TBMyPlaylists::removeFromMyMusic);

    TBResultsTableView *table = resultsPane->table();
    // Tied to the selection model the table has now; a later setModel on the table would give it
    // another one, and this connection would stay with the old.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, m_view,
            [this] { m_view->setTracksSelected(!selectedTracks().isEmpty()); });
    // Only while an own playlist is listed; otherwise Ctrl+Up and Ctrl+Down move the table's current row.
    m_moveUp = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up), table, nullptr, nullptr,
                             Qt::WidgetWithChildrenShortcut);
    m_moveDown = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down), table, nullptr, nullptr,
                               Qt::WidgetWithChildrenShortcut);
    m_moveUp->setEnabled(false);
    m_moveDown->setEnabled(false);
    connect(m_moveUp, &QShortcut::activated, this, [this] { moveSelected(-1); });
    connect(m_moveDown, &QShortcut::activated, this, [this] { moveSelected(1); });
    connect(table, &TBResultsTableView::rowDragged, this, &TBMyPlaylists::moveRow);

    // Remembers where the track stood so that trackRestored can put it back. The index counts the
    // rows left at that moment: taking C and then D out of A B C D stores 2 for both, and
    // restoring D and then C gives A B C D again. A track that is not listed is not remembered.
    connect(m_playlists, &TBPlaylists::trackDeleted, this, [this](const TBAudioItemPtr &track) {
        TBResultList *list = m_app->resultList();
        QList<TBAudioItemPtr> rows = list->unsortedResults();
        const int index = int(rows.indexOf(track));
        if (index < 0)
            return;
        m_removedRows.append({track, index});
        rows.removeAt(index);
        list->replaceResults(rows);
    });
    connect(m_playlists, &TBPlaylists::trackRestored, this, [this](const TBAudioItemPtr &track) {
        const auto entry = std::find_if(m_removedRows.cbegin(), m_removedRows.cend(),
                                        [&](const auto &removed) { return removed.first == track; });
        if (entry == m_removedRows.cend())
            return; // another list is shown now
        QList<TBAudioItemPtr> rows = m_app->resultList()->unsortedResults();
        // The list may have become shorter since: a stored index of 5 in a list of 3 rows inserts
        // at 3, the end.
        rows.insert(std::min<qsizetype>(entry->second, rows.size()), track);
        // Done after the index was read, since removing the entry invalidates the iterator.
        m_removedRows.removeAt(entry - m_removedRows.cbegin());
        m_app->resultList()->replaceResults(rows);
    });
    // Puts back the earlier order. With order A B C and A C X on screen, the rows start as A B C,
    // A and C are skipped as already present, and X is appended: A B C X.
    connect(m_playlists, &TBPlaylists::playlistTracksRestored, this,
            [this](const TBPlaylist &playlist, const QList<TBAudioItemPtr> &order) {
                if (!m_open || m_open->name() != playlist.name())
                    return; // another list is shown now
                // The order it had, of the tracks it holds; any added since stay after them.
                TBResultList *list = m_app->resultList();
                QSet<const TBAudioItem *> inOrder;
                for (const TBAudioItemPtr &track : order)
                    inOrder.insert(track.get());
                QList<TBAudioItemPtr> rows = order;
                for (const TBAudioItemPtr &track : list->unsortedResults()) {
                    if (!inOrder.contains(track.get()))
                        rows.append(track);
                }
                list->replaceResults(rows);
            });
}

// The login test comes first, so a call while signed out does not use up the one fetch. The flag
// is set before the answer arrives, which keeps repeated calls from sending a second request; a
// failed List clears it again.
void TBMyPlaylists::fetchOnce() {
    if (!m_app->isUserLoggedIn() || std::exchange(m_fetched, true))
        return;
    // Set before refresh, so that it cannot overwrite the end of loading if finished is emitted
    // during that call.
    m_resultsPane->menu()->setPlaylistsLoading(true);
    m_playlists->refresh();
}

// The condition for dragging, the move shortcuts and removal: a playlist is listed and the service
// lets it be edited.
bool TBMyPlaylists::isOwnPlaylistOpen() const {
    return m_open && m_playlists->isEditable(*m_open);
}

QList<TBAudioItemPtr> TBMyPlaylists::selectedTracks() const {
    return m_resultsPane->selectedTracks();
}

// Rebuilds the whole panel in the order of playlists(), which the row lookups in the constructor
// depend on. A cover not in the cache stays an empty icon until coverReady brings it.
void TBMyPlaylists::showList() {
    QList<TBPlaylistsView::Entry> entries;
    for (const TBPlaylist &playlist : m_playlists->playlists()) {
        TBPlaylistsView::Entry entry{playlist.title,
                                     playlist.count,
                                     playlist.album,
                                     playlist.following,
                                     m_playlists->isEditable(playlist),
                                     QIcon()};
        const QString file = m_app->coverCache()->cover(playlist.cover.toString());
        if (!file.isEmpty())
            entry.cover = QIcon(file);
        entries.append(entry);
    }
    m_view->setEntries(entries);
}

// m_opening is set before the search starts, so that searchFinished can tell this list from other
// searches. m_open stays as it is until the search succeeds, because the old list is still on
// screen.
void TBMyPlaylists::open(const TBPlaylist &playlist) {
    m_opening = playlist;
    if (TBAlternativeSearchView *panel = m_searchPane->alternativeView())
        panel->hide();
    m_app->searchRequests()->startSearchMethod(
        QStringLiteral("audio.get"), m_playlists->tracksRequest(playlist),
        tbText("PROCESS_SEARCH_MESSAGE_LINK"), TBSearchRequests::WhenRefused::KeepList);
}

// Both pending values are taken out before the success test, so a failed search leaves nothing
// behind for the next one to mistake for its own.
void TBMyPlaylists::searchFinished(bool succeeded) {
    // A failed search leaves the list on screen, and with it what it is the list of.
    const std::optional<TBPlaylist> opening = std::exchange(m_opening, std::nullopt);
    const std::optional<TBPlaylist> linked = std::exchange(m_linked, std::nullopt);
    if (!succeeded)
        return;
    // The remembered indexes belong to the list that was just replaced.
    m_removedRows.clear();
    // An opened playlist comes first, as its request can also be noted by searchStarted as a link.
    // After an ordinary search both are empty, so no playlist counts as open.
    m_open = opening ? opening : linked;
    m_shownLink = linked;
    if (opening) {
        // No phrase stands for the list: the field names it instead of keeping the last search.
        m_searchPane->searchBar()->showListed(opening->title);
        if (m_app->resultList()->results().isEmpty())
            //% "“%@” holds no tracks yet"
            m_resultsPane->table()->setEmptyText(tbFormat("EMPTY_RESULTS_PLAYLIST", opening->title));
    }
    m_resultsPane->table()->setRowDragging(isOwnPlaylistOpen());
    m_moveUp->setEnabled(isOwnPlaylistOpen());
    m_moveDown->setEnabled(isOwnPlaylistOpen());
    const bool followed =
        linked && std::any_of(m_playlists->playlists().cbegin(), m_playlists->playlists().cend(),
                              [&](const TBPlaylist &p) { return p.name() == linked->name(); });
    // Following is offered for a link that is not among the user's playlists yet and that returned
    // at least one track.
    m_view->setFollowable(linked && !followed && !m_app->resultList()->results().isEmpty());
}

// Recognises a playlist link by its request. The reset comes first, so that another search drops a
// link noted earlier. With user 5 signed in, owner_id 6 is noted as a link, while owner_id 5 is
// the user's own playlist and is not.
void TBMyPlaylists::searchStarted(const QString &method, const QMap<QString, QString> &parameters) {
    m_linked.reset();
    if (method != QLatin1String("audio.get") || !parameters.contains(QStringLiteral("playlist_id")))
        return;
    // The request carries just these identifiers, so the title and the other fields keep their
    // defaults.
    TBPlaylist linked;
    linked.ownerId = parameters.value(QStringLiteral("owner_id"));
    linked.id = parameters.value(QStringLiteral("playlist_id"));
    linked.accessKey = parameters.value(QStringLiteral("access_key"));
    if (linked.ownerId != m_app->signIn()->userId())
        m_linked = linked;
}

void TBMyPlaylists::addTracks(const TBPlaylist &playlist, const QList<TBAudioItemPtr> &tracks) {
    if (!tracks.isEmpty())
        m_playlists->addTracks(playlist, tracks);
}

void TBMyPlaylists::removeFromOpenPlaylist(const QList<TBAudioItemPtr> &tracks) {
    if (!isOwnPlaylistOpen() || tracks.isEmpty())
        return;
    // Copied because another list may be opened before the answer comes; the handler compares
    // names and then leaves that list alone.
    const TBPlaylist playlist = *m_open;
    // Registered before the request is sent, so that its answer cannot be missed.
    whenDone(TBPlaylists::Action::RemoveTracks, [this, playlist, tracks] {
        if (!m_open || m_open->name() != playlist.name())
            return;
        QList<TBAudioItemPtr> rows = m_app->resultList()->unsortedResults();
        rows.removeIf([&](const TBAudioItemPtr &t) { return tracks.contains(t); });
        m_app->resultList()->replaceResults(rows);
    });
    // The rows as VK listed them: the playlist's order, for Undo.
    m_playlists->removeTracks(playlist, tracks, m_app->resultList()->unsortedResults());
}

// Waits for the next finished signal of this action and runs onSuccess if it succeeded. Success or
// failure, the wait ends there; signals of other actions are passed over.
void TBMyPlaylists::whenDone(TBPlaylists::Action action, std::function<void()> onSuccess) {
    // Shared because the lambda needs the connection after this function has returned, and the
    // value is assigned only once connect has copied the lambda.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(m_playlists, &TBPlaylists::finished, this,
                          [action, connection, onSuccess](TBPlaylists::Action done, bool succeeded) {
                              if (done != action)
                                  return;
                              // Cut before onSuccess runs, so that a further request made from it
                              // cannot trigger this handler again.
                              QObject::disconnect(*connection);
                              if (succeeded)
                                  onSuccess();
                          });
}

// Moves a single selected row by one step. At the ends, such as row 0 with -1, the target lies
// outside the list and moveRow refuses it.
void TBMyPlaylists::moveSelected(int delta) {
    const QModelIndexList rows = m_resultsPane->table()->selectionModel()->selectedRows();
    if (rows.size() == 1)
        moveRow(rows.first().row(), rows.first().row() + delta);
}

// Both numbers are rows as displayed, for a drag as for the shortcuts. The move is expressed
// through the track at the target row: moving down places it after that neighbour, moving up
// before it.
void TBMyPlaylists::moveRow(int from, int to) {
    const QList<TBAudioItemPtr> &results = m_app->resultList()->results();
    if (!isOwnPlaylistOpen() || from == to || from < 0 || to < 0 || from >= results.size() ||
        to >= results.size())
        return;
    const TBPlaylist playlist = *m_open;
    // The tracks are kept rather than the rows, because row numbers may have changed when the
    // answer arrives.
    const TBAudioItemPtr track = results.at(from);
    const TBAudioItemPtr neighbour = results.at(to);
    const bool before = to < from;
    whenDone(TBPlaylists::Action::Reorder, [this, playlist, track, neighbour, before] {
        if (!m_open || m_open->name() != playlist.name())
            return;
        // The service took it: the list takes the same order.
        TBResultList *list = m_app->resultList();
        QList<TBAudioItemPtr> rows = list->unsortedResults();
        // Works on a copy, so returning here leaves the list on screen untouched if either track
        // has gone.
        if (!rows.removeOne(track) || !rows.contains(neighbour))
            return;
        // Looked up after the removal, which shifts the rows. Moving A from 0 to 2 in A B C D
        // leaves B C D with neighbour C at 1, so A goes in at 2: B C A D.
        const qsizetype at = rows.indexOf(neighbour);
        rows.insert(before ? at : at + 1, track);
        list->replaceResults(rows);
        // Searched for in results(), as the displayed order can differ from the unsorted one
        // edited above.
        const int row = int(list->results().indexOf(track));
        TBResultsTableView *table = m_resultsPane->table();
        // Selects the moved track again, so that pressing the shortcut repeatedly carries the same
        // track along.
        table->selectRow(row);
        table->setCurrentIndex(table->model()->index(row, 0));
    });
    m_playlists->moveTrack(playlist, track, neighbour, before);
}

// The test covers the whole selection: if it fails, nothing is deleted. The rows are not touched
// here; they go as trackDeleted reports each track.
void TBMyPlaylists::removeFromMyMusic(const QList<TBAudioItemPtr> &tracks) {
    if (m_app->areOwnTracks(tracks))
        m_playlists->deleteFromMyMusic(tracks);
}
