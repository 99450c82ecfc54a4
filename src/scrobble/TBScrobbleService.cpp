#include "scrobble/TBScrobbleService.h"

#include "core/TBNetworkManager.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

constexpr int kTimeoutMs = 30000;
// The services answer a few kilobytes of JSON or XML; a longer answer is no answer of theirs.
constexpr qint64 kAnswerLimit = 1024 * 1024;

} // namespace

void TBScrobbleService::send(TBNetworkManager *network, QNetworkRequest request, const QByteArray &verb,
                             const QByteArray &body, ReplyHandler handler) {
    if (!network) {
        handler({0, {}, TBError::of(TBError::Kind::Offline, QStringLiteral("No HTTP client"))});
        return;
    }
    request.setTransferTimeout(kTimeoutMs);
    if (request.rawHeader("User-Agent").isEmpty() && !network->userAgent().isEmpty())
        request.setRawHeader("User-Agent", network->userAgent());
    QNetworkReply *reply = verb == "GET" ? network->accessManager()->get(request)
                                         : network->accessManager()->sendCustomRequest(request, verb, body);
    reply->setParent(this);
    TBNetworkManager::limitBody(reply, kAnswerLimit);
    connect(reply, &QNetworkReply::finished, this, [reply, handler = std::move(handler)] {
        reply->deleteLater();
        Reply result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        const TBError error = TBNetworkManager::errorFromReply(reply);
        // An answer cut at its limit is a failure of the transport, whatever its status said.
        if (error.kind == TBError::Kind::TooLarge) {
            result.status = 0;
            result.body.clear();
        }
        if (result.status == 0)
            result.error = error;
        handler(result);
    });
}
