/*
 * Queues requests, runs them on one of two transports and hands the answers to the callers'
 * handlers. The public calls build an Operation and put it in the general queue or, for track
 * files, in a line per host. startOperation() offers HEADs and small GETs to the curl client and
 * gives the rest, or what curl does not take, to QNetworkAccessManager. Operations come back
 * through curlFinished() or finished(), which free the slot, start waiting work and only then run
 * a handler. startTransfer() stays outside all this and returns its reply to the caller.
 */
#include "core/TBNetworkManager.h"

#include "core/TBConfiguration.h"
#include "core/TBHeadClient.h"
#include "core/TBTlsTrust.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QSysInfo>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <utility>

namespace {

// Set on a reply before it is aborted, so that errorFromReply() can tell a wanted stop from a
// transfer timeout: Qt reports both as OperationCanceledError.
const char *const kCancelledProperty = "tbCancelled";
// Set on a reply stopped by its body limit: the limit.
const char *const kTooLargeProperty = "tbTooLarge";
// More than the largest chunk the access manager hands over at once.
constexpr qint64 kReadHeadroom = 1024 * 1024;
// The request attribute that carries a transfer's body limit.
constexpr auto kBodyLimitAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);
// What QNetworkAccessManager sends for a request that names no user agent.
const QByteArray kAccessManagerUserAgent = QByteArrayLiteral("Mozilla/5.0");

bool isSuccessStatus(int status) {
    return status >= 200 && status <= 299;
}

// Printable ASCII only: accents are dropped with their letters kept, other
// characters (and every control character) are removed.
QByteArray printableAscii(const QString &text) {
    // Form KD splits an e with an acute accent into a plain "e" and a combining mark, and the
    // range test below drops the mark. A Cyrillic letter has no ASCII part and vanishes whole.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QByteArray out;
    out.reserve(decomposed.size());
    for (const QChar ch : decomposed) {
        const char16_t u = ch.unicode();
        if (u >= 0x20 && u < 0x7F)
            out.append(char(u));
    }
    return out;
}

// The host is taken from the reply's URL, which after redirects names the last server and not the
// one first asked.
TBError httpFailure(QNetworkReply *reply, int status) {
    TBError error = TBError::httpStatusFailure(
        status, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    error.host = reply->url().host();
    return error;
}

} // namespace

// The first header of that name wins. An absent header and one with an empty value both come back
// empty.
QByteArray TBHeadResponse::header(const QByteArray &name) const {
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return {};
}

TBNetworkManager::TBNetworkManager(QObject *parent)
    : TBNetworkManager(TBConfiguration::shared().apiBaseUrl(), parent) {}

TBNetworkManager::TBNetworkManager(const QUrl &apiBaseUrl, QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_apiBaseUrl(apiBaseUrl),
      m_heads(new TBHeadClient(this)) {
    TBTlsTrust::applyToQt();
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("tunebox");
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(TB_VERSION);
    QString system = QSysInfo::kernelType();
    // Turns "linux" into "Linux"; at(0) needs the string not to be empty.
    if (!system.isEmpty())
        system[0] = system.at(0).toUpper();
    m_userAgent = makeUserAgent(name, version, system, QSysInfo::kernelVersion());
    m_acceptLanguage = makeAcceptLanguage(QLocale::system().uiLanguages());

    const TBConfiguration &configuration = TBConfiguration::shared();
    m_apiVersion = configuration.apiVersion();
    // Goes through the setter so that the configured agent also becomes the given one, which plain
    // GETs and transfers carry too. The agent built above goes only with requests made by
    // apiRequest().
    if (!configuration.userAgent().isEmpty())
        setUserAgent(configuration.userAgent().toUtf8());
}

TBNetworkManager::~TBNetworkManager() {
    // Done while the members still exist: the handlers of running and waiting operations are
    // dropped without being called.
    cancelAll();
}

void TBNetworkManager::setUserAgent(const QByteArray &userAgent) {
    m_userAgent = userAgent;
    m_givenUserAgent = userAgent;
}

void TBNetworkManager::setRequestsAtOnce(int count) {
    // A limit of 0 would keep startNext() from starting anything. A raised limit takes effect at
    // once through the call below; a lowered one leaves running operations alone and only holds
    // back new ones.
    m_maxConcurrent = qMax(1, count);
    startNext();
}

QByteArray TBNetworkManager::makeUserAgent(const QString &name, const QString &version, const QString &system,
                                           const QString &systemVersion) {
    // "tunebox", "1.2", "Linux" and "6.1" give "tunebox/1.2 (Linux 6.1)". arg() with four strings
    // replaces the markers in one pass, so a "%2" inside the name is left as it is.
    return printableAscii(QStringLiteral("%1/%2 (%3 %4)").arg(name, version, system, systemVersion));
}

// Gives the languages falling weights in their order of preference: "de-DE" and "en-US" become
// "de-DE;q=1, en-US;q=0.9". A tag that is skipped uses up no weight, and a list with no usable tag
// falls back to English.
QByteArray TBNetworkManager::makeAcceptLanguage(const QStringList &languages) {
    QList<QByteArray> parts;
    for (const QString &language : languages) {
        const QByteArray tag = printableAscii(language).trimmed();
        // The C locale names no language.
        if (tag.isEmpty() || tag == "C" || tag == "POSIX" || tag.contains(',') || tag.contains(';'))
            continue;
        // The weight comes from the number of tags already taken: none gives 10 tenths, four give
        // 6. With five taken it would be 5, which ends the loop, so at most five languages are
        // sent, the last with q=0.6.
        const int tenths = 10 - int(parts.size());
        if (tenths <= 5)
            break;
        parts << tag + ";q=" + (tenths == 10 ? QByteArray("1") : "0." + QByteArray::number(tenths));
    }
    if (parts.isEmpty())
        parts << "en;q=1";
    return parts.join(", ");
}

QByteArray TBNetworkManager::formEncode(const QMap<QString, QString> &parameters) {
    QByteArray body;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        if (!body.isEmpty())
            body += '&';
        // Encoding both sides keeps a "&" or "=" within a value from being read as a separator: q
        // = "a&b" and v = "5" give "q=a%26b&v=5". The map's order makes equal parameters give
        // equal bodies.
        body += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return body;
}

QUrl TBNetworkManager::methodUrl(const QUrl &apiBaseUrl, const QString &method) {
    QUrl url = apiBaseUrl;
    QString path = url.path();
    // Leaves a single slash before "method": a base path of "/api//" is cut to "/api" and "/" to
    // nothing, so the results start with "/api/method/" and "/method/".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/method/") + method);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QNetworkRequest TBNetworkManager::apiRequest(const QUrl &url) const {
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", m_userAgent);
    request.setRawHeader("Accept-Language", m_acceptLanguage);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Redirects are followed by Qt itself, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (m_requestTimeoutMs > 0)
        request.setTransferTimeout(m_requestTimeoutMs);
    return request;
}

void TBNetworkManager::callMethod(const QString &method, QMap<QString, QString> parameters, QObject *context,
                                  JsonHandler success, FailureHandler failure) {
    OperationPtr operation = makeApiOperation(method, std::move(parameters), context, std::move(failure));
    operation->jsonSuccess = std::move(success);
    enqueue(std::move(operation));
}

void TBNetworkManager::callMethodRaw(const QString &method, QMap<QString, QString> parameters,
                                     QObject *context, DataHandler success, FailureHandler failure) {
    OperationPtr operation = makeApiOperation(method, std::move(parameters), context, std::move(failure));
    // deliver() looks at dataSuccess before jsonSuccess. With it set, the caller gets the bytes
    // once status and content type have passed, without JSON parsing and without the check for an
    // error inside the answer.
    operation->dataSuccess = std::move(success);
    enqueue(std::move(operation));
}

TBNetworkManager::OperationPtr TBNetworkManager::makeApiOperation(const QString &method,
                                                                  QMap<QString, QString> parameters,
                                                                  QObject *context,
                                                                  FailureHandler failure) const {
    // insert() replaces an entry of the same key, so a "v" passed by the caller gives way to the
    // manager's version.
    parameters.insert(QStringLiteral("v"), m_apiVersion);
    OperationPtr operation =
        makeOperation(Kind::Api, methodUrl(m_apiBaseUrl, method), context, std::move(failure));
    operation->body = formEncode(parameters);
    return operation;
}

// On failure the object is left untouched. A null object is allowed and makes this a mere check of
// the body.
TBError TBNetworkManager::parseAnswer(const QByteArray &body, QJsonObject *object) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return TBError::of(TBError::Kind::BadAnswer,
                           QStringLiteral("The answer is not valid JSON: %1 at offset %2")
                               .arg(parseError.errorString())
                               .arg(parseError.offset));
    }
    if (!document.isObject())
        return TBError::of(TBError::Kind::BadAnswer, QStringLiteral("The answer is not a JSON object"));
    if (object)
        *object = document.object();
    return {};
}

TBNetworkManager::OperationPtr TBNetworkManager::makeOperation(Kind kind, const QUrl &url, QObject *context,
                                                               FailureHandler failure) const {
    auto operation = std::make_shared<Operation>();
    operation->kind = kind;
    operation->url = url;
    // Copied now, so an operation keeps the timeout that held when it was made, however long it
    // waits in a queue.
    operation->timeoutMs = m_requestTimeoutMs;
    // Kept apart from the pointer, so that an operation made without a context can be told from
    // one that was given a context.
    operation->hasContext = context != nullptr;
    operation->context = context;
    operation->failure = std::move(failure);
    return operation;
}

QNetworkRequest TBNetworkManager::requestFor(const Operation &operation) const {
    if (operation.kind == Kind::Api || operation.kind == Kind::Head) {
        QNetworkRequest request = apiRequest(operation.url);
        // apiRequest() has set the manager's present timeout; the operation's own replaces it,
        // even when it is 0, which switches the timeout off.
        request.setTransferTimeout(operation.timeoutMs);
        if (operation.kind == Kind::Api)
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/x-www-form-urlencoded"));
        return request;
    }
    QNetworkRequest request(operation.url);
    for (const auto &header : operation.headers)
        request.setRawHeader(header.first, header.second);
    // Comes after the caller's headers, because it adds an agent only where none is set yet. These
    // requests get neither the built user agent nor Accept-Language.
    addGivenUserAgent(request);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (operation.timeoutMs > 0)
        request.setTransferTimeout(operation.timeoutMs);
    return request;
}

void TBNetworkManager::head(const QUrl &url, QObject *context, HeadHandler success, FailureHandler failure,
                            Lane lane) {
    OperationPtr operation = makeOperation(Kind::Head, url, context, std::move(failure));
    operation->lane = lane;
    operation->headSuccess = std::move(success);
    enqueue(std::move(operation));
}

void TBNetworkManager::get(const QUrl &url, QObject *context, DataHandler success, FailureHandler failure,
                           const QList<QPair<QByteArray, QByteArray>> &headers, qint64 maxBytes) {
    enqueueGet(Kind::Get, url, context, std::move(success), std::move(failure), headers, Lane::Queue,
               maxBytes);
}

void TBNetworkManager::getSmall(const QUrl &url, QObject *context, DataHandler success,
                                FailureHandler failure, const QList<QPair<QByteArray, QByteArray>> &headers,
                                Lane lane, qint64 maxBytes) {
    // The kind is what sets this apart from get(): startOperation() tries curl for a SmallGet. The
    // lane is the caller's choice here, while get() uses the general queue.
    enqueueGet(Kind::SmallGet, url, context, std::move(success), std::move(failure), headers, lane, maxBytes);
}

void TBNetworkManager::enqueueGet(Kind kind, const QUrl &url, QObject *context, DataHandler success,
                                  FailureHandler failure, const QList<QPair<QByteArray, QByteArray>> &headers,
                                  Lane lane, qint64 maxBytes) {
    OperationPtr operation = makeOperation(kind, url, context, std::move(failure));
    operation->lane = lane;
    operation->headers = headers;
    // No value means "unlimited" here: a negative limit becomes 0, and under 0 the first byte of a
    // body is already too much.
    operation->maxBytes = qMax<qint64>(0, maxBytes);
    operation->dataSuccess = std::move(success);
    enqueue(std::move(operation));
}

void TBNetworkManager::addGivenUserAgent(QNetworkRequest &request) const {
    if (!m_givenUserAgent.isEmpty() && !request.hasRawHeader("User-Agent"))
        request.setRawHeader("User-Agent", m_givenUserAgent);
}

// The reply is not entered in m_running, so it takes no slot in the queues, no handler here
// reports its end, and cancelAll() does not stop it. Its holder stops it with cancelTransfer() and
// can read the outcome with errorFromReply().
QNetworkReply *TBNetworkManager::startTransfer(QNetworkRequest request) {
    addGivenUserAgent(request);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_manager->get(request);
    // bodyLimit() answers -1 for a request without the attribute, which leaves the reply
    // unlimited. A limit of 0 is a real one and is applied.
    if (const qint64 limit = bodyLimit(request); limit >= 0)
        limitBody(reply, limit);
    return reply;
}

void TBNetworkManager::setBodyLimit(QNetworkRequest &request, qint64 maxBytes) {
    request.setAttribute(kBodyLimitAttribute, qMax<qint64>(0, maxBytes));
}

qint64 TBNetworkManager::bodyLimit(const QNetworkRequest &request) {
    const QVariant limit = request.attribute(kBodyLimitAttribute);
    return limit.isValid() ? limit.toLongLong() : -1;
}

void TBNetworkManager::limitBody(QNetworkReply *reply, qint64 maxBytes) {
    const auto stop = [reply, maxBytes] {
        // Several of the signals below can find the same answer too large, also while abort() is
        // running; only the first stops it.
        if (reply->property(kTooLargeProperty).isValid())
            return;
        // Must precede abort(), which emits finished() before it returns: errorFromReply() then
        // finds the limit and reports TooLarge instead of a cancelled request.
        reply->setProperty(kTooLargeProperty, maxBytes);
        reply->abort();
    };
    // The announced length of an answer that is not compressed tells at once;
    // otherwise the bytes received (after decompression) do: those held are
    // checked as they come, since the progress is told only a few times a
    // second. (A read buffer of the limit's size would stall some answers
    // rather than end them: the access manager then stops reading a chunk
    // that does not fit whole.)
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes, stop] {
        // Counts only bytes that wait to be read. If the reply's holder reads as data comes, the
        // total is watched by the progress handler below.
        if (reply->bytesAvailable() > maxBytes)
            stop();
    });
    // Without a read buffer of its own the HTTP thread reads on as fast as the
    // server sends and queues it all for this thread: on a busy machine an
    // endless answer grows by gigabytes before the check above runs. A buffer
    // with room for the limit and one more chunk makes it wait instead, and
    // the chunk that crosses the limit still fits, so the check sees it.
    reply->setReadBufferSize(maxBytes + kReadHeadroom);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, stop] {
        const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        bool ok = false;
        const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
        // ok is false for a missing or malformed length, and the received bytes decide then. With
        // a limit of 1000, a length of 1000 goes on and 1001 is stopped. A compressed answer's
        // length says nothing of its size once decompressed.
        if (ok && length > maxBytes && (encoding.isEmpty() || encoding == "identity"))
            stop();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [maxBytes, stop](qint64 received, qint64) {
                         if (received > maxBytes)
                             stop();
                     });
}

void TBNetworkManager::cancelTransfer(QNetworkReply *reply) {
    if (!reply)
        return;
    // Set first, since finished() is emitted from within abort() and its receivers may ask for the
    // error there.
    reply->setProperty(kCancelledProperty, true);
    reply->abort();
}

// Forgets the operations before stopping their transfers, so that an end reported late finds
// nothing to deliver. No failure handler runs for them.
void TBNetworkManager::cancelAll() {
    m_pending.clear();
    m_trackPending.clear();
    m_trackRunning.clear();
    m_trackWaiting = 0;
    m_queueRunning = 0;
    m_runningHeads.clear();
    m_heads->abortAll();
    // The map is emptied before the first abort(). A finished() call already queued by
    // startOperation() then takes nothing from it and returns.
    const auto running = std::exchange(m_running, {});
    for (auto it = running.cbegin(); it != running.cend(); ++it) {
        QNetworkReply *reply = it.key();
        disconnect(reply, nullptr, this, nullptr);
        reply->setProperty(kCancelledProperty, true);
        reply->abort();
        reply->deleteLater();
    }
}

void TBNetworkManager::enqueue(OperationPtr operation) {
    ++m_queuedSinceIdle;
    if (operation->lane == Lane::TrackFile) {
        // Kept in the operation because operationEnded() must find the same line again. A redirect
        // to another host does not move the operation to that host's count.
        operation->host = operation->url.host();
        m_trackPending[operation->host].push_back(std::move(operation));
        ++m_trackWaiting;
        startTrackFiles();
        return;
    }
    m_pending.push_back(std::move(operation));
    startNext();
}

// Reports a burst once: finding the manager idle also sets the count back to zero. While anything
// runs or waits, the count goes on growing.
bool TBNetworkManager::idleAfterBurst() {
    if (operationCount() != 0)
        return false;
    const bool burst = m_queuedSinceIdle >= releaseAfterQueued;
    m_queuedSinceIdle = 0;
    return burst;
}

// Must use no member, because the callers run it after a handler that may have destroyed the
// manager. Without glibc it does nothing.
void TBNetworkManager::releaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void TBNetworkManager::startNext() {
    while (runningCount() < m_maxConcurrent && !m_pending.empty()) {
        const OperationPtr operation = std::move(m_pending.front());
        m_pending.pop_front();
        // An operation whose context is gone is dropped here without taking a slot, and neither of
        // its handlers runs.
        if (contextGone(*operation))
            continue;
        ++m_queueRunning;
        startOperation(operation);
    }
}

// Fills each host's own connections up to TrackHostConnections, apart from the general queue's
// limit, so a slow host holds back only its own line.
void TBNetworkManager::startTrackFiles() {
    for (auto line = m_trackPending.begin(); line != m_trackPending.end();) {
        std::deque<OperationPtr> &waiting = line.value();
        // Creates the count at 0 for a new host. This and the reference above point into the two
        // maps, so nothing called in the loop may insert into or erase from them.
        int &running = m_trackRunning[line.key()];
        while (running < TrackHostConnections && !waiting.empty()) {
            const OperationPtr operation = std::move(waiting.front());
            waiting.pop_front();
            --m_trackWaiting;
            if (contextGone(*operation))
                continue;
            ++running;
            startOperation(operation);
        }
        // A drained line is erased, so that the map holds only hosts with operations waiting.
        line = waiting.empty() ? m_trackPending.erase(line) : std::next(line);
    }
}

// Two running and three waiting give 5, an unknown host 0. The lookups add no entry to either map.
int TBNetworkManager::trackFileLoad(const QString &host) const {
    const auto waiting = m_trackPending.constFind(host);
    return m_trackRunning.value(host, 0) + (waiting != m_trackPending.cend() ? int(waiting->size()) : 0);
}

void TBNetworkManager::operationEnded(const Operation &operation) {
    if (operation.lane == Lane::Queue) {
        --m_queueRunning;
        return;
    }
    const auto running = m_trackRunning.find(operation.host);
    // Erasing the count at zero keeps hosts no longer in use from piling up.
    if (running != m_trackRunning.end() && --running.value() <= 0)
        m_trackRunning.erase(running);
}

void TBNetworkManager::startOperation(const OperationPtr &operation) {
    // When curl does not take the operation, nothing has been recorded for it yet, and it goes on
    // below through QNetworkAccessManager as if curl had not been asked.
    if ((operation->kind == Kind::Head || operation->kind == Kind::SmallGet) && startOnCurl(operation))
        return;
    const QNetworkRequest request = requestFor(*operation);
    QNetworkReply *reply = nullptr;
    switch (operation->kind) {
    case Kind::Api:
        reply = m_manager->post(request, operation->body);
        break;
    case Kind::Head:
        reply = m_manager->head(request);
        break;
    case Kind::Get:
    case Kind::SmallGet:
        reply = m_manager->get(request);
        break;
    }
    m_running.insert(reply, operation);
    if (operation->kind != Kind::Head)
        limitBody(reply, operation->maxBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
    // A reply that has already finished will not emit the signal again. The queued call keeps the
    // handler from running inside the caller's own request; if the signal does come as well, the
    // second call finds no entry in m_running.
    if (reply->isFinished())
        QMetaObject::invokeMethod(
            this, [this, reply] { finished(reply); }, Qt::QueuedConnection);
}

bool TBNetworkManager::startOnCurl(const OperationPtr &operation) {
    if (!TBHeadClient::handles(operation->url))
        return false;
    // Built by the same function as for Qt, so both transports send the same headers and timeout.
    const QNetworkRequest request = requestFor(*operation);
    TBHeadClient::RawHeaders headers;
    for (const QByteArray &name : request.rawHeaderList())
        headers.append({name, request.rawHeader(name)});
    quint64 id = 0;
    if (operation->kind == Kind::Head) {
        id = m_heads->head(request.url(), headers, request.transferTimeout(),
                           [this, operation](const TBHeadResponse &response, const TBError &error) {
                               curlFinished(operation, response, QByteArray(), error);
                           });
    } else {
        // curl adds no such default of its own, so a small GET without an agent gets the one Qt
        // would have sent. A HEAD has its agent from apiRequest().
        if (!request.hasRawHeader("User-Agent"))
            headers.append({"User-Agent", kAccessManagerUserAgent});
        id = m_heads->get(
            request.url(), headers, request.transferTimeout(), operation->maxBytes,
            [this, operation](const TBHeadResponse &response, const QByteArray &body, const TBError &error) {
                curlFinished(operation, response, body, error);
            });
    }
    if (id == 0)
        return false;
    // curlFinished() looks the operation up by this id, so the id and the map entry must both be
    // in place before the handler runs.
    operation->headId = id;
    m_runningHeads.insert(id, operation);
    return true;
}

void TBNetworkManager::curlFinished(const OperationPtr &operation, const TBHeadResponse &response,
                                    const QByteArray &body, const TBError &error) {
    // take() gives null when cancelAll() has emptied the map, and the answer is then dropped.
    if (m_runningHeads.take(operation->headId) != operation)
        return;
    // The slot must be freed before startNext() and startTrackFiles(), or a full queue would see
    // no room and stay waiting.
    operationEnded(*operation);
    startNext();
    startTrackFiles();
    // idleAfterBurst() stands first so that it runs in either case and resets its count. The
    // result is kept in a local, as no member may be read after the handler.
    const bool release = idleAfterBurst() || error.kind == TBError::Kind::TooLarge;
    // Last: a handler may cancel everything or even destroy this manager.
    if (!contextGone(*operation)) {
        if (error.isFailure()) {
            if (operation->failure)
                operation->failure(error);
        } else if (operation->kind == Kind::Head) {
            if (operation->headSuccess)
                operation->headSuccess(response);
        } else if (operation->dataSuccess) {
            operation->dataSuccess(body);
        }
    }
    if (release)
        releaseFreedMemory();
}

void TBNetworkManager::finished(QNetworkReply *reply) {
    // Taking the entry makes delivery happen once: a second call for the same reply, or one after
    // cancelAll(), gets null.
    const OperationPtr operation = m_running.take(reply);
    if (!operation)
        return;
    // Not deleted at once: this may run inside the reply's own signal, and deliver() still reads
    // from it.
    reply->deleteLater();
    operationEnded(*operation);
    startNext();
    startTrackFiles();
    // Asked before deliver(), which reads the body and so leaves nothing to count.
    const bool release = idleAfterBurst() || reply->bytesAvailable() >= releaseAfterAnswerBytes ||
                         reply->property(kTooLargeProperty).isValid();
    // Last: a handler may cancel everything or even destroy this manager.
    deliver(operation, reply);
    if (release)
        releaseFreedMemory();
}

void TBNetworkManager::deliver(const OperationPtr &operation, QNetworkReply *reply) {
    if (contextGone(*operation))
        return;
    const auto fail = [&operation, reply](TBError error) {
        // Fills the host in only where it is lacking, as for errors made from the body; those of
        // errorFromReply() mostly bring their own.
        if (error.host.isEmpty())
            error.host = reply->url().host();
        if (operation->failure)
            operation->failure(error);
    };
    const TBError transportError = errorFromReply(reply);
    if (transportError.isFailure()) {
        fail(transportError);
        return;
    }
    switch (operation->kind) {
    case Kind::Api: {
        const QByteArray contentType = reply->rawHeader("Content-Type");
        // Cuts off parameters and case: "Application/JSON; charset=utf-8" becomes
        // "application/json". A missing header gives an empty type, which is refused as well.
        const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
        if (mediaType != "application/json" && mediaType != "text/json" && mediaType != "text/javascript") {
            fail(TBError::of(TBError::Kind::BadAnswer,
                             QStringLiteral("Request failed: unacceptable content-type: %1")
                                 .arg(contentType.isEmpty() ? QStringLiteral("(none)")
                                                            : QString::fromLatin1(contentType))));
            return;
        }
        if (operation->dataSuccess) {
            operation->dataSuccess(reply->readAll());
            return;
        }
        QJsonObject object;
        const TBError parseError = parseAnswer(reply->readAll(), &object);
        if (parseError.isFailure()) {
            fail(parseError);
            return;
        }
        // An answer with a good status and valid JSON can still describe an error, so this check
        // comes after both.
        if (const TBError vkError = TBError::fromAnswer(object); vkError.isFailure()) {
            fail(vkError);
            return;
        }
        if (operation->jsonSuccess)
            operation->jsonSuccess(object);
        return;
    }
    case Kind::Head: {
        TBHeadResponse response;
        response.url = reply->url();
        response.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        bool ok = false;
        const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
        // -1 stands for a length that is missing, malformed or negative, while 0 is a real length.
        response.expectedContentLength = ok && length >= 0 ? length : -1;
        response.headers = reply->rawHeaderPairs();
        if (operation->headSuccess)
            operation->headSuccess(response);
        return;
    }
    case Kind::Get:
    case Kind::SmallGet: {
        const QByteArray body = reply->readAll();
        if (operation->dataSuccess)
            operation->dataSuccess(body);
        return;
    }
    }
}

TBError TBNetworkManager::tooLargeError(qint64 maxBytes) {
    return TBError::of(TBError::Kind::TooLarge,
                       QStringLiteral("The answer is larger than the %1 bytes it may have").arg(maxBytes));
}

TBError::Kind TBNetworkManager::errorKind(QNetworkReply::NetworkError error, bool timedOut) {
    switch (error) {
    case QNetworkReply::NoError:
        return TBError::Kind::None;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return TBError::Kind::Refused;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return TBError::Kind::ConnectionLost;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return TBError::Kind::HostNotFound;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return TBError::Kind::TimedOut;
    // Qt uses this one code for abort() and for its transfer timeout; the caller has to say which
    // it was.
    case QNetworkReply::OperationCanceledError:
        return timedOut ? TBError::Kind::TimedOut : TBError::Kind::Cancelled;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
        return TBError::Kind::Offline;
    case QNetworkReply::SslHandshakeFailedError:
        return TBError::Kind::SecureConnection;
    case QNetworkReply::TooManyRedirectsError:
        return TBError::Kind::TooManyRedirects;
    case QNetworkReply::ProtocolUnknownError:
        return TBError::Kind::UnsupportedUrl;
    default:
        // HTTP statuses, protocol failures, insecure redirects, proxy
        // authentication and anything newer.
        return TBError::Kind::BadResponse;
    }
}

TBError TBNetworkManager::errorFromReply(QNetworkReply *reply) {
    if (!reply)
        return TBError::of(TBError::Kind::BadResponse, QStringLiteral("No reply"));
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    const QNetworkReply::NetworkError error = reply->error();
    // Looked at before status and error: a reply stopped by its limit may carry status 200
    // together with a cancellation, and neither tells the real reason.
    if (const QVariant limit = reply->property(kTooLargeProperty); limit.isValid())
        return tooLargeError(limit.toLongLong());
    if (error == QNetworkReply::NoError) {
        // Qt sets no error for some statuses outside 200..299, such as 304, so they are turned
        // into failures here.
        if (statusAttribute.isValid() && !isSuccessStatus(status))
            return httpFailure(reply, status);
        return TBError{};
    }
    // An answer came with a failing HTTP status: the status is what matters.
    if (status > 0 && !isSuccessStatus(status))
        return httpFailure(reply, status);
    const bool cancelled = reply->property(kCancelledProperty).toBool();
    // A cancellation that was not marked as ours, on a request that had a timeout, is taken for
    // that timeout. With no timeout set it stays Cancelled.
    const bool timedOut = error == QNetworkReply::OperationCanceledError && !cancelled &&
                          reply->request().transferTimeout() > 0;
    const TBError::Kind kind = errorKind(error, timedOut);
    QString description = reply->errorString();
    if (timedOut)
        description = QStringLiteral("The request timed out.");
    else if (kind == TBError::Kind::Cancelled)
        description = QStringLiteral("cancelled");
    TBError failure = TBError::of(kind, description);
    failure.host = reply->url().host();
    return failure;
}
