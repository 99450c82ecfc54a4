/*
 * Looks for a tray in two places: the StatusNotifier watcher on the bus and, when that says no,
 * the X11 tray selection. Both are asked afresh each time and block the caller until answered.
 * After watch(), a watcher or host arriving on the bus leads to hostRegistered(), which asks again
 * before it sends hostAppeared().
 */
#include "platform/TBTrayHostWatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

TBTrayHostWatcher::TBTrayHostWatcher(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus) {}

bool TBTrayHostWatcher::isHostPresent() const {
    return statusNotifierHostPresent() || x11TrayPresent();
}

bool TBTrayHostWatcher::statusNotifierHostPresent() const {
    // The Get call goes out only when the name has an owner; otherwise the bus could try to start
    // a service for it.
    if (!m_bus.isConnected() || !m_bus.interface() ||
        !m_bus.interface()->isServiceRegistered(watcherService).value())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = m_bus.call(get, QDBus::Block, 2000);
    // A timeout comes back as an error message and counts as no host; a good answer holds its bool
    // inside a D-Bus variant.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

bool TBTrayHostWatcher::x11TrayPresent() const {
    xcb_connection_t *connection = m_applicationConnection ? m_applicationConnection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return false;
    const char *name = "_NET_SYSTEM_TRAY_S0";
    // The 1 asks for an existing atom only: if no client has used the name, the answer is
    // XCB_ATOM_NONE, hence no tray.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

void TBTrayHostWatcher::watch() {
    if (m_watching || !m_bus.isConnected())
        return;
    // Set only once the bus is connected, so a call made without one can be repeated later.
    m_watching = true;
    auto *services =
        new QDBusServiceWatcher(watcherService, m_bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(services, &QDBusServiceWatcher::serviceRegistered, this, &TBTrayHostWatcher::hostRegistered);
    m_bus.connect(watcherService, watcherPath, watcherService, QStringLiteral("StatusNotifierHostRegistered"),
                  this, SLOT(hostRegistered()));
}

void TBTrayHostWatcher::hostRegistered() {
    // A watcher can start before any panel has joined it; then nothing is sent until the host's
    // own signal brings the next check.
    if (isHostPresent())
        Q_EMIT hostAppeared();
}
