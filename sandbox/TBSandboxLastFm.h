#pragma once

#include "TBSandboxReply.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class TBSandboxRequest;

// Last.fm's web service, API 2.0, as far as a scrobbling desktop client uses it:
//
//   /2.0/      auth.getToken, auth.getSession, track.updateNowPlaying and track.scrobble (up to 50
//              listens as artist[i], track[i], timestamp[i], album[i], duration[i]). Every call must
//              carry the sandbox's api_key and an api_sig: the MD5 of its parameters sorted by name,
//              each name followed by its value, then the secret (format and callback left out). The
//              track calls need a session key (sk). With format=json answers are Last.fm's JSON and
//              failures its {"error": code, "message": ...} (10 bad key, 13 bad signature, 9 bad
//              session, 4 unknown token, 14 token not yet allowed, 6 bad parameters); without it a
//              failure is Last.fm's XML and a success only <lfm status="ok">. A listen older than
//              two weeks, or more than a day ahead, is ignored (ignoredMessage code 3 / 4) as the
//              service does, and not kept.
//   /api/auth/ the page where the user allows the program: GET shows it for ?api_key&token,
//              POST token=...&user=NAME (default "demo") allows it for that account.
//
// The accepted listens and the last now-playing of every account are kept for the control state.
class TBSandboxLastFm {
public:
    static inline const QString apiKey = QStringLiteral("5a1b0c9d8e7f60415263748596a7b8c9");
    static inline const QString secret = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0");

    bool handles(const QString &path) const;
    TBSandboxReply handle(const TBSandboxRequest &request);

    // The api_sig of these parameters.
    static QString signature(const QList<QPair<QString, QString>> &parameters, const QString &secret);

    // {"scrobbles": {user: [listens]}, "now_playing": {user: listen}, "sessions": n}
    QJsonObject state() const;
    void reset();

private:
    TBSandboxReply api(const TBSandboxRequest &request);
    TBSandboxReply authPage(const TBSandboxRequest &request);
    TBSandboxReply scrobble(const TBSandboxRequest &request, const QString &user, bool json);
    TBSandboxReply nowPlaying(const TBSandboxRequest &request, const QString &user, bool json);

    struct Token {
        QString user; // empty until allowed
    };
    QHash<QString, Token> m_tokens;
    QHash<QString, QString> m_sessions; // key -> user
    QHash<QString, QJsonArray> m_scrobbles;
    QHash<QString, QJsonObject> m_nowPlaying;
    int m_counter = 0;
};
