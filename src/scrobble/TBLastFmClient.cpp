/*
 * Signs and posts calls to Last.fm and sorts the answers into outcomes for the scrobble queue.
 * Every request passes through call(), which adds the common parameters and reduces any reply to a
 * JSON object, an error code (0 for success) and a message. Connecting runs requestToken(),
 * authorisationPage() and requestSession() in that order with the same token; the resulting key
 * must then be given to setSessionKey(), because submit() and nowPlaying() send the stored key.
 */
#include "scrobble/TBLastFmClient.h"

#include "core/TBNetworkManager.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <algorithm>

namespace {

// Besides Last.fm's own codes this holds -1, which call() reports when there was no usable answer,
// so that a network failure does not cost the listens.
bool isForLater(int error) {
    return error == -1 || error == 8 || error == 11 || error == 16 || error == 29;
}

// A code in neither set, such as 6, makes submit() treat the data itself as refused.
bool refusesAccess(int error) {
    return error == 4 || error == 9 || error == 10 || error == 13 || error == 14 || error == 26;
}

// A number that Last.fm writes as a text or as a number.
int numberOf(const QJsonValue &value) {
    // QJsonValue::toInt() gives 0 for a text, so without the first branch a code written as "5"
    // would read as 0 and count as accepted.
    return value.isString() ? value.toString().toInt() : value.toInt();
}

} // namespace

TBLastFmClient::TBLastFmClient(TBNetworkManager *network, const QString &apiKey, const QString &secret,
                               const QUrl &apiUrl, const QUrl &authUrl, QObject *parent)
    : TBScrobbleService(parent), m_network(network), m_apiKey(apiKey), m_secret(secret), m_apiUrl(apiUrl),
      m_authUrl(authUrl) {}

QString TBLastFmClient::signature(const QMap<QString, QString> &parameters, const QString &secret) {
    // QMap orders by QString, which for these ASCII names is the byte order the API asks for.
    QByteArray text;
    // With api_key "k", method "m" and the secret "s" the hashed text is "api_keykmethodms". The
    // order is by character, not by index: artist[10] comes before artist[1], because "0" sorts
    // before "]".
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        if (it.key() == QLatin1String("format") || it.key() == QLatin1String("callback") ||
            it.key() == QLatin1String("api_sig"))
            continue;
        text += it.key().toUtf8() + it.value().toUtf8();
    }
    text += secret.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

void TBLastFmClient::call(const QString &method, QMap<QString, QString> parameters, CallHandler handler) {
    parameters.insert(QStringLiteral("method"), method);
    parameters.insert(QStringLiteral("api_key"), m_apiKey);
    // The signature covers what is in the map at this moment, so the method, the key and the
    // caller's parameters must all be in place before it. Only format may follow, as signature()
    // leaves it out.
    parameters.insert(QStringLiteral("api_sig"), signature(parameters, m_secret));
    parameters.insert(QStringLiteral("format"), QStringLiteral("json"));
    QNetworkRequest request(m_apiUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    send(m_network, request, "POST", TBNetworkManager::formEncode(parameters),
         [handler = std::move(handler)](const Reply &reply) {
             // A body that is not a JSON object becomes an empty object here, which the second
             // branch below turns into -1.
             const QJsonObject answer = QJsonDocument::fromJson(reply.body).object();
             // Tested before the HTTP status, so that Last.fm's own code reaches the handler even
             // when it comes with a failing status.
             if (answer.contains(QStringLiteral("error"))) {
                 handler(answer, numberOf(answer.value(QStringLiteral("error"))),
                         answer.value(QStringLiteral("message")).toString());
             } else if (reply.status < 200 || reply.status > 299 || answer.isEmpty()) {
                 // Status 0 means that no HTTP answer came, so the text is taken from the network
                 // error. A web page sent with status 200 ends here too, as "HTTP status 200".
                 const QString message = reply.status == 0
                                             ? reply.error.description
                                             : QStringLiteral("HTTP status %1").arg(reply.status);
                 handler(answer, -1, message);
             } else {
                 handler(answer, 0, QString());
             }
         });
}

void TBLastFmClient::requestToken(TokenHandler handler) {
    call(QStringLiteral("auth.getToken"), {},
         [handler = std::move(handler)](const QJsonObject &answer, int error, const QString &message) {
             const QString token = answer.value(QStringLiteral("token")).toString();
             // Success without a token is turned into a failure, so that a handler that sees error
             // 0 can rely on having one.
             if (!error && token.isEmpty())
                 handler({}, -1, QStringLiteral("The answer holds no token"));
             else
                 handler(token, error, message);
         });
}

QUrl TBLastFmClient::authorisationPage(const QString &token) const {
    QUrl url = m_authUrl;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api_key"), m_apiKey);
    query.addQueryItem(QStringLiteral("token"), token);
    // Replaces any query that the page's address already had.
    url.setQuery(query);
    return url;
}

void TBLastFmClient::requestSession(const QString &token, SessionHandler handler) {
    call(QStringLiteral("auth.getSession"), {{QStringLiteral("token"), token}},
         [handler = std::move(handler)](const QJsonObject &answer, int error, const QString &message) {
             const QJsonObject session = answer.value(QStringLiteral("session")).toObject();
             const Session result{session.value(QStringLiteral("name")).toString(),
                                  session.value(QStringLiteral("key")).toString()};
             // Only the key decides, since it is what later calls need; an answer without a name
             // still counts as a session. On an error the handler gets an empty session.
             if (!error && result.key.isEmpty())
                 handler({}, -1, QStringLiteral("The answer holds no session"));
             else
                 handler(error ? Session{} : result, error, message);
         });
}

void TBLastFmClient::submit(const QList<TBListen> &listens, Done done) {
    // The key is copied into this request, so a later setSessionKey() affects only calls made
    // after it.
    QMap<QString, QString> parameters{{QStringLiteral("sk"), m_sessionKey}};
    for (qsizetype i = 0; i < listens.size(); ++i) {
        const TBListen &listen = listens.at(i);
        // For the second listen, i = 1, "artist" becomes "artist[1]"; the same index ties all
        // fields of one listen together.
        const auto key = [i](const char *name) {
            return QStringLiteral("%1[%2]").arg(QLatin1String(name)).arg(i);
        };
        parameters.insert(key("artist"), listen.artist);
        parameters.insert(key("track"), listen.title);
        parameters.insert(key("timestamp"), QString::number(listen.startedAt));
        // An unknown album or length is left out instead of being sent as empty text or 0.
        if (!listen.album.isEmpty())
            parameters.insert(key("album"), listen.album);
        if (listen.durationSeconds > 0)
            parameters.insert(key("duration"), QString::number(listen.durationSeconds));
    }
    // The reply arrives after this method has returned, when the caller's list may be gone, so
    // only its size is kept for the check below.
    const qsizetype count = listens.size();
    call(QStringLiteral("track.scrobble"), parameters,
         [count, done = std::move(done)](const QJsonObject &answer, int error, const QString &message) {
             Outcome outcome;
             outcome.detail = error ? QStringLiteral("error %1: %2").arg(error).arg(message) : QString();
             // An answer without Last.fm's error (a proxy's page, a wrong address) is no verdict on
             // the listens: they are kept for later.
             if (isForLater(error)) {
                 outcome.kind = Outcome::Kind::Later;
             } else if (refusesAccess(error)) {
                 outcome.kind = Outcome::Kind::AccessRefused;
             } else if (error) {
                 outcome.kind = Outcome::Kind::Invalid;
             } else {
                 // One scrobble comes as an object, several as a list.
                 const QJsonValue value =
                     answer.value(QStringLiteral("scrobbles")).toObject().value(QStringLiteral("scrobble"));
                 // A lone object is wrapped in a list, so that one listen and several take the
                 // same path.
                 const QJsonArray answers = value.isArray() ? value.toArray() : QJsonArray{value};
                 // Answers are matched to listens by position alone. With 49 answers for 50
                 // listens nobody could tell which one is missing, so no status is given and the
                 // whole batch waits.
                 if (answers.size() != count) {
                     outcome.kind = Outcome::Kind::Later;
                     outcome.detail =
                         QStringLiteral("%1 answers for %2 listens").arg(answers.size()).arg(count);
                 } else {
                     outcome.kind = Outcome::Kind::Answered;
                     for (const QJsonValue &one : answers) {
                         const QJsonObject ignored =
                             one.toObject().value(QStringLiteral("ignoredMessage")).toObject();
                         const int code = numberOf(ignored.value(QStringLiteral("code")));
                         // Statuses and reasons grow together, one entry per listen in the order
                         // sent: codes 0, 1 and 5 give Accepted, Refused and Later.
                         outcome.statuses.append(code == 0   ? Outcome::Status::Accepted
                                                 : code == 5 ? Outcome::Status::Later
                                                             : Outcome::Status::Refused);
                         outcome.reasons.append(
                             code == 0 ? QString()
                                       : QStringLiteral("ignored, code %1: %2")
                                             .arg(code)
                                             .arg(ignored.value(QStringLiteral("#text")).toString()));
                     }
                 }
             }
             // All branches meet here, so each reply yields exactly one outcome, whether it failed
             // as a whole or was answered listen by listen.
             done(outcome);
         });
}

// The names carry no index and there is no timestamp, unlike in submit(). A failure is only
// logged: no outcome is reported, so nothing is kept to be sent again.
void TBLastFmClient::nowPlaying(const TBListen &listen) {
    QMap<QString, QString> parameters{{QStringLiteral("sk"), m_sessionKey},
                                      {QStringLiteral("artist"), listen.artist},
                                      {QStringLiteral("track"), listen.title}};
    if (!listen.album.isEmpty())
        parameters.insert(QStringLiteral("album"), listen.album);
    if (listen.durationSeconds > 0)
        parameters.insert(QStringLiteral("duration"), QString::number(listen.durationSeconds));
    call(QStringLiteral("track.updateNowPlaying"), parameters,
         [](const QJsonObject &, int error, const QString &message) {
             if (error)
                 qInfo().noquote() << QStringLiteral(
                                          "Scrobbling: Last.fm did not take the playing track (%1: %2)")
                                          .arg(error)
                                          .arg(message);
         });
}
