#pragma once

#include "core/TBNetworkManager.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;

// HEAD requests, and GETs of small answers, over libcurl's multi interface,
// driven by the event loop of the thread that owns the client: one socket
// notifier per direction of each socket, one timer for libcurl's own
// deadlines. Nothing runs on another thread. Connections are kept alive and
// reused between requests to the same server; each request has an easy
// handle of its own.
//
// Its answers are what TBNetworkManager reports for a HEAD or GET: redirects are
// followed by the client itself (at most 50, only to http or https, never
// from https to http), any final status outside 200..299 is a failure, the
// headers are combined as QNetworkReply combines them, and transport errors
// are mapped through TBNetworkManager::errorKind(). No proxy is used, as with
// QNetworkAccessManager's defaults. Certificates are verified against the
// authorities TBTlsTrust names.
class TBHeadClient : public QObject {
    Q_OBJECT
public:
    using RawHeaders = QList<QPair<QByteArray, QByteArray>>;
    // The answer, or a failure (error.isFailure()). Runs at most once.
    using Handler = std::function<void(const TBHeadResponse &response, const TBError &error)>;
    // The same with the answer's body (empty on failure).
    using BodyHandler =
        std::function<void(const TBHeadResponse &response, const QByteArray &body, const TBError &error)>;

    // Redirects followed before a request fails.
    static constexpr int MaximumRedirects = 50;

    // Whether the client takes this address: a valid http or https address
    // with a host.
    static bool handles(const QUrl &url);

    explicit TBHeadClient(QObject *parent = nullptr);
    ~TBHeadClient() override;

    // Sends "HEAD url" with these request headers. timeoutMs > 0 abandons the
    // request (TimedOut) when no byte has moved for that long. Returns the
    // request's id (never 0) or 0 when libcurl could not take it, in which
    // case the handler has not run.
    quint64 head(const QUrl &url, const RawHeaders &headers, int timeoutMs, Handler handler);
    // Sends "GET url" as head() sends a HEAD, and keeps the whole body of the
    // answer: for small ones (a playlist, a key, the first bytes of a file
    // asked for with Range). No compressed answer is asked for. A body cut
    // short fails as a closed connection; one that announces or brings more
    // than maxBytes is stopped there and fails (TBError::Kind::TooLarge).
    quint64 get(const QUrl &url, const RawHeaders &headers, int timeoutMs, qint64 maxBytes,
                BodyHandler handler);
    // Stops a request; its handler never runs.
    void abort(quint64 id);
    void abortAll();
    int runningCount() const { return int(m_transfers.size()); }

private:
    struct Transfer;
    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };
    struct Outcome {
        BodyHandler handler;
        TBHeadResponse response;
        QByteArray body;
        TBError error;
    };

    static int socketCallback(CURL *easy, curl_socket_t socket, int what, void *client, void *socketData);
    static int timerCallback(CURLM *multi, long timeoutMs, void *client);
    static size_t headerCallback(char *data, size_t size, size_t count, void *transfer);
    static size_t bodyCallback(char *data, size_t size, size_t count, void *transfer);

    quint64 start(const QUrl &url, const RawHeaders &headers, int timeoutMs, bool withBody, qint64 maxBytes,
                  BodyHandler handler);

    void watchSocket(curl_socket_t socket, int what);
    void socketAction(curl_socket_t socket, int events);
    void collectFinished();
    static QUrl redirectTarget(const Transfer &transfer);
    void finish(Transfer *transfer, CURLcode code, std::vector<Outcome> &outcomes);
    // (Re)starts the transfer's request on a new easy handle.
    bool send(Transfer *transfer);
    void dropEasy(Transfer *transfer);
    void release(Transfer *transfer);
    void checkTimeouts();
    void armTimeoutCheck();
    void deliver(std::vector<Outcome> outcomes);

    CURLM *m_multi = nullptr;
    QTimer *m_curlTimer = nullptr;
    QTimer *m_timeoutTimer = nullptr;
    QElapsedTimer m_clock;
    QHash<curl_socket_t, Watch> m_watches;
    QHash<quint64, std::shared_ptr<Transfer>> m_transfers;
    quint64 m_nextId = 1;
    QByteArray m_caFile; // TBTlsTrust::caFile(), or empty for the system's store
};
