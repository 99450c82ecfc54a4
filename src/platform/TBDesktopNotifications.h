#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QDBusPendingCallWatcher;

// One desktop notification: a summary line, a body (plain text: it is
// escaped where the server reads markup) and a picture file (empty: the
// application's icon). A notice of a group replaces the group's previous
// notice on screen instead of adding one more.
struct TBDesktopNotice {
    QString summary;
    QString body;
    QString imageFile;
    QString group;
};

// A client of the desktop's notification service
// (org.freedesktop.Notifications on the session bus).
//
// Every call to the service is asynchronous: nothing waits on the GUI
// thread. The first notice asks the server for its capabilities (whether it
// reads markup in bodies) and is sent once they are known. A notice of a
// group carries the id the server gave the group's previous notice as
// replaces_id; while that id is still on its way, only the newest waiting
// notice of the group is kept and sent after it. Without a notification
// service on the bus every notice is dropped without a word, and a service
// that starts later is found by the next notice.
class TBDesktopNotifications : public QObject {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString applicationName = QStringLiteral("Tunebox");
    // The icon's name in the desktop's theme, and the desktop entry's base name.
    static inline const QString iconName = QStringLiteral("tunebox");

    explicit TBDesktopNotifications(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                                    QObject *parent = nullptr);

    void show(const TBDesktopNotice &notice);

    // The id the server gave the group's last notice; 0 before any.
    uint lastId(const QString &group) const { return m_ids.value(group); }

Q_SIGNALS:
    // A notice reached the server, which gave it this id.
    void shown(const TBDesktopNotice &notice, uint id);
    // A notice could not be delivered (no service, or it refused).
    void failed(const TBDesktopNotice &notice);

private:
    enum class Capabilities { Unknown, Asking, Known };
    void askCapabilities();
    void send(const TBDesktopNotice &notice);
    void sendWaiting();

    QDBusConnection m_bus;
    Capabilities m_capabilities = Capabilities::Unknown;
    bool m_bodyMarkup = false;
    // Notices waiting for the capabilities, in order.
    QList<TBDesktopNotice> m_waiting;
    QHash<QString, uint> m_ids;
    // Groups whose last notice is still on its way, and the newest notice waiting for it.
    QHash<QString, QList<TBDesktopNotice>> m_inFlight;
};
