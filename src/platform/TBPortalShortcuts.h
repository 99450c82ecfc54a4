#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

// Global shortcuts through the desktop portal (org.freedesktop.portal.
// GlobalShortcuts over the session bus), the way to have hot keys on Wayland:
// a session is created, the shortcuts are bound with their preferred keys
// (the desktop may ask the user to confirm), and each press arrives as the
// portal's Activated signal.
class TBPortalShortcuts : public QObject {
    Q_OBJECT
public:
    struct Shortcut {
        QString id;
        QString description;
        QString preferredTrigger; // e.g. "F8"
    };

    // Talks to the portal on this bus (the session bus by default).
    explicit TBPortalShortcuts(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                               QObject *parent = nullptr);
    ~TBPortalShortcuts() override;

    // Whether the bus has a portal offering GlobalShortcuts.
    static bool isOffered(const QDBusConnection &bus = QDBusConnection::sessionBus());

    // Starts creating the session and binding; false when the request could
    // not even be sent. The binding completes asynchronously: bound() or
    // refused() tells how.
    bool bind(const QList<Shortcut> &shortcuts);
    // Closes the session; the shortcuts stop.
    void unbind();
    bool isBound() const { return !m_session.path().isEmpty(); }

Q_SIGNALS:
    void activated(const QString &id);
    void bound();
    // The portal refused the session or the shortcuts (the user may have said no).
    void refused();

private Q_SLOTS:
    void onCreateSessionResponse(uint response, const QVariantMap &results);
    void onBindResponse(uint response, const QVariantMap &results);
    void onActivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp,
                     const QVariantMap &options);

private:
    QString requestPath(const QString &token) const;

    QDBusConnection m_bus;
    QList<Shortcut> m_shortcuts;
    QDBusObjectPath m_session;
    QString m_pendingRequest;
    int m_serial = 0;
};

// One entry of BindShortcuts' a(sa{sv}) argument.
struct TBPortalShortcutEntry {
    QString id;
    QVariantMap options;
};
Q_DECLARE_METATYPE(TBPortalShortcutEntry)

QDBusArgument &operator<<(QDBusArgument &argument, const TBPortalShortcutEntry &entry);
const QDBusArgument &operator>>(const QDBusArgument &argument, TBPortalShortcutEntry &entry);
