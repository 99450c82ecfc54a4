#pragma once

#include "TBSandboxReply.h"

#include <QString>

class TBSandboxAuth;
class TBSandboxCatalog;
class TBSandboxRequest;

// VK's OAuth implicit flow as the sandbox plays it:
//   GET  /authorize?client_id&scope&redirect_uri&display&v&response_type=token
//        → the login page, the allow page, or (signed in and allowed before) at once
//          302 redirect_uri#access_token=…&expires_in=86400&user_id=…
//   POST /login   (the OAuth parameters, email, pass) → cookie "remixsid" + 302 back to /authorize
//   POST /grant   (the OAuth parameters, hash, decision=allow|deny) → 302 with the token or
//                 #error=access_denied&error_reason=user_denied&error_description=…
//   GET  /logout  → the session ends and the cookie is deleted
//   GET  /blank.html
// Bad OAuth parameters redirect to the sandbox's own /blank.html#error=…&error_description=….
class TBSandboxOAuth {
public:
    TBSandboxOAuth(const TBSandboxCatalog *catalog, TBSandboxAuth *auth) : m_catalog(catalog), m_auth(auth) {}

    void setBaseUrl(const QString &baseUrl) { m_baseUrl = baseUrl; }
    bool handles(const QString &path) const;
    TBSandboxReply handle(const TBSandboxRequest &request);

    static constexpr const char *sessionCookie = "remixsid";
    static constexpr int tokenLifetime = 86400;

private:
    TBSandboxReply authorize(const TBSandboxRequest &request);
    TBSandboxReply login(const TBSandboxRequest &request);
    TBSandboxReply grant(const TBSandboxRequest &request);
    TBSandboxReply logout(const TBSandboxRequest &request);

    // Empty when the OAuth parameters are acceptable; else the error redirect.
    QString parameterError(const TBSandboxRequest &request) const;
    QString oauthQuery(const TBSandboxRequest &request) const;
    QString hiddenFields(const TBSandboxRequest &request) const;
    TBSandboxReply loginPage(const TBSandboxRequest &request, const QString &problem) const;
    TBSandboxReply allowPage(const TBSandboxRequest &request, qint64 userId, const QString &session) const;
    TBSandboxReply tokenRedirect(const TBSandboxRequest &request, qint64 userId);
    qint64 sessionUser(const TBSandboxRequest &request) const;

    const TBSandboxCatalog *m_catalog;
    TBSandboxAuth *m_auth;
    QString m_baseUrl;
};
