#pragma once

#include "core/TBError.h"
#include "scrobble/TBListen.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkRequest;
class TBNetworkManager;

// One service that takes listens: what the scrobbling queue needs of it.
// The two clients (TBLastFmClient, TBListenBrainzClient) implement it; tests
// may give their own.
class TBScrobbleService : public QObject {
    Q_OBJECT
public:
    // What became of one submitted batch.
    struct Outcome {
        enum class Kind {
            // The service answered for each listen (statuses below).
            Answered,
            // Not now: no connection, the service is down or busy. All are kept.
            Later,
            // The account's secret is not (or no longer) accepted. All are kept.
            AccessRefused,
            // The request as a whole was refused as bad data. One listen alone:
            // it is refused for good; several: the queue tries them one by one.
            Invalid,
        };
        enum class Status { Accepted, Refused, Later };
        Kind kind = Kind::Later;
        QList<Status> statuses; // one per listen, for Answered
        QStringList reasons;    // beside statuses: why a listen was not accepted
        QString detail;         // for the log; never holds a secret
    };
    using Done = std::function<void(const Outcome &)>;

    explicit TBScrobbleService(QObject *parent = nullptr) : QObject(parent) {}

    // "Last.fm", "ListenBrainz": for the log.
    virtual QString displayName() const = 0;
    // The most listens one submission may carry.
    virtual int batchSize() const = 0;
    virtual bool isConnected() const = 0;
    // Submits the listens, oldest first; done runs once, on this thread.
    virtual void submit(const QList<TBListen> &listens, Done done) = 0;
    // Tells the service what plays now; nothing is kept or retried.
    virtual void nowPlaying(const TBListen &listen) = 0;

protected:
    // A finished request: its HTTP status (0 without an answer), its body
    // and, without an answer, the transport failure.
    struct Reply {
        int status = 0;
        QByteArray body;
        TBError error;
    };
    using ReplyHandler = std::function<void(const Reply &)>;
    // Sends the request with the body (POST) or without (GET), outside the
    // shared client's queue; the handler runs unless this object is gone.
    void send(TBNetworkManager *network, QNetworkRequest request, const QByteArray &verb,
              const QByteArray &body, ReplyHandler handler);
};
