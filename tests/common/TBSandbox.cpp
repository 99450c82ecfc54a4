/*
 * Runs the sandbox as a child process and talks to it over plain HTTP, blocking the caller until
 * each answer comes. start() makes a temporary folder, launches the program and learns its address
 * from the first line it prints; url() builds on that address, so it needs a successful start()
 * first. Each request goes through fetch(), and the sign-in, control and API helpers are built
 * from calls to it. The request log is read straight from disk, from a byte offset that marks
 * where the current check begins.
 */
#include "TBSandbox.h"

#include "TestEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

namespace {

constexpr int kStartTimeoutMs = 180000; // the first start of a build generates the audio files
constexpr int kRequestTimeoutMs = 30000;

// Percent-encodes names and values separately, so a '&' or '=' inside a password cannot split a
// pair. For example, scope with "audio,status" becomes scope=audio%2Cstatus.
QByteArray formEncode(const QList<QPair<QString, QString>> &pairs) {
    QByteArray body;
    for (const auto &p : pairs) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(p.first) + '=' + QUrl::toPercentEncoding(p.second);
    }
    return body;
}

// Finds the first field whose name attribute is followed by value after one space. The name goes
// into the pattern unescaped, so it must hold no regular-expression characters. No match gives an
// empty string.
QString hiddenValue(const QByteArray &page, const QString &name) {
    const QRegularExpression re(QStringLiteral("name=\"%1\" value=\"([^\"]*)\"").arg(name));
    return re.match(QString::fromUtf8(page)).captured(1);
}

} // namespace

QByteArray TBSandbox::Response::header(const QByteArray &name) const {
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

// The POST sends back the token hidden in the page, so the page is fetched first. As fetch() does
// not follow redirects, only a direct 200 counts as accepted.
bool TBSandbox::allowLastFm(const QUrl &page, const QString &user) {
    const Response shown = fetch("GET", page);
    const QString token = hiddenValue(shown.body, QStringLiteral("token"));
    if (shown.status != 200 || token.isEmpty())
        return false;
    const Response allowed = fetch(
        "POST", url(QStringLiteral("/api/auth/")), {{"Content-Type", "application/x-www-form-urlencoded"}},
        formEncode({{QStringLiteral("token"), token}, {QStringLiteral("user"), user}}));
    return allowed.status == 200;
}

QJsonObject TBSandbox::Response::json() const {
    return QJsonDocument::fromJson(body).object();
}

TBSandbox::TBSandbox(QObject *parent) : QObject(parent) {}

TBSandbox::~TBSandbox() {
    stop();
}

QString TBSandbox::audioCacheDir() {
    return QString::fromUtf8(TestEnv::binaryDir) + QStringLiteral("/sandbox-audio-cache");
}

// The old process is stopped before m_dir is replaced, because replacing it deletes the folder
// that process works in. Each start therefore begins with a new data folder and log.
bool TBSandbox::start(const QStringList &extraArgs) {
    stop();
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        qWarning("TBSandbox: no temporary folder");
        return false;
    }
    QStringList args{
        QStringLiteral("--port"),        QStringLiteral("0"), QStringLiteral("--data"), dataDir(),
        QStringLiteral("--audio-cache"), audioCacheDir(),     QStringLiteral("--log"),  logPath()};
    args += extraArgs;
    m_logOffset = 0;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QString::fromUtf8(TestEnv::sandboxBinary), args);
    if (!m_process.waitForStarted()) {
        qWarning("TBSandbox: cannot start %s", TestEnv::sandboxBinary);
        return false;
    }
    QByteArray out;
    // One deadline bounds the whole wait: if 50 seconds have passed, the next read may wait 130 at
    // most.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!out.contains('\n')) {
        // A process that has already exited may still have unread output, so the loop gives up
        // only when both are gone.
        if (m_process.state() != QProcess::Running && m_process.bytesAvailable() == 0)
            break;
        if (!m_process.bytesAvailable() && !m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        out += m_process.readAllStandardOutput();
    }
    const QUrl base(QString::fromUtf8(out.left(out.indexOf('\n')).trimmed()));
    if (!base.isValid() || base.port() <= 0) {
        qWarning("TBSandbox: no address from the sandbox (exit code %d)", m_process.exitCode());
        stop();
        return false;
    }
    m_baseUrl = base;
    return true;
}

// Asks the process to end and kills it after five seconds. The folder stays, so the log and data
// can still be read until the next start() or destruction.
void TBSandbox::stop() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    m_baseUrl.clear();
}

// Both parts matter: a process that died by itself leaves m_baseUrl set, and one still starting
// has no address yet.
bool TBSandbox::isRunning() const {
    return m_process.state() == QProcess::Running && m_baseUrl.isValid();
}

// The path must begin with a slash. One at the end of the base is dropped, so adding "/login" does
// not give "//login".
QUrl TBSandbox::url(const QString &pathAndQuery) const {
    return QUrl(m_baseUrl.toString(QUrl::StripTrailingSlash) + pathAndQuery);
}

QString TBSandbox::dataDir() const {
    return m_dir ? m_dir->filePath(QStringLiteral("data")) : QString();
}

QString TBSandbox::logPath() const {
    return m_dir ? m_dir->filePath(QStringLiteral("requests.log")) : QString();
}

QString TBSandbox::configPath() const {
    return QDir(dataDir()).filePath(QStringLiteral("vkapi.json"));
}

// Read from the file on each call, so it follows the latest start(). A missing file gives an empty
// string.
QString TBSandbox::appId() const {
    QFile file(configPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("APP_ID")).toString();
}

// Opens the log anew on each call. A line that does not parse still adds an empty object, so it
// counts in size().
QList<QJsonObject> TBSandbox::requests() const {
    QList<QJsonObject> result;
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_logOffset))
        return result;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    }
    return result;
}

QList<QJsonObject> TBSandbox::requests(const QString &path) const {
    QList<QJsonObject> result;
    for (const QJsonObject &r : requests()) {
        if (r.value(QStringLiteral("path")).toString() == path)
            result.append(r);
    }
    return result;
}

// Nothing is deleted: with a log of 1200 bytes, requests() starts at byte 1200 from now on.
void TBSandbox::clearLog() {
    m_logOffset = QFileInfo(logPath()).size();
}

QNetworkAccessManager *TBSandbox::network() {
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        // A proxy set for the system or the application must not catch requests to the local
        // sandbox.
        m_network->setProxy(QNetworkProxy::NoProxy);
    }
    return m_network;
}

TBSandbox::Response TBSandbox::fetch(const QByteArray &verb, const QUrl &url,
                                     const QList<QPair<QByteArray, QByteArray>> &headers,
                                     const QByteArray &body) {
    QNetworkRequest request(url);
    // tokenFor() reads the token from the Location header of a 302, which would be lost if Qt
    // followed the redirect.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A cached answer would never reach the sandbox or its log.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Cookies travel only as the caller's own "Cookie" header: nothing is stored between requests.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    // Set after the caller's headers, so the JSON type given by control() is kept.
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
    // A custom "HEAD" would wait for a body: use the manager's own verbs where there is one.
    QNetworkReply *reply = nullptr;
    if (verb == "HEAD")
        reply = network()->head(request);
    else if (verb == "GET")
        reply = network()->get(request);
    else if (verb == "POST")
        reply = network()->post(request, body);
    else
        reply = network()->sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // abort() makes the reply emit finished, so a timeout leaves the loop the same way as an
    // answer.
    connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(kRequestTimeoutMs);
    // A reply that finished already would not emit the signal again, and the loop would never end.
    if (!reply->isFinished())
        loop.exec();
    Response response;
    // The status comes with the headers: a transfer cut off halfway can show 200 here, with error
    // telling of the break.
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.error = reply->error();
    response.headers = reply->rawHeaderPairs();
    response.body = reply->readAll();
    reply->deleteLater();
    return response;
}

bool TBSandbox::control(const QJsonObject &command) {
    const Response r =
        fetch("POST", url(QStringLiteral("/__control")), {{"Content-Type", "application/json"}},
              QJsonDocument(command).toJson(QJsonDocument::Compact));
    if (r.status != 200)
        qWarning("TBSandbox: control refused: %s", r.body.constData());
    return r.status == 200 && r.json().value(QStringLiteral("ok")).toBool();
}

QJsonObject TBSandbox::state() {
    return fetch("GET", url(QStringLiteral("/__control"))).json().value(QStringLiteral("state")).toObject();
}

QJsonObject TBSandbox::api(const QString &method, const QList<QPair<QString, QString>> &params) {
    return fetch("POST", url(QStringLiteral("/method/") + method), {}, formEncode(params)).json();
}

// Takes up to three requests: the login form, the authorise page, and the grant form when that
// page asks for consent. The last two send the session cookie by hand, because fetch() stores
// none. userId and sessionCookie are written only on success.
QString TBSandbox::tokenFor(const QString &login, const QString &password, QString *userId,
                            QByteArray *sessionCookie) {
    const QList<QPair<QString, QString>> oauth{
        {QStringLiteral("client_id"), appId()},
        {QStringLiteral("scope"), QStringLiteral("audio,status")},
        {QStringLiteral("redirect_uri"), url(QStringLiteral("/blank.html")).toString()},
        {QStringLiteral("display"), QStringLiteral("mobile")},
        {QStringLiteral("v"), QStringLiteral("5.24")},
        {QStringLiteral("response_type"), QStringLiteral("token")}};

    // Login form: answers with the session cookie and a redirect back to /authorize.
    QList<QPair<QString, QString>> loginForm = oauth;
    loginForm.append({QStringLiteral("email"), login});
    loginForm.append({QStringLiteral("pass"), password});
    const Response signedIn = fetch("POST", url(QStringLiteral("/login")), {}, formEncode(loginForm));
    const QByteArray setCookie = signedIn.header("Set-Cookie");
    if (signedIn.status != 302 || setCookie.isEmpty())
        return {};
    // A Cookie header carries only the name and value, so "sid=abc; Path=/" is cut to "sid=abc".
    const QByteArray cookie = setCookie.left(setCookie.indexOf(';'));

    // Allow page (or, for an application already allowed, the redirect with the token at once).
    Response page = fetch("GET", url(QStringLiteral("/authorize?") + QString::fromUtf8(formEncode(oauth))),
                          {{"Cookie", cookie}});
    if (page.status == 200) {
        QList<QPair<QString, QString>> grant = oauth;
        grant.append({QStringLiteral("hash"), hiddenValue(page.body, QStringLiteral("hash"))});
        grant.append({QStringLiteral("decision"), QStringLiteral("allow")});
        page = fetch("POST", url(QStringLiteral("/grant")), {{"Cookie", cookie}}, formEncode(grant));
    }
    const QUrl location(QString::fromUtf8(page.header("Location")));
    if (page.status != 302 || !location.hasFragment())
        return {};
    // The redirect has its results after the '#', in query form: access_token=abc&user_id=1001
    // yields "abc" and "1001".
    const QUrlQuery fragment(location.fragment());
    if (userId)
        *userId = fragment.queryItemValue(QStringLiteral("user_id"));
    if (sessionCookie)
        *sessionCookie = setCookie;
    return fragment.queryItemValue(QStringLiteral("access_token"));
}

// Owner 1001 and track 10001 become "1001_10001". An error answer has no response object, so it
// gives an empty list, just like an empty playlist.
QStringList TBSandbox::playlistTracks(const QString &token, const QString &ownerId,
                                      const QString &playlistId) {
    const QJsonObject answer =
        api(QStringLiteral("audio.get"), {{QStringLiteral("owner_id"), ownerId},
                                          {QStringLiteral("playlist_id"), playlistId},
                                          {QStringLiteral("access_token"), token},
                                          {QStringLiteral("v"), QStringLiteral("5.24")}});
    QStringList out;
    for (const QJsonValue &v :
         answer.value(QStringLiteral("response")).toObject().value(QStringLiteral("items")).toArray())
        out << QStringLiteral("%1_%2")
                   .arg(v.toObject().value(QStringLiteral("owner_id")).toInteger())
                   .arg(v.toObject().value(QStringLiteral("id")).toInteger());
    return out;
}

// Signs in anew on each call and asks for 20 tracks of the demo user, so an id outside those gives
// an empty string.
QString TBSandbox::demoTrackUrl(qint64 id) {
    const QString token = tokenFor(demoLogin, demoPassword);
    const QJsonArray items =
        api("audio.get", {{"owner_id", "1001"}, {"count", "20"}, {"v", "5.24"}, {"access_token", token}})
            .value("response")
            .toObject()
            .value("items")
            .toArray();
    for (const QJsonValue &v : items) {
        if (v.toObject().value("id").toInteger() == id)
            return v.toObject().value("url").toString();
    }
    return {};
}
