#pragma once

#include "scrobble/TBScrobbleService.h"

#include <QPointer>
#include <QUrl>

class TBNetworkManager;

// ListenBrainz's API with the user's token (from the user's ListenBrainz
// settings page), sent as "Authorization: Token <token>".
//
// validateToken() asks /1/validate-token whose account the token is. Listens
// go to /1/submit-listens: the playing track as "playing_now" (without a
// time), one listen as "single", several (up to batchSize()) as "import".
//
// Failures: 401 refuses access; 400 or 413 with ListenBrainz's JSON error
// refuses the data; anything else (no answer, 429, 5xx, another service's
// page) is for later.
class TBListenBrainzClient : public TBScrobbleService {
    Q_OBJECT
public:
    // The service's MAX_LISTENS_PER_REQUEST.
    static constexpr int maxBatch = 1000;

    // The account's name when the token is valid; else empty, with why.
    using ValidationHandler = std::function<void(const QString &user, const QString &message)>;

    // baseUrl is the API's address (the one of "/1/submit-listens").
    TBListenBrainzClient(TBNetworkManager *network, const QUrl &baseUrl, QObject *parent = nullptr);

    void setToken(const QString &token) { m_token = token; }
    void validateToken(const QString &token, ValidationHandler handler);

    // The JSON body that submits these listens as this type.
    static QByteArray submission(const QString &listenType, const QList<TBListen> &listens);

    QString displayName() const override { return QStringLiteral("ListenBrainz"); }
    int batchSize() const override { return maxBatch; }
    bool isConnected() const override { return !m_token.isEmpty(); }
    void submit(const QList<TBListen> &listens, Done done) override;
    void nowPlaying(const TBListen &listen) override;

private:
    QNetworkRequest request(const QString &path, const QString &token) const;

    QPointer<TBNetworkManager> m_network;
    QUrl m_baseUrl;
    QString m_token;
};
