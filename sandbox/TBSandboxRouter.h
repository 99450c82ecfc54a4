#pragma once

#include "TBSandboxApi.h"
#include "TBSandboxAudioCache.h"
#include "TBSandboxAuth.h"
#include "TBSandboxCatalog.h"
#include "TBSandboxCovers.h"
#include "TBSandboxErrors.h"
#include "TBSandboxFaults.h"
#include "TBSandboxFileServer.h"
#include "TBSandboxHlsServer.h"
#include "TBSandboxLastFm.h"
#include "TBSandboxListenBrainz.h"
#include "TBSandboxOAuth.h"
#include "TBSandboxReply.h"
#include "TBSandboxRequestLog.h"
#include "TBSandboxWebsite.h"

#include <QObject>

class TBSandboxRequest;

// Decides every answer of the sandbox: logs the request, applies the fault rules, and hands it to the
// API, the OAuth pages, the file server, the website, or the stand-ins of Last.fm (/2.0/, /api/auth/)
// and ListenBrainz (/1/). Lives on the main thread; the server's workers
// call handle() through a blocking queued call, so all sandbox state is touched by one thread only.
//
// POST /__control (loopback only, never logged) takes a JSON object of commands:
//   "faults": [rules] replaces the fault rules, "add_faults": [rules] appends, "clear_faults": true,
//   "lastVersion": "1.10", "reset": true (undo audio.add, broadcasts and visit counts, forget the
//   scrobbles and listens),
//   "revoke_tokens": true, "end_sessions": true.
// It answers {"ok": true, "state": {...}} (or 400 {"ok": false, "error": "..."}); GET /__control
// answers the state alone.
class TBSandboxRouter : public QObject {
    Q_OBJECT
public:
    TBSandboxRouter(TBSandboxCatalog *catalog, const TBSandboxErrors *errors,
                    const TBSandboxAudioCache *audio, const TBSandboxHlsCache *hls, const QString &imageDir,
                    const QString &coverDir, QObject *parent = nullptr);

    void setBaseUrl(const QString &baseUrl);
    TBSandboxRequestLog &requestLog() { return m_log; }
    TBSandboxWebsite &website() { return m_website; }
    TBSandboxApi &api() { return m_api; }
    bool setFaults(const QJsonArray &rules, QString *error) { return m_faults.setRules(rules, error); }

    TBSandboxReply handle(const TBSandboxRequest &request);

private:
    TBSandboxReply route(const TBSandboxRequest &request, const TBSandboxFaults::Effect &effect);
    TBSandboxReply control(const TBSandboxRequest &request);
    QJsonObject state() const;

    TBSandboxCatalog *m_catalog;
    TBSandboxAuth m_auth;
    TBSandboxApi m_api;
    TBSandboxOAuth m_oauth;
    TBSandboxFileServer m_files;
    TBSandboxHlsServer m_hls;
    TBSandboxCovers m_covers;
    TBSandboxWebsite m_website;
    TBSandboxLastFm m_lastFm;
    TBSandboxListenBrainz m_listenBrainz;
    TBSandboxFaults m_faults;
    TBSandboxRequestLog m_log;
};
