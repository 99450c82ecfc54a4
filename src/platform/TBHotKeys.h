#pragma once

#include <QAbstractNativeEventFilter>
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
// Wayland the desktop portal's GlobalShortcuts is used where it is offered.
// Where neither exists (for example under the offscreen platform) the
// registration logs that it could not be made and nothing else happens.
class TBHotKeys : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    enum class Action { PreviousTrack, PlayPause, NextTrack };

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

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // X11 keysyms of the three keys.
    static constexpr uint32_t keysymF7 = 0xffc4;
    static constexpr uint32_t keysymF8 = 0xffc5;
    static constexpr uint32_t keysymF9 = 0xffc6;

Q_SIGNALS:
    void activated(TBHotKeys::Action action);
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

    std::function<xcb_connection_t *()> m_applicationConnection;
    xcb_connection_t *m_ownConnection = nullptr;
    uint32_t m_ownRoot = 0;
    QSocketNotifier *m_notifier = nullptr;

    xcb_connection_t *m_connection = nullptr; // the one the grabs were made on
    uint32_t m_root = 0;
    QList<Grab> m_grabs;
    bool m_filterInstalled = false;
    TBPortalShortcuts *m_portal = nullptr;
    bool m_registered = false;
};
