#pragma once

#include <QObject>
#include <QUrl>

// Watches whether the network is reachable (QNetworkInformation) and reports
// every status it learns as available or not: available only when the
// backend says Online; Unknown, Disconnected, Local and Site count as not.
//
// Three things override the backend, in this order:
// - setForced(): tests and callers force online or offline;
// - the environment variable TUNEBOX_NETWORK=online or =offline (read when
//   the object is made), for runs on machines without a network backend;
// - setServiceUrl() with a loopback address (127.0.0.0/8, ::1, localhost):
//   a service on this machine is reachable whatever the outside network
//   does, so the network counts as available (this is how a run pointed at
//   a local stand-in with --config works on a machine with no network).
// Where no backend can be loaded at all, the network counts as available and
// a log line says so: requests then fail by themselves if it is not.
//
// The first report comes from the event loop shortly after start(), never
// from within it, so isReachable() is false until then.
class TBReachability : public QObject {
    Q_OBJECT
public:
    enum class Forced { None, Online, Offline };
    Q_ENUM(Forced)

    explicit TBReachability(QObject *parent = nullptr);

    void start();
    bool isStarted() const { return m_started; }
    bool isReachable() const { return m_reachable; }

    Forced forced() const { return m_forced; }
    // Reports the new state at once when monitoring has started.
    void setForced(Forced forced);

    QUrl serviceUrl() const { return m_serviceUrl; }
    void setServiceUrl(const QUrl &url);

    static Forced forcedFromEnvironment();
    static bool isLoopback(const QUrl &url);

Q_SIGNALS:
    // Every report, also one that repeats the last state.
    void reachabilityChanged(bool available);

private:
    void report();
    bool currentState() const;

    Forced m_forced = Forced::None;
    QUrl m_serviceUrl;
    bool m_started = false;
    bool m_backend = false;
    bool m_reachable = false;
};
