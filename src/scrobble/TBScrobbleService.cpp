#include "scrobble/TBScrobbleService.h"

#include "core/TBNetworkManager.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

constexpr int kTimeoutMs = 30000;

} // namespace

void TBScrobbleService::send(TBNetworkManager *network, QNetworkRequest request, const QByteArray &verb,
                             const QByteArray &body, ReplyHandler handler) {
    if (!network) {
        handler({0, {}, TBError{TBNetworkManager::ErrorDomain, -1009, QStringLiteral("No HTTP client")}});
        return;
    }
    request.setTransferTimeout(kTimeoutMs);
    if (request.rawHeader("User-Agent").isEmpty() && !network->userAgent().isEmpty())
        request.setRawHeader("User-Agent", network->userAgent());
    QNetworkReply *reply = verb == "GET" ? network->accessManager()->get(request)
                                         : network->accessManager()->sendCustomRequest(request, verb, body);
    reply->setParent(this);
    connect(reply, &QNetworkReply::finished, this, [reply, handler = std::move(handler)] {
        reply->deleteLater();
        Reply result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        if (result.status == 0)
            result.error = TBNetworkManager::errorFromReply(reply);
        handler(result);
    });
}
