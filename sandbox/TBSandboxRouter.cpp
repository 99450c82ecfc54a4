/*
 * Answers requests by their path. Those to /__control read or change the sandbox itself; the
 * others are logged, checked against the fault rules and given to the first handler that claims
 * the path. A fault can take the place of the handler's answer or be applied to the finished
 * reply. The handlers work on one shared catalogue and the API and OAuth handlers on one m_auth,
 * so what a control command changes there holds for the requests that follow.
 */
#include "TBSandboxRouter.h"

#include "TBSandboxRequest.h"

#include <QJsonArray>
#include <QJsonObject>

// The API and OAuth handlers keep working with this object's own m_auth, and the log's labeler
// captures this, so all of them depend on the router staying at one address.
TBSandboxRouter::TBSandboxRouter(TBSandboxCatalog *catalog, const TBSandboxErrors *errors,
                                 const TBSandboxAudioCache *audio, const TBSandboxHlsCache *hls,
                                 const QString &imageDir, const QString &coverDir, QObject *parent)
    : QObject(parent), m_catalog(catalog), m_api(catalog, &m_auth, errors), m_oauth(catalog, &m_auth),
      m_files(catalog, audio, imageDir), m_hls(catalog, hls), m_covers(catalog, coverDir) {
    m_website.setLastVersion(catalog->lastVersion());
    m_log.setTokenLabeler([this](const QString &token) { return m_auth.tokenLabel(token); });
}

void TBSandboxRouter::setBaseUrl(const QString &baseUrl) {
    m_api.setBaseUrl(baseUrl);
    m_oauth.setBaseUrl(baseUrl);
    m_hls.setBaseUrl(baseUrl);
}

// Control requests return before the log and the fault rules. A rule that matches every path
// therefore can't block the command that clears it.
TBSandboxReply TBSandboxRouter::handle(const TBSandboxRequest &request) {
    if (request.path == QLatin1String("/__control"))
        return control(request);
    m_log.write(request);
    const TBSandboxFaults::Effect effect = m_faults.take(request);
    TBSandboxReply reply;
    // A status fault wins over a VK error: with status 503 and a VK error both set, the answer is
    // the plain 503 text. A VK error on a path the API doesn't handle is passed over and the
    // request is routed as usual. When either fault answers, route() isn't called, so the method
    // asked for is not carried out.
    if (effect.status)
        reply = TBSandboxReply::text(QStringLiteral("Status %1 (sandbox fault)\n").arg(effect.status),
                                     effect.status);
    else if (effect.vkError && m_api.handles(request.path))
        reply = m_api.errorReply(effect.vkError, request);
    else
        reply = route(request, effect);
    // Runs on every reply, those made by a fault included. The effect's ignoreRange and etag can't
    // wait until here: the handlers need them while they build the reply, so route() passes them
    // on.
    TBSandboxFaults::apply(effect, reply);
    return reply;
}

// The order of the checks decides who answers when two handlers claim the same path. Only the
// API's methods are limited here; the other handlers get the request whatever its HTTP method.
TBSandboxReply TBSandboxRouter::route(const TBSandboxRequest &request,
                                      const TBSandboxFaults::Effect &effect) {
    if (m_api.handles(request.path)) {
        if (request.method != QLatin1String("GET") && request.method != QLatin1String("POST") &&
            request.method != QLatin1String("HEAD"))
            return TBSandboxReply::text(QStringLiteral("Method not allowed\n"), 405);
        return m_api.handle(request);
    }
    if (m_oauth.handles(request.path))
        return m_oauth.handle(request);
    if (m_files.handles(request.path))
        return m_files.handle(request, effect.ignoreRange, effect.etag);
    if (m_hls.handles(request.path))
        return m_hls.handle(request, effect.ignoreRange, effect.etag);
    if (m_covers.handles(request.path))
        return m_covers.handle(request, effect.ignoreRange, effect.etag);
    if (m_website.handles(request.path))
        return m_website.handle(request);
    if (m_lastFm.handles(request.path))
        return m_lastFm.handle(request);
    if (m_listenBrainz.handles(request.path))
        return m_listenBrainz.handle(request);
    return TBSandboxReply::text(QStringLiteral("Not found\n"), 404);
}

QJsonObject TBSandboxRouter::state() const {
    QJsonObject broadcasts;
    const auto all = m_catalog->broadcasts();
    // JSON keys must be text, so the numeric key is converted: key 5 with the pair (-10, 7)
    // becomes "5": "-10_7".
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        broadcasts.insert(QString::number(it.key()), QStringLiteral("%1_%2").arg(it->first).arg(it->second));
    QJsonObject added;
    for (const TBSandboxCatalog::Owner &o : m_catalog->owners()) {
        QJsonArray tracks;
        for (const TBSandboxCatalog::Track *t : m_catalog->addedTracks(o.id))
            tracks.append(QJsonObject{
                {QStringLiteral("id"), t->id},
                {QStringLiteral("source"), QStringLiteral("%1_%2").arg(t->sourceOwnerId).arg(t->sourceId)}});
        // Owners without added tracks are left out, so an empty "added" object means nobody has
        // added any.
        if (!tracks.isEmpty())
            added.insert(QString::number(o.id), tracks);
    }
    return QJsonObject{{QStringLiteral("faults"), m_faults.toJson()},
                       {QStringLiteral("lastVersion"), m_website.lastVersion()},
                       {QStringLiteral("broadcasts"), broadcasts},
                       {QStringLiteral("added"), added},
                       {QStringLiteral("visits"), m_api.visits()},
                       {QStringLiteral("grants"), m_auth.grantCount()},
                       {QStringLiteral("sessions"), m_auth.sessionCount()},
                       {QStringLiteral("lastfm"), m_lastFm.state()},
                       {QStringLiteral("listenbrainz"), m_listenBrainz.state()}};
}

// GET only reports the state. POST takes a JSON object of commands, checks all of it, carries it
// out and reports the state that results. Callers from other machines are turned away before
// anything else is looked at.
TBSandboxReply TBSandboxRouter::control(const TBSandboxRequest &request) {
    if (!request.fromLoopback())
        return TBSandboxReply::text(QStringLiteral("Forbidden\n"), 403);
    if (request.method == QLatin1String("GET"))
        return TBSandboxReply::json(
            QJsonDocument(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("state"), state()}}));
    if (request.method != QLatin1String("POST"))
        return TBSandboxReply::text(QStringLiteral("Method not allowed\n"), 405);

    const auto refuse = [](const QString &why) {
        return TBSandboxReply::json(
            QJsonDocument(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), why}}), 400);
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    // An empty body, malformed JSON and a JSON array all end here, since none of them gives an
    // object. An empty object passes and changes nothing.
    if (!document.isObject())
        return refuse(QStringLiteral("the body must be a JSON object"));
    const QJsonObject command = document.object();
    static const QStringList known{QStringLiteral("faults"),       QStringLiteral("add_faults"),
                                   QStringLiteral("clear_faults"), QStringLiteral("lastVersion"),
                                   QStringLiteral("reset"),        QStringLiteral("revoke_tokens"),
                                   QStringLiteral("end_sessions"), QStringLiteral("expire_hls_addresses")};
    // One unknown name refuses the whole command, so a misspelt key can't be skipped silently
    // while the rest is carried out.
    for (auto it = command.begin(); it != command.end(); ++it) {
        if (!known.contains(it.key()))
            return refuse(QStringLiteral("unknown command \"%1\"").arg(it.key()));
    }
    // Check everything before changing anything.
    TBSandboxFaults faults = m_faults;
    QString error;
    // Clearing comes first whatever the order of the keys in the body, so clear_faults sent with
    // add_faults drops the old rules and not the new ones. As with the other switches, only a JSON
    // true counts; 1 or "true" reads as false.
    if (command.value(QStringLiteral("clear_faults")).toBool())
        faults.clear();
    // A value that isn't a list never reaches setRules(), so error is still empty and the general
    // text is used. Otherwise the answer carries the reason setRules() gave.
    if (command.contains(QStringLiteral("faults")) &&
        (!command.value(QStringLiteral("faults")).isArray() ||
         !faults.setRules(command.value(QStringLiteral("faults")).toArray(), &error)))
        return refuse(error.isEmpty() ? QStringLiteral("\"faults\" must be a list of rules") : error);
    if (command.contains(QStringLiteral("add_faults")) &&
        (!command.value(QStringLiteral("add_faults")).isArray() ||
         !faults.addRules(command.value(QStringLiteral("add_faults")).toArray(), &error)))
        return refuse(error.isEmpty() ? QStringLiteral("\"add_faults\" must be a list of rules") : error);
    if (command.contains(QStringLiteral("lastVersion")) &&
        !command.value(QStringLiteral("lastVersion")).isString())
        return refuse(QStringLiteral("\"lastVersion\" must be text"));

    // The first real change. Nothing below can refuse, so a command is either carried out whole or
    // leaves everything as it was.
    m_faults = faults;
    if (command.contains(QStringLiteral("lastVersion")))
        m_website.setLastVersion(command.value(QStringLiteral("lastVersion")).toString());
    // The faults, the website's last version, the tokens and the sessions are not reset here; they
    // have commands of their own.
    if (command.value(QStringLiteral("reset")).toBool()) {
        m_catalog->reset();
        m_api.resetVisits();
        m_lastFm.reset();
        m_listenBrainz.reset();
    }
    if (command.value(QStringLiteral("revoke_tokens")).toBool())
        m_auth.revokeTokens();
    if (command.value(QStringLiteral("end_sessions")).toBool())
        m_auth.endAllSessions();
    if (command.value(QStringLiteral("expire_hls_addresses")).toBool())
        m_hls.expireAddresses();
    return TBSandboxReply::json(
        QJsonDocument(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("state"), state()}}));
}
