#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>

struct xcb_connection_t;

// Whether the desktop has a tray to put an icon in, and when one appears (a
// panel started after Tunebox): a StatusNotifierItem host registered with
// org.kde.StatusNotifierWatcher on the session bus, or an X11 tray (the owner
// of the _NET_SYSTEM_TRAY_S0 selection).
//
// It asks on its own: Qt remembers its first answer about a StatusNotifierItem
// host for the whole run, so asking Qt before a panel is there would keep the
// icon out of a panel that comes later.
class TBTrayHostWatcher : public QObject {
    Q_OBJECT
public:
    explicit TBTrayHostWatcher(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                               QObject *parent = nullptr);

    // The X connection of the application's windows, when it has one.
    void setApplicationConnection(std::function<xcb_connection_t *()> source) {
        m_applicationConnection = std::move(source);
    }

    bool isHostPresent() const;
    // From now on hostAppeared() is sent when a watcher or a host comes.
    void watch();

Q_SIGNALS:
    void hostAppeared();

private Q_SLOTS:
    void hostRegistered();

private:
    bool statusNotifierHostPresent() const;
    bool x11TrayPresent() const;

    QDBusConnection m_bus;
    std::function<xcb_connection_t *()> m_applicationConnection;
    bool m_watching = false;
};
