#include "TBSandboxRouter.h"

#include "TBSandboxRequest.h"

#include <QJsonObject>

TBSandboxRouter::TBSandboxRouter(QObject *parent) : QObject(parent) {}

TBSandboxReply TBSandboxRouter::handle(const TBSandboxRequest &request) {
    if (request.path == QLatin1String("/__control"))
        return control(request);
    m_log.write(request);
    return route(request);
}

TBSandboxReply TBSandboxRouter::route(const TBSandboxRequest &request) {
    if (m_website.handles(request.path))
        return m_website.handle(request);
    return TBSandboxReply::text(QStringLiteral("Not found\n"), 404);
}

TBSandboxReply TBSandboxRouter::control(const TBSandboxRequest &request) {
    if (!request.fromLoopback())
        return TBSandboxReply::text(QStringLiteral("Forbidden\n"), 403);
    return TBSandboxReply::json(QJsonDocument(QJsonObject{{QStringLiteral("ok"), true}}));
}
