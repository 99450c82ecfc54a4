#pragma once

#include "TBSandboxReply.h"
#include "TBSandboxRequest.h"

#include <QByteArray>
#include <QList>
#include <QString>

class TBSandboxRouter;

// Requests to the sandbox's router written as text, and what their answers
// hand out for the requests that follow.
//
// A request is "METHOD TARGET" on its first line, then "Name: value" header
// lines, an empty line and the body. "X-Fuzz-Remote: ADDRESS" sets the peer
// (127.0.0.1 by default). "$SID", "$HASH" and "$TOKEN" stand for the session
// cookie, the allow form's hash and the access token that earlier answers
// gave, "$APPID" for the catalogue's application id.
class SandboxScript {
public:
    SandboxScript(TBSandboxRouter *router, const QString &appId)
        : m_router(router), m_appId(appId.toUtf8()) {}

    // Fills in the placeholders, sends the request, checks the answer's
    // promises and keeps what it hands out.
    TBSandboxReply send(const QByteArray &request);
    // Signs in through the OAuth pages: login form, then the allow form.
    void signIn(const QString &login, const QString &password);

    QByteArray token() const { return m_token; }

    static TBSandboxRequest parseRequest(const QByteArray &text);
    // What the server relies on: a status, and a file slice inside its file.
    static void checkReply(const TBSandboxReply &reply);

private:
    QByteArray fill(QByteArray text) const;
    void learn(const TBSandboxReply &reply);

    TBSandboxRouter *m_router;
    QByteArray m_appId;
    QByteArray m_sid;
    QByteArray m_hash;
    QByteArray m_token;
};
