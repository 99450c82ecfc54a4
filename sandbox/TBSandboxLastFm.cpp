/*
 * Plays the Last.fm web service in memory, with a signed API and the web page where a user
 * approves an application. A client first asks for a token, the user approves it on the page, and
 * the client then trades it for a session key. That key names the user for scrobbles and
 * now-playing updates, which are recorded per user and can be read back through state(). API calls
 * pass the key and signature checks before the method is looked at, and failures are answered in
 * the format the client asked for.
 */
#include "TBSandboxLastFm.h"

#include "TBSandboxRequest.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>

#include <algorithm>

namespace {

// Limits on scrobbling: a larger batch is refused whole, while a listen outside the time window is
// only marked as ignored in its own answer.
constexpr int kMaxBatch = 50;
constexpr qint64 kTooOldSeconds = 14 * 24 * 3600;
constexpr qint64 kTooNewSeconds = 24 * 3600;

// Codes without a case of their own fall to the general "Operation failed" text, so a new code
// needs a case here and, if it concerns authentication, a place in the 403 list of failure().
const char *errorMessage(int code) {
    switch (code) {
    case 4:
        return "Invalid authentication token supplied";
    case 6:
        return "Invalid parameters - Your request is missing a required parameter";
    case 3:
        return "Invalid Method - No method with that name in this package";
    case 9:
        return "Invalid session key - Please re-authenticate";
    case 10:
        return "Invalid API key - You must be granted a valid key by last.fm";
    case 13:
        return "Invalid method signature supplied";
    case 14:
        return "This token has not been authorized";
    default:
        return "Operation failed - Most likely the backend service failed. Please try again.";
    }
}

// Codes 3 and 6 get status 400, the authentication codes 403. The same code and message go into
// the body as a JSON object or as XML.
TBSandboxReply failure(int code, bool json) {
    // Last.fm answers failures with 400 (bad request), 403 (authentication) or 500.
    const int status = (code == 4 || code == 9 || code == 10 || code == 13 || code == 14) ? 403 : 400;
    if (json)
        return TBSandboxReply::json(
            QJsonDocument(QJsonObject{{QStringLiteral("error"), code},
                                      {QStringLiteral("message"), QString::fromLatin1(errorMessage(code))}}),
            status);
    TBSandboxReply reply = TBSandboxReply::text(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<lfm status=\"failed\">\n"
                       "<error code=\"%1\">%2</error></lfm>\n")
            .arg(code)
            .arg(QString::fromLatin1(errorMessage(code))),
        status);
    // The reply was built as plain text, so its type has to be replaced to match the XML body.
    reply.contentType = "text/xml; charset=utf-8";
    return reply;
}

TBSandboxReply success(const QJsonObject &object, bool json) {
    if (json)
        return TBSandboxReply::json(QJsonDocument(object));
    // Only the status: the sandbox gives the details in JSON alone.
    TBSandboxReply reply = TBSandboxReply::text(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<lfm status=\"ok\"></lfm>\n"), 200);
    reply.contentType = "text/xml; charset=utf-8";
    return reply;
}

// The service's shape for a name it may have corrected. Nothing is corrected here, so the flag
// stays "0" and the text is the client's own.
QJsonObject textField(const QString &text) {
    return QJsonObject{{QStringLiteral("corrected"), QStringLiteral("0")}, {QStringLiteral("#text"), text}};
}

// The code is sent as a string, not a number. Code 0 with an empty text means the listen was not
// ignored.
QJsonObject ignored(int code, const QString &message) {
    return QJsonObject{{QStringLiteral("code"), QString::number(code)}, {QStringLiteral("#text"), message}};
}

} // namespace

bool TBSandboxLastFm::handles(const QString &path) const {
    return path == QLatin1String("/2.0/") || path == QLatin1String("/2.0") ||
           path == QLatin1String("/api/auth/") || path == QLatin1String("/api/auth");
}

// Expects a path that handles() accepted: whatever doesn't start with "/api/auth" is treated as an
// API call. The page is chosen before the method check, because it deals with methods itself.
TBSandboxReply TBSandboxLastFm::handle(const TBSandboxRequest &request) {
    if (request.path.startsWith(QLatin1String("/api/auth")))
        return authPage(request);
    if (request.method != QLatin1String("GET") && request.method != QLatin1String("POST"))
        return TBSandboxReply::text(QStringLiteral("Method not allowed\n"), 405);
    return api(request);
}

// Joins each name with its value, in name order and without separators, appends the secret and
// takes the MD5 in hex. With api_key=K, method=auth.getToken and secret S, the hashed text is
// "api_keyKmethodauth.getTokenS". The three names left out must stay out, or a client's signature
// won't match.
QString TBSandboxLastFm::signature(const QList<QPair<QString, QString>> &parameters, const QString &secret) {
    QList<QPair<QString, QString>> sorted;
    for (const auto &p : parameters) {
        if (p.first != QLatin1String("format") && p.first != QLatin1String("callback") &&
            p.first != QLatin1String("api_sig"))
            sorted.append(p);
    }
    // The order is that of the UTF-8 bytes, not of the numbers in brackets: "artist[10]" comes
    // before "artist[2]" because '1' sorts before '2'. This matters for batches of more than ten
    // listens.
    std::sort(sorted.begin(), sorted.end(),
              [](const auto &a, const auto &b) { return a.first.toUtf8() < b.first.toUtf8(); });
    QByteArray text;
    for (const auto &p : sorted)
        text += p.first.toUtf8() + p.second.toUtf8();
    text += secret.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

TBSandboxReply TBSandboxLastFm::api(const TBSandboxRequest &request) {
    // The parameters of the form, else of the query, the way the service reads them.
    const QList<QPair<QString, QString>> parameters = request.form.isEmpty() ? request.query : request.form;
    // Read before any check, so that a refused key or signature is also answered in the wanted
    // format.
    const bool json = request.value(QStringLiteral("format")) == QLatin1String("json");
    const QString method = request.value(QStringLiteral("method"));
    if (request.value(QStringLiteral("api_key")) != apiKey)
        return failure(10, json);
    if (request.value(QStringLiteral("api_sig")) != signature(parameters, secret))
        return failure(13, json);

    if (method == QLatin1String("auth.getToken")) {
        // Tokens and sessions share one counter, which rises before each use, and the two suffixes
        // differ, so no two hashed texts are alike.
        const QString token = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::number(++m_counter) + "token", QCryptographicHash::Md5)
                .toHex());
        // An entry with an empty user stands for a token that has been issued but not yet
        // approved.
        m_tokens.insert(token, {});
        return success(QJsonObject{{QStringLiteral("token"), token}}, json);
    }
    if (method == QLatin1String("auth.getSession")) {
        const auto it = m_tokens.constFind(request.value(QStringLiteral("token")));
        if (it == m_tokens.constEnd())
            return failure(4, json);
        // The token is kept here, so the client can ask again until the user has approved it.
        if (it->user.isEmpty())
            return failure(14, json);
        // Copied before the removal, which destroys the entry the iterator points to.
        const QString user = it->user;
        // A token makes one session.
        m_tokens.remove(it.key());
        const QString key = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::number(++m_counter) + "session", QCryptographicHash::Md5)
                .toHex());
        m_sessions.insert(key, user);
        return success(
            QJsonObject{{QStringLiteral("session"), QJsonObject{{QStringLiteral("name"), user},
                                                                {QStringLiteral("key"), key},
                                                                {QStringLiteral("subscriber"), 0}}}},
            json);
    }
    // Both methods need a session key from auth.getSession. The session's value is the user name
    // under which the data is recorded.
    if (method == QLatin1String("track.scrobble") || method == QLatin1String("track.updateNowPlaying")) {
        const auto session = m_sessions.constFind(request.value(QStringLiteral("sk")));
        if (session == m_sessions.constEnd())
            return failure(9, json);
        return method == QLatin1String("track.scrobble") ? scrobble(request, *session, json)
                                                         : nowPlaying(request, *session, json);
    }
    return failure(3, json);
}

// Counts the listens in the batch, then gives each one an answer in the order sent. Only listens
// inside the time window are recorded.
TBSandboxReply TBSandboxLastFm::scrobble(const TBSandboxRequest &request, const QString &user, bool json) {
    // Taken once, so that every listen in the batch is measured against the same moment.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonArray answers;
    int accepted = 0;
    int count = 0;
    // Listens are counted by their timestamps from index 0 up to the first gap: with timestamp[0],
    // timestamp[1] and timestamp[3] the count is 2 and the last isn't read. A plain "timestamp"
    // without an index counts as none and leads to error 6.
    for (; request.has(QStringLiteral("timestamp[%1]").arg(count)); ++count) {
    }
    if (count == 0 || count > kMaxBatch)
        return failure(6, json);
    for (int i = 0; i < count; ++i) {
        // Reads one field of the current listen: field("artist") with i = 2 asks for "artist[2]".
        const auto field = [&](const char *name) {
            return request.value(QStringLiteral("%1[%2]").arg(QLatin1String(name)).arg(i));
        };
        const QString artist = field("artist");
        const QString track = field("track");
        bool ok = false;
        const qint64 timestamp = field("timestamp").toLongLong(&ok);
        // A missing name or a timestamp that isn't a number fails the whole request, unlike a
        // listen outside the time window, which is only ignored.
        if (artist.isEmpty() || track.isEmpty() || !ok)
            return failure(6, json);
        QJsonObject answer{{QStringLiteral("artist"), textField(artist)},
                           {QStringLiteral("track"), textField(track)},
                           {QStringLiteral("album"), textField(field("album"))},
                           {QStringLiteral("timestamp"), QString::number(timestamp)}};
        // Both limits are themselves accepted. With now at 2000000, timestamps from 790400 to
        // 2086400 are recorded, 790399 is too old and 2086401 too new.
        if (timestamp < now - kTooOldSeconds) {
            answer.insert(QStringLiteral("ignoredMessage"), ignored(3, QStringLiteral("Timestamp too old")));
        } else if (timestamp > now + kTooNewSeconds) {
            answer.insert(QStringLiteral("ignoredMessage"), ignored(4, QStringLiteral("Timestamp too new")));
        } else {
            // An accepted listen carries this field too, with code 0, so clients can read it
            // without testing for it.
            answer.insert(QStringLiteral("ignoredMessage"), ignored(0, QString()));
            ++accepted;
            m_scrobbles[user].append(QJsonObject{{QStringLiteral("artist"), artist},
                                                 {QStringLiteral("track"), track},
                                                 {QStringLiteral("album"), field("album")},
                                                 {QStringLiteral("duration"), field("duration")},
                                                 {QStringLiteral("timestamp"), timestamp}});
        }
        answers.append(answer);
    }
    // Like the service: one listen is an object, several a list.
    const QJsonValue list = count == 1 ? QJsonValue(answers.first()) : QJsonValue(answers);
    // The two totals add up to the batch size: three listens with one too old give accepted 2 and
    // ignored 1.
    return success(QJsonObject{{QStringLiteral("scrobbles"),
                                QJsonObject{{QStringLiteral("scrobble"), list},
                                            {QStringLiteral("@attr"),
                                             QJsonObject{{QStringLiteral("accepted"), accepted},
                                                         {QStringLiteral("ignored"), count - accepted}}}}}},
                   json);
}

// The field names carry no index here, since there is one track at a time. A new call replaces the
// user's earlier entry, and no time is checked or stored.
TBSandboxReply TBSandboxLastFm::nowPlaying(const TBSandboxRequest &request, const QString &user, bool json) {
    const QString artist = request.value(QStringLiteral("artist"));
    const QString track = request.value(QStringLiteral("track"));
    if (artist.isEmpty() || track.isEmpty())
        return failure(6, json);
    m_nowPlaying.insert(user,
                        QJsonObject{{QStringLiteral("artist"), artist},
                                    {QStringLiteral("track"), track},
                                    {QStringLiteral("album"), request.value(QStringLiteral("album"))},
                                    {QStringLiteral("duration"), request.value(QStringLiteral("duration"))}});
    return success(QJsonObject{{QStringLiteral("nowplaying"),
                                QJsonObject{{QStringLiteral("artist"), textField(artist)},
                                            {QStringLiteral("track"), textField(track)},
                                            {QStringLiteral("ignoredMessage"), ignored(0, QString())}}}},
                   json);
}

// The step between auth.getToken and auth.getSession: a POST approves the token, any other method
// shows the form. A token already traded for a session is gone from m_tokens and is reported as
// not valid.
TBSandboxReply TBSandboxLastFm::authPage(const TBSandboxRequest &request) {
    const QString token = request.value(QStringLiteral("token"));
    // The title is escaped here, but the body is inserted as HTML, so callers must escape what
    // they put in it. Passing both to one arg() call keeps a "%1" inside the title or body from
    // being replaced in turn.
    const auto page = [](const QString &title, const QString &body, int status = 200) {
        return TBSandboxReply::html(
            QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                           "<body><h1>%1</h1>\n%2\n</body></html>\n")
                .arg(title.toHtmlEscaped(), body),
            status);
    };
    if (!m_tokens.contains(token))
        return page(QStringLiteral("Last.fm"), QStringLiteral("<p>This token is not valid.</p>"), 400);
    // Handled before the API key check because the form below posts only the token and the account
    // name, not the key.
    if (request.method == QLatin1String("POST")) {
        QString user = request.value(QStringLiteral("user")).trimmed();
        // The name must not stay empty: auth.getSession takes an empty user to mean that the token
        // isn't approved, and would keep answering 14.
        if (user.isEmpty())
            user = QStringLiteral("demo");
        m_tokens[token].user = user;
        return page(QStringLiteral("Application authenticated"),
                    QStringLiteral("<p>You have granted permission to Tunebox as %1. You can close this "
                                   "page.</p>")
                        .arg(user.toHtmlEscaped()));
    }
    if (request.value(QStringLiteral("api_key")) != apiKey)
        return page(QStringLiteral("Last.fm"), QStringLiteral("<p>Invalid API key.</p>"), 400);
    // The hidden field carries the token over to the POST, as the form's address has no query of
    // its own.
    return page(QStringLiteral("Connect Tunebox to your Last.fm account"),
                QStringLiteral("<form method=\"post\" action=\"/api/auth/\">\n"
                               "<input type=\"hidden\" name=\"token\" value=\"%1\">\n"
                               "<label>Account <input name=\"user\" value=\"demo\"></label>\n"
                               "<button type=\"submit\">Yes, allow access</button>\n</form>")
                    .arg(token.toHtmlEscaped()));
}

// A snapshot of what clients have sent, keyed by user name; a user without records doesn't appear.
// Of the sessions only the number is given, not the keys.
QJsonObject TBSandboxLastFm::state() const {
    QJsonObject scrobbles;
    for (auto it = m_scrobbles.cbegin(); it != m_scrobbles.cend(); ++it)
        scrobbles.insert(it.key(), *it);
    QJsonObject nowPlaying;
    for (auto it = m_nowPlaying.cbegin(); it != m_nowPlaying.cend(); ++it)
        nowPlaying.insert(it.key(), *it);
    return QJsonObject{{QStringLiteral("scrobbles"), scrobbles},
                       {QStringLiteral("now_playing"), nowPlaying},
                       {QStringLiteral("sessions"), int(m_sessions.size())}};
}

// Forgets the recorded listens but keeps tokens, sessions and the counter. A client that is signed
// in can go on scrobbling with its key, and later tokens don't repeat earlier ones.
void TBSandboxLastFm::reset() {
    m_scrobbles.clear();
    m_nowPlaying.clear();
}
