#pragma once

#include "TBSandboxReply.h"
#include "TBSandboxRequestLog.h"
#include "TBSandboxWebsite.h"

#include <QObject>

class TBSandboxRequest;

// Decides every answer of the sandbox. Lives on the main thread; the server's workers call handle()
// through a blocking queued call, so everything it owns is touched by one thread only.
class TBSandboxRouter : public QObject {
    Q_OBJECT
public:
    explicit TBSandboxRouter(QObject *parent = nullptr);

    void setBaseUrl(const QString &baseUrl) { m_baseUrl = baseUrl; }
    TBSandboxRequestLog &requestLog() { return m_log; }
    TBSandboxWebsite &website() { return m_website; }

    TBSandboxReply handle(const TBSandboxRequest &request);

private:
    TBSandboxReply route(const TBSandboxRequest &request);
    TBSandboxReply control(const TBSandboxRequest &request);

    QString m_baseUrl;
    TBSandboxRequestLog m_log;
    TBSandboxWebsite m_website;
};
