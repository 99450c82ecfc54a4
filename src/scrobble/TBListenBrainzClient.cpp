/*
 * Sends listens to ListenBrainz as JSON and sorts the replies into outcomes for the scrobble
 * queue. request() builds the address and headers for all calls, and submission() the body for
 * finished listens as well as for the playing track. The service answers a batch as a whole, so
 * submit() derives one verdict from the HTTP status and, when the listens were taken, repeats it
 * for each of them.
 */
#include "scrobble/TBListenBrainzClient.h"

#include "core/TBConfiguration.h"
#include "core/TBNetworkManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>

namespace {

// Status 400 with {"error": "bad"} gives "400: bad"; a body without such a text, or one that is
// not JSON, gives "HTTP status 400".
QString messageOf(const QByteArray &body, int status) {
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QString error = object.value(QStringLiteral("error")).toString();
    return error.isEmpty() ? QStringLiteral("HTTP status %1").arg(status)
                           : QStringLiteral("%1: %2").arg(status).arg(error);
}

} // namespace

TBListenBrainzClient::TBListenBrainzClient(TBNetworkManager *network, const QUrl &baseUrl, QObject *parent)
    : TBScrobbleService(parent), m_network(network), m_baseUrl(baseUrl) {}

// The token is a parameter, not read from m_token, so that validateToken() can try one that has
// not been stored.
QNetworkRequest TBListenBrainzClient::request(const QString &path, const QString &token) const {
    QNetworkRequest request(TBConfiguration::below(m_baseUrl, path));
    request.setRawHeader("Authorization", "Token " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return request;
}

void TBListenBrainzClient::validateToken(const QString &token, ValidationHandler handler) {
    send(m_network, request(QStringLiteral("/1/validate-token"), token), "GET", {},
         [handler = std::move(handler)](const Reply &reply) {
             const QJsonObject answer = QJsonDocument::fromJson(reply.body).object();
             // The order matters: status 0 means no answer, so there is no body to explain it. A
             // 200 alone is not enough either, as the service reports an unknown token in the
             // "valid" field. On success the handler gets the name and an empty message.
             if (reply.status == 0)
                 handler({}, reply.error.description);
             else if (reply.status != 200)
                 handler({}, messageOf(reply.body, reply.status));
             else if (!answer.value(QStringLiteral("valid")).toBool())
                 handler({}, answer.value(QStringLiteral("message")).toString());
             else
                 handler(answer.value(QStringLiteral("user_name")).toString(), QString());
         });
}

QByteArray TBListenBrainzClient::submission(const QString &listenType, const QList<TBListen> &listens) {
    const bool playingNow = listenType == QLatin1String("playing_now");
    QJsonArray payload;
    for (const TBListen &listen : listens) {
        QJsonObject info{{QStringLiteral("submission_client"), QStringLiteral("Tunebox")},
                         {QStringLiteral("submission_client_version"), QStringLiteral(TB_VERSION)}};
        // ListenBrainz takes milliseconds: 215 seconds are sent as 215000. An unknown length of 0
        // is left out.
        if (listen.durationSeconds > 0)
            info.insert(QStringLiteral("duration_ms"), listen.durationSeconds * 1000);
        QJsonObject metadata{{QStringLiteral("artist_name"), listen.artist},
                             {QStringLiteral("track_name"), listen.title},
                             {QStringLiteral("additional_info"), info}};
        if (!listen.album.isEmpty())
            metadata.insert(QStringLiteral("release_name"), listen.album);
        QJsonObject one{{QStringLiteral("track_metadata"), metadata}};
        // The service does not accept a time for a track that is still playing, while finished
        // listens need one.
        if (!playingNow)
            one.insert(QStringLiteral("listened_at"), listen.startedAt);
        payload.append(one);
    }
    return QJsonDocument(
               QJsonObject{{QStringLiteral("listen_type"), listenType}, {QStringLiteral("payload"), payload}})
        .toJson(QJsonDocument::Compact);
}

void TBListenBrainzClient::submit(const QList<TBListen> &listens, Done done) {
    // "single" is defined for exactly one listen; several have to go as "import".
    const QString type = listens.size() == 1 ? QStringLiteral("single") : QStringLiteral("import");
    const qsizetype count = listens.size();
    send(m_network, request(QStringLiteral("/1/submit-listens"), m_token), "POST", submission(type, listens),
         [count, done = std::move(done)](const Reply &reply) {
             Outcome outcome;
             if (reply.status == 0) {
                 outcome.kind = Outcome::Kind::Later;
                 outcome.detail = reply.error.description;
             } else if (reply.status >= 200 && reply.status <= 299) {
                 // A success covers the whole body, but an answered outcome carries a status and a
                 // reason for each listen: three listens give three times Accepted and three empty
                 // reasons.
                 outcome.kind = Outcome::Kind::Answered;
                 for (qsizetype i = 0; i < count; ++i) {
                     outcome.statuses.append(Outcome::Status::Accepted);
                     outcome.reasons.append(QString());
                 }
             } else {
                 outcome.detail = messageOf(reply.body, reply.status);
                 // Only ListenBrainz's own error answer to the body refuses the data; a page of
                 // anything else (a wrong address, a proxy) keeps the listens for later.
                 const bool refusedBody =
                     (reply.status == 400 || reply.status == 413) &&
                     QJsonDocument::fromJson(reply.body).object().contains(QStringLiteral("error"));
                 // Status 401 is about the token, not the listens, so it comes first. A 400 with a
                 // JSON error is Invalid; a 400 with a web page, a 429 or a 500 is Later.
                 outcome.kind = reply.status == 401 ? Outcome::Kind::AccessRefused
                                : refusedBody       ? Outcome::Kind::Invalid
                                                    : Outcome::Kind::Later;
             }
             // Reached from every branch, so each reply gives exactly one outcome.
             done(outcome);
         });
}

// Sent once and not kept: a failure only goes to the log. Status 0 is below 200 and so is logged
// too, with the network's description in place of a status.
void TBListenBrainzClient::nowPlaying(const TBListen &listen) {
    send(m_network, request(QStringLiteral("/1/submit-listens"), m_token), "POST",
         submission(QStringLiteral("playing_now"), {listen}), [](const Reply &reply) {
             if (reply.status < 200 || reply.status > 299)
                 qInfo().noquote() << QStringLiteral(
                                          "Scrobbling: ListenBrainz did not take the playing track (%1)")
                                          .arg(reply.status ? messageOf(reply.body, reply.status)
                                                            : reply.error.description);
         });
}
