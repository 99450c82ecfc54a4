#pragma once

#include "scrobble/TBListen.h"
#include "scrobble/TBScrobbleService.h"

#include <QObject>
#include <QPointer>

#include <chrono>

class QTimer;
class TBScrobbleJournal;

// Sends one service the listens that wait for it in the journal, oldest
// first, one submission at a time, and takes each out of the journal only
// once the service has answered for it.
//
// When the service cannot take them now (no connection, down, busy) the queue
// waits and tries again, each wait twice the one before, from firstWait up to
// maxWait; retryNow() (the network is back, the program starts) tries at
// once. A listen the service refuses for good is dropped with a log line. A
// submission refused as bad data as a whole is tried again one listen at a
// time, so that only the bad one is dropped. When the service no longer
// accepts the account's secret the queue stops, keeping every listen, until
// the account is connected again (retryNow).
class TBScrobbleQueue : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultFirstWait{30000};
    static constexpr std::chrono::milliseconds defaultMaxWait{std::chrono::minutes(30)};

    TBScrobbleQueue(const QString &serviceKey, TBScrobbleService *service, TBScrobbleJournal *journal,
                    QObject *parent = nullptr);

    void setWaits(std::chrono::milliseconds first, std::chrono::milliseconds max);

    // Keeps the listen and sends it (after those before it).
    void add(const TBListen &listen);
    // Tries at once, ending a wait and a stop for refused access; when a
    // submission is out and fails for now, the next goes without a wait.
    void retryNow();

    qsizetype waiting() const;
    bool isAccessRefused() const { return m_accessRefused; }

Q_SIGNALS:
    // The number of listens waiting changed.
    void waitingChanged(qsizetype waiting);
    // Submissions stopped: the service refuses the account's secret.
    void accessRefused();

private:
    void sendNext();
    void answered(const QList<TBListen> &batch, const TBScrobbleService::Outcome &outcome);
    void waitAndRetry();
    void drop(const TBListen &listen, const QString &reason);

    QString m_serviceKey;
    QPointer<TBScrobbleService> m_service;
    TBScrobbleJournal *m_journal;
    QTimer *m_retry;
    std::chrono::milliseconds m_firstWait = defaultFirstWait;
    std::chrono::milliseconds m_maxWait = defaultMaxWait;
    int m_failures = 0;
    bool m_sending = false;
    bool m_accessRefused = false;
    // retryNow() came while a submission was out.
    bool m_retryWhenAnswered = false;
    // Listens still to be tried one at a time after a refused submission.
    qsizetype m_oneByOne = 0;
};
