/*
 * Asks the desktop portal for global hot keys in two asynchronous round trips over D-Bus: bind()
 * requests a session, its response handler sends the shortcuts in that session, and a second
 * handler emits bound() or refused(). Each call is answered by a Response signal on its own
 * request object, whose path is held in m_pendingRequest while the answer is awaited. Key presses
 * then arrive as Activated signals and are passed on by id. unbind() takes everything down from
 * either stage, and also runs before a new bind() and on destruction.
 */
#include "platform/TBPortalShortcuts.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDebug>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

} // namespace

// Writes the entry as one D-Bus structure, (sa{sv}); the field order here is the wire format and
// must match the reading operator below.
QDBusArgument &operator<<(QDBusArgument &argument, const TBPortalShortcutEntry &entry) {
    argument.beginStructure();
    argument << entry.id << entry.options;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, TBPortalShortcutEntry &entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.options;
    argument.endStructure();
    return argument;
}

TBPortalShortcuts::TBPortalShortcuts(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus) {
    // Both types must be registered before QVariant::fromValue(entries) can be marshalled in
    // BindShortcuts: the entry for its structure, the list for the array around it.
    qDBusRegisterMetaType<TBPortalShortcutEntry>();
    qDBusRegisterMetaType<QList<TBPortalShortcutEntry>>();
}

TBPortalShortcuts::~TBPortalShortcuts() {
    unbind();
}

bool TBPortalShortcuts::isOffered(const QDBusConnection &bus) {
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (!bus.interface()->isServiceRegistered(portalService).value())
        return false;
    // Reading the version property serves as the probe: a normal reply shows that the interface
    // exists, an error that it doesn't. The number itself is not looked at. The call blocks for up
    // to two seconds.
    QDBusMessage get = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << shortcutsInterface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Works out the request's object path before the call is made, by the portal's rule: sender
// ":1.42" with token "tunebox_3" gives /org/freedesktop/portal/desktop/request/1_42/tunebox_3.
QString TBPortalShortcuts::requestPath(const QString &token) const {
    QString sender = m_bus.baseService();
    sender.remove(0, 1); // the leading ':'
    sender.replace(u'.', u'_');
    return portalPath + QStringLiteral("/request/") + sender + u'/' + token;
}

bool TBPortalShortcuts::bind(const QList<Shortcut> &shortcuts) {
    unbind();
    m_shortcuts = shortcuts;
    QDBusConnection &bus = m_bus;
    // The serial grows with every request and is not reset, so a late answer to an earlier request
    // has another path. The first bind() uses tunebox_1 here and tunebox_2 for BindShortcuts.
    const QString token = QStringLiteral("tunebox_%1").arg(++m_serial);
    m_pendingRequest = requestPath(token);
    // Subscribed before the call is sent, or a quick Response could be missed.
    bus.connect(portalService, m_pendingRequest, requestInterface, QStringLiteral("Response"), this,
                SLOT(onCreateSessionResponse(uint, QVariantMap)));

    QDBusMessage create = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface,
                                                         QStringLiteral("CreateSession"));
    create << QVariantMap{
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("session_handle_token"), QStringLiteral("tunebox_session_%1").arg(m_serial)}};
    // True means only that the message was queued; a refusal by the portal arrives later as a
    // Response.
    if (!bus.send(create)) {
        qInfo().noquote() << "Global hot keys could not be registered with the desktop portal";
        return false;
    }
    return true;
}

void TBPortalShortcuts::onCreateSessionResponse(uint response, const QVariantMap &results) {
    QDBusConnection &bus = m_bus;
    // Must come before m_pendingRequest is overwritten below, as the path is needed to find the
    // subscription.
    bus.disconnect(portalService, m_pendingRequest, requestInterface, QStringLiteral("Response"), this,
                   SLOT(onCreateSessionResponse(uint, QVariantMap)));
    const QString session = results.value(QStringLiteral("session_handle")).toString();
    if (response != 0 || session.isEmpty()) {
        qInfo().noquote() << "Global hot keys could not be registered: the desktop portal refused a session";
        Q_EMIT refused();
        return;
    }
    // From here isBound() is true and unbind() has a session to close, although bound() follows
    // only after the second response.
    m_session = QDBusObjectPath(session);
    bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));

    QList<TBPortalShortcutEntry> entries;
    for (const Shortcut &shortcut : std::as_const(m_shortcuts))
        entries.append({shortcut.id,
                        {{QStringLiteral("description"), shortcut.description},
                         {QStringLiteral("preferred_trigger"), shortcut.preferredTrigger}}});
    const QString token = QStringLiteral("tunebox_%1").arg(++m_serial);
    m_pendingRequest = requestPath(token);
    bus.connect(portalService, m_pendingRequest, requestInterface, QStringLiteral("Response"), this,
                SLOT(onBindResponse(uint, QVariantMap)));
    QDBusMessage bindCall = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface,
                                                           QStringLiteral("BindShortcuts"));
    bindCall << QVariant::fromValue(m_session) << QVariant::fromValue(entries) << QString()
             << QVariantMap{{QStringLiteral("handle_token"), token}};
    bus.send(bindCall);
}

void TBPortalShortcuts::onBindResponse(uint response, const QVariantMap &results) {
    Q_UNUSED(results)
    m_bus.disconnect(portalService, m_pendingRequest, requestInterface, QStringLiteral("Response"), this,
                     SLOT(onBindResponse(uint, QVariantMap)));
    m_pendingRequest.clear();
    if (response != 0) {
        qInfo().noquote() << "Global hot keys were not bound by the desktop portal";
        Q_EMIT refused();
        return;
    }
    Q_EMIT bound();
}

// Activated is emitted on the portal's shared object, not on the session's, so the session has to
// be compared here.
void TBPortalShortcuts::onActivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp,
                                    const QVariantMap &options) {
    Q_UNUSED(timestamp)
    Q_UNUSED(options)
    if (session == m_session)
        Q_EMIT activated(id);
}

void TBPortalShortcuts::unbind() {
    QDBusConnection &bus = m_bus;
    if (!m_pendingRequest.isEmpty()) {
        // Which of the two responses is awaited isn't recorded, so both slots are disconnected;
        // the one not connected is simply not found.
        bus.disconnect(portalService, m_pendingRequest, requestInterface, QStringLiteral("Response"), this,
                       SLOT(onCreateSessionResponse(uint, QVariantMap)));
        bus.disconnect(portalService, m_pendingRequest, requestInterface, QStringLiteral("Response"), this,
                       SLOT(onBindResponse(uint, QVariantMap)));
        m_pendingRequest.clear();
    }
    if (m_session.path().isEmpty())
        return;
    bus.disconnect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                   SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    bus.send(QDBusMessage::createMethodCall(portalService, m_session.path(), sessionInterface,
                                            QStringLiteral("Close")));
    // With the path emptied, isBound() turns false and another unbind() sends no second Close.
    m_session = QDBusObjectPath();
}
