/*
 * Keeps a tray icon and its menu in step with the player. The menu exists from construction, the
 * icon only after showIfAvailable has found a tray; until then m_wanted records the wish, and
 * hostAppeared leads to another try. attach links the menu's actions to a controller, whose
 * uiStateChanged then drives render. render writes to the menu at once and stores the tooltip in
 * m_toolTip, from which an icon made later takes it.
 */
#include "ui/TBTrayIcon.h"

#include "core/TBTranslations.h"
#include "platform/TBTrayHostWatcher.h"
#include "player/TBPlayerController.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

TBTrayIcon::TBTrayIcon(QObject *parent) : QObject(parent), m_menu(new QMenu) {
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    m_playPause = m_menu->addAction(tbText("TRAY_PLAY"));
    m_playPause->setObjectName(QStringLiteral("trayPlayPause"));
    m_next = m_menu->addAction(tbText("TRAY_NEXT"));
    m_next->setObjectName(QStringLiteral("trayNext"));
    m_previous = m_menu->addAction(tbText("TRAY_PREVIOUS"));
    m_previous->setObjectName(QStringLiteral("trayPrevious"));
    m_menu->addSeparator();
    m_showHide = m_menu->addAction(tbText("TRAY_HIDE"));
    m_showHide->setObjectName(QStringLiteral("trayShowHide"));
    m_menu->addSeparator();
    m_quit = m_menu->addAction(tbText("TRAY_QUIT"));
    m_quit->setObjectName(QStringLiteral("trayQuit"));
    connect(m_showHide, &QAction::triggered, this, &TBTrayIcon::showHideRequested);
    connect(m_quit, &QAction::triggered, this, &TBTrayIcon::quitRequested);

    // Gives the actions and the tooltip a defined state before a controller is attached; it needs
    // the player actions made above.
    render(TBPlayerUIState());

    m_host = new TBTrayHostWatcher(QDBusConnection::sessionBus(), this);
    // The connection is looked up at each call; where Qt does not run on X11 there is no such
    // interface, and the result is null.
    m_host->setApplicationConnection([]() -> xcb_connection_t * {
        auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return x11 ? x11->connection() : nullptr;
    });
    connect(m_host, &TBTrayHostWatcher::hostAppeared, this, [this] {
        // hide clears m_wanted, so a tray that appears after it does not bring the icon back.
        if (m_wanted && !isVisible())
            showIfAvailable();
    });
}

TBTrayIcon::~TBTrayIcon() {
    // The menu has no parent widget: the tray icon only borrows it.
    delete m_icon;
    // Deleted after the icon, which was handed this menu and must not be left pointing at a
    // deleted one.
    delete m_menu;
}

void TBTrayIcon::attach(TBPlayerController *controller) {
    if (!controller)
        return;
    // Stored before render, which reads the current item through it. Attach once: a second call
    // with the same controller would connect the actions again, and one click would send its
    // command twice.
    m_controller = controller;
    connect(controller, &TBPlayerController::uiStateChanged, this, &TBTrayIcon::render);
    connect(m_playPause, &QAction::triggered, controller, &TBPlayerController::clickPlayerPlayPause);
    connect(m_next, &QAction::triggered, controller, &TBPlayerController::clickPlayerNext);
    connect(m_previous, &QAction::triggered, controller, &TBPlayerController::clickPlayerPrev);
    render(controller->state());
}

bool TBTrayIcon::showIfAvailable() {
    // Set before the check, so that a failed try still leaves the wish for hostAppeared to act on.
    m_wanted = true;
    // Qt is asked, and the icon made, only once there is a tray: Qt keeps its
    // first answer, and an icon the way to the tray it found when made.
    if (!m_host->isHostPresent() || !QSystemTrayIcon::isSystemTrayAvailable()) {
        m_host->watch();
        return false;
    }
    if (!m_icon) {
        m_icon = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/tunebox.svg")), this);
        m_icon->setContextMenu(m_menu);
        m_icon->setToolTip(m_toolTip);
        connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Trigger is a plain click; other reasons, such as a request for the context menu, do
            // not toggle the window.
            if (reason == QSystemTrayIcon::Trigger)
                Q_EMIT showHideRequested();
        });
    }
    m_icon->show();
    return m_icon->isVisible();
}

void TBTrayIcon::hide() {
    m_wanted = false;
    if (m_icon)
        m_icon->hide();
}

bool TBTrayIcon::isVisible() const {
    return m_icon && m_icon->isVisible();
}

void TBTrayIcon::setWindowShown(bool shown) {
    m_showHide->setText(tbText(shown ? "TRAY_HIDE" : "TRAY_SHOW"));
}

QString TBTrayIcon::toolTip() const {
    return m_toolTip;
}

void TBTrayIcon::render(const TBPlayerUIState &state) {
    m_playPause->setText(tbText(state.playing ? "TRAY_PAUSE" : "TRAY_PLAY"));
    m_playPause->setEnabled(state.playPauseEnabled);
    m_next->setEnabled(state.nextEnabled);
    m_previous->setEnabled(state.prevEnabled);
    // The panel's title names the track ("Artist - Title") once there is one.
    const bool hasTrack = m_controller && m_controller->currentAudioItem();
    const QString toolTip = hasTrack ? state.title : QStringLiteral("Tunebox");
    // The state changes every second while playing; the desktop hears of a new tooltip only.
    if (m_toolTip == toolTip)
        return;
    m_toolTip = toolTip;
    if (m_icon)
        m_icon->setToolTip(toolTip);
}
