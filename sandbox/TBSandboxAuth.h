#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// Sign-in state of the sandbox: browser sessions (the "remixsid" cookie), which users have allowed the
// application, and the access tokens, each random and numbered by the grant that made it.
class TBSandboxAuth {
public:
    struct Grant {
        qint64 userId = 0;
        int number = 0;
    };

    QString createSession(qint64 userId);
    qint64 sessionUser(const QString &sessionId) const;  // 0: no such session
    QString sessionHash(const QString &sessionId) const; // form token of the allow page
    void endSession(const QString &sessionId);
    void endAllSessions();
    int sessionCount() const { return int(m_sessions.size()); }

    bool hasAllowed(qint64 userId) const { return m_allowed.contains(userId); }
    void allow(qint64 userId) { m_allowed.insert(userId); }

    QString grant(qint64 userId);
    qint64 tokenUser(const QString &token) const;   // 0: unknown or revoked
    QString tokenLabel(const QString &token) const; // "token#N", or "token#?" for one never granted
    void revokeTokens();
    int grantCount() const { return m_grantCount; }

    static QString randomHex(int bytes);

private:
    struct Session {
        qint64 userId = 0;
        QString hash;
    };
    QHash<QString, Session> m_sessions;
    QSet<qint64> m_allowed;
    QHash<QString, Grant> m_tokens;
    QSet<QString> m_revoked;
    int m_grantCount = 0;
};
