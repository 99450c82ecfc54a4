/*
 * Keeps browser sessions and access tokens in memory, each found by a random hex string that
 * randomHex() draws from the system generator; an unknown string yields user 0 or an empty hash.
 */
#include "TBSandboxAuth.h"

#include <QRandomGenerator>

// Each byte becomes two hex digits, so 20 bytes give a session id of 40 characters.
QString TBSandboxAuth::randomHex(int bytes) {
    QByteArray data(bytes, Qt::Uninitialized);
    for (char &c : data)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(data.toHex());
}

QString TBSandboxAuth::createSession(qint64 userId) {
    const QString id = randomHex(20);
    m_sessions.insert(id, {userId, randomHex(8)});
    return id;
}

qint64 TBSandboxAuth::sessionUser(const QString &sessionId) const {
    return m_sessions.value(sessionId).userId;
}

QString TBSandboxAuth::sessionHash(const QString &sessionId) const {
    return m_sessions.value(sessionId).hash;
}

void TBSandboxAuth::endSession(const QString &sessionId) {
    m_sessions.remove(sessionId);
}

void TBSandboxAuth::endAllSessions() {
    m_sessions.clear();
}

QString TBSandboxAuth::grant(qint64 userId) {
    const QString token = randomHex(32);
    m_tokens.insert(token, {userId, ++m_grantCount});
    return token;
}

qint64 TBSandboxAuth::tokenUser(const QString &token) const {
    if (m_revoked.contains(token))
        return 0;
    return m_tokens.value(token).userId;
}

QString TBSandboxAuth::tokenLabel(const QString &token) const {
    const auto it = m_tokens.constFind(token);
    return it == m_tokens.constEnd() ? QStringLiteral("token#?") : QStringLiteral("token#%1").arg(it->number);
}

// Revoked tokens stay in m_tokens, so tokenUser() answers 0 for them while tokenLabel() still
// gives their number. Tokens granted later are unaffected.
void TBSandboxAuth::revokeTokens() {
    for (auto it = m_tokens.cbegin(); it != m_tokens.cend(); ++it)
        m_revoked.insert(it.key());
}
