/*
 * Serves the playlist methods of the audio API, and the deleting and restoring of tracks, on the
 * data in TBSandboxCatalog. call() finds the handler for a method name in m_methods; the handler
 * checks its parameters, then changes or reads the catalogue and fills Result::response. The
 * checks are layered: playlistRef() reads the ids, ownPlaylist() adds ownership and gives out a
 * pointer for editing in place, and ownPlaylistAndIds() adds the list of tracks. A Result with
 * error set is a refusal and is passed up unchanged.
 */
#include "TBSandboxPlaylistApi.h"

#include "TBSandboxErrors.h"
#include "TBSandboxRequest.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <climits>

namespace {

// Splits OWNER_ID_ID at the last underscore: "-12_34" gives owner -12 and id 34. Without an
// underscore the position is -1 and both halves are the whole text, so "5" would convert twice;
// the test underscore > 0 is what refuses it. The outputs are written even when the result is
// false, so callers must not use them then.
bool parseRef(const QString &text, qint64 *ownerId, qint64 *id) {
    const qsizetype underscore = text.lastIndexOf(QLatin1Char('_'));
    bool ok1 = false;
    bool ok2 = false;
    *ownerId = text.left(underscore).toLongLong(&ok1);
    *id = text.mid(underscore + 1).toLongLong(&ok2);
    return underscore > 0 && ok1 && ok2 && *ownerId != 0 && *id > 0;
}

qint64 now() {
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

// Maps full method names to handlers. A new method needs an entry here, and its handler must have
// the same signature as the others.
TBSandboxPlaylistApi::TBSandboxPlaylistApi(TBSandboxCatalog *catalog, const TBSandboxApi *api)
    : m_catalog(catalog), m_api(api) {
    m_methods = {
        {QStringLiteral("audio.getPlaylists"), &TBSandboxPlaylistApi::getPlaylists},
        {QStringLiteral("audio.createPlaylist"), &TBSandboxPlaylistApi::createPlaylist},
        {QStringLiteral("audio.editPlaylist"), &TBSandboxPlaylistApi::editPlaylist},
        {QStringLiteral("audio.deletePlaylist"), &TBSandboxPlaylistApi::deletePlaylist},
        {QStringLiteral("audio.addToPlaylist"), &TBSandboxPlaylistApi::addToPlaylist},
        {QStringLiteral("audio.removeFromPlaylist"), &TBSandboxPlaylistApi::removeFromPlaylist},
        {QStringLiteral("audio.reorder"), &TBSandboxPlaylistApi::reorder},
        {QStringLiteral("audio.followPlaylist"), &TBSandboxPlaylistApi::followPlaylist},
        {QStringLiteral("audio.delete"), &TBSandboxPlaylistApi::deleteTrack},
        {QStringLiteral("audio.restore"), &TBSandboxPlaylistApi::restoreTrack},
    };
}

// An unknown name would give a null member pointer, which must not be called, so the caller has to
// make sure beforehand that the method is in m_methods.
TBSandboxApi::Result TBSandboxPlaylistApi::call(const QString &method, const Call &call) {
    return (this->*(m_methods.value(method)))(call);
}

// Counted anew over the follows of all owners, so there is no stored number to keep in step when a
// playlist is followed or removed. The price is a full pass for every playlist rendered.
int TBSandboxPlaylistApi::followers(qint64 ownerId, qint64 playlistId) const {
    int n = 0;
    for (const TBSandboxCatalog::Owner &o : m_catalog->owners())
        n += int(std::count_if(o.follows.cbegin(), o.follows.cend(), [&](const TBSandboxCatalog::Follow &f) {
            return f.ownerId == ownerId && f.playlistId == playlistId;
        }));
    return n;
}

// ownerId is the owner of the playlist itself. A non-null follow means it is shown as an entry in
// somebody's list of followed playlists; followerId is that somebody and is not used otherwise.
QJsonObject TBSandboxPlaylistApi::playlistJson(qint64 ownerId, const TBSandboxCatalog::Playlist &playlist,
                                               const TBSandboxCatalog::Follow *follow,
                                               qint64 followerId) const {
    QJsonObject object{
        {QStringLiteral("id"), playlist.id},
        {QStringLiteral("owner_id"), ownerId},
        {QStringLiteral("type"), playlist.album ? 1 : 0},
        {QStringLiteral("title"), playlist.title},
        {QStringLiteral("description"), playlist.description},
        {QStringLiteral("count"), qint64(playlist.tracks.size())},
        {QStringLiteral("followers"), followers(ownerId, playlist.id)},
        {QStringLiteral("create_time"), playlist.created},
        {QStringLiteral("update_time"), playlist.updated},
        {QStringLiteral("is_following"), follow != nullptr},
    };
    if (!playlist.accessKey.isEmpty())
        object.insert(QStringLiteral("access_key"), playlist.accessKey);
    // "followed" names the entry from the follower's side, with his id and the follow's ownId,
    // while "id" and "owner_id" above remain those of the original playlist.
    if (follow)
        object.insert(QStringLiteral("followed"),
                      QJsonObject{{QStringLiteral("owner_id"), followerId},
                                  {QStringLiteral("playlist_id"), follow->ownId}});
    // The covers of the albums of its first tracks, as VK makes a playlist's picture: an album has
    // its one "photo", a playlist up to four "thumbs".
    QJsonArray thumbs;
    // Albums whose cover is already taken, so that several tracks of one album yield one picture.
    QList<qint64> seen;
    for (const auto &ref : playlist.tracks) {
        const TBSandboxCatalog::Track *track = m_catalog->track(ref.first, ref.second);
        const TBSandboxCatalog::Album *album =
            track ? m_catalog->album(track->ownerId, track->albumId) : nullptr;
        // Passes over tracks that the catalogue no longer finds, tracks without an album and
        // albums without a cover. Tracks from albums 7, 7, none and 9 thus give two thumbs, for 7
        // and 9, if both have covers.
        if (!album || album->coverSizes.isEmpty() || seen.contains(album->id))
            continue;
        seen.append(album->id);
        thumbs.append(m_api->albumJson(*album).value(QStringLiteral("thumb")));
        // Tested after each addition, so the scan ends as soon as the one cover of an album or the
        // four of a playlist are found.
        if (thumbs.size() == (playlist.album ? 1 : 4))
            break;
    }
    // With no cover found, neither key is written.
    if (playlist.album && !thumbs.isEmpty())
        object.insert(QStringLiteral("photo"), thumbs.first());
    else if (!thumbs.isEmpty())
        object.insert(QStringLiteral("thumbs"), thumbs);
    return object;
}

// Checks the parameters, then that the owner exists, then that the caller may look, and only then
// builds the list. The whole list is rendered before the page is cut from it, because "count" in
// the answer is the total and not the length of the page.
TBSandboxApi::Result TBSandboxPlaylistApi::getPlaylists(const Call &call) {
    qint64 ownerId = 0;
    qint64 offset = 0;
    qint64 count = 0;
    // The caller is the default owner. The lowest possible minimum lets negative owner ids
    // through, so 0 has to be refused separately.
    if (!TBSandboxApi::number(call, QStringLiteral("owner_id"), call.userId, LLONG_MIN, &ownerId) ||
        ownerId == 0)
        return TBSandboxApi::fail(TBSandboxErrors::InvalidParameter, QStringLiteral("owner_id not integer"));
    if (!TBSandboxApi::number(call, QStringLiteral("offset"), 0, 0, &offset) ||
        !TBSandboxApi::number(call, QStringLiteral("count"), defaultPlaylists, 0, &count))
        return TBSandboxApi::fail(TBSandboxErrors::InvalidParameter,
                                  QStringLiteral("offset and count must be positive integers"));
    const TBSandboxCatalog::Owner *owner = m_catalog->owner(ownerId);
    if (!owner)
        return m_api->ownerError(ownerId);
    const bool own = ownerId == call.userId;
    if (!own && !m_catalog->canListTracks(call.userId, *owner))
        return TBSandboxApi::fail(TBSandboxErrors::AudioAccessDenied);
    // The owner's playlists, then those followed; someone else sees only the owner's without a key.
    QList<QJsonObject> all;
    for (const TBSandboxCatalog::Playlist &p : owner->playlists) {
        if (own || p.accessKey.isEmpty())
            all.append(playlistJson(ownerId, p, nullptr));
    }
    if (own) {
        for (const TBSandboxCatalog::Follow &f : owner->follows) {
            // A follow whose playlist can no longer be found is left out, and so is not part of
            // the total either.
            if (const TBSandboxCatalog::Playlist *p = m_catalog->playlist(f.ownerId, f.playlistId))
                all.append(playlistJson(f.ownerId, *p, &f, ownerId));
        }
    }
    QJsonArray items;
    const qint64 size = all.size();
    // Clamps the page to what is left. With 5 playlists, offset 3 and count 10, the smallest value
    // is 5 - 3 = 2 (if maxPlaylists is no lower), so end is 5 and items 3 and 4 are sent. An
    // offset of 8 makes end equal to offset and the page empty. Since the count is limited to the
    // rest first, adding it to offset cannot overflow.
    const qint64 end = offset >= size ? offset : offset + std::min({count, maxPlaylists, size - offset});
    for (qint64 i = offset; i < end; ++i)
        items.append(all.at(i));
    Result result;
    result.response = QJsonObject{{QStringLiteral("count"), size}, {QStringLiteral("items"), items}};
    return result;
}

TBSandboxApi::Result TBSandboxPlaylistApi::createPlaylist(const Call &call) {
    qint64 ownerId = 0;
    if (!TBSandboxApi::number(call, QStringLiteral("owner_id"), call.userId, LLONG_MIN, &ownerId) ||
        ownerId == 0)
        return TBSandboxApi::fail(TBSandboxErrors::InvalidParameter, QStringLiteral("owner_id not integer"));
    // owner_id may be given, but only as the caller's own id.
    if (ownerId != call.userId)
        return TBSandboxApi::fail(TBSandboxErrors::AccessDenied);
    // Trimmed before the test, so a title of nothing but spaces is refused, and the stored title
    // has no spaces around it.
    const QString title = call.request.value(QStringLiteral("title")).trimmed();
    if (title.isEmpty())
        return TBSandboxApi::fail(TBSandboxErrors::InvalidParameter, QStringLiteral("title is undefined"));
    const qint64 id =
        m_catalog->createPlaylist(ownerId, title, call.request.value(QStringLiteral("description")), now());
    Result result;
    // Reads the new playlist back for the answer. The pointer is used unchecked, which relies on
    // createPlaylist() having stored the playlist under the id it returned.
    result.response = playlistJson(ownerId, *m_catalog->playlist(ownerId, id), nullptr);
    return result;
}

// ownerFallback stands in for a missing owner_id. Passing 0 makes the parameter compulsory,
// because 0 is refused; ownPlaylist() passes the caller's id instead. A missing playlist_id
// likewise arrives as its fallback 0 and is caught by the second test. An empty Result means
// success.
TBSandboxApi::Result TBSandboxPlaylistApi::playlistRef(const Call &call, qint64 ownerFallback,
                                                       qint64 *ownerId, qint64 *playlistId) {
    if (!TBSandboxApi::number(call, QStringLiteral("owner_id"), ownerFallback, LLONG_MIN, ownerId) ||
        *ownerId == 0)
        return TBSandboxApi::fail(TBSandboxErrors::InvalidParameter, QStringLiteral("owner_id not integer"));
    if (!TBSandboxApi::number(call, QStringLiteral("playlist_id"), 0, 1, playlistId) || *playlistId == 0)
        return TBSandboxApi::fail(TBSandboxErrors::InvalidParameter,
                                  QStringLiteral("playlist_id not integer"));
    return {};
}

// On success *playlist is not null and points to the catalogue's own entry, so what the caller
// writes through it takes effect at once, without a separate save.
TBSandboxApi::Result TBSandboxPlaylistApi::ownPlaylist(const Call &call,
                                                       TBSandboxCatalog::Playlist **playlist) {
    qint64 ownerId = 0;
    qint64 playlistId = 0;
    if (Result error = playlistRef(call, call.userId, &ownerId, &playlistId); error.error)
        return error;
    if (!m_catalog->owner(ownerId))
        return m_api->ownerError(ownerId);
    // Stands before editablePlaylist(), so that a pointer for writing is never fetched for another
    // user's playlist.
    if (ownerId != call.userId)
        return TBSandboxApi::fail(TBSandboxErrors::AccessDenied, QStringLiteral("not your playlist"));
    *playlist = m_catalog->editablePlaylist(ownerId, playlistId);
    // Tells a playlist that once existed from an id that never did: the first gets NotFound, the
    // second InvalidParameter.
    if (!*playlist && m_catalog->wasDeleted(ownerId, playlistId))
        return TBSandboxApi::fail(TBSandboxErrors::NotFound, QStringLiteral("the playlist was deleted"));
    if (!*playlist)
        return TBSandboxApi::fail(TBSandboxErrors::InvalidParameter,
                                  QStringLiteral("playlist_id is invalid"));
    return {};
}

// The playlist is checked first, so when both it and audio_ids are wrong, the playlist's error is
// the one reported. Nothing has been changed by the time either is refused.
TBSandboxApi::Result TBSandboxPlaylistApi::ownPlaylistAndIds(const Call &call,
                                                             TBSandboxCatalog::Playlist **playlist,
                                                             QList<QPair<qint64, qint64>> *ids) {
    if (Result error = ownPlaylist(call, playlist); error.error)
        return error;
    Result error;
    if (!audioIds(call, ids, &error))
        return error;
    return {};
}

// Fills ids in request order, without removing repeats. When it returns false, *error is set and
// ids may hold the entries read before the bad one, so the list must then be dropped.
bool TBSandboxPlaylistApi::audioIds(const Call &call, QList<QPair<qint64, qint64>> *ids, Result *error) {
    // Empty parts are ignored: "1_2,,3_4," names two tracks, while "," names none and is refused
    // like a missing parameter.
    const QStringList names =
        call.request.value(QStringLiteral("audio_ids")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (names.isEmpty()) {
        *error =
            TBSandboxApi::fail(TBSandboxErrors::InvalidParameter, QStringLiteral("audio_ids is undefined"));
        return false;
    }
    // Counts the names as sent, so repeats use up the limit too.
    if (names.size() > maxAudioIds) {
        *error = TBSandboxApi::fail(TBSandboxErrors::InvalidParameter,
                                    QStringLiteral("audio_ids: at most %1 at once").arg(maxAudioIds));
        return false;
    }
    for (const QString &name : names) {
        qint64 ownerId = 0;
        qint64 id = 0;
        if (!parseRef(name.trimmed(), &ownerId, &id)) {
            *error = TBSandboxApi::fail(TBSandboxErrors::InvalidParameter,
                                        QStringLiteral("audio_ids: %1 is not OWNER_ID_ID").arg(name));
            return false;
        }
        ids->append({ownerId, id});
    }
    return true;
}

TBSandboxApi::Result TBSandboxPlaylistApi::editPlaylist(const Call &call) {
    TBSandboxCatalog::Playlist *playlist = nullptr;
    if (Result error = ownPlaylist(call, &playlist); error.error)
        return error;
    // has() separates a parameter left out, which keeps the old value, from an empty one. An empty
    // title is refused, while an empty description clears the text. The title is checked before
    // the first assignment, so a refusal changes nothing.
    if (call.request.has(QStringLiteral("title"))) {
        const QString title = call.request.value(QStringLiteral("title")).trimmed();
        if (title.isEmpty())
            return TBSandboxApi::fail(TBSandboxErrors::InvalidParameter, QStringLiteral("title is empty"));
        playlist->title = title;
    }
    if (call.request.has(QStringLiteral("description")))
        playlist->description = call.request.value(QStringLiteral("description"));
    // Moves the update time even if neither title nor description was sent.
    playlist->updated = now();
    Result result;
    result.response = 1;
    return result;
}

TBSandboxApi::Result TBSandboxPlaylistApi::deletePlaylist(const Call &call) {
    TBSandboxCatalog::Playlist *playlist = nullptr;
    if (Result error = ownPlaylist(call, &playlist); error.error)
        return error;
    // The pointer from ownPlaylist() must not be used after this call, as its playlist has been
    // deleted.
    m_catalog->deletePlaylist(call.userId, playlist->id);
    Result result;
    result.response = 1;
    return result;
}

// The answer lists only the tracks really added, so the client can tell which were passed over. If
// that is all of them, the array is empty and the call still succeeds.
TBSandboxApi::Result TBSandboxPlaylistApi::addToPlaylist(const Call &call) {
    TBSandboxCatalog::Playlist *playlist = nullptr;
    QList<QPair<qint64, qint64>> ids;
    if (Result error = ownPlaylistAndIds(call, &playlist, &ids); error.error)
        return error;
    // Tracks it already holds, or that do not exist or are withheld, are passed over.
    QJsonArray added;
    for (const auto &ref : std::as_const(ids)) {
        const TBSandboxCatalog::Track *track = m_catalog->track(ref.first, ref.second);
        // contains() looks at the list as it grows, so "1_2,1_2" adds the track once.
        if (!track || track->withheld || playlist->tracks.contains(ref))
            continue;
        playlist->tracks.append(ref);
        added.append(
            QJsonObject{{QStringLiteral("owner_id"), ref.first}, {QStringLiteral("audio_id"), ref.second}});
    }
    playlist->updated = now();
    Result result;
    result.response = added;
    return result;
}

TBSandboxApi::Result TBSandboxPlaylistApi::removeFromPlaylist(const Call &call) {
    TBSandboxCatalog::Playlist *playlist = nullptr;
    QList<QPair<qint64, qint64>> ids;
    if (Result error = ownPlaylistAndIds(call, &playlist, &ids); error.error)
        return error;
    // A track that is not in the playlist is no error, and the answer is 1 either way.
    for (const auto &ref : std::as_const(ids))
        playlist->tracks.removeAll(ref);
    playlist->updated = now();
    Result result;
    result.response = 1;
    return result;
}

TBSandboxApi::Result TBSandboxPlaylistApi::reorder(const Call &call) {
    // A playlist mixes owners' tracks, so the moved track and its new neighbour are "OWNER_ID_ID".
    if (!call.request.has(QStringLiteral("playlist_id")))
        return TBSandboxApi::fail(TBSandboxErrors::InvalidParameter,
                                  QStringLiteral("playlist_id is undefined"));
    TBSandboxCatalog::Playlist *playlist = nullptr;
    if (Result error = ownPlaylist(call, &playlist); error.error)
        return error;
    QPair<qint64, qint64> moved;
    QPair<qint64, qint64> neighbour;
    if (!parseRef(call.request.value(QStringLiteral("audio_id")), &moved.first, &moved.second))
        return TBSandboxApi::fail(TBSandboxErrors::InvalidParameter,
                                  QStringLiteral("audio_id is not OWNER_ID_ID"));
    // A non-empty "before" wins and "after" is then ignored. With neither given, other is empty
    // and parseRef() refuses it below.
    const bool before = !call.request.value(QStringLiteral("before")).isEmpty();
    const QString other = call.request.value(before ? QStringLiteral("before") : QStringLiteral("after"));
    // A track cannot be its own neighbour: it is taken out before the neighbour is looked up, so
    // there would be no position to find.
    if (!parseRef(other, &neighbour.first, &neighbour.second) || neighbour == moved)
        return TBSandboxApi::fail(TBSandboxErrors::InvalidParameter,
                                  QStringLiteral("before or after must name another track as OWNER_ID_ID"));
    // Both must be present before anything is removed. This keeps the order intact on refusal and
    // guarantees that indexOf() below finds the neighbour.
    if (!playlist->tracks.contains(moved) || !playlist->tracks.contains(neighbour))
        return TBSandboxApi::fail(TBSandboxErrors::InvalidParameter,
                                  QStringLiteral("the track is not in the playlist"));
    playlist->tracks.removeOne(moved);
    // Looked up after the removal, which shifts later entries. Moving A after C in A B C D leaves
    // B C D with C at 1, and inserting at 2 gives B C A D. The old index 2 would have put A at 3,
    // behind D. When the neighbour is last, at + 1 equals the size, which insert() accepts as
    // appending.
    const qsizetype at = playlist->tracks.indexOf(neighbour);
    playlist->tracks.insert(before ? at : at + 1, moved);
    playlist->updated = now();
    Result result;
    result.response = 1;
    return result;
}

TBSandboxApi::Result TBSandboxPlaylistApi::followPlaylist(const Call &call) {
    qint64 ownerId = 0;
    qint64 playlistId = 0;
    // The fallback 0 makes owner_id compulsory here: following is about someone else's playlist,
    // so the caller is no useful default.
    if (Result error = playlistRef(call, 0, &ownerId, &playlistId); error.error)
        return error;
    const TBSandboxCatalog::Owner *owner = m_catalog->owner(ownerId);
    if (!owner)
        return m_api->ownerError(ownerId);
    if (ownerId == call.userId)
        return TBSandboxApi::fail(TBSandboxErrors::InvalidParameter,
                                  QStringLiteral("cannot follow own playlist"));
    const TBSandboxCatalog::Playlist *playlist = nullptr;
    // Leaves it to the API object whether the caller may see this playlist. Only the error
    // matters; the pointer is not used afterwards.
    if (Result error = m_api->visiblePlaylist(call, *owner, playlistId, &playlist); error.error)
        return error;
    Result result;
    // The answer gives the follow as the caller's own entry: his id together with the number
    // follow() returns, not the original playlist's pair.
    result.response =
        QJsonObject{{QStringLiteral("owner_id"), call.userId},
                    {QStringLiteral("playlist_id"), m_catalog->follow(call.userId, ownerId, playlistId)}};
    return result;
}

// Reads the ids and checks ownership, but not whether the track exists; that is left to the
// catalogue call that follows. has() is needed because a missing audio_id would otherwise come
// through as the fallback 0.
TBSandboxApi::Result TBSandboxPlaylistApi::ownTrack(const Call &call, qint64 *ownerId, qint64 *trackId) {
    if (!TBSandboxApi::number(call, QStringLiteral("owner_id"), call.userId, LLONG_MIN, ownerId) ||
        *ownerId == 0 || !call.request.has(QStringLiteral("audio_id")) ||
        !TBSandboxApi::number(call, QStringLiteral("audio_id"), 0, 1, trackId))
        return TBSandboxApi::fail(TBSandboxErrors::InvalidParameter,
                                  QStringLiteral("audio_id and owner_id must be integers"));
    if (*ownerId != call.userId)
        return TBSandboxApi::fail(TBSandboxErrors::AccessDenied, QStringLiteral("not your audio"));
    return {};
}

TBSandboxApi::Result TBSandboxPlaylistApi::deleteTrack(const Call &call) {
    qint64 ownerId = 0;
    qint64 trackId = 0;
    if (Result error = ownTrack(call, &ownerId, &trackId); error.error)
        return error;
    // A false result is reported as a track that was not found, so the client gets an error and
    // not 1.
    if (!m_catalog->deleteTrack(ownerId, trackId))
        return TBSandboxApi::fail(TBSandboxErrors::InvalidParameter, QStringLiteral("audio not found"));
    Result result;
    result.response = 1;
    return result;
}

// Undoes audio.delete for the caller's own track. Unlike deleting, which answers 1, it returns the
// whole track, so the client can show it again without another request.
TBSandboxApi::Result TBSandboxPlaylistApi::restoreTrack(const Call &call) {
    qint64 ownerId = 0;
    qint64 trackId = 0;
    if (Result error = ownTrack(call, &ownerId, &trackId); error.error)
        return error;
    const TBSandboxCatalog::Track *track = m_catalog->restoreTrack(ownerId, trackId);
    // Null means there was no deleted track with this id to bring back, which is an error even if
    // the track is still in the list.
    if (!track)
        return TBSandboxApi::fail(TBSandboxErrors::InvalidParameter,
                                  QStringLiteral("the audio was not deleted"));
    Result result;
    result.response = m_api->trackJson(*track);
    return result;
}
