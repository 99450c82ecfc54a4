#pragma once

#include <QObject>
#include <QPointer>

class TBHotKeys;
class TBMainWindow;
class TBOptionsWindow;

// Frames the run: registers the defaults, restores what the previous run left
// (download list, split, the options sheet's controls), opens and closes the
// options sheet, switches the global hot keys, and stores the state at quit.
class TBAppDelegate : public QObject {
    Q_OBJECT
public:
    // Installs the registered defaults; must run before anything reads a setting.
    static void initialize();

    explicit TBAppDelegate(TBMainWindow *window, QObject *parent = nullptr);
    ~TBAppDelegate() override;

    TBMainWindow *window() const { return m_window; }
    TBOptionsWindow *sheet() const { return m_sheet; }
    TBHotKeys *hotKeys() const { return m_hotKeys; }
    bool optionsMenuEnabled() const { return m_optionsMenuEnabled; }

    // After the window's start-up: the download history, the pane sizes and
    // the options sheet's values are restored.
    void finishStartUp();
    // At quit (QCoreApplication::aboutToQuit): the player state, the pane
    // sizes and the download history are stored, unfinished downloads
    // dropped and the hot keys released. Only the first call does anything.
    void aboutToQuit();

    void activateSheet();
    void closeSheet();
    void logout();

    void turnGlobalHotKeysTo(bool on);

private:
    void restoreDownloadHistory();
    void restorePaneFrames();

    QPointer<TBMainWindow> m_window;
    TBOptionsWindow *m_sheet = nullptr;
    TBHotKeys *m_hotKeys = nullptr;
    bool m_optionsMenuEnabled = false;
    bool m_terminated = false;
};
