/*
 * Runs a dbus-daemon as a child process, hands out named connections to it, and answers
 * notification calls on such a connection while recording them. start() has to succeed before
 * connect(), because the bus address comes from the daemon's first line of output. The
 * notification server gives up its name and object when it is destroyed.
 */
#include "TBPrivateBus.h"

#include <QDBusConnectionInterface>

TBPrivateBus::~TBPrivateBus() {
    stop();
}

void TBPrivateBus::stop() {
    // Qt keeps connections by name for the whole process, so a name left behind would give a later
    // bus the old, dead connection.
    for (const QString &name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    m_connections.clear();
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
}

bool TBPrivateBus::start() {
    // Without forking, the daemon stays our direct child and terminate() reaches it; the address
    // goes to standard output.
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000))
        return false;
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return !m_address.isEmpty();
}

QDBusConnection TBPrivateBus::connect(const QString &name) {
    m_connections.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}

TBNotificationServer::~TBNotificationServer() {
    unregister();
}

bool TBNotificationServer::registerOn(const QDBusConnection &bus) {
    m_bus = bus;
    if (!m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                              QDBusConnection::ExportAllSlots))
        return false;
    // The name is taken last, so a client that sees it appear can already call the object.
    m_registered = m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    return m_registered;
}

void TBNotificationServer::unregister() {
    if (!m_registered)
        return;
    m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    m_registered = false;
}

uint TBNotificationServer::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                  const QString &summary, const QString &body, const QStringList &actions,
                                  const QVariantMap &hints, int expireTimeout) {
    // Replacing does not advance the counter: replacesId 0, 1, 0 answers 1, 1, 2.
    const uint id = replacesId ? replacesId : ++m_lastId;
    calls.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, id});
    Q_EMIT notified();
    return id;
}

QString TBNotificationServer::GetServerInformation(QString &vendor, QString &version,
                                                   QString &specVersion) const {
    vendor = QStringLiteral("Tunebox tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("notification stand-in");
}
