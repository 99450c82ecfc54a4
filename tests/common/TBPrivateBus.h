#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A session bus of the test's own: a dbus-daemon started for it and stopped with it, so that what the
// code under test sends never reaches the desktop's bus.
//
//     TBPrivateBus bus;
//     QVERIFY(bus.start());
//     QDBusConnection service = bus.connect("tb-service");   // one connection per role
class TBPrivateBus {
public:
    TBPrivateBus() = default;
    ~TBPrivateBus();
    TBPrivateBus(const TBPrivateBus &) = delete;
    TBPrivateBus &operator=(const TBPrivateBus &) = delete;

    bool start();
    // Closes the connections made through connect() and ends the daemon; done by the destructor too.
    void stop();
    QString address() const { return m_address; }
    // A new connection to the bus under this connection name; disconnected when the bus stops.
    QDBusConnection connect(const QString &name);

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// A stand-in for the desktop's notification server (org.freedesktop.Notifications): it answers like
// one, with ids counting from 1 (a replaced notice keeps its id), and records every Notify call.
class TBNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        uint id = 0; // the id answered
    };

    explicit TBNotificationServer(const QStringList &capabilities = {QStringLiteral("body"),
                                                                     QStringLiteral("body-markup")},
                                  QObject *parent = nullptr)
        : QObject(parent), m_capabilities(capabilities) {}
    ~TBNotificationServer() override;

    // Takes the name on the bus; false when it cannot.
    bool registerOn(const QDBusConnection &bus);
    void unregister();

    QList<Call> calls;

public Q_SLOTS:
    QStringList GetCapabilities() const { return m_capabilities; }
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint) {}
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion) const;

Q_SIGNALS:
    void notified();

private:
    QStringList m_capabilities;
    QDBusConnection m_bus{QString()};
    bool m_registered = false;
    uint m_lastId = 0;
};
