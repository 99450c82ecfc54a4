#pragma once

#include "core/TBAudioItem.h"
#include "search/TBPlaylist.h"
#include "ui/TBTableMenu.h"

#include <QList>

class QAction;
class QMenu;
class TBApplication;
class TBPlayerPanel;
class TBResultsPane;

// The context menu of the results table: by right click, the Menu key or
// Shift+F10, over the selected rows (a right click on an unselected row
// selects it first). Play plays the row under the cursor (else the first
// selected one); Play next and Add to queue put the selected tracks before or
// after the queued ones (also by Ctrl+Shift+Return and Shift+Return on the
// table, and by the player panel's two queue buttons); Download and Add to my
// music act on every selected track;
// Copy link puts the VK address of the track on the clipboard; Search for
// this artist searches the artist's name.
//
// The results pane makes it over its table (TBResultsPane::menu()). What
// the playlists' entries do, My playlists does: the menu asks for the
// playlists as it opens (playlistsWanted), is told whether they are on their
// way and whether an own playlist is listed, and asks for the edits with its
// signals.
class TBResultsMenu : public TBTableMenu {
    Q_OBJECT
public:
    TBResultsMenu(TBResultsPane *pane, TBApplication *app);

    // The player panel's Play next and Add to queue buttons act as these entries and are enabled with them.
    void joinQueueButtons(TBPlayerPanel *panel);
    // The user's playlists are on their way ("Loading…" until they are there); an open menu shows them
    // as they arrive.
    void setPlaylistsLoading(bool loading);
    // The results list an own playlist, from which tracks can be removed.
    void setOwnPlaylistOpen(bool open) { m_ownPlaylistOpen = open; }

    QAction *playAction() const { return m_play; }
    QAction *playNextAction() const { return m_playNext; }
    QAction *addToQueueAction() const { return m_addToQueue; }
    QAction *downloadAction() const { return m_download; }
    QAction *addToVKAction() const { return m_addToVK; }
    QAction *copyLinkAction() const { return m_copyLink; }
    QAction *searchArtistAction() const { return m_searchArtist; }
    // Add to Playlist (a submenu of the user's own playlists, fetched when the menu first opens after
    // a sign-in, "Loading…" until they are there), Remove from This Playlist (an own playlist is
    // open) and Remove from My Music (the tracks are the user's own).
    QMenu *addToPlaylistMenu() const { return m_addToPlaylist; }
    QAction *removeFromPlaylistAction() const { return m_removeFromPlaylist; }
    QAction *removeFromMyMusicAction() const { return m_removeFromMyMusic; }

    // The VK address of a track: https://<domain>/audio<owner>_<id>.
    static QString trackLink(const QString &domain, const TBAudioItem &track);

Q_SIGNALS:
    // The menu opens: the playlists are wanted for Add to Playlist; whoever answers sets their state
    // (setPlaylistsLoading, setOwnPlaylistOpen) before the entries are set.
    void playlistsWanted();
    void addToPlaylistRequested(const TBPlaylist &playlist, const QList<TBAudioItemPtr> &tracks);
    void removeFromPlaylistRequested(const QList<TBAudioItemPtr> &tracks);
    void removeFromMyMusicRequested(const QList<TBAudioItemPtr> &tracks);

protected:
    void updateEntries() override;

private:
    QList<TBAudioItemPtr> selectedTracks() const;
    // The queue entries act whenever rows are selected, from the keys as well.
    void updateQueueEntries();
    void updatePlaylistEntries(bool anySelected);
    int playRow() const;

    TBResultsPane *m_pane = nullptr;
    TBApplication *m_app = nullptr;
    bool m_loading = false;
    bool m_ownPlaylistOpen = false;
    QAction *m_play = nullptr;
    QAction *m_playNext = nullptr;
    QAction *m_addToQueue = nullptr;
    QAction *m_download = nullptr;
    QAction *m_addToVK = nullptr;
    QAction *m_copyLink = nullptr;
    QAction *m_searchArtist = nullptr;
    QMenu *m_addToPlaylist = nullptr;
    QAction *m_removeFromPlaylist = nullptr;
    QAction *m_removeFromMyMusic = nullptr;
};
