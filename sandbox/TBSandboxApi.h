#pragma once

#include "TBSandboxCatalog.h"
#include "TBSandboxReply.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class TBSandboxAuth;
class TBSandboxErrors;
class TBSandboxPlaylistApi;
class TBSandboxRequest;

// The VK API methods the client calls, at "/method/NAME" (POST form or GET query), answering
// {"response": ...} or VK's error object. Methods acting for a user need a valid "access_token"
// (error 5 otherwise); every call needs "v" (error 8); unknown methods give error 3.
//
// Like VK, the sandbox can let only some clients at the audio methods ("audio.*"): with a required
// user agent, or a minimum version, a call that does not bring them is answered as VK answers clients
// without audio access, with error 3, as if the method did not exist.
class TBSandboxApi {
public:
    // "5.131" as (5, 131); nullopt unless digits, a dot and digits.
    static std::optional<std::pair<qint64, qint64>> parseVersion(const QString &text);
    // Empty texts lift the requirement. The version must parse.
    void setAudioClient(const QString &userAgent, const QString &minVersion);

    TBSandboxApi(TBSandboxCatalog *catalog, TBSandboxAuth *auth, const TBSandboxErrors *errors);
    ~TBSandboxApi();

    void setBaseUrl(const QString &baseUrl) { m_baseUrl = baseUrl; }
    bool handles(const QString &path) const;
    TBSandboxReply handle(const TBSandboxRequest &request);
    // The method's name from its path ("/method/audio.get" → "audio.get").
    static QString methodName(const QString &path);
    TBSandboxReply errorReply(int code, const TBSandboxRequest &request, const QString &detail = {}) const;

    QJsonObject visits() const;
    void resetVisits() { m_visits.clear(); }

    struct Result {
        QJsonValue response;
        int error = 0;
        QString detail;
    };
    struct Call {
        const TBSandboxRequest &request;
        qint64 userId; // 0 when no token came
    };
    static Result fail(int code, const QString &detail = {});
    // Reads an integer parameter; false when it is present but not an integer of at least minimum.
    static bool number(const Call &call, const QString &key, qint64 fallback, qint64 minimum, qint64 *out);
    Result ownerError(qint64 ownerId) const;
    // The owner's playlist that this call may see, or the error VK gives: 104 for one deleted in
    // this run, 100 for no such playlist, 201 for a missing or wrong "access_key".
    Result visiblePlaylist(const Call &call, const TBSandboxCatalog::Owner &owner, qint64 playlistId,
                           const TBSandboxCatalog::Playlist **playlist) const;
    QJsonObject trackJson(const TBSandboxCatalog::Track &track) const;
    // The track's album as VK gives it, with "thumb" naming the cover in every size offered.
    QJsonObject albumJson(const TBSandboxCatalog::Album &album) const;

private:
    using Method = Result (TBSandboxApi::*)(const Call &);
    struct Entry {
        bool needsToken;
        Method method;
    };

    Result audioGet(const Call &call);
    Result audioGetById(const Call &call);
    // audio.get with "playlist_id" (and "access_key" where the playlist has one).
    Result playlistTracks(const Call &call, const TBSandboxCatalog::Owner &owner, qint64 offset,
                          qint64 count);
    Result audioSearch(const Call &call);
    Result audioGetRecommendations(const Call &call);
    Result wallGet(const Call &call);
    Result wallGetById(const Call &call);
    Result utilsResolveScreenName(const Call &call);
    Result usersGet(const Call &call);
    Result statsTrackVisitor(const Call &call);
    Result audioAdd(const Call &call);
    Result audioSetBroadcast(const Call &call);

    // Whether the request comes from a client that the audio methods answer.
    bool isAudioClient(const TBSandboxRequest &request) const;
    // {"count": all, "items": the delivered ones of [offset, offset + count)}; withheld ones are counted
    // but not delivered.
    QJsonObject page(const QList<const TBSandboxCatalog::Track *> &tracks, qint64 offset, qint64 count) const;

    QJsonObject postJson(const TBSandboxCatalog::Post &post, int copyDepth) const;
    QJsonObject userJson(const TBSandboxCatalog::Owner &user, const QStringList &fields) const;
    QJsonObject groupJson(const TBSandboxCatalog::Owner &group) const;
    QString imageUrl(const QString &file) const;
    void addOwners(const QJsonObject &post, QList<qint64> *owners) const;
    QJsonObject extendedOwners(const QList<qint64> &owners) const;

    TBSandboxCatalog *m_catalog;
    TBSandboxAuth *m_auth;
    const TBSandboxErrors *m_errors;
    QString m_baseUrl;
    QHash<QString, Entry> m_methods;
    std::unique_ptr<TBSandboxPlaylistApi> m_playlists;
    QHash<qint64, int> m_visits;
    QString m_audioUserAgent;
    std::optional<std::pair<qint64, qint64>> m_audioMinVersion;
};
