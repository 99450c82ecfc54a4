#pragma once

#include "TBSandboxReply.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class TBSandboxRequest;

// ListenBrainz's API, as far as a player uses it:
//
//   GET  /1/validate-token        Authorization: Token <token>: {"valid": true, "user_name": ...}, or
//                                 {"valid": false} for an unknown token
//   POST /1/submit-listens        Authorization: Token <token>; {"listen_type": "single" | "import" |
//                                 "playing_now", "payload": [...]}: one listen for single and
//                                 playing_now (which has no listened_at), up to maxListens for import.
//                                 Each listen needs track_metadata.artist_name and track_name and,
//                                 unless playing now, a whole listened_at from 2002-10-01 on.
//
// A missing or unknown token is refused with 401, a bad body with 400, both with ListenBrainz's
// {"code": ..., "error": "..."}. The sandbox's one account is "demo" with the token demoToken.
// Accepted listens and the last playing-now are kept for the control state.
class TBSandboxListenBrainz {
public:
    static inline const QString demoToken = QStringLiteral("5d1e7b52-3c6a-4f08-9e21-7a4b9c0d2e6f");
    static inline const QString demoUser = QStringLiteral("demo");
    static constexpr int maxListens = 1000;
    static constexpr qint64 minimumTimestamp = 1033430400;

    bool handles(const QString &path) const;
    TBSandboxReply handle(const TBSandboxRequest &request);

    // {"listens": {user: [listens]}, "playing_now": {user: listen}}
    QJsonObject state() const;
    void reset();

private:
    TBSandboxReply submit(const TBSandboxRequest &request, const QString &user);
    QString userOf(const TBSandboxRequest &request) const;

    QHash<QString, QJsonArray> m_listens;
    QHash<QString, QJsonObject> m_playingNow;
};
