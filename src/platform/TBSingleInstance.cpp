#include "platform/TBSingleInstance.h"

#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <algorithm>

#include <unistd.h>

namespace {

// A command line is a few links and words: anything longer is not one.
constexpr qint64 maximumMessageBytes = 256 * 1024;
constexpr int retryIntervalMs = 100;
constexpr char acknowledgement = '1';

QString keyOf(const QString &settingsFile) {
    const QByteArray path = QFileInfo(settingsFile).absoluteFilePath().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex().left(16));
}

QString socketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath();
}

} // namespace

TBSingleInstance::TBSingleInstance(const QString &settingsFile, QObject *parent) : QObject(parent) {
    const QString key = keyOf(settingsFile);
    m_lockFileName = QFileInfo(settingsFile).absolutePath() + QStringLiteral("/tunebox.lock");
    m_busName = QStringLiteral("io.github.tunebox.Tunebox.i") + key;
    m_socketName =
        socketFolder() + QStringLiteral("/tunebox-%1-%2.socket").arg(QString::number(::getuid()), key);
}

TBSingleInstance::~TBSingleInstance() {
    if (m_onBus) {
        m_bus.unregisterService(m_busName);
        m_bus.unregisterObject(objectPath);
    }
    if (m_server)
        m_server->close();
}

bool TBSingleInstance::claim() {
    QDir().mkpath(QFileInfo(m_lockFileName).absolutePath());
    m_lock = std::make_unique<QLockFile>(m_lockFileName);
    // A lock is given up only with its process: a crashed one leaves a stale
    // file, which tryLock recognises by its dead process.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    if (m_lock->error() == QLockFile::LockFailedError)
        return false;
    qInfo().noquote() << QStringLiteral("Single instance: the lock %1 cannot be made; running without it")
                             .arg(m_lockFileName);
    return true;
}

void TBSingleInstance::listen(const QDBusConnection &bus) {
    if (bus.isConnected()) {
        m_bus = bus;
        if (m_bus.registerObject(objectPath, interfaceName, this, QDBusConnection::ExportScriptableSlots) &&
            m_bus.registerService(m_busName)) {
            m_onBus = true;
        } else {
            m_bus.unregisterObject(objectPath);
            qInfo().noquote() << QStringLiteral("Single instance: the name %1 could not be taken on the bus")
                                     .arg(m_busName);
        }
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, this process is the only one: a socket left by a
    // crashed run is gone with it.
    QLocalServer::removeServer(m_socketName);
    if (!m_server->listen(m_socketName)) {
        qInfo().noquote() << QStringLiteral("Single instance: cannot listen on %1: %2")
                                 .arg(m_socketName, m_server->errorString());
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readSocket(socket); });
            readSocket(socket);
        }
    });
}

void TBSingleInstance::CommandLine(const QStringList &arguments) {
    Q_EMIT commandLineReceived(arguments);
}

void TBSingleInstance::readSocket(QLocalSocket *socket) {
    if (socket->bytesAvailable() > maximumMessageBytes) {
        socket->abort();
        return;
    }
    QDataStream in(socket);
    in.setVersion(QDataStream::Qt_6_0);
    in.startTransaction();
    QStringList arguments;
    in >> arguments;
    if (!in.commitTransaction())
        return; // the rest is still on its way
    socket->write(&acknowledgement, 1);
    socket->flush();
    Q_EMIT commandLineReceived(arguments);
}

bool TBSingleInstance::forward(const QStringList &arguments, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    do {
        Delivery delivery = forwardOverBus(arguments, deadline);
        if (delivery == Delivery::NotThere)
            delivery = forwardOverSocket(arguments, deadline);
        if (delivery != Delivery::NotThere)
            return delivery == Delivery::Delivered;
        QThread::msleep(retryIntervalMs);
    } while (!deadline.hasExpired());
    return false;
}

TBSingleInstance::Delivery TBSingleInstance::forwardOverBus(const QStringList &arguments,
                                                            const QDeadlineTimer &deadline) const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(m_busName).value())
        return Delivery::NotThere;
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_busName, objectPath, interfaceName, QStringLiteral("CommandLine"));
    call << arguments;
    call.setAutoStartService(false);
    // The running window answers once its start-up is over.
    const int wait = int(std::max<qint64>(deadline.remainingTime(), 1000));
    const QDBusMessage reply = bus.call(call, QDBus::Block, wait);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return Delivery::Delivered;
    // Gone between the question and the call (it quit): another start may take over.
    return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
               ? Delivery::NotThere
               : Delivery::Lost;
}

TBSingleInstance::Delivery TBSingleInstance::forwardOverSocket(const QStringList &arguments,
                                                               const QDeadlineTimer &deadline) const {
    // Without $XDG_RUNTIME_DIR the socket is in a folder that others can
    // write to as well: only one of this user's is the running Tunebox.
    const QFileInfo file(m_socketName);
    if (!file.exists() || file.ownerId() != ::getuid())
        return Delivery::NotThere;
    QLocalSocket socket;
    socket.connectToServer(m_socketName);
    // A socket left by a crashed run refuses at once.
    if (!socket.waitForConnected(1000))
        return Delivery::NotThere;
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << arguments;
    }
    socket.write(message);
    // Not written means not read either: it may go to the next first process.
    if (!socket.waitForBytesWritten(5000))
        return Delivery::NotThere;
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() ||
            !socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
            return Delivery::Lost;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == acknowledgement ? Delivery::Delivered : Delivery::Lost;
}
