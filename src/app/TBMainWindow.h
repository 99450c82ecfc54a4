#pragma once

#include "core/TBPlayer.h"
#include "search/TBSearchRequests.h"
#include "ui/TBShortcutsWindow.h"

#include <QImage>
#include <QMainWindow>

#include <QPointer>
#include <memory>

#include <chrono>

class QItemSelectionModel;
class QMimeData;
class QPushButton;
class QTableView;
class QWidget;
class TBAboutWindow;
class TBAlertView;
class TBResultsMenu;
class TBStatusLine;
class TBDownloadsMenu;
class TBAlternativeSearchView;
class TBFileRevealer;
class TBCookieJar;
class TBCoverCache;
class TBDesktopNotifications;
class TBDownloadQueue;
class TBDownloadsModel;
class TBMprisService;
class TBNowPlayingCover;
class TBPlaybackEngine;
class TBPlayerController;
class TBPlayerPanel;
class TBProfile;
class TBReachability;
class TBResultsModel;
class TBResultsTableView;
class TBScrobbleFollower;
class TBScrobbler;
class TBSearchBar;
class TBServices;
class TBSignIn;
class TBSignInView;
class TBSplitView;
class TBTrackNotifier;
class TBTrayIcon;
class TBUpdateChecker;
class TBEqualizerWindow;
class TBTrackCache;
class TBWindowKeyboard;

// The main window: owns the shared services and the subsystems (search,
// player, downloads, sign-in, profile, banner, the two tables) and implements
// the TBPlayer operations by forwarding to them. Logic lives with each
// subsystem; this class wires them, and its banner follows the notices.
class TBMainWindow : public QMainWindow, public TBPlayer {
    Q_OBJECT
public:
    // The engine is optional: tests pass a fake one; by default libmpv plays.
    explicit TBMainWindow(TBPlaybackEngine *engine = nullptr, QWidget *parent = nullptr);
    ~TBMainWindow() override;

    // Start-up: configuration, tables, restored sorting and player state,
    // reachability, the first sign-in and the update check. A repeated call
    // while signed in does nothing more than re-registering the hot keys.
    void startUp();

    // TBPlayer
    void playFromActionsCell(const TBActionsCellRef &cell) override;
    void stopMusic() override;
    void addDownloadFromAudioItem(const TBAudioItemPtr &audioItem) override;
    void updateDownloadItem(TBDownloadItem *item) override;
    void updateAudioItem(const TBAudioItemPtr &audioItem) override;
    bool readyForStartDownload() override;
    void downloadCompleted() override;
    void updateDownloadsButtons() override;

    // Whether this results row holds the current track.
    bool isCurrentAudioRow(int row) const;
    // A double click or Return on a result row: plays or downloads by the
    // setting and the Alt key.
    void activateResult(int row);

    // The HTTP client, reachability and notices the subsystems share.
    TBServices *services() const { return m_services; }
    TBAlertView *alertView() const;
    bool internetAvailable() const;
    // Reachability changed: a sign-in follows when the network comes back.
    void setInternetAvailable(bool available);

    // Subsystems, for the application controller and the tests.
    TBSearchRequests *searchRequests() const { return m_search; }
    TBResultList *resultList() const { return m_search->resultList(); }
    TBDownloadQueue *downloadQueue() const { return m_downloads; }
    TBPlayerController *playerController() const { return m_player; }
    TBSignIn *signIn() const { return m_signIn; }
    TBSignInView *signInView() const { return m_signInView; }
    TBProfile *profile() const { return m_profile; }
    TBReachability *reachability() const { return m_reachability; }
    TBUpdateChecker *updateChecker() const { return m_updateChecker; }
    // The equalizer window (Tools → Equalizer…), made the first time it is shown.
    TBEqualizerWindow *equalizerWindow() const { return m_equalizer; }
    // The cache of played tracks, in the user's cache folder.
    TBTrackCache *trackCache() const { return m_trackCache.get(); }
    void showEqualizer();
    // Help → Keyboard shortcuts and Help → About, each made the first time.
    void showShortcuts();
    void showAbout();
    TBShortcutsWindow *shortcutsWindow() const { return m_shortcutsWindow; }
    TBAboutWindow *aboutWindow() const { return m_aboutWindow; }
    // What the shortcuts window lists: each action's text and its keys as they act.
    QList<TBShortcutsWindow::Entry> shortcutEntries() const;
    TBMprisService *mprisService() const { return m_mpris; }
    TBCoverCache *coverCache() const { return m_covers; }
    TBNowPlayingCover *nowPlayingCover() const { return m_nowPlayingCover; }
    // Scrobbling to Last.fm and ListenBrainz, fed by the player.
    TBScrobbler *scrobbler() const { return m_scrobbler; }
    TBDesktopNotifications *desktopNotifications() const { return m_notifications; }
    TBTrayIcon *trayIcon() const { return m_tray; }
    TBSplitView *splitView() const { return m_splitView; }
    TBSearchBar *searchBar() const { return m_searchBar; }
    TBResultsTableView *resultsTableView() const { return m_resultsTable; }
    QTableView *downloadsTableView() const { return m_downloadsTable; }
    TBDownloadsModel *downloadsModel() const { return m_downloadsModel; }
    TBResultsModel *resultsModel() const { return m_resultsModel; }
    TBPlayerPanel *playerPanel() const { return m_playerPanel; }
    TBWindowKeyboard *keyboard() const { return m_keyboard; }
    TBResultsMenu *resultsMenu() const { return m_resultsMenu; }
    TBDownloadsMenu *downloadsMenu() const { return m_downloadsMenu; }
    TBStatusLine *statusLine() const { return m_statusLine; }
    // Opens the file manager on the file's folder with the file picked.
    void showFileInFolder(const QString &filePath);

    bool isUserLoggedIn() const;
    QString username() const;
    QImage avatar_50() const;

    void logout();
    // Stores volume, shuffle and broadcast at quit, then ends the broadcast,
    // waiting for VK's answer for quitBroadcastWait at most.
    void storePlayerState();
    static constexpr std::chrono::milliseconds quitBroadcastWait{3000};
    void clickPlayerPrev();
    void clickPlayerPlayPause();
    void clickPlayerNext();

    // Puts Tunebox's icon in the desktop's tray when the desktop has one.
    bool showTrayIcon();
    // Closing the window hides it while the tray icon is shown and the
    // "Keep Playing in Tray" setting is on; otherwise closing quits.
    bool keepsPlayingInTray() const;
    // Quits the program (quitRequested); closing the window then closes it.
    void requestQuit();
    // Shows the window in front, also from the tray or when minimised.
    void bringToFront();
    // A phrase or VK link handed in from outside the window (the command
    // line, a drop, the desktop's player controls): searched at once while
    // signed in, otherwise once the sign-in has finished, in place of my music.
    void searchFromOutside(const QString &phrase);
    // The tray icon's show/hide: hides a window in view, else brings it back.
    void toggleShown();

    // Called once the application controller's class has registered the defaults
    // and before start-up, so the hot keys of step 1 can be switched.
    void setHotKeysSwitch(std::function<void(bool)> turnGlobalHotKeysTo);

Q_SIGNALS:
    void optionsRequested();
    void quitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A VK link dropped on the window is opened (searchFromOutside).
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The first VK link among the dropped addresses (or the dropped text), or "".
    static QString vkLinkIn(const QMimeData *data);
    void buildInterface();
    QWidget *buildResultsPane();
    QWidget *buildDownloadsPane();
    void buildMenus();
    void wireSearch();
    void updateAddListButton();
    void wireDownloads();
    // The chosen download folder is missing: the user makes it again or
    // chooses another, and the downloads held meanwhile go on (or are dropped).
    void askForMissingFolder(const QString &folder);
    void wireAccount();
    void wirePlayer();
    void wireDesktop();
    // The first time the window goes to the tray, a notification says so.
    void tellWindowWentToTray();
    void placeBanner();
    void windowResized();
    TBSearchRequests::Session session() const;
    void signedIn();
    void sessionRenewed();
    void signedOut();

    TBPlaybackEngine *m_engine = nullptr;
    TBServices *m_services = nullptr;
    QPointer<TBAlertView> m_alertView;
    bool m_started = false;
    // Quitting closes every window: this one must not go to the tray then.
    bool m_quitting = false;
    std::function<void(bool)> m_turnGlobalHotKeysTo;
    // Handed in before the sign-in had finished.
    QString m_pendingSearch;

    TBCookieJar *m_cookieJar = nullptr;
    TBSignIn *m_signIn = nullptr;
    TBSignInView *m_signInView = nullptr;
    TBFileRevealer *m_fileRevealer = nullptr;
    TBProfile *m_profile = nullptr;
    TBSearchRequests *m_search = nullptr;
    TBDownloadQueue *m_downloads = nullptr;
    TBPlayerController *m_player = nullptr;
    TBMprisService *m_mpris = nullptr;
    TBCoverCache *m_covers = nullptr;
    TBNowPlayingCover *m_nowPlayingCover = nullptr;
    TBDesktopNotifications *m_notifications = nullptr;
    TBTrackNotifier *m_trackNotifier = nullptr;
    TBScrobbler *m_scrobbler = nullptr;
    TBScrobbleFollower *m_scrobbleFollower = nullptr;
    TBTrayIcon *m_tray = nullptr;
    TBReachability *m_reachability = nullptr;
    TBUpdateChecker *m_updateChecker = nullptr;
    TBEqualizerWindow *m_equalizer = nullptr;
    TBShortcutsWindow *m_shortcutsWindow = nullptr;
    TBAboutWindow *m_aboutWindow = nullptr;
    std::unique_ptr<TBTrackCache> m_trackCache;
    TBWindowKeyboard *m_keyboard = nullptr;
    TBResultsMenu *m_resultsMenu = nullptr;
    TBDownloadsMenu *m_downloadsMenu = nullptr;
    TBStatusLine *m_statusLine = nullptr;

    TBPlayerPanel *m_playerPanel = nullptr;
    TBSearchBar *m_searchBar = nullptr;
    TBAlternativeSearchView *m_altSearchView = nullptr;
    TBSplitView *m_splitView = nullptr;
    TBResultsTableView *m_resultsTable = nullptr;
    TBResultsModel *m_resultsModel = nullptr;
    QTableView *m_downloadsTable = nullptr;
    TBDownloadsModel *m_downloadsModel = nullptr;
    QPushButton *m_addListButton = nullptr;
    QPushButton *m_downloadsStartButton = nullptr;
    QPushButton *m_downloadsPauseButton = nullptr;
    QPushButton *m_downloadsRemoveButton = nullptr;
    QPushButton *m_downloadsSelectAllButton = nullptr;
    QWidget *m_resultsPane = nullptr;
    QWidget *m_downloadsPane = nullptr;
};
