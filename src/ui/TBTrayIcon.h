#pragma once

#include "player/TBPlayerUIState.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
class QSystemTrayIcon;
class TBPlayerController;
class TBTrayHostWatcher;

// Tunebox's icon in the desktop's tray (QSystemTrayIcon, which speaks
// StatusNotifierItem where the desktop offers it and uses the X11 tray
// elsewhere). Its tooltip names the current track; its menu plays or pauses,
// goes to the next or the previous track (enabled exactly while the player
// panel's buttons are), shows or hides the window and quits. A click on the
// icon shows or hides the window as well. Shown while the desktop has no tray,
// it comes into the tray that appears later (a panel started after Tunebox).
class TBTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TBTrayIcon(QObject *parent = nullptr);
    ~TBTrayIcon() override;

    // Follows the controller's panel state from now on and sends the menu's
    // player commands to it, as the panel's buttons do.
    void attach(TBPlayerController *controller);

    // Shows the icon when the desktop has a tray; true when it is shown.
    // Otherwise it is shown as soon as a tray appears.
    bool showIfAvailable();
    void hide();
    bool isVisible() const;

    // Whether the window is on screen: the menu offers the other way.
    void setWindowShown(bool shown);

    QString toolTip() const;
    QMenu *menu() const { return m_menu; }
    QAction *playPauseAction() const { return m_playPause; }
    QAction *nextAction() const { return m_next; }
    QAction *previousAction() const { return m_previous; }
    QAction *showHideAction() const { return m_showHide; }
    QAction *quitAction() const { return m_quit; }

Q_SIGNALS:
    void showHideRequested();
    void quitRequested();

private:
    void render(const TBPlayerUIState &state);

    // Made once there is a tray.
    QSystemTrayIcon *m_icon = nullptr;
    QString m_toolTip;
    TBTrayHostWatcher *m_host = nullptr;
    // Shown when a tray is there: showIfAvailable was asked and hide was not.
    bool m_wanted = false;
    QMenu *m_menu = nullptr;
    QAction *m_playPause = nullptr;
    QAction *m_next = nullptr;
    QAction *m_previous = nullptr;
    QAction *m_showHide = nullptr;
    QAction *m_quit = nullptr;
    QPointer<TBPlayerController> m_controller;
};
