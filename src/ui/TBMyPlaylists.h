#pragma once

#include "core/TBAudioItemFwd.h"
#include "search/TBPlaylist.h"
#include "search/TBPlaylists.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QShortcut;
class TBApplication;
class TBPlaylistsView;
class TBResultsPane;
class TBSearchPane;

// "My playlists" over the application: the playlists logic (TBPlaylists) and its pane
// (TBPlaylistsView), which stands in the search pane's panel behind the arrow by the search field,
// joined to the results pane and to its context menu's playlist entries (TBResultsMenu's requests).
//
// - The list is fetched when it is first wanted after a sign-in (the pane shown, the results'
//   context menu opened), and again after a fetch failed; covers come through the cover cache.
// - Opening a playlist lists its tracks in the results like any search; while it is open, the rows
//   of an own playlist can be taken out of it and moved (Ctrl+Up, Ctrl+Down), and the results show
//   the service's new order once it has taken it.
// - A list opened from a link to someone else's playlist can be followed.
// - Tracks of the user's own can be removed from their music; the banner offers Undo, which puts
//   every track of the removal back in its row.
class TBMyPlaylists : public QObject {
    Q_OBJECT
public:
    TBMyPlaylists(TBApplication *app, TBSearchPane *searchPane, TBResultsPane *resultsPane,
                  QObject *parent = nullptr);

    TBPlaylists *playlists() const { return m_playlists; }
    TBPlaylistsView *view() const { return m_view; }
    // The playlist whose tracks the results show, if they do.
    std::optional<TBPlaylist> openPlaylist() const { return m_open; }
    bool isOwnPlaylistOpen() const;
    // Fetches the list unless it has been (or is being) since the sign-in; nothing while signed out.
    void fetchOnce();

    // The selected result rows' tracks, top to bottom.
    QList<TBAudioItemPtr> selectedTracks() const;
    void open(const TBPlaylist &playlist);
    void addTracks(const TBPlaylist &playlist, const QList<TBAudioItemPtr> &tracks);
    void removeFromOpenPlaylist(const QList<TBAudioItemPtr> &tracks);
    // Moves the one selected row of an open own playlist up (-1) or down (+1).
    void moveSelected(int delta);
    // Moves the result row `from` of an open own playlist to stand at `to` (a drag).
    void moveRow(int from, int to);
    void removeFromMyMusic(const QList<TBAudioItemPtr> &tracks);

private:
    // Runs onSuccess once the next action of that kind has succeeded.
    void whenDone(TBPlaylists::Action action, std::function<void()> onSuccess);
    void showList();
    void searchFinished(bool succeeded);
    void searchStarted(const QString &method, const QMap<QString, QString> &parameters);

    TBApplication *m_app;
    TBSearchPane *m_searchPane;
    TBResultsPane *m_resultsPane;
    TBPlaylists *m_playlists;
    bool m_fetched = false;
    QShortcut *m_moveUp = nullptr;
    QShortcut *m_moveDown = nullptr;
    TBPlaylistsView *m_view;
    std::optional<TBPlaylist> m_open;
    std::optional<TBPlaylist> m_opening;
    // A playlist of someone else that the request on its way lists, and the one the list shown is of.
    std::optional<TBPlaylist> m_linked;
    std::optional<TBPlaylist> m_shownLink;
    // Where the tracks removed from my music stood, for Undo.
    QList<QPair<TBAudioItemPtr, int>> m_removedRows;
};
