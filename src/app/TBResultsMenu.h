#pragma once

#include "ui/TBTableMenu.h"
#include "core/TBAudioItem.h"

#include <QList>

class QAction;
class QMenu;
class TBMainWindow;

// The context menu of the results table: by right click, the Menu key or
// Shift+F10, over the selected rows (a right click on an unselected row
// selects it first). Play plays the row under the cursor (else the first
// selected one); Play next and Add to queue put the selected tracks before or
// after the queued ones (also by Ctrl+Shift+Return and Shift+Return on the
// table, and by the player panel's two queue buttons); Download and Add to my
// music act on every selected track;
// Copy link puts the VK address of the track on the clipboard; Search for
// this artist searches the artist's name.
class TBResultsMenu : public TBTableMenu {
    Q_OBJECT
public:
    explicit TBResultsMenu(TBMainWindow *window);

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

protected:
    void updateEntries() override;

private:
    QList<TBAudioItemPtr> selectedTracks() const;
    // The queue entries act whenever rows are selected, from the keys as well.
    void updateQueueEntries();
    void updatePlaylistEntries(bool anySelected);
    int playRow() const;

    TBMainWindow *m_window = nullptr;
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
