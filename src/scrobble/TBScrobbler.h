#pragma once

#include "scrobble/TBListen.h"
#include "scrobble/TBScrobbleJournal.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>

class QTimer;
class TBConfiguration;
class TBLastFmClient;
class TBListenBrainzClient;
class TBScrobbleQueue;
class TBServices;

// Scrobbling to Last.fm and ListenBrainz: the accounts, the journal of
// listens not yet accepted and one queue per service.
//
// A service is available when the configuration names it, and in use once
// the user has connected an account. Every listen (add) goes to the journal
// of each service in use and is sent from there; what plays now (nowPlaying)
// is only told, never kept. Waiting listens are sent at start, whenever the
// network comes back, and with growing waits while a service is down.
//
// Connecting Last.fm: connectLastFm() asks for a token and then for the page
// where the user allows Tunebox (authorisationPageRequested, the window opens
// it in the browser); from then on it asks for the session every
// pollInterval until the user has allowed it, for at most
// lastFmTokenLifetime. ListenBrainz: connectListenBrainz(token) checks the
// token first.
//
// The session key and the token are kept in the journal (mode 0600), since
// they must outlive the run; they never reach a log line.
class TBScrobbler : public QObject {
    Q_OBJECT
public:
    static inline const QString LastFm = QStringLiteral("lastfm");
    static inline const QString ListenBrainz = QStringLiteral("listenbrainz");
    static constexpr std::chrono::milliseconds defaultPollInterval{3000};
    static constexpr std::chrono::minutes lastFmTokenLifetime{60};

    // Starts at once: the journal is read and what waits in it is sent.
    TBScrobbler(TBServices *services, const TBConfiguration &configuration, const QString &journalPath,
                QObject *parent = nullptr);
    ~TBScrobbler() override;

    void setPollInterval(std::chrono::milliseconds interval);
    // The waits between tries while a service cannot take listens.
    void setWaits(std::chrono::milliseconds first, std::chrono::milliseconds max);

    bool isAvailable(const QString &service) const;
    bool isConnected(const QString &service) const;
    // The account's name, empty when none is connected.
    QString accountName(const QString &service) const;
    qsizetype waiting(const QString &service) const;
    // Between connectLastFm() and its end (connected, failed or cancelled).
    bool isConnectingLastFm() const;

    void connectLastFm();
    void cancelConnectingLastFm();
    void connectListenBrainz(const QString &token);
    // Forgets the account and the listens that wait for it.
    void disconnectService(const QString &service);

    // A track started playing.
    void nowPlaying(const TBListen &listen);
    // A playback counted as a listen.
    void add(const TBListen &listen);
    // Sends what waits, now (the network is back).
    void retryNow();

Q_SIGNALS:
    // The page where the user allows Tunebox to use the Last.fm account.
    void authorisationPageRequested(const QUrl &page);
    // An account, the connecting or the number of waiting listens changed.
    void changed();
    // Connecting failed, with a message for the user (English, from the service).
    void connectFailed(const QString &service, const QString &message);

private:
    void pollSession();
    void connected(const QString &service, const QString &user, const QString &secret);
    TBScrobbleQueue *queue(const QString &service) const;

    QPointer<TBServices> m_services;
    TBScrobbleJournal m_journal;
    TBLastFmClient *m_lastFm = nullptr;
    TBListenBrainzClient *m_listenBrainz = nullptr;
    TBScrobbleQueue *m_lastFmQueue = nullptr;
    TBScrobbleQueue *m_listenBrainzQueue = nullptr;
    QTimer *m_poll;
    bool m_connectingLastFm = false;
    int m_connectAttempt = 0;
    QString m_token;
    qint64 m_tokenDeadline = 0;
};
