/*
 * Fills the context menu of the results table with actions on the selected tracks: play, queue,
 * download, add to or remove from the user's music and playlists, copy links, search by artist.
 * Each action reads the selection when it is triggered and hands the tracks to the application's
 * subsystems or to TBMyPlaylists. updateEntries() sets what is enabled or visible in the menu. The
 * two queue actions also serve the table's shortcuts and the player panel's buttons, so their
 * state follows the selection even while the menu is closed.
 */
#include "app/TBResultsMenu.h"

#include "app/TBMainWindow.h"
#include "app/TBMyPlaylists.h"
#include "application/TBApplication.h"
#include "core/TBConfiguration.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadQueue.h"
#include "player/TBPlayQueue.h"
#include "player/TBPlayerController.h"
#include "search/TBPlaylists.h"
#include "search/TBResultList.h"
#include "search/TBSearchRequests.h"
#include "ui/HoverButtonView.h"
#include "ui/TBPlayerPanel.h"
#include "ui/TBResultsPane.h"
#include "ui/TBResultsTableView.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>

#include <algorithm>

// The window's results pane, player panel and playlists object must exist by now, because the
// constructor connects to them. The application's subsystems are looked up later, when an entry is
// triggered.
TBResultsMenu::TBResultsMenu(TBMainWindow *window)
    : TBTableMenu(window->resultsPane()->table(), QStringLiteral("resultsMenu"), window), m_window(window) {
    //% "&Play"
    m_play = menu()->addAction(qtTrId("RESULTS_MENU_PLAY"), this, [this] {
        const int row = playRow();
        // A negative row means there is nothing to play; at() must not be reached with it.
        if (row >= 0)
            m_window->application()->playerController()->playFromActionsCell(
                {row, m_window->application()->resultList()->results().at(row)});
    });
    //% "Play &Next"
    m_playNext = menu()->addAction(qtTrId("RESULTS_MENU_PLAY_NEXT"), this, [this] {
        m_window->application()->playQueue()->playNext(selectedTracks());
    });
    // Qt tells the main Return key from the keypad's Enter, so both are listed.
    m_playNext->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Enter)});
    //% "Add to &Queue"
    m_addToQueue = menu()->addAction(qtTrId("RESULTS_MENU_ADD_TO_QUEUE"), this,
                                     [this] { m_window->application()->playQueue()->add(selectedTracks()); });
    m_addToQueue->setShortcuts(
        {QKeySequence(Qt::SHIFT | Qt::Key_Return), QKeySequence(Qt::SHIFT | Qt::Key_Enter)});
    for (QAction *action : {m_playNext, m_addToQueue}) {
        // With this context the keys act while the table has the focus, which is why the actions
        // are added to the table as well as to the menu.
        action->setShortcutContext(Qt::WidgetShortcut);
        m_window->resultsPane()->table()->addAction(action);
    }
    connect(m_window->resultsPane()->table()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TBResultsMenu::updateQueueEntries);
    // A model reset clears the selection without selectionChanged, so without this connection the
    // entries would stay enabled over an empty selection.
    connect(m_window->resultsPane()->table()->model(), &QAbstractItemModel::modelReset, this,
            &TBResultsMenu::updateQueueEntries);
    updateQueueEntries();
    // The player panel's two queue buttons are these entries.
    TBPlayerPanel *panel = m_window->playerPanel();
    // trigger() does nothing on a disabled action, so the button obeys the same condition as the
    // menu entry.
    connect(panel, &TBPlayerPanel::playNextClicked, m_playNext, &QAction::trigger);
    connect(panel, &TBPlayerPanel::addToQueueClicked, m_addToQueue, &QAction::trigger);
    connect(m_playNext, &QAction::changed, panel,
            [this, panel] { panel->playNextButton()->setEnabled(m_playNext->isEnabled()); });
    connect(m_addToQueue, &QAction::changed, panel,
            [this, panel] { panel->addToQueueButton()->setEnabled(m_addToQueue->isEnabled()); });
    // The connections above report later changes only; the state set by the first
    // updateQueueEntries() has to be copied here.
    panel->playNextButton()->setEnabled(m_playNext->isEnabled());
    panel->addToQueueButton()->setEnabled(m_addToQueue->isEnabled());
    //% "&Download"
    m_download = menu()->addAction(qtTrId("RESULTS_MENU_DOWNLOAD"), this, [this] {
        for (const TBAudioItemPtr &track : selectedTracks())
            m_window->application()->downloadQueue()->addDownloadFromAudioItem(track);
    });
    //% "&Add to My Music"
    m_addToVK = menu()->addAction(qtTrId("RESULTS_MENU_ADD_TO_VK"), this, [this] {
        for (const TBAudioItemPtr &track : selectedTracks())
            m_window->application()->playerController()->addToVK(track);
    });
    //% "Add to P&laylist"
    m_addToPlaylist = menu()->addMenu(qtTrId("RESULTS_MENU_ADD_TO_PLAYLIST"));
    m_addToPlaylist->setObjectName(QStringLiteral("addToPlaylistMenu"));
    // The playlists may arrive while the menu is open.
    connect(m_window->myPlaylists(), &TBMyPlaylists::listChanged, this, [this] {
        // A closed menu is left alone, since updateEntries() refills the submenu too.
        if (menu()->isVisible())
            updatePlaylistEntries(!selectedTracks().isEmpty());
    });
    //% "Remove from &This Playlist"
    m_removeFromPlaylist = menu()->addAction(qtTrId("RESULTS_MENU_REMOVE_FROM_PLAYLIST"), this, [this] {
        m_window->myPlaylists()->removeFromOpenPlaylist(selectedTracks());
    });
    //% "&Remove from My Music"
    m_removeFromMyMusic = menu()->addAction(qtTrId("RESULTS_MENU_REMOVE_FROM_MY_MUSIC"), this, [this] {
        m_window->myPlaylists()->removeFromMyMusic(selectedTracks());
    });
    menu()->addSeparator();
    //% "&Copy Link to the Track"
    m_copyLink = menu()->addAction(qtTrId("RESULTS_MENU_COPY_LINK"), this, [this] {
        const QList<TBAudioItemPtr> tracks = selectedTracks();
        QStringList links;
        for (const TBAudioItemPtr &track : tracks)
            links.append(trackLink(TBConfiguration::shared().vkDomain(), *track));
        // One link per line, with no line break after the last.
        QGuiApplication::clipboard()->setText(links.join(u'\n'));
    });
    //% "&Search for This Artist"
    m_searchArtist = menu()->addAction(qtTrId("RESULTS_MENU_SEARCH_ARTIST"), this, [this] {
        const QList<TBAudioItemPtr> tracks = selectedTracks();
        if (!tracks.isEmpty())
            m_window->application()->searchRequests()->startSearchWithPhrase(tracks.first()->artist());
    });
}

// Owner "-12" and track "34" end the link in "audio-12_34". The arguments are filled in together,
// so a percent sign inside one is not taken for a place marker.
QString TBResultsMenu::trackLink(const QString &domain, const TBAudioItem &track) {
    return QStringLiteral("https://%1/audio%2_%3").arg(domain, track.ownerId(), track.vkID());
}

QList<TBAudioItemPtr> TBResultsMenu::selectedTracks() const {
    return m_window->myPlaylists()->selectedTracks();
}

int TBResultsMenu::playRow() const {
    return m_window->resultsPane()->playRow();
}

void TBResultsMenu::updateQueueEntries() {
    const bool any = !selectedTracks().isEmpty();
    m_playNext->setEnabled(any);
    m_addToQueue->setEnabled(any);
}

void TBResultsMenu::updateEntries() {
    const QList<TBAudioItemPtr> tracks = selectedTracks();
    const bool any = !tracks.isEmpty();
    m_play->setEnabled(any);
    updateQueueEntries();
    m_download->setEnabled(any);
    m_addToVK->setEnabled(any && m_window->application()->isUserLoggedIn());
    m_copyLink->setEnabled(any);
    // Testing the selection first keeps first() from being called on an empty list.
    m_searchArtist->setEnabled(any && !tracks.first()->artist().isEmpty());

    TBMyPlaylists *mine = m_window->myPlaylists();
    // Comes before the submenu is filled, because filling it asks whether the playlists are still
    // loading.
    mine->fetchOnce();
    updatePlaylistEntries(any);
    // Hidden, not just greyed out, unless one of the user's own playlists is open.
    m_removeFromPlaylist->setVisible(mine->isOwnPlaylistOpen());
    m_removeFromPlaylist->setEnabled(any);
    m_removeFromMyMusic->setEnabled(mine->areOwnTracks(tracks));
}

void TBResultsMenu::updatePlaylistEntries(bool anySelected) {
    TBMyPlaylists *mine = m_window->myPlaylists();
    // The submenu is rebuilt on every call; without clearing, each playlist would be listed again.
    m_addToPlaylist->clear();
    for (const TBPlaylist &playlist : mine->playlists()->playlists()) {
        if (mine->playlists()->isEditable(playlist))
            m_addToPlaylist->addAction(playlist.title, this, [this, playlist] {
                // The playlist is captured by value, as the click comes after the loop has ended,
                // while the tracks are those selected at the click.
                m_window->myPlaylists()->addTracks(playlist, selectedTracks());
            });
    }
    if (m_addToPlaylist->isEmpty() && mine->isLoading()) {
        //% "Loading…"
        m_addToPlaylist->addAction(qtTrId("RESULTS_MENU_PLAYLISTS_LOADING"))->setEnabled(false);
        // Stays enabled during loading so that the submenu can be opened to show the placeholder;
        // listChanged then replaces it.
        m_addToPlaylist->setEnabled(anySelected);
        return;
    }
    // With two tracks selected but no editable playlist, the submenu is empty and therefore
    // disabled.
    m_addToPlaylist->setEnabled(anySelected && !m_addToPlaylist->isEmpty());
}
