/*
 * Takes F7, F8 and F9 for the whole desktop and turns each press into the matching playback
 * signal. turnGlobalHotKeysTo picks the route: X11 grabs on an own or the application's connection
 * first, the desktop portal when there is no connection or another program holds a key. Presses
 * come in through nativeEventFilter, readOwnConnection or the portal's activated signal, and they
 * all end in trigger. m_connection, m_root and m_grabs belong together: registerX11 fills them,
 * handleEvent matches against them, and unregisterX11 needs them unchanged to undo the grabs.
 */
#include "platform/TBHotKeys.h"

#include "core/TBTranslations.h"
#include "platform/TBPortalShortcuts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {

// NumLock is Mod2 on practically every X server; CapsLock is Lock.
constexpr uint16_t lockModifiers[] = {0, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK,
                                      XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK};
// handleEvent masks these bits out of a press, so they must cover the same locks as the
// combinations grabbed above.
constexpr uint16_t ignoredModifiers = XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK;

const char *keyName(TBHotKeys::Action action) {
    switch (action) {
    case TBHotKeys::Action::PreviousTrack:
        return "F7";
    case TBHotKeys::Action::PlayPause:
        return "F8";
    case TBHotKeys::Action::NextTrack:
        return "F9";
    }
    return "";
}

// Steps through the server's screens to the one with this number. The result is 0 when no screen
// has it, and registerX11 refuses 0 as a root.
uint32_t rootOfScreen(xcb_connection_t *connection, int screen) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i) {
        if (i == screen)
            return it.data->root;
    }
    return 0;
}

} // namespace

TBHotKeys::TBHotKeys(QObject *parent) : QObject(parent) {}

TBHotKeys::~TBHotKeys() {
    turnGlobalHotKeysTo(false);
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// The grabs live on the old connection, so they are released before m_ownConnection changes, and a
// registration that stood is made again afterwards. A null or broken connection leaves m_ownRoot
// at 0, which sends turnGlobalHotKeysTo back to the application's connection.
void TBHotKeys::useConnection(xcb_connection_t *connection, int screen) {
    const bool wasRegistered = m_registered;
    turnGlobalHotKeysTo(false);
    delete m_notifier;
    m_notifier = nullptr;
    m_ownConnection = connection;
    m_ownRoot = 0;
    if (connection && !xcb_connection_has_error(connection)) {
        m_ownRoot = rootOfScreen(connection, screen);
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &TBHotKeys::readOwnConnection);
    }
    if (wasRegistered)
        turnGlobalHotKeysTo(true);
}

bool TBHotKeys::turnGlobalHotKeysTo(bool on) {
    // Off runs in full even when nothing is registered, so it also clears the held keys and the
    // status left by a failed attempt.
    if (!on) {
        unregisterX11();
        if (m_portal)
            m_portal->unbind();
        m_registered = false;
        m_heldKeys.clear();
        setStatus(Status::Off);
        return false;
    }
    if (m_registered)
        return true;

    xcb_connection_t *connection = nullptr;
    uint32_t root = 0;
    if (m_ownConnection && m_ownRoot != 0) {
        connection = m_ownConnection;
        root = m_ownRoot;
    } else if ((connection = m_applicationConnection ? m_applicationConnection() : nullptr)) {
        // The filter goes in once and stays until the destructor; while nothing is grabbed,
        // m_connection is null and nativeEventFilter lets every event pass.
        if (!m_filterInstalled) {
            QCoreApplication::instance()->installNativeEventFilter(this);
            m_filterInstalled = true;
        }
        root = rootOfScreen(connection, 0);
    }
    if (connection) {
        m_registered = registerX11(connection, root);
        // Keys another program holds would not act: the desktop's portal,
        // where there is one, gets all three instead.
        if (!m_heldKeys.isEmpty() && TBPortalShortcuts::isOffered(m_portalBus)) {
            // With F8 held elsewhere, the good grabs of F7 and F9 are given up too, or one press
            // could act through both the grab and the portal. m_heldKeys stays filled, because
            // statusText still names those keys.
            unregisterX11();
            m_registered = bindPortal();
            return m_registered;
        }
        // Grabbed also covers the case where all three keys are held and no grab was made:
        // m_registered is false then, and m_heldKeys tells the difference.
        setStatus(m_registered || !m_heldKeys.isEmpty() ? Status::Grabbed : Status::Unavailable);
        return m_registered;
    }
    if (TBPortalShortcuts::isOffered(m_portalBus)) {
        m_registered = bindPortal();
        return m_registered;
    }
    qInfo().noquote() << "Global hot keys could not be registered: no X11 connection and no desktop portal "
                         "for global shortcuts";
    setStatus(Status::Unavailable);
    return false;
}

// True means only that the request went out. The answer comes later through bound or refused, and
// refused takes m_registered back to false. The portal object is kept for later calls, so its
// signals are connected once and a press triggers one action.
bool TBHotKeys::bindPortal() {
    if (!m_portal) {
        m_portal = new TBPortalShortcuts(m_portalBus, this);
        connect(m_portal, &TBPortalShortcuts::activated, this, [this](const QString &id) {
            if (id == QLatin1String("previous"))
                trigger(Action::PreviousTrack);
            else if (id == QLatin1String("playpause"))
                trigger(Action::PlayPause);
            else if (id == QLatin1String("next"))
                trigger(Action::NextTrack);
        });
        connect(m_portal, &TBPortalShortcuts::bound, this, [this] { setStatus(Status::PortalBound); });
        connect(m_portal, &TBPortalShortcuts::refused, this, [this] {
            m_registered = false;
            setStatus(Status::PortalRefused);
        });
    }
    // The ids here are the ones the activated handler above compares with; a changed id must
    // change in both places.
    const bool sent =
        //% "Previous track"
        m_portal->bind({{QStringLiteral("previous"), qtTrId("HOTKEY_PREVIOUS"), QStringLiteral("F7")},
                        //% "Play or pause"
                        {QStringLiteral("playpause"), qtTrId("HOTKEY_PLAY_PAUSE"), QStringLiteral("F8")},
                        //% "Next track"
                        {QStringLiteral("next"), qtTrId("HOTKEY_NEXT"), QStringLiteral("F9")}});
    setStatus(sent ? Status::PortalPending : Status::PortalRefused);
    return sent;
}

void TBHotKeys::setStatus(Status status) {
    m_status = status;
    Q_EMIT statusChanged();
}

QString TBHotKeys::statusText() const {
    if (!m_heldKeys.isEmpty()) {
        const QString held = tbFormat("HOTKEYS_HELD", m_heldKeys.join(QStringLiteral(", ")));
        switch (m_status) {
        case Status::PortalPending:
        case Status::PortalBound:
            return held + u' ' + tbText("HOTKEYS_HELD_PORTAL");
        case Status::PortalRefused:
            return held + u' ' + tbText("HOTKEYS_PORTAL_REFUSED");
        // Grabbed together with held keys lands here: turnGlobalHotKeysTo leaves that pair
        // standing only when no portal is offered.
        default:
            return held + u' ' + tbText("HOTKEYS_NO_PORTAL");
        }
    }
    switch (m_status) {
    case Status::PortalRefused:
        return tbText("HOTKEYS_PORTAL_REFUSED");
    case Status::Unavailable:
        return tbText("HOTKEYS_UNAVAILABLE");
    default:
        return {};
    }
}

bool TBHotKeys::registerX11(xcb_connection_t *connection, uint32_t root) {
    if (!connection || xcb_connection_has_error(connection) || root == 0) {
        qInfo().noquote() << "Global hot keys could not be registered: the X11 connection is not usable";
        return false;
    }
    m_heldKeys.clear();
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    if (!symbols) {
        qInfo().noquote() << "Global hot keys could not be registered: no keyboard mapping";
        return false;
    }
    const std::pair<uint32_t, Action> keys[] = {
        {keysymF7, Action::PreviousTrack}, {keysymF8, Action::PlayPause}, {keysymF9, Action::NextTrack}};
    // Stored before the first grab, since unregisterX11 releases the grabs through these two.
    m_connection = connection;
    m_root = root;
    for (const auto &[keysym, action] : keys) {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
        // The list ends with XCB_NO_SYMBOL, so finding it first means an empty list. A key missing
        // from the keyboard is skipped without counting as held.
        if (!codes || codes[0] == XCB_NO_SYMBOL) {
            qInfo().noquote() << "Global hot key" << keyName(action) << "has no key on this keyboard";
            std::free(codes);
            continue;
        }
        const xcb_keycode_t keycode = codes[0];
        std::free(codes);
        bool taken = false;
        // X compares a grab's modifiers exactly, so each key is grabbed four times. With NumLock
        // on, F8 arrives with Mod2 set and would miss a grab made for no modifiers.
        for (const uint16_t modifiers : lockModifiers) {
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(connection, 1, root, modifiers, keycode,
                                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            // The check waits for the server's answer, so a refusal is known before the next grab.
            // One refusal of the four marks the key as held, while the combinations that succeeded
            // stay in m_grabs to be released later.
            if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
                taken = true;
                std::free(error);
                continue;
            }
            m_grabs.append({keycode, modifiers, action});
        }
        if (taken) {
            qInfo().noquote() << "Global hot key" << keyName(action) << "is held by another program";
            m_heldKeys.append(QString::fromLatin1(keyName(action)));
        }
    }
    xcb_key_symbols_free(symbols);
    xcb_flush(connection);
    return !m_grabs.isEmpty();
}

void TBHotKeys::unregisterX11() {
    // On a broken connection nothing can be sent, so only the records are dropped. Otherwise the
    // flush matters: xcb keeps the ungrab requests in its buffer until then.
    if (m_connection && !xcb_connection_has_error(m_connection)) {
        for (const Grab &grab : std::as_const(m_grabs))
            xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers);
        xcb_flush(m_connection);
    }
    m_grabs.clear();
    m_connection = nullptr;
    m_root = 0;
}

// Serves only grabs made on the application's connection; presses on an own connection reach
// handleEvent through readOwnConnection.
bool TBHotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) {
    Q_UNUSED(result)
    if (eventType != "xcb_generic_event_t" || !m_connection || m_connection == m_ownConnection)
        return false;
    return handleEvent(message);
}

bool TBHotKeys::handleEvent(const void *message) {
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client and is no part of the type.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto *press = static_cast<const xcb_key_press_event_t *>(message);
    if (press->root != m_root)
        return false;
    // Keeps the eight modifier bits without the two locks, and drops the mouse button bits above
    // them. F8 with NumLock gives 0x10, which becomes 0 and matches; with Shift it gives 0x01,
    // which stays and does not.
    const uint16_t modifiers = press->state & ~ignoredModifiers & 0xff;
    for (const Grab &grab : std::as_const(m_grabs)) {
        if (grab.keycode == press->detail && modifiers == 0) {
            trigger(grab.action);
            return true;
        }
    }
    return false;
}

void TBHotKeys::readOwnConnection() {
    if (!m_ownConnection)
        return;
    // One wake-up of the notifier can stand for several events, so the queue is emptied. Each
    // event is ours to free, also when the grabs are on another connection and it is passed over.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_ownConnection)) {
        if (m_connection == m_ownConnection)
            handleEvent(event);
        std::free(event);
    }
    // The socket of a closed connection stays readable, and the notifier would fire without end.
    if (xcb_connection_has_error(m_ownConnection) && m_notifier)
        m_notifier->setEnabled(false);
}

void TBHotKeys::trigger(Action action) {
    Q_EMIT activated(action);
    switch (action) {
    case Action::PreviousTrack:
        Q_EMIT previousTrack();
        break;
    case Action::PlayPause:
        Q_EMIT playPause();
        break;
    case Action::NextTrack:
        Q_EMIT nextTrack();
        break;
    }
}
