#pragma once

#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

// Test fixture: one tunebox-sandbox process (the local stand-in for the VK service) on a free port of
// 127.0.0.1, with its own data folder and request log, stopped in the destructor.
//
//     TBSandbox sandbox;
//     QVERIFY(sandbox.start());                       // or start({"--tracks", "6000"})
//     QString config = sandbox.configPath();          // for tunebox --config / the configuration loader
//     QString token = sandbox.tokenFor("demo", "demo");
//     ... exercise the client against sandbox.baseUrl() ...
//     QCOMPARE(sandbox.requests("/method/audio.get").size(), 1);
//
// The generated mp3 files are kept in audioCacheDir(), shared by every test of the build, so only the
// first start of a fresh build spends a few seconds making them.
//
// Faults are switched with control(), e.g.
//     sandbox.control({{"faults", QJsonArray{QJsonObject{{"path", "/audio/*"}, {"drop_after", 1000}}}}});
// Rule keys: "path" (glob, '*' matches anything), "method", "times" (apply to the next N matches only),
// "delay_ms", "status", "drop_after", "ignore_range", "etag", "no_content_length", "vk_error",
// "malformed_json", "content_type", "drip_bps". Other commands: "add_faults", "clear_faults": true,
// "lastVersion": "1.10", "reset": true, "revoke_tokens": true, "end_sessions": true,
// "expire_hls_addresses": true (the HLS segment and key addresses handed out so far answer 403).
//
// The synchronous helpers (control, state, tokenFor, api, fetch) spin a local event loop until the
// answer arrives; they are meant for set-up and checks, not for the code under test.
class TBSandbox : public QObject {
    Q_OBJECT
public:
    // Facts of the built-in catalogue (sandbox/catalog.json) that tests rely on.
    static constexpr const char *demoLogin = "demo";
    static constexpr const char *demoPassword = "demo";
    static constexpr qint64 demoUserId = 1001;   // "Demo User", screen name "demo"
    static constexpr int demoTrackCount = 340;   // tracks 10001..10340; every 17th withheld
    static constexpr int demoWithheldCount = 20; // 10017, 10034, ..., 10340 (17 of the first 300)
    static constexpr qint64 demoAlbumId = 501;   // "Favourites": tracks 10001..10012
    static constexpr qint64 friendUserId = 1002; // "Анна Петрова", anna / anna, 45 tracks, 2 withheld
    static constexpr qint64 privateUserId = 1004; // ivan / ivan: audio.get by demo gives error 201
    static constexpr const char *communityScreenName = "tuneboxradio"; // community 2001 (owner -2001)
    static constexpr const char *postWithAudio = "-2001_120"; // 2 audios + photo, shares 1002_7 (1 audio)
    static constexpr const char *sharingPost = "1001_3";      // shares -2001_120 (depth 2: 3 audios)
    // The ListenBrainz stand-in's one account, "demo", and its token.
    static constexpr const char *listenBrainzToken = "5d1e7b52-3c6a-4f08-9e21-7a4b9c0d2e6f";

    // A plain HTTP answer, redirects not followed.
    struct Response {
        int status = 0; // 0 when no HTTP answer came
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
        QJsonObject json() const; // the body as a JSON object (empty if it is not one)
    };

    explicit TBSandbox(QObject *parent = nullptr);
    ~TBSandbox() override;

    // Starts the sandbox (--port 0 --data <temp> --audio-cache <shared> --log <temp> plus extraArgs)
    // and waits for its address. False (with the reason in qWarning) when it did not come up.
    bool start(const QStringList &extraArgs = {});
    void stop();
    bool isRunning() const;

    QUrl baseUrl() const { return m_baseUrl; }
    QUrl url(const QString &pathAndQuery) const; // baseUrl() + "/method/users.get?..." etc.
    QString configPath() const;                  // the vkapi.json the sandbox wrote
    QString dataDir() const;
    QString logPath() const;
    QString appId() const; // APP_ID of the configuration
    static QString audioCacheDir();

    // Requests logged since start() or the last clearLog(), one JSON object per request:
    // {"time", "method", "path", "query": {..}, "form": {..}, "headers": {"Range", "If-Range",
    //  "User-Agent", "Accept-Language" when sent}, "cookies": [names]}. Tokens read "token#N".
    QList<QJsonObject> requests() const;
    QList<QJsonObject> requests(const QString &path) const; // only those for this path
    void clearLog();

    // POST /__control with the command; true when the sandbox accepted it.
    bool control(const QJsonObject &command);
    QJsonObject state(); // GET /__control

    // Signs in through the OAuth pages with plain HTTP (login form, allow form) and returns the
    // access token of the new grant; empty when the sign-in failed. userId receives the user id, and
    // sessionCookie the Set-Cookie header of the session, attributes and all (a cookie jar that keeps
    // it signs in again without the pages, as after an earlier run).
    QString tokenFor(const QString &login, const QString &password, QString *userId = nullptr,
                     QByteArray *sessionCookie = nullptr);

    // Allows the program on the Last.fm authorisation page (the address it was sent to) as this
    // account, the way the user's browser would; true when the page took it.
    bool allowLastFm(const QUrl &page, const QString &user = QStringLiteral("demo"));

    // POST /method/NAME with the form pairs; the parsed answer ({"response": ..} or {"error": ..}).
    QJsonObject api(const QString &method, const QList<QPair<QString, QString>> &params);
    // The address audio.get hands the demo user for the demo user's track of that id (under
    // --delivery hls its playlist, query and all); empty when there is none.
    QString demoTrackUrl(qint64 id);
    // "OWNER_ID_ID" of each track audio.get lists of the playlist, as the token's user sees it.
    QStringList playlistTracks(const QString &token, const QString &ownerId, const QString &playlistId);

    // One plain request; redirects are not followed.
    Response fetch(const QByteArray &verb, const QUrl &url,
                   const QList<QPair<QByteArray, QByteArray>> &headers = {}, const QByteArray &body = {});

private:
    QNetworkAccessManager *network();

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_process;
    QUrl m_baseUrl;
    qint64 m_logOffset = 0;
    QNetworkAccessManager *m_network = nullptr;
};
