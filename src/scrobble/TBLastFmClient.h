#pragma once

#include "scrobble/TBScrobbleService.h"

#include <QMap>
#include <QPointer>
#include <QUrl>

class TBNetworkManager;

// Last.fm's API 2.0 for a desktop program.
//
// Connecting: auth.getToken gives a token; the user opens
// authorisationPage(token) in the browser and allows the program there;
// auth.getSession with the token then gives the account's name and session
// key (until then it fails with 14, "not yet authorised"). The session key
// does not expire; it is the account's secret from then on.
//
// Every call is a POST of form parameters with api_key and api_sig (see
// signature()) and format=json. track.updateNowPlaying says what plays;
// track.scrobble takes up to batchSize() listens as artist[i], track[i],
// timestamp[i], album[i], duration[i].
//
// Failures: no answer, an answer without Last.fm's error object (whatever its
// status), and the errors 8, 11, 16 and 29 (the service failed, is offline,
// is busy, rate limit) are for later; 9 (bad session), 4, 10, 13, 14 and 26 refuse access; 6 (bad
// parameters) refuses the data. An answered scrobble whose ignoredMessage has
// a code of 1 to 4 (artist or track ignored, timestamp too old or too new) is
// refused for good; 5 (daily limit) is for later.
class TBLastFmClient : public TBScrobbleService {
    Q_OBJECT
public:
    static constexpr int maxBatch = 50;

    struct Session {
        QString user;
        QString key;
    };
    // The token (or the session) when it worked, else the error code from
    // Last.fm (or -1 without an answer) and its message.
    using TokenHandler = std::function<void(const QString &token, int error, const QString &message)>;
    using SessionHandler = std::function<void(const Session &session, int error, const QString &message)>;

    // apiUrl is "<base>/2.0/"; authUrl the page where the user allows us.
    TBLastFmClient(TBNetworkManager *network, const QString &apiKey, const QString &secret,
                   const QUrl &apiUrl, const QUrl &authUrl, QObject *parent = nullptr);

    // api_sig: the MD5 (lower-case hex) of every parameter but format,
    // callback and api_sig itself, sorted by name, each name followed by its
    // value, then the secret; all as UTF-8.
    static QString signature(const QMap<QString, QString> &parameters, const QString &secret);

    void requestToken(TokenHandler handler);
    QUrl authorisationPage(const QString &token) const;
    void requestSession(const QString &token, SessionHandler handler);

    void setSessionKey(const QString &key) { m_sessionKey = key; }

    QString displayName() const override { return QStringLiteral("Last.fm"); }
    int batchSize() const override { return maxBatch; }
    bool isConnected() const override { return !m_sessionKey.isEmpty(); }
    void submit(const QList<TBListen> &listens, Done done) override;
    void nowPlaying(const TBListen &listen) override;

private:
    // The parsed answer: the JSON object, or the error code (-1 without an
    // answer or JSON) and message.
    using CallHandler = std::function<void(const QJsonObject &answer, int error, const QString &message)>;
    void call(const QString &method, QMap<QString, QString> parameters, CallHandler handler);

    QPointer<TBNetworkManager> m_network;
    QString m_apiKey;
    QString m_secret;
    QUrl m_apiUrl;
    QUrl m_authUrl;
    QString m_sessionKey;
};
