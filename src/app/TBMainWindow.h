#pragma once

#include "ui/TBShortcutsWindow.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QMimeData;
class QWidget;
class TBAboutWindow;
class TBApplication;
class TBAlertView;
class TBMyPlaylists;
class TBStatusLine;
class TBDownloadsPane;
class TBPlaybackEngine;
class TBPlayQueuePane;
class TBPlayerPanel;
class TBResultsPane;
class TBSearchPane;
class TBSignInView;
class TBSplitView;
class TBTrayIcon;
class TBUpdateChecker;
class TBEqualizerWindow;
class TBWindowKeyboard;

// The main window: composes the panes (player panel, search bar, results,
// downloads), the banner, the menus and the sign-in view over the application
// object (TBApplication), which owns the logic subsystems and their wiring.
// The banner follows the application's notices.
class TBMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The engine is optional: tests pass a fake one; by default libmpv plays.
    explicit TBMainWindow(TBPlaybackEngine *engine = nullptr, QWidget *parent = nullptr);
    ~TBMainWindow() override;

    // Start-up: the application's (configuration, restored sorting and player
    // state, reachability, the first sign-in) and the update check. A repeated
    // call while signed in does nothing more than re-registering the hot keys.
    void startUp();

    // The logic subsystems, which the panes show.
    TBApplication *application() const { return m_app; }
    TBAlertView *alertView() const;
    TBSignInView *signInView() const { return m_signInView; }
    // The equalizer window (Tools → Equalizer…), made the first time it is shown.
    TBEqualizerWindow *equalizerWindow() const { return m_equalizer; }
    void showEqualizer();
    // Help → Keyboard shortcuts and Help → About, each made the first time.
    void showShortcuts();
    void showAbout();
    TBShortcutsWindow *shortcutsWindow() const { return m_shortcutsWindow; }
    TBAboutWindow *aboutWindow() const { return m_aboutWindow; }
    // What the shortcuts window lists: each action's text and its keys as they act.
    QList<TBShortcutsWindow::Entry> shortcutEntries() const;
    TBTrayIcon *trayIcon() const { return m_tray; }
    TBSplitView *splitView() const { return m_splitView; }
    // The search bar and the alternative search panel below it.
    TBSearchPane *searchPane() const { return m_searchPane; }
    // The results table and Download Selected.
    TBResultsPane *resultsPane() const { return m_resultsPane; }
    TBDownloadsPane *downloadsPane() const { return m_downloadsPane; }
    // The play queue, beside the downloads.
    TBPlayQueuePane *playQueuePane() const { return m_playQueuePane; }
    TBPlayerPanel *playerPanel() const { return m_playerPanel; }
    TBWindowKeyboard *keyboard() const { return m_keyboard; }
    // "My playlists" (ui/TBMyPlaylists) over the search and results panes: its pane stands in the panel
    // behind the arrow.
    TBMyPlaylists *myPlaylists() const { return m_myPlaylists; }
    TBStatusLine *statusLine() const { return m_statusLine; }
    // Puts Tunebox's icon in the desktop's tray when the desktop has one.
    bool showTrayIcon();
    // Closing the window hides it while the tray icon is shown and the
    // "Keep Playing in Tray" setting is on; otherwise closing quits.
    bool keepsPlayingInTray() const;
    // Quits the program (quitRequested); closing the window then closes it.
    void requestQuit();
    // Shows the window in front, also from the tray or when minimised.
    void bringToFront();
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
    void buildMenus();
    void wireSearch();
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

    TBApplication *m_app = nullptr;
    QPointer<TBAlertView> m_alertView;
    // Quitting closes every window: this one must not go to the tray then.
    bool m_quitting = false;
    std::function<void(bool)> m_turnGlobalHotKeysTo;

    // Tunebox → Options and Quit, whose keys the shortcuts window lists.
    QAction *m_optionsAction = nullptr;
    QAction *m_quitAction = nullptr;
    TBSignInView *m_signInView = nullptr;
    TBTrayIcon *m_tray = nullptr;
    TBUpdateChecker *m_updateChecker = nullptr;
    TBEqualizerWindow *m_equalizer = nullptr;
    TBShortcutsWindow *m_shortcutsWindow = nullptr;
    TBAboutWindow *m_aboutWindow = nullptr;
    TBWindowKeyboard *m_keyboard = nullptr;
    TBMyPlaylists *m_myPlaylists = nullptr;
    TBStatusLine *m_statusLine = nullptr;

    TBPlayerPanel *m_playerPanel = nullptr;
    TBSearchPane *m_searchPane = nullptr;
    TBSplitView *m_splitView = nullptr;
    TBResultsPane *m_resultsPane = nullptr;
    TBDownloadsPane *m_downloadsPane = nullptr;
    TBPlayQueuePane *m_playQueuePane = nullptr;
};
