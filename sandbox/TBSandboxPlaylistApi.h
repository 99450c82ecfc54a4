#pragma once

#include "TBSandboxApi.h"
#include "TBSandboxCatalog.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

// The audio methods that list and change a user's playlists and take tracks out of (and back into)
// the user's own list: audio.getPlaylists, audio.createPlaylist, audio.editPlaylist,
// audio.deletePlaylist, audio.addToPlaylist, audio.removeFromPlaylist, audio.reorder (a playlist's
// order), audio.followPlaylist, audio.delete and audio.restore. Changes last for the run (the
// catalogue's reset undoes them). Tracks are named "OWNER_ID_ID".
//
// Errors as VK gives them: 15 for a playlist or track of someone else, 201 for a playlist the user
// may not see (a missing or wrong access key), 104 for a playlist deleted in this run, 100 for a bad
// or missing parameter, more than maxAudioIds tracks at once among them.
class TBSandboxPlaylistApi {
public:
    // Most playlists audio.getPlaylists answers at once, and its default.
    static constexpr qint64 maxPlaylists = 200;
    static constexpr qint64 defaultPlaylists = 50;
    // Most tracks audio.addToPlaylist and audio.removeFromPlaylist take in one call.
    static constexpr qsizetype maxAudioIds = 100;

    TBSandboxPlaylistApi(TBSandboxCatalog *catalog, const TBSandboxApi *api);

    bool handles(const QString &method) const { return m_methods.contains(method); }
    TBSandboxApi::Result call(const QString &method, const TBSandboxApi::Call &call);

private:
    using Result = TBSandboxApi::Result;
    using Call = TBSandboxApi::Call;
    using Method = Result (TBSandboxPlaylistApi::*)(const Call &);

    Result getPlaylists(const Call &call);
    Result createPlaylist(const Call &call);
    Result editPlaylist(const Call &call);
    Result deletePlaylist(const Call &call);
    Result addToPlaylist(const Call &call);
    Result removeFromPlaylist(const Call &call);
    Result reorder(const Call &call);
    Result followPlaylist(const Call &call);
    Result deleteTrack(const Call &call);
    Result restoreTrack(const Call &call);

    // "owner_id" (ownerFallback when absent; never 0) and "playlist_id" (at least 1), or the error VK gives.
    static Result playlistRef(const Call &call, qint64 ownerFallback, qint64 *ownerId, qint64 *playlistId);
    // The user's own playlist named by "owner_id" (the user when absent) and "playlist_id", or the
    // error VK gives.
    Result ownPlaylist(const Call &call, TBSandboxCatalog::Playlist **playlist);
    // The same and the tracks its "audio_ids" name (audio.addToPlaylist, audio.removeFromPlaylist).
    Result ownPlaylistAndIds(const Call &call, TBSandboxCatalog::Playlist **playlist,
                             QList<QPair<qint64, qint64>> *ids);
    // "audio_ids": at most maxAudioIds "OWNER_ID_ID" names.
    static bool audioIds(const Call &call, QList<QPair<qint64, qint64>> *ids, Result *error);
    // The track of "owner_id" (the user when absent) and "audio_id", when the user owns the list.
    Result ownTrack(const Call &call, qint64 *ownerId, qint64 *trackId);
    QJsonObject playlistJson(qint64 ownerId, const TBSandboxCatalog::Playlist &playlist,
                             const TBSandboxCatalog::Follow *follow, qint64 followerId = 0) const;
    int followers(qint64 ownerId, qint64 playlistId) const;

    TBSandboxCatalog *m_catalog;
    const TBSandboxApi *m_api;
    QHash<QString, Method> m_methods;
};
