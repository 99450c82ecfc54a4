#pragma once

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QList>
#include <QObject>

#include <functional>

#include <cstdint>

struct xcb_connection_t;
class QSocketNotifier;
class TBPortalShortcuts;

// The three global playback hot keys F7, F8 and F9, without modifier keys.
//
// On X11 each key is grabbed on the root window (also with NumLock and
// CapsLock held, so those do not get in the way) and the key presses are
// picked out of the application's X events by a native event filter. On
// Wayland, and on X11 when another program holds one of the keys, the desktop
// portal's GlobalShortcuts is used where it is offered. Where neither serves
// (for example under the offscreen platform) the registration logs that it
// could not be made. status() and statusText() say how it went, for the
// options window.
class TBHotKeys : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    enum class Action { PreviousTrack, PlayPause, NextTrack };
    enum class Status {
        Off,           // not registered
        Grabbed,       // X11 grabs; heldKeys() names those another program holds, maybe all
        PortalPending, // asked the portal, no answer yet
        PortalBound,   // the portal's shortcuts act
        PortalRefused, // the portal said no
        Unavailable,   // no X11 connection and no portal
    };
    Q_ENUM(Action)
    Q_ENUM(Status)

    explicit TBHotKeys(QObject *parent = nullptr);
    ~TBHotKeys() override;

    // The X connection of the application's windows, when it has one: the
    // window layer passes it in (asking needs the GUI application).
    void setApplicationConnection(std::function<xcb_connection_t *()> source) {
        m_applicationConnection = std::move(source);
    }

    // Uses this X connection (not owned; it must outlive the hot keys or be
    // replaced first) and the given screen's root window instead of the
    // application's, reading its events itself. For programs whose Qt
    // platform is not xcb, such as tests under offscreen.
    void useConnection(xcb_connection_t *connection, int screen = 0);

    // Registers the three keys (on) or removes every registered one (off).
    // Returns whether the keys are registered afterwards (the grab of a key
    // that another program holds is logged and skipped).
    bool turnGlobalHotKeysTo(bool on);
    bool isRegistered() const { return m_registered; }

    // The bus the desktop portal is looked for on (the session bus by default).
    void usePortalBus(const QDBusConnection &bus) { m_portalBus = bus; }

    Status status() const { return m_status; }
    // The keys ("F7", ...) that another program held at the last X11 registration.
    QStringList heldKeys() const { return m_heldKeys; }
    // What the options window says about the keys; empty while they simply work.
    QString statusText() const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // X11 keysyms of the three keys.
    static constexpr uint32_t keysymF7 = 0xffc4;
    static constexpr uint32_t keysymF8 = 0xffc5;
    static constexpr uint32_t keysymF9 = 0xffc6;

Q_SIGNALS:
    void activated(TBHotKeys::Action action);
    void statusChanged();
    void previousTrack(); // F7: clickPlayerPrev
    void playPause();     // F8: clickPlayerPlayPause
    void nextTrack();     // F9: clickPlayerNext

private:
    struct Grab {
        uint8_t keycode = 0;
        uint16_t modifiers = 0;
        Action action = Action::PlayPause;
    };

    bool registerX11(xcb_connection_t *connection, uint32_t root);
    void unregisterX11();
    bool handleEvent(const void *event);
    void readOwnConnection();
    void trigger(Action action);
    bool bindPortal();
    void setStatus(Status status);

    std::function<xcb_connection_t *()> m_applicationConnection;
    xcb_connection_t *m_ownConnection = nullptr;
    uint32_t m_ownRoot = 0;
    QSocketNotifier *m_notifier = nullptr;

    xcb_connection_t *m_connection = nullptr; // the one the grabs were made on
    uint32_t m_root = 0;
    QList<Grab> m_grabs;
    bool m_filterInstalled = false;
    TBPortalShortcuts *m_portal = nullptr;
    QDBusConnection m_portalBus = QDBusConnection::sessionBus();
    bool m_registered = false;
    Status m_status = Status::Off;
    QStringList m_heldKeys;
};
