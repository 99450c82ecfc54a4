#pragma once

#include "core/TBError.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class TBHeadClient;

// What a HEAD request learnt about a file.
struct TBHeadResponse {
    QUrl url; // the address answered (after redirects)
    int statusCode = 0;
    qint64 expectedContentLength = -1; // Content-Length, or -1 without one
    QList<QPair<QByteArray, QByteArray>> headers;

    // The value of a header (name compared without case), or empty.
    QByteArray header(const QByteArray &name) const;
};

// The shared HTTP client: one QNetworkAccessManager and our own request queue
// of settable width.
//
// API calls, HEAD requests and plain GETs wait in the queue and start in the
// order they were made, at most requestsAtOnce() at a time; file
// transfers (startTransfer) start at once, outside the queue.
//
// HEAD requests and small GETs may instead go in the track-file lane: there
// they wait for their own server only, at most TrackHostConnections at a time
// per host (as a browser does), whatever the queue's width. VK limits the rate
// of its API calls, not of its file servers, so a list's size probes use this
// lane while API calls keep to the queue.
//
// HEAD requests and small GETs (getSmall) to http and https addresses go
// through libcurl (TBHeadClient) on this thread, over kept-alive connections;
// they still take their turn in the same queue and report the same answers
// and errors.
//
// Handlers run on the GUI thread and are bound to a context object: when the
// context has been destroyed by the time the answer arrives, neither handler
// runs (and a request still waiting in the queue is dropped unsent). A null
// context binds the handlers to nothing; then they always run.
//
// Failures (TBError::Kind), mapped here and nowhere else:
//   Offline           network unreachable, temporary network failure, network
//                     session failed, any other socket-level network error
//   ConnectionLost    the remote side closed the connection
//   Refused           connection refused (also by a proxy)
//   HostNotFound      host not found (also the proxy)
//   TimedOut          a socket time-out or the request's transfer time-out
//   Cancelled         a transfer stopped with cancelTransfer (requests dropped
//                     by cancelAll or for a destroyed context report nothing)
//   UnsupportedUrl    unsupported address scheme
//   TooManyRedirects  too many redirects
//   SecureConnection  TLS handshake failed
//   HttpStatus        any HTTP status outside 200..299 (the status and its
//                     reason are in the description, "Request failed: Not
//                     Found (404)")
//   BadResponse       protocol failures, refused insecure redirects
//   BadAnswer         an API answer that is not JSON: wrong content type, a
//                     body that does not parse, or JSON that is not an object
//   VkApi             an API answer with VK's "error" entry (callMethod only)
//   TooLarge          an answer larger than its request's limit (announced or
//                     read): the request is stopped there and what it had
//                     read is dropped
//
// Every answer read into memory has a limit: DefaultBodyLimit for API calls
// and plain GETs, or what the caller gives for a GET or a transfer (a ranged
// read, a segment, a picture).
class TBNetworkManager : public QObject {
    Q_OBJECT
public:
    using JsonHandler = std::function<void(const QJsonObject &)>;
    using DataHandler = std::function<void(const QByteArray &)>;
    using HeadHandler = std::function<void(const TBHeadResponse &)>;
    using FailureHandler = std::function<void(const TBError &)>;

    // Bytes of an answer read into memory unless the request asks for less:
    // some times the largest list VK gives.
    static constexpr qint64 DefaultBodyLimit = 32 * 1024 * 1024;

    // Width of the queue until told otherwise.
    static constexpr int DefaultRequestsAtOnce = 6;
    // Requests of the track-file lane running at once to one host.
    static constexpr int TrackHostConnections = 6;
    // Where a HEAD or small GET waits: in the queue, or in its host's line of
    // the track-file lane.
    enum class Lane { Queue, TrackFile };
    // Transfer time-out of queued requests: a request is abandoned when no
    // byte has moved for this long.
    static constexpr int DefaultRequestTimeoutMs = 30000;
    // Decoding a long answer, and thousands of queued requests (a list's
    // probes), leave much freed memory that the C library keeps: once such
    // an answer has been handled, or the queue is empty again after as many
    // requests, the freed pages are given back to the system.
    static constexpr qint64 releaseAfterAnswerBytes = 256 * 1024;
    static constexpr int releaseAfterQueued = 500;

    // The API base address comes from TBConfiguration::shared(), or is given.
    // Either way the configuration's USER_AGENT (when it names one, through
    // setUserAgent) and API_VERSION apply.
    explicit TBNetworkManager(QObject *parent = nullptr);
    explicit TBNetworkManager(const QUrl &apiBaseUrl, QObject *parent = nullptr);
    ~TBNetworkManager() override;

    QUrl apiBaseUrl() const { return m_apiBaseUrl; }
    void setApiBaseUrl(const QUrl &url) { m_apiBaseUrl = url; }
    // The "v" of every API call.
    QString apiVersion() const { return m_apiVersion; }
    void setApiVersion(const QString &version) { m_apiVersion = version; }
    // Replaces the built-in user agent of API calls and HEAD probes; plain
    // GETs and file transfers, which otherwise carry no user agent of ours,
    // carry it too from then on (unless the request names its own).
    void setUserAgent(const QByteArray &userAgent);

    // How many queued requests may run at the same time; at least 1.
    int requestsAtOnce() const { return m_maxConcurrent; }
    void setRequestsAtOnce(int count);
    // Transfer time-out of queued requests in ms; 0 disables it.
    int requestTimeout() const { return m_requestTimeoutMs; }
    void setRequestTimeout(int ms) { m_requestTimeoutMs = qMax(0, ms); }
    // Requests of the track-file lane to this host, waiting or running.
    int trackFileLoad(const QString &host) const;
    // Requests of the queue and of the track-file lane, waiting or running.
    int operationCount() const {
        return int(m_pending.size()) + m_trackWaiting + int(m_running.size() + m_runningHeads.size());
    }

    // POSTs "<apiBase>/method/<method>" with the parameters (and "v" =
    // apiVersion()) form-encoded, sorted by key. Success gets the answer's
    // JSON object; an answer with VK's "error" entry goes to the failure
    // handler as a VkApi failure (TBError::fromAnswer).
    void callMethod(const QString &method, QMap<QString, QString> parameters, QObject *context,
                    JsonHandler success, FailureHandler failure);
    // callMethod() whose success gets the answer's bytes as they came, once
    // the content type has said JSON: for a caller with a parser of its own,
    // which also meets VK's "error" entry there. parseAnswer() makes of them
    // the JSON object callMethod() parses.
    void callMethodRaw(const QString &method, QMap<QString, QString> parameters, QObject *context,
                       DataHandler success, FailureHandler failure);
    // An API answer's bytes as callMethod() takes them: the JSON object, or
    // the failure (BadAnswer) of an answer that is not JSON or not an object.
    static TBError parseAnswer(const QByteArray &body, QJsonObject *object);
    // HEAD of a file; success for any status 200..299.
    void head(const QUrl &url, QObject *context, HeadHandler success, FailureHandler failure,
              Lane lane = Lane::Queue);
    // A plain GET (no headers of ours but a user agent set with setUserAgent,
    // only those given); success gets the body of any answer with a status
    // 200..299, whatever its content type, of at most maxBytes bytes.
    void get(const QUrl &url, QObject *context, DataHandler success, FailureHandler failure,
             const QList<QPair<QByteArray, QByteArray>> &headers = {}, qint64 maxBytes = DefaultBodyLimit);
    // get() of a small answer (a playlist, a key, the first bytes of a file
    // asked for with Range) through libcurl, without the access manager's
    // per-request cost: the same headers (and the access manager's own user
    // agent where none is set), statuses, redirects, time-out and errors; no
    // cookies and no compressed answer.
    void getSmall(const QUrl &url, QObject *context, DataHandler success, FailureHandler failure,
                  const QList<QPair<QByteArray, QByteArray>> &headers = {}, Lane lane = Lane::Queue,
                  qint64 maxBytes = DefaultBodyLimit);

    // Starts a file transfer at once, outside the queue, and hands the reply
    // to the caller, who owns it from then on (deleteLater it when finished).
    // The request goes out as given (no header of ours but a user agent set
    // with setUserAgent, where the request has none), with the always-reload
    // cache policy and the redirect policy set. A limit set on the request
    // with setBodyLimit() aborts the reply once its answer announces or
    // brings more. Map its failure with errorFromReply().
    QNetworkReply *startTransfer(QNetworkRequest request);
    // The most bytes a transfer's answer may have (none without this).
    static void setBodyLimit(QNetworkRequest &request, qint64 maxBytes);
    static qint64 bodyLimit(const QNetworkRequest &request); // -1: none
    // Aborts the reply (errorFromReply() then reports TooLarge) once its
    // answer announces or brings more than maxBytes: for replies of the access
    // manager that do not go through this client's queue or transfers.
    static void limitBody(QNetworkReply *reply, qint64 maxBytes);
    // Aborts a transfer so that errorFromReply() reports it as cancelled
    // rather than timed out.
    static void cancelTransfer(QNetworkReply *reply);

    // Drops every waiting request and aborts every running one; no handler
    // runs for them. For sign-out and shutdown.
    void cancelAll();

    QNetworkAccessManager *accessManager() const { return m_manager; }

    // A request carrying our two headers, the cache and redirect policies and
    // the request time-out.
    QNetworkRequest apiRequest(const QUrl &url) const;
    QByteArray userAgent() const { return m_userAgent; }
    QByteArray acceptLanguage() const { return m_acceptLanguage; }

    // "<name>/<version> (<system> <system version>)", reduced to printable
    // ASCII (accents dropped, other characters removed).
    static QByteArray makeUserAgent(const QString &name, const QString &version, const QString &system,
                                    const QString &systemVersion);
    // "l1;q=1, l2;q=0.9, ..." with at most five languages (quality above 0.5).
    static QByteArray makeAcceptLanguage(const QStringList &languages);
    // The application/x-www-form-urlencoded body: key=value pairs sorted by
    // key, every byte but A-Z a-z 0-9 - . _ ~ percent-escaped as UTF-8.
    static QByteArray formEncode(const QMap<QString, QString> &parameters);
    static QUrl methodUrl(const QUrl &apiBaseUrl, const QString &method);

    // The failure a finished reply stands for (none when it succeeded at the
    // transport level with a status 200..299).
    static TBError errorFromReply(QNetworkReply *reply);
    static TBError::Kind errorKind(QNetworkReply::NetworkError error, bool timedOut);
    // The failure of an answer that went past its limit.
    static TBError tooLargeError(qint64 maxBytes);

private:
    enum class Kind { Api, Head, Get, SmallGet };
    // A queued request keeps only what makes it; its QNetworkRequest (some
    // kilobytes) is made when it starts, so that thousands of waiting probes
    // cost little.
    struct Operation {
        Kind kind = Kind::Api;
        Lane lane = Lane::Queue;
        QString host; // the track-file lane's line
        QUrl url;
        QByteArray body;                              // Api: the form
        QList<QPair<QByteArray, QByteArray>> headers; // Get, SmallGet: the caller's headers
        int timeoutMs = 0;                            // the request time-out when queued
        qint64 maxBytes = DefaultBodyLimit;           // of the answer's body
        bool hasContext = false;
        QPointer<QObject> context;
        JsonHandler jsonSuccess;
        HeadHandler headSuccess;
        DataHandler dataSuccess;
        FailureHandler failure;
        quint64 headId = 0; // while running in m_heads (a HEAD or a small GET)
    };
    using OperationPtr = std::shared_ptr<Operation>;
    OperationPtr makeOperation(Kind kind, const QUrl &url, QObject *context, FailureHandler failure) const;
    // An API call's operation: its address and form (with "v").
    OperationPtr makeApiOperation(const QString &method, QMap<QString, QString> parameters, QObject *context,
                                  FailureHandler failure) const;
    // The request an operation sends.
    QNetworkRequest requestFor(const Operation &operation) const;
    // Puts the user agent given with setUserAgent on a request that names none.
    void addGivenUserAgent(QNetworkRequest &request) const;
    void enqueue(OperationPtr operation);
    void enqueueGet(Kind kind, const QUrl &url, QObject *context, DataHandler success, FailureHandler failure,
                    const QList<QPair<QByteArray, QByteArray>> &headers, Lane lane, qint64 maxBytes);
    // Whether the queue has just become empty after releaseAfterQueued or
    // more requests (then it counts anew).
    bool idleAfterBurst();
    static void releaseFreedMemory();
    void startNext();
    // Starts the waiting requests of the track-file lane that their hosts have room for.
    void startTrackFiles();
    // Sends a request taken from the queue or the lane.
    void startOperation(const OperationPtr &operation);
    // A running request has ended (its handler has not run yet).
    void operationEnded(const Operation &operation);
    void finished(QNetworkReply *reply);
    // Starts a HEAD or small GET on libcurl; false when it takes no such address.
    bool startOnCurl(const OperationPtr &operation);
    void curlFinished(const OperationPtr &operation, const TBHeadResponse &response, const QByteArray &body,
                      const TBError &error);
    // Requests of the queue running now (the track-file lane's do not count).
    int runningCount() const { return m_queueRunning; }
    static void deliver(const OperationPtr &operation, QNetworkReply *reply);
    static bool contextGone(const Operation &operation) { return operation.hasContext && !operation.context; }

    QNetworkAccessManager *m_manager = nullptr;
    QUrl m_apiBaseUrl;
    int m_maxConcurrent = DefaultRequestsAtOnce;
    int m_requestTimeoutMs = DefaultRequestTimeoutMs;
    QString m_apiVersion;
    QByteArray m_userAgent;
    QByteArray m_givenUserAgent; // empty: plain GETs and transfers carry no user agent of ours
    QByteArray m_acceptLanguage;
    std::deque<OperationPtr> m_pending;
    int m_queueRunning = 0;
    // The track-file lane: each host's waiting requests in order, and how many run.
    QHash<QString, std::deque<OperationPtr>> m_trackPending;
    QHash<QString, int> m_trackRunning;
    int m_trackWaiting = 0;
    int m_queuedSinceIdle = 0;
    QHash<QNetworkReply *, OperationPtr> m_running;
    TBHeadClient *m_heads = nullptr;
    QHash<quint64, OperationPtr> m_runningHeads;
};
