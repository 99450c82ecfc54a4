/*
 * Answers the two ListenBrainz paths from memory: checking a token and submitting listens.
 * handle() first turns the Authorization header into a user name, then branches on the path. A
 * submission goes on to submit(), which validates the body before it touches m_listens or
 * m_playingNow, so a refused request leaves both tables as they were. state() renders the two
 * tables as JSON and reset() empties them.
 */
#include "TBSandboxListenBrainz.h"

#include "TBSandboxRequest.h"

#include <QJsonDocument>

namespace {

// The code goes both into the body and to the reply as its HTTP status, so the two cannot
// disagree.
TBSandboxReply error(int code, const QString &message) {
    return TBSandboxReply::json(
        QJsonDocument(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("error"), message}}), code);
}

} // namespace

// The match is exact. handle() relies on it: any path other than /1/validate-token is treated
// there as a submission.
bool TBSandboxListenBrainz::handles(const QString &path) const {
    return path == QLatin1String("/1/submit-listens") || path == QLatin1String("/1/validate-token");
}

// Gives an empty string when the header is missing, uses another scheme or carries an unknown
// token, so callers read empty as "not signed in". The "Token " prefix is matched with its case.
QString TBSandboxListenBrainz::userOf(const TBSandboxRequest &request) const {
    const QByteArray authorization = request.header("Authorization").trimmed();
    if (!authorization.startsWith("Token "))
        return {};
    // Skips the six characters of "Token " and trims again, so extra spaces before the token do no
    // harm.
    return QString::fromUtf8(authorization.mid(6).trimmed()) == demoToken ? demoUser : QString();
}

TBSandboxReply TBSandboxListenBrainz::handle(const TBSandboxRequest &request) {
    const QString user = userOf(request);
    if (request.path == QLatin1String("/1/validate-token")) {
        if (request.method != QLatin1String("GET"))
            return error(405, QStringLiteral("The method is not allowed for the requested URL."));
        // An unknown token is no HTTP error here: the answer is still 200, and the client has to
        // look at "valid".
        if (user.isEmpty())
            return TBSandboxReply::json(
                QJsonDocument(QJsonObject{{QStringLiteral("code"), 200},
                                          {QStringLiteral("message"), QStringLiteral("Token invalid.")},
                                          {QStringLiteral("valid"), false}}));
        return TBSandboxReply::json(
            QJsonDocument(QJsonObject{{QStringLiteral("code"), 200},
                                      {QStringLiteral("message"), QStringLiteral("Token valid.")},
                                      {QStringLiteral("valid"), true},
                                      {QStringLiteral("user_name"), user}}));
    }
    if (request.method != QLatin1String("POST"))
        return error(405, QStringLiteral("The method is not allowed for the requested URL."));
    // userOf() returns empty for a missing header as well as for a wrong token, so the header is
    // looked at separately to give each case its own message.
    if (request.header("Authorization").isEmpty())
        return error(401, QStringLiteral("You need to provide an Authorization header."));
    if (user.isEmpty())
        return error(401, QStringLiteral("Invalid authorization token."));
    return submit(request, user);
}

TBSandboxReply TBSandboxListenBrainz::submit(const TBSandboxRequest &request, const QString &user) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    // False for text that does not parse and also for valid JSON whose top level is not an object,
    // such as an array.
    if (!document.isObject())
        return error(400, QStringLiteral("Cannot parse JSON document: %1").arg(parseError.errorString()));
    const QJsonObject body = document.object();
    const QString type = body.value(QStringLiteral("listen_type")).toString();
    // A missing or non-string listen_type reads as an empty string and is refused here too.
    if (type != QLatin1String("single") && type != QLatin1String("import") &&
        type != QLatin1String("playing_now"))
        return error(400,
                     QStringLiteral("JSON document must contain listen_type and payload top level keys."));
    // toArray() gives an empty array when payload is missing or of another type, so the next test
    // covers those cases as well.
    const QJsonArray payload = body.value(QStringLiteral("payload")).toArray();
    if (payload.isEmpty())
        return error(400, QStringLiteral("JSON document does not contain any listens"));
    if (type != QLatin1String("import") && payload.size() != 1)
        return error(400,
                     QStringLiteral("JSON document contains more than listen for a single/playing_now. It "
                                    "should contain only one."));
    if (payload.size() > maxListens)
        return error(400, QStringLiteral("Too many listens. You may not submit more than %1 listens at once.")
                              .arg(maxListens));

    // Checked whole before anything is kept: a bad listen refuses the request.
    for (const QJsonValue &value : payload) {
        // An element that is no object becomes an empty one, so a payload of [5] fails on
        // artist_name.
        const QJsonObject listen = value.toObject();
        const QJsonObject metadata = listen.value(QStringLiteral("track_metadata")).toObject();
        if (metadata.value(QStringLiteral("artist_name")).toString().isEmpty())
            return error(400, QStringLiteral("JSON document does not contain required "
                                             "track_metadata.artist_name."));
        if (metadata.value(QStringLiteral("track_name")).toString().isEmpty())
            return error(400, QStringLiteral("JSON document does not contain required "
                                             "track_metadata.track_name."));
        const QJsonValue listenedAt = listen.value(QStringLiteral("listened_at"));
        if (type == QLatin1String("playing_now")) {
            // Undefined means the key is absent. A listened_at of null counts as present and is
            // refused.
            if (!listenedAt.isUndefined())
                return error(400, QStringLiteral("JSON document should not contain listened_at timestamp for "
                                                 "playing_now."));
            continue;
        }
        // toInteger() falls back to 0 for a number that is not whole: 1700000000.5 is compared
        // with 0 and refused, while 1700000000 equals itself and passes.
        if (!listenedAt.isDouble() || listenedAt.toDouble() != double(listenedAt.toInteger()))
            return error(400, QStringLiteral("JSON document must contain listened_at as an integer."));
        // The limit itself is accepted: 1033430400 passes and 1033430399 does not.
        if (listenedAt.toInteger() < minimumTimestamp)
            return error(400, QStringLiteral("Value for key listened_at is too low. listened_at timestamp "
                                             "should be greater than %1.")
                                  .arg(minimumTimestamp));
    }
    // A playing-now replaces the user's previous one, while listens are appended in the order
    // sent, repeats included.
    if (type == QLatin1String("playing_now"))
        m_playingNow.insert(user, payload.first().toObject());
    else
        for (const QJsonValue &value : payload)
            m_listens[user].append(value);
    return TBSandboxReply::json(QJsonDocument(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}}));
}

// A user appears under a key only after something was accepted for him; before that both objects
// are empty.
QJsonObject TBSandboxListenBrainz::state() const {
    QJsonObject listens;
    for (auto it = m_listens.cbegin(); it != m_listens.cend(); ++it)
        listens.insert(it.key(), *it);
    QJsonObject playingNow;
    for (auto it = m_playingNow.cbegin(); it != m_playingNow.cend(); ++it)
        playingNow.insert(it.key(), *it);
    return QJsonObject{{QStringLiteral("listens"), listens}, {QStringLiteral("playing_now"), playingNow}};
}

void TBSandboxListenBrainz::reset() {
    m_listens.clear();
    m_playingNow.clear();
}
