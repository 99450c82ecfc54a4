#pragma once

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// One Tunebox per settings file. The first process to start holds a lock file
// beside the settings (so two processes never write the settings or the
// download list at once) and listens for the command lines of later starts:
// on the session bus under a name of its own, and on a local socket in
// $XDG_RUNTIME_DIR for a start that has no bus. A later start finds the lock
// held, hands its arguments over (forward) and ends.
//
// Both the bus name and the socket are made from the settings file's path, so
// runs with settings of their own (another XDG_CONFIG_HOME) do not meet.
class TBSingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.tunebox.Tunebox.Instance")
public:
    static inline const QString objectPath = QStringLiteral("/io/github/tunebox/Tunebox");
    static inline const QString interfaceName = QStringLiteral("io.github.tunebox.Tunebox.Instance");

    explicit TBSingleInstance(const QString &settingsFile, QObject *parent = nullptr);
    ~TBSingleInstance() override;

    // Takes the lock beside the settings file. True when this process is the
    // first; also true, with a logged line, when no lock can be made there at
    // all (an unwritable folder), since nothing could be stored then either.
    bool claim();

    // In the first process: answers later starts from now on, on the bus
    // (when it is connected) and on the socket.
    void listen(const QDBusConnection &bus = QDBusConnection::sessionBus());

    // In a later process: hands the arguments to the first one, over the bus
    // when it listens there, else over the socket. Looked for again until the
    // timeout, since the first process may still be starting; once handed
    // over they are never sent twice. False when the first one did not take them.
    bool forward(const QStringList &arguments, int timeoutMs = 30000) const;

    QString lockFileName() const { return m_lockFileName; }

public Q_SLOTS:
    // The bus method a later start calls.
    Q_SCRIPTABLE void CommandLine(const QStringList &arguments);

Q_SIGNALS:
    // A later start's arguments (without the program's name).
    void commandLineReceived(const QStringList &arguments);

private:
    enum class Delivery {
        Delivered,
        NotThere, // nobody listens there (yet): worth another try
        Lost,     // handed over, but no answer came before the deadline
    };
    Delivery forwardOverBus(const QStringList &arguments, const QDeadlineTimer &deadline) const;
    Delivery forwardOverSocket(const QStringList &arguments, const QDeadlineTimer &deadline) const;
    void readSocket(QLocalSocket *socket);

    QString m_lockFileName;
    QString m_busName;
    QString m_socketName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QDBusConnection m_bus{QString()};
    bool m_onBus = false;
};
