/*
 * Builds the context menu of the results table and carries out its entries. A handler reads the
 * selection when it is triggered, not when the menu opened. Playing, queueing, downloading and
 * searching go straight to the application's objects, while edits of playlists leave as signals
 * for someone else to perform. updateEntries() sets the state of the entries, but the two queue
 * entries also follow the selection at other times, because their shortcuts work while the menu is
 * closed.
 */
#include "ui/TBResultsMenu.h"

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

TBResultsMenu::TBResultsMenu(TBResultsPane *pane, TBApplication *app)
    : TBTableMenu(pane->table(), QStringLiteral("resultsMenu"), pane), m_pane(pane), m_app(app) {
    //% "&Play"
    m_play = menu()->addAction(qtTrId("RESULTS_MENU_PLAY"), this, [this] {
        // A negative row means there is nothing to play, and at() below must not be given one.
        const int row = playRow();
        if (row >= 0)
            m_app->playerController()->playFromActionsCell({row, m_app->resultList()->results().at(row)});
    });
    //% "Play &Next"
    m_playNext = menu()->addAction(qtTrId("RESULTS_MENU_PLAY_NEXT"), this,
                                   [this] { m_app->playQueue()->playNext(selectedTracks()); });
    // Return and the keypad's Enter are different keys to Qt, so each shortcut is listed for both.
    m_playNext->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Enter)});
    //% "Add to &Queue"
    m_addToQueue = menu()->addAction(qtTrId("RESULTS_MENU_ADD_TO_QUEUE"), this,
                                     [this] { m_app->playQueue()->add(selectedTracks()); });
    m_addToQueue->setShortcuts(
        {QKeySequence(Qt::SHIFT | Qt::Key_Return), QKeySequence(Qt::SHIFT | Qt::Key_Enter)});
    // A widget shortcut works only while a widget that holds the action has the focus, so the
    // actions are added to the table as well as to the menu.
    for (QAction *action : {m_playNext, m_addToQueue}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        m_pane->table()->addAction(action);
    }
    // The table must already have its model: setModel() installs a new selection model, and this
    // connection would stay with the old one.
    connect(m_pane->table()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TBResultsMenu::updateQueueEntries);
    // A model reset clears the selection without emitting selectionChanged, so it needs a
    // connection of its own.
    connect(m_pane->table()->model(), &QAbstractItemModel::modelReset, this,
            &TBResultsMenu::updateQueueEntries);
    // Neither signal has fired yet, so the first state is set by hand.
    updateQueueEntries();
    //% "&Download"
    m_download = menu()->addAction(qtTrId("RESULTS_MENU_DOWNLOAD"), this, [this] {
        for (const TBAudioItemPtr &track : selectedTracks())
            m_app->downloadQueue()->addDownloadFromAudioItem(track);
    });
    //% "&Add to My Music"
    m_addToVK = menu()->addAction(qtTrId("RESULTS_MENU_ADD_TO_VK"), this, [this] {
        for (const TBAudioItemPtr &track : selectedTracks())
            m_app->playerController()->addToVK(track);
    });
    //% "Add to P&laylist"
    m_addToPlaylist = menu()->addMenu(qtTrId("RESULTS_MENU_ADD_TO_PLAYLIST"));
    m_addToPlaylist->setObjectName(QStringLiteral("addToPlaylistMenu"));
    // The playlists may arrive while the menu is open.
    connect(m_app->playlists(), &TBPlaylists::playlistsChanged, this, [this] {
        // A closed menu can wait, as updateEntries() builds the submenu anew.
        if (menu()->isVisible())
            updatePlaylistEntries(!selectedTracks().isEmpty());
    });
    //% "Remove from &This Playlist"
    m_removeFromPlaylist = menu()->addAction(qtTrId("RESULTS_MENU_REMOVE_FROM_PLAYLIST"), this, [this] {
        Q_EMIT removeFromPlaylistRequested(selectedTracks());
    });
    //% "&Remove from My Music"
    m_removeFromMyMusic = menu()->addAction(qtTrId("RESULTS_MENU_REMOVE_FROM_MY_MUSIC"), this,
                                            [this] { Q_EMIT removeFromMyMusicRequested(selectedTracks()); });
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
        // With several tracks selected, only the first one's artist is searched for.
        if (!tracks.isEmpty())
            m_app->searchRequests()->startSearchWithPhrase(tracks.first()->artist());
    });
}

// Owner 12 and id 345 give a path of audio12_345. The values go into a single arg() call, so a
// percent sign in one is not taken for a marker of the next.
QString TBResultsMenu::trackLink(const QString &domain, const TBAudioItem &track) {
    return QStringLiteral("https://%1/audio%2_%3").arg(domain, track.ownerId(), track.vkID());
}

// The buttons trigger the menu's actions instead of repeating their work, and a disabled action
// ignores trigger(). Call it once per panel: a second call would connect again and queue the
// tracks twice for each click.
void TBResultsMenu::joinQueueButtons(TBPlayerPanel *panel) {
    connect(panel, &TBPlayerPanel::playNextClicked, m_playNext, &QAction::trigger);
    connect(panel, &TBPlayerPanel::addToQueueClicked, m_addToQueue, &QAction::trigger);
    connect(m_playNext, &QAction::changed, panel,
            [this, panel] { panel->playNextButton()->setEnabled(m_playNext->isEnabled()); });
    connect(m_addToQueue, &QAction::changed, panel,
            [this, panel] { panel->addToQueueButton()->setEnabled(m_addToQueue->isEnabled()); });
    // changed() reports only later changes, so the present state is copied here.
    panel->playNextButton()->setEnabled(m_playNext->isEnabled());
    panel->addToQueueButton()->setEnabled(m_addToQueue->isEnabled());
}

// The flag is kept for the next opening; a menu already on screen is rebuilt at once.
void TBResultsMenu::setPlaylistsLoading(bool loading) {
    m_loading = loading;
    if (menu()->isVisible())
        updatePlaylistEntries(!selectedTracks().isEmpty());
}

QList<TBAudioItemPtr> TBResultsMenu::selectedTracks() const {
    return m_pane->selectedTracks();
}

int TBResultsMenu::playRow() const {
    return m_pane->playRow();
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
    m_addToVK->setEnabled(any && m_app->isUserLoggedIn());
    m_copyLink->setEnabled(any);
    // any is tested first because first() must not be called on an empty list.
    m_searchArtist->setEnabled(any && !tracks.first()->artist().isEmpty());

    // Listeners connected directly run inside this emit and may set m_loading and
    // m_ownPlaylistOpen. Both are read below, so the signal has to come first.
    Q_EMIT playlistsWanted();
    updatePlaylistEntries(any);
    m_removeFromPlaylist->setVisible(m_ownPlaylistOpen);
    m_removeFromPlaylist->setEnabled(any);
    m_removeFromMyMusic->setEnabled(m_app->areOwnTracks(tracks));
}

void TBResultsMenu::updatePlaylistEntries(bool anySelected) {
    const TBPlaylists *playlists = m_app->playlists();
    m_addToPlaylist->clear();
    for (const TBPlaylist &playlist : playlists->playlists()) {
        // The playlist is captured by value, since the list it comes from may change before the
        // entry is clicked.
        if (playlists->isEditable(playlist))
            m_addToPlaylist->addAction(playlist.title, this, [this, playlist] {
                Q_EMIT addToPlaylistRequested(playlist, selectedTracks());
            });
    }
    // Without an editable playlist there are two cases. While loading, the submenu can still be
    // opened if tracks are selected, and shows one disabled line; otherwise the submenu itself is
    // disabled.
    if (m_addToPlaylist->isEmpty() && m_loading) {
        //% "Loading…"
        m_addToPlaylist->addAction(qtTrId("RESULTS_MENU_PLAYLISTS_LOADING"))->setEnabled(false);
        m_addToPlaylist->setEnabled(anySelected);
        return;
    }
    m_addToPlaylist->setEnabled(anySelected && !m_addToPlaylist->isEmpty());
}
