/*
 * Runs HEAD and size-limited GET requests on the Qt event loop through libcurl's multi interface.
 * start() records a Transfer and send() gives it an easy handle; libcurl then asks, through its
 * callbacks, for socket notifiers and a timer, whose signals come back through socketAction().
 * Finished transfers go from collectFinished() to finish(), which either sends a redirected
 * request or makes an Outcome, and deliver() calls the handlers last. m_transfers owns the
 * transfers while libcurl holds bare pointers to them, so an easy handle has to go before its
 * transfer does. A separate timer ends requests that stay silent too long.
 */
#include "core/TBHeadClient.h"

#include "core/TBTlsTrust.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

// libcurl's global set-up has to come before its other calls and is wanted once per process,
// however many clients are made; call_once also makes a second thread wait until the first has
// finished it.
void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Other 3xx answers, such as 300 and 304, are not followed and end in finish() as failures with
// their own status.
bool isRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

bool isHttpScheme(const QString &scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Adds a header as QNetworkReply does: a repeated name (compared without
// case) joins the earlier value with ", " ("\n" for Set-Cookie) and the pair
// moves to the end under the name as last received.
void addHeader(TBHeadClient::RawHeaders &headers, const QByteArray &name, QByteArray value) {
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it->first.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // An empty earlier value adds no separator. With "A: 1", "B: 2" and then "a: 3", the list
        // becomes "B: 2", "a: 1, 3".
        if (!it->second.isEmpty()) {
            const bool cookie = name.compare("set-cookie", Qt::CaseInsensitive) == 0;
            value.prepend(it->second + (cookie ? QByteArray("\n") : QByteArray(", ")));
        }
        // The erase invalidates the iterator, so the loop has to end here. One match is enough,
        // because each call leaves a single entry per name.
        headers.erase(it);
        break;
    }
    headers.append({name, value});
}

QByteArray headerValue(const TBHeadClient::RawHeaders &headers, const char *name) {
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return {};
}

// What a transport failure means to the rest of the program: the nearest
// QNetworkReply error, mapped by the network manager, with the text
// QNetworkAccessManager gives where there is one.
TBError transportError(CURLcode code, long osErrno, const QString &host, const char *detail) {
    // A null detail reads as an empty text, so finish() can pass none and get libcurl's general
    // wording.
    QString text = QString::fromLocal8Bit(detail).trimmed();
    if (text.isEmpty())
        text = QString::fromLatin1(curl_easy_strerror(code));
    // Stands for the codes the switch does not list, which also keep libcurl's text.
    QNetworkReply::NetworkError error = QNetworkReply::ProtocolFailure;
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        // libcurl has one code for a failed connect, so the system's error number has to tell a
        // refusal from a time-out or a missing route.
        if (osErrno == ECONNREFUSED) {
            error = QNetworkReply::ConnectionRefusedError;
            text = QStringLiteral("Connection refused");
        } else if (osErrno == ETIMEDOUT) {
            error = QNetworkReply::TimeoutError;
            text = QStringLiteral("Connection timed out");
        } else {
            error = QNetworkReply::UnknownNetworkError;
            if (osErrno == ENETUNREACH)
                text = QStringLiteral("Network unreachable");
            else if (osErrno == EHOSTUNREACH)
                text = QStringLiteral("Host unreachable");
        }
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        error = QNetworkReply::HostNotFoundError;
        text = QStringLiteral("Host %1 not found").arg(host);
        break;
    case CURLE_OPERATION_TIMEDOUT:
        error = QNetworkReply::TimeoutError;
        text = QStringLiteral("Connection timed out");
        break;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        error = QNetworkReply::RemoteHostClosedError;
        text = QStringLiteral("Connection closed");
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
        error = QNetworkReply::SslHandshakeFailedError;
        text = QStringLiteral("SSL handshake failed: %1").arg(text);
        break;
    default:
        // Malformed answers, protocol errors, and anything else libcurl
        // reports about the exchange.
        break;
    }
    return TBError::of(TBNetworkManager::errorKind(error, false), text);
}

} // namespace

// One request over its whole life, redirects included. libcurl keeps pointers to this object and
// to its errorBuffer and requestHeaders, so it must stay at one address while easy is set; that is
// why it is made on the heap and held by shared pointer.
struct TBHeadClient::Transfer {
    quint64 id = 0;
    TBHeadClient *client = nullptr;
    CURL *easy = nullptr;
    curl_slist *requestHeaders = nullptr;
    QUrl url; // the address asked now (after redirects)
    int timeoutMs = 0;
    qint64 deadline = 0; // on the client's clock
    int redirects = 0;
    bool withBody = false; // a GET, else a HEAD
    qint64 maxBytes = 0;   // of a GET's body
    bool tooLarge = false; // the body went past maxBytes
    BodyHandler handler;
    // The answer being read.
    int status = 0;
    QByteArray reason;
    RawHeaders headers;
    QByteArray body;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Run before each request and again at each status line, so the headers of an interim answer
    // or of a redirect do not mix with those of the final one.
    void resetAnswer() {
        status = 0;
        reason.clear();
        headers.clear();
        body.clear();
        tooLarge = false;
        errorBuffer[0] = '\0';
    }
    // The time-out measures silence, not the whole request: each header line or piece of body
    // pushes the deadline on. With a time-out of 5000 and the clock at 12000 the deadline becomes
    // 17000. A time-out of 0 sets no deadline, and the timeout checks skip such a transfer.
    void moved() {
        if (timeoutMs > 0)
            deadline = client->m_clock.elapsed() + timeoutMs;
    }
};

bool TBHeadClient::handles(const QUrl &url) {
    return url.isValid() && isHttpScheme(url.scheme()) && !url.host().isEmpty();
}

TBHeadClient::TBHeadClient(QObject *parent)
    : QObject(parent), m_curlTimer(new QTimer(this)), m_timeoutTimer(new QTimer(this)),
      m_caFile(QFile::encodeName(TBTlsTrust::caFile())) {
    initialiseCurl();
    m_clock.start();
    m_curlTimer->setSingleShot(true);
    connect(m_curlTimer, &QTimer::timeout, this, [this] { socketAction(CURL_SOCKET_TIMEOUT, 0); });
    m_timeoutTimer->setSingleShot(true);
    connect(m_timeoutTimer, &QTimer::timeout, this, &TBHeadClient::checkTimeouts);

    m_multi = curl_multi_init();
    // Without a multi handle the client stays usable but idle: start() tests for this and returns
    // 0.
    if (!m_multi)
        return;
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &TBHeadClient::socketCallback);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &TBHeadClient::timerCallback);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
}

TBHeadClient::~TBHeadClient() {
    // The easy handles have to leave the multi handle before it is cleaned up. Requests still
    // running end here without a call to their handlers.
    abortAll();
    if (m_multi)
        curl_multi_cleanup(m_multi);
    m_multi = nullptr;
}

quint64 TBHeadClient::head(const QUrl &url, const RawHeaders &headers, int timeoutMs, Handler handler) {
    return start(url, headers, timeoutMs, false, 0,
                 [handler = std::move(handler)](const TBHeadResponse &response, const QByteArray &,
                                                const TBError &error) {
                     // The test is needed here because the wrapping lambda is itself never empty,
                     // so deliver() cannot see that the caller gave no handler.
                     if (handler)
                         handler(response, error);
                 });
}

quint64 TBHeadClient::get(const QUrl &url, const RawHeaders &headers, int timeoutMs, qint64 maxBytes,
                          BodyHandler handler) {
    return start(url, headers, timeoutMs, true, maxBytes, std::move(handler));
}

// Returns the id for abort(), or 0 when nothing was started, in which case the handler is not
// called. A started request reports later from the event loop, not from inside this call, so the
// caller can store the id first.
quint64 TBHeadClient::start(const QUrl &url, const RawHeaders &headers, int timeoutMs, bool withBody,
                            qint64 maxBytes, BodyHandler handler) {
    if (!m_multi || !handles(url))
        return 0;
    auto transfer = std::make_shared<Transfer>();
    transfer->id = m_nextId++;
    transfer->client = this;
    transfer->url = url;
    transfer->timeoutMs = qMax(0, timeoutMs);
    transfer->withBody = withBody;
    transfer->maxBytes = qMax<qint64>(0, maxBytes);
    transfer->handler = std::move(handler);
    for (const auto &[name, value] : headers)
        transfer->requestHeaders = curl_slist_append(transfer->requestHeaders, name + ": " + value);
    // libcurl's own default, which QNetworkAccessManager does not send.
    transfer->requestHeaders = curl_slist_append(transfer->requestHeaders, "Accept:");

    // Entered before send() because the map is the owner that release() removes from, on the
    // failure path as well.
    m_transfers.insert(transfer->id, transfer);
    if (!send(transfer.get())) {
        transfer->handler = nullptr;
        release(transfer.get());
        return 0;
    }
    // Comes after send(), which sets the deadline this reads.
    armTimeoutCheck();
    return transfer->id;
}

bool TBHeadClient::send(Transfer *transfer) {
    // Every request, a redirected one too, gets a new easy handle: libcurl
    // 7.88 reads freed memory when a handle that has had an answer gets one
    // whose first header line is folded (" x: 2"), where a new handle fails
    // it cleanly. The multi handle keeps the connections alive meanwhile.
    dropEasy(transfer);
    transfer->resetAnswer();
    // Gives each redirected request the full time-out again, and counts the wait for the first
    // header line.
    transfer->moved();
    CURL *easy = curl_easy_init();
    if (!easy)
        return false;
    transfer->easy = easy;
    if (transfer->withBody) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TBHeadClient::bodyCallback);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
        // An announced length past the limit fails before any byte is read.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(transfer->maxBytes));
    } else {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        // A HEAD answer has no body to measure: its Content-Length is only
        // reported, so a malformed one is not an error of the exchange.
        curl_easy_setopt(easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    }
    // Keeps libcurl from using signals for its time-outs, which would affect the whole process and
    // its other threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Redirects come back as ordinary answers, so that redirectTarget() can apply its own rules to
    // each one.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // No proxy from the environment: the rest of the client uses none.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    // The certificate authorities of the test's own file, when one is named.
    if (!m_caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, m_caFile.constData());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TBHeadClient::headerCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer);
    // The way back from a finished easy handle to its transfer in collectFinished().
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    // libcurl does not copy this list. It must outlive the easy handle, and it serves again for
    // the next request after a redirect.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->requestHeaders);
    const QByteArray address = transfer->url.toEncoded();
    // The address is copied by libcurl, so the local bytes may go. When this or the next call
    // fails, the easy handle stays in the transfer for release() to free.
    if (curl_easy_setopt(easy, CURLOPT_URL, address.constData()) != CURLE_OK)
        return false;
    return curl_multi_add_handle(m_multi, easy) == CURLM_OK;
}

void TBHeadClient::dropEasy(Transfer *transfer) {
    if (!transfer->easy)
        return;
    // libcurl wants a handle taken out of the multi handle before it is cleaned up. This also ends
    // a request that is still running.
    curl_multi_remove_handle(m_multi, transfer->easy);
    curl_easy_cleanup(transfer->easy);
    transfer->easy = nullptr;
}

// Frees all that a transfer holds, in an order that matters: the header list may go only once the
// easy handle that reads it is gone. The handler is not called; a caller that still needs it moves
// it out first.
void TBHeadClient::release(Transfer *transfer) {
    dropEasy(transfer);
    curl_slist_free_all(transfer->requestHeaders);
    transfer->requestHeaders = nullptr;
    m_transfers.remove(transfer->id); // last: this may destroy the transfer
}

void TBHeadClient::abort(quint64 id) {
    const auto it = m_transfers.constFind(id);
    if (it == m_transfers.cend())
        return;
    // The request ends silently, without a call to its handler. An unknown id, or one whose
    // outcome is already waiting in deliver(), does not get this far.
    release(it.value().get());
    armTimeoutCheck();
}

void TBHeadClient::abortAll() {
    // The ids are copied because release() changes the map during the loop.
    const QList<quint64> ids = m_transfers.keys();
    for (const quint64 id : ids) {
        if (const auto it = m_transfers.constFind(id); it != m_transfers.cend())
            release(it.value().get());
    }
    m_timeoutTimer->stop();
}

int TBHeadClient::socketCallback(CURL *, curl_socket_t socket, int what, void *client, void *) {
    static_cast<TBHeadClient *>(client)->watchSocket(socket, what);
    return 0;
}

int TBHeadClient::timerCallback(CURLM *, long timeoutMs, void *client) {
    QTimer *timer = static_cast<TBHeadClient *>(client)->m_curlTimer;
    // libcurl has one timer per multi handle: a negative value cancels it, and 0 asks for a call
    // as soon as possible. Even then the timer only fires from the event loop, as libcurl must not
    // be entered again from its own callback.
    if (timeoutMs < 0)
        timer->stop();
    else
        timer->start(int(qMin<long>(timeoutMs, std::numeric_limits<int>::max())));
    return 0;
}

// libcurl hands over one header line per call, with its line ending and no terminating zero.
// Returning anything but the full length would abort the transfer, so lines that cannot be used
// are skipped but still counted as taken.
size_t TBHeadClient::headerCallback(char *data, size_t size, size_t count, void *userData) {
    auto *transfer = static_cast<Transfer *>(userData);
    const size_t length = size * count;
    transfer->moved();
    QByteArray line(data, qsizetype(length));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // A new answer (after an interim 1xx one): "HTTP/1.1 200 OK".
        transfer->resetAnswer();
        // In "HTTP/1.1 404 Not Found" codeAt is 8 and rest is "404 Not Found"; reasonAt is then 3,
        // which gives status 404 and reason "Not Found". An answer without a reason, such as
        // "HTTP/2 200", takes the whole rest as its code.
        const qsizetype codeAt = line.indexOf(' ');
        if (codeAt > 0) {
            const QByteArray rest = line.mid(codeAt + 1);
            const qsizetype reasonAt = rest.indexOf(' ');
            transfer->status = rest.left(reasonAt < 0 ? rest.size() : reasonAt).toInt();
            if (reasonAt >= 0)
                transfer->reason = rest.mid(reasonAt + 1).trimmed();
        }
        return length;
    }
    if (line.isEmpty())
        return length;
    // Checked before the colon search, or a folded " x: 2" would be read as a header named x. The
    // value "a" followed by the line " b" becomes "a b".
    if ((line.front() == ' ' || line.front() == '\t') && !transfer->headers.isEmpty()) {
        // A folded line continues the previous header.
        QByteArray &value = transfer->headers.back().second;
        value += ' ' + line.trimmed();
        return length;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        addHeader(transfer->headers, line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    return length;
}

size_t TBHeadClient::bodyCallback(char *data, size_t size, size_t count, void *userData) {
    auto *transfer = static_cast<Transfer *>(userData);
    const size_t length = size * count;
    transfer->moved();
    // Counts the bytes that really arrive, for answers that announce no length. It also enforces a
    // limit of 0, which libcurl's own option takes as no limit. With a limit of 1000 and 900 bytes
    // held, 100 more still fit, while 200 more end the transfer.
    if (transfer->body.size() + qint64(length) > transfer->maxBytes) {
        // Stops the transfer (a write error), whose body goes with it.
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, qsizetype(length));
    return length;
}

void TBHeadClient::watchSocket(curl_socket_t socket, int what) {
    if (what == CURL_POLL_REMOVE) {
        // Taking the entry out means that a later socket with the same number starts with new
        // notifiers.
        const Watch watch = m_watches.take(socket);
        for (QSocketNotifier *notifier : {watch.read, watch.write}) {
            if (notifier) {
                // It may be the one whose signal is being handled.
                notifier->setEnabled(false);
                notifier->deleteLater();
            }
        }
        return;
    }
    Watch &watch = m_watches[socket];
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    if (wantRead && !watch.read) {
        watch.read = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read, this);
        connect(watch.read, &QSocketNotifier::activated, this,
                [this, socket] { socketAction(socket, CURL_CSELECT_IN); });
    }
    if (wantWrite && !watch.write) {
        watch.write = new QSocketNotifier(qintptr(socket), QSocketNotifier::Write, this);
        connect(watch.write, &QSocketNotifier::activated, this,
                [this, socket] { socketAction(socket, CURL_CSELECT_OUT); });
    }
    // Notifiers are kept and switched rather than made anew as libcurl changes its wishes. A write
    // notifier left on would fire continually, since an idle socket is nearly always writable.
    if (watch.read)
        watch.read->setEnabled(wantRead);
    if (watch.write)
        watch.write->setEnabled(wantWrite);
}

void TBHeadClient::socketAction(curl_socket_t socket, int events) {
    int running = 0;
    // Lets libcurl do the work that is due; it may call the socket, timer, header and body
    // callbacks before it returns. The running count must be supplied but is not used, because
    // finished transfers are found through their messages.
    curl_multi_socket_action(m_multi, socket, events, &running);
    // Last: the handlers it runs may destroy this client.
    collectFinished();
}

void TBHeadClient::collectFinished() {
    // Pointers and results are copied out first, because a message does not survive the removal of
    // its easy handle, which finish() brings about.
    std::vector<std::pair<Transfer *, CURLcode>> done;
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        Transfer *transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        if (transfer)
            done.emplace_back(transfer, message->data.result);
    }
    if (done.empty())
        return;
    std::vector<Outcome> outcomes;
    // Every transfer is finished before any handler runs. A handler may abort other requests or
    // destroy the client, which would leave the bare pointers in done dangling.
    for (const auto &[transfer, code] : done)
        finish(transfer, code, outcomes);
    deliver(std::move(outcomes));
}

// Where a redirect answer leads, when it is followed: by the rules
// QNetworkAccessManager applies with the "no less safe" policy. Empty for any
// other answer and for a redirect that may not be followed.
QUrl TBHeadClient::redirectTarget(const Transfer &transfer) {
    if (!isRedirectStatus(transfer.status) || transfer.redirects >= MaximumRedirects)
        return {};
    const QUrl location = QUrl::fromEncoded(headerValue(transfer.headers, "Location"));
    if (!location.isValid() || location.isEmpty())
        return {};
    const QUrl target = location.isRelative() ? transfer.url.resolved(location) : location;
    const bool lessSafe =
        transfer.url.scheme() == QLatin1String("https") && target.scheme() == QLatin1String("http");
    return handles(target) && !lessSafe ? target : QUrl();
}

// Ends a transfer with one outcome, or sends it on to a redirect target with no outcome yet. After
// release() the pointer must not be used.
void TBHeadClient::finish(Transfer *transfer, CURLcode code, std::vector<Outcome> &outcomes) {
    Outcome outcome;
    // Tested first because a body stopped by bodyCallback() arrives as a write error, which would
    // otherwise be reported as a general protocol failure.
    if (transfer->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        outcome.error = TBNetworkManager::tooLargeError(transfer->maxBytes);
    } else if (code != CURLE_OK) {
        long osErrno = 0;
        // Has to be read while the easy handle still exists; both send() and release() drop it.
        curl_easy_getinfo(transfer->easy, CURLINFO_OS_ERRNO, &osErrno);
        outcome.error = transportError(code, osErrno, transfer->url.host(), transfer->errorBuffer);
    } else if (const QUrl target = redirectTarget(*transfer); !target.isEmpty()) {
        ++transfer->redirects;
        transfer->url = target;
        // The transfer lives on under the same id with its handler, so abort() still works on it
        // and its outcome comes in a later round.
        if (send(transfer))
            return;
        outcome.error = transportError(CURLE_FAILED_INIT, 0, target.host(), nullptr);
    } else if (transfer->status < 200 || transfer->status > 299) {
        // A redirect that may not be followed fails with its own status.
        outcome.error = TBError::httpStatusFailure(transfer->status, QString::fromLatin1(transfer->reason));
    } else {
        outcome.response.url = transfer->url;
        outcome.response.statusCode = transfer->status;
        bool ok = false;
        const qint64 length = headerValue(transfer->headers, "Content-Length").toLongLong(&ok);
        // A missing, malformed or negative length becomes -1. That includes a repeated header,
        // which addHeader() has joined into a text such as "12, 12".
        outcome.response.expectedContentLength = ok && length >= 0 ? length : -1;
        outcome.response.headers = std::move(transfer->headers);
        outcome.body = std::move(transfer->body);
    }
    // Moved out before release(), which may destroy the transfer.
    outcome.handler = std::move(transfer->handler);
    release(transfer);
    outcomes.push_back(std::move(outcome));
}

// One timer serves all transfers and is set for the earliest deadline. The largest qint64 stands
// for no deadline at all, and then the timer stops.
void TBHeadClient::armTimeoutCheck() {
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (const auto &transfer : std::as_const(m_transfers)) {
        if (transfer->timeoutMs > 0)
            earliest = qMin(earliest, transfer->deadline);
    }
    if (earliest == std::numeric_limits<qint64>::max()) {
        m_timeoutTimer->stop();
        return;
    }
    // A deadline of 17000 at clock 12500 gives a wait of 4500; one already past gives 0, so the
    // check runs on the next turn of the event loop.
    const int wait =
        int(qBound(qint64(0), earliest - m_clock.elapsed(), qint64(std::numeric_limits<int>::max())));
    // Deadlines only move later while a check is pending; the check re-arms.
    if (!m_timeoutTimer->isActive() || m_timeoutTimer->remainingTime() > wait)
        m_timeoutTimer->start(wait);
}

// The timer can fire for a deadline that has since moved on. Nothing has expired then, and the
// call only arms the timer for the new earliest deadline.
void TBHeadClient::checkTimeouts() {
    const qint64 now = m_clock.elapsed();
    QList<quint64> expired;
    for (const auto &transfer : std::as_const(m_transfers)) {
        if (transfer->timeoutMs > 0 && transfer->deadline <= now)
            expired << transfer->id;
    }
    std::vector<Outcome> outcomes;
    for (const quint64 id : expired) {
        // This copy of the shared pointer keeps the transfer alive while release() takes it out of
        // the map.
        const std::shared_ptr<Transfer> transfer = m_transfers.value(id);
        Outcome outcome;
        outcome.handler = std::move(transfer->handler);
        outcome.error = TBError::of(TBError::Kind::TimedOut, QStringLiteral("The request timed out."));
        release(transfer.get());
        outcomes.push_back(std::move(outcome));
    }
    // Done before the handlers run, since one of them may destroy this client.
    armTimeoutCheck();
    deliver(std::move(outcomes));
}

// The outcomes are held by value, apart from the client, so they outlast it if a handler deletes
// it. The guard is tested before each call, and once the client is gone the remaining handlers are
// not called. Handlers may start new requests here, as the finished transfers have already left
// the map.
void TBHeadClient::deliver(std::vector<Outcome> outcomes) {
    const QPointer<TBHeadClient> alive(this);
    for (Outcome &outcome : outcomes) {
        if (!alive)
            return;
        if (outcome.handler)
            outcome.handler(outcome.response, outcome.body, outcome.error);
    }
}
