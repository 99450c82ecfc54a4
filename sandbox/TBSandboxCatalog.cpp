/*
 * Reads a JSON catalogue into a list of owners, users under positive ids and communities under
 * negative ones, and answers lookups and edits on it. load() checks the file, keeps a second copy
 * of the owners for reset() to return to, and indexes owners, tracks and posts by position.
 * setFirstUserTrackCount() and setDelivery() change that second copy too, while later edits touch
 * the working list alone. Edits that shift tracks must end in reindex(); playlists and follows are
 * searched linearly and need none. Returned pointers lead into the lists, so an edit can
 * invalidate them.
 */
#include "TBSandboxCatalog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace {

// Bitrates lame can write as constant-bitrate MPEG-1 Layer III.
const QSet<int> kBitrates{32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
// Twelve hours: long enough for a file of over a gigabyte at 320 kbps.
constexpr int kMaxDuration = 12 * 3600;
// The track's position is added to this: with 50 tracks in the catalogue, the first generated one
// gets id 1000051.
constexpr qint64 kGeneratedFirstId = 1000001;
// The ids of followed copies, far above those of the catalogue's playlists.
constexpr qint64 kFirstFollowId = 100001;
// The built-in catalogue is about 120 kB; a file far larger is not a catalogue.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

// Splits "owner_id" at the last underscore, so "-5_12" gives owner -5 and id 12. A missing
// underscore (-1) or a leading one (0) is refused, as are owner 0 and ids below 1. The outputs may
// have been written even when the result is false.
bool parseRef(const QString &text, qint64 *ownerId, qint64 *id) {
    const qsizetype underscore = text.lastIndexOf(QLatin1Char('_'));
    if (underscore <= 0)
        return false;
    bool ok1 = false;
    bool ok2 = false;
    *ownerId = text.left(underscore).toLongLong(&ok1);
    *id = text.mid(underscore + 1).toLongLong(&ok2);
    return ok1 && ok2 && *ownerId != 0 && *id > 0;
}

// A value that is not an array gives an empty list, and an element that is not a whole number
// becomes 0.
QList<qint64> idList(const QJsonValue &value) {
    QList<qint64> ids;
    for (const QJsonValue &v : value.toArray())
        ids.append(v.toInteger());
    return ids;
}

} // namespace

// Returns false with *error set at the first problem found. The copy for reset() and the indexes
// are replaced only at the end, once every owner has been accepted.
bool TBSandboxCatalog::load(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // One byte more than the limit is asked for, so an oversized file shows itself without being
    // read whole.
    const QByteArray data = file.read(kMaxFileSize + 1);
    if (data.size() > kMaxFileSize) {
        *error =
            QStringLiteral("%1 is larger than a catalogue may be (%2 MiB)").arg(path).arg(kMaxFileSize >> 20);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1 is not valid JSON: %2 at offset %3")
                     .arg(path, parseError.errorString())
                     .arg(parseError.offset);
        return false;
    }
    if (!document.isObject()) {
        *error =
            QStringLiteral("%1 holds a JSON %2: a catalogue is one JSON object with \"app_id\" and \"users\"")
                .arg(path, document.isArray() ? QStringLiteral("array") : QStringLiteral("value"));
        return false;
    }
    const QJsonObject root = document.object();
    const QJsonValue appId = root.value(QStringLiteral("app_id"));
    // JSON numbers are doubles, and below 9.0e15 each whole number is held exactly. toInteger(-1)
    // gives -1 for a fraction, so 1.5 fails the comparison; a missing or quoted id fails
    // isDouble().
    if (!appId.isDouble() || appId.toDouble() < 0 || appId.toDouble() >= 9.0e15 ||
        appId.toDouble() != double(appId.toInteger(-1))) {
        *error = QStringLiteral("%1: \"app_id\" must be a whole number of 0 or more").arg(path);
        return false;
    }
    m_appId = QString::number(appId.toInteger());
    m_lastVersion = root.value(QStringLiteral("last_version")).toString(QStringLiteral("1.0"));
    m_owners.clear();

    // Always returns false, so that a check can set the message and leave in one statement.
    const auto fail = [error, &path](const QString &why) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    };
    // Reads what users and communities have in common. The caller passes the id with its sign
    // already applied, and tracks, albums and posts take it as their owner. False means that
    // *error is set and load() must stop.
    const auto readOwner = [&](const QJsonObject &o, qint64 ownerId, Owner *owner) {
        owner->id = ownerId;
        owner->screenName = o.value(QStringLiteral("screen_name")).toString();
        owner->photo = o.value(QStringLiteral("photo")).toString();
        for (const QJsonValue &tv : o.value(QStringLiteral("tracks")).toArray()) {
            const QJsonObject t = tv.toObject();
            Track track;
            track.id = t.value(QStringLiteral("id")).toInteger();
            track.ownerId = ownerId;
            track.artist = t.value(QStringLiteral("artist")).toString();
            track.title = t.value(QStringLiteral("title")).toString();
            track.duration = t.value(QStringLiteral("duration")).toInt();
            track.kbps = t.value(QStringLiteral("kbps")).toInt();
            track.date = t.value(QStringLiteral("date")).toInteger();
            track.albumId = t.value(QStringLiteral("album_id")).toInteger();
            track.withheld = t.value(QStringLiteral("withheld")).toBool();
            track.delivery = t.value(QStringLiteral("delivery")).toString();
            // An empty delivery is allowed and means that the track has no preference, which
            // leaves the choice to setDelivery().
            if (!track.delivery.isEmpty() && track.delivery != QLatin1String("mp3") &&
                track.delivery != QLatin1String("hls"))
                return fail(QStringLiteral("track %1_%2: \"delivery\" is \"mp3\" or \"hls\"")
                                .arg(ownerId)
                                .arg(track.id));
            track.hls = track.delivery == QLatin1String("hls");
            // Missing or mistyped numbers were read as 0, so this check catches them as well as
            // values out of range.
            if (track.id <= 0 || track.duration <= 0 || track.duration > kMaxDuration ||
                !kBitrates.contains(track.kbps))
                return fail(
                    QStringLiteral("track %1_%2: needs an id, a duration of 1..%3 s and an mp3 bitrate")
                        .arg(ownerId)
                        .arg(track.id)
                        .arg(kMaxDuration));
            owner->tracks.append(track);
        }
        for (const QJsonValue &av : o.value(QStringLiteral("albums")).toArray()) {
            const QJsonObject a = av.toObject();
            // An album has every cover size unless the file lists its own. A list that is present
            // replaces the default even when empty, which makes an album without covers.
            Album album{a.value(QStringLiteral("id")).toInteger(), ownerId,
                        a.value(QStringLiteral("title")).toString(), coverSizes()};
            if (a.contains(QStringLiteral("cover_sizes"))) {
                album.coverSizes.clear();
                for (const QJsonValue &size : a.value(QStringLiteral("cover_sizes")).toArray()) {
                    if (!coverSizes().contains(size.toInt()))
                        return fail(QStringLiteral("album %1_%2: cover sizes are among 34, 68, 135, 270, "
                                                   "300, 600 and 1200")
                                        .arg(ownerId)
                                        .arg(album.id));
                    album.coverSizes.append(size.toInt());
                }
                // Sorted so that the sizes ascend as in coverSizes(), whatever their order in the
                // file.
                std::sort(album.coverSizes.begin(), album.coverSizes.end());
            }
            owner->albums.append(album);
        }
        for (const QJsonValue &lv : o.value(QStringLiteral("playlists")).toArray()) {
            const QJsonObject l = lv.toObject();
            Playlist playlist;
            playlist.id = l.value(QStringLiteral("id")).toInteger();
            playlist.title = l.value(QStringLiteral("title")).toString();
            playlist.description = l.value(QStringLiteral("description")).toString();
            playlist.accessKey = l.value(QStringLiteral("access_key")).toString();
            playlist.album = l.value(QStringLiteral("album")).toBool();
            playlist.created = l.value(QStringLiteral("date")).toInteger(1700000000);
            playlist.updated = playlist.created;
            if (playlist.id <= 0)
                return fail(QStringLiteral("owner %1: every playlist needs a positive id").arg(ownerId));
            // Only the form of a reference is checked here. The track may belong to an owner
            // further down the file, which has not been read yet.
            for (const QJsonValue &tv : l.value(QStringLiteral("tracks")).toArray()) {
                qint64 refOwner = 0;
                qint64 refId = 0;
                if (!parseRef(tv.toString(), &refOwner, &refId))
                    return fail(QStringLiteral("playlist %1_%2: bad track %3")
                                    .arg(ownerId)
                                    .arg(playlist.id)
                                    .arg(tv.toString()));
                playlist.tracks.append({refOwner, refId});
            }
            owner->playlists.append(playlist);
        }
        for (const QJsonValue &fv : o.value(QStringLiteral("follows")).toArray()) {
            Follow follow;
            if (!parseRef(fv.toString(), &follow.ownerId, &follow.playlistId))
                return fail(QStringLiteral("owner %1: bad follow %2").arg(ownerId).arg(fv.toString()));
            // Follows are numbered by position: the first gets 100001, the second 100002. follow()
            // continues from the highest number in use.
            follow.ownId = kFirstFollowId + owner->follows.size();
            owner->follows.append(follow);
        }
        for (const QJsonValue &pv : o.value(QStringLiteral("wall")).toArray()) {
            const QJsonObject p = pv.toObject();
            Post post;
            post.id = p.value(QStringLiteral("id")).toInteger();
            post.ownerId = ownerId;
            post.date = p.value(QStringLiteral("date")).toInteger();
            post.text = p.value(QStringLiteral("text")).toString();
            const QString copyOf = p.value(QStringLiteral("copy_of")).toString();
            // A post without copy_of is an ordinary one and keeps its copy fields as they were;
            // only a reference that is given has to parse.
            if (!copyOf.isEmpty() && !parseRef(copyOf, &post.copyOwnerId, &post.copyId))
                return fail(
                    QStringLiteral("post %1_%2: bad copy_of %3").arg(ownerId).arg(post.id).arg(copyOf));
            for (const QJsonValue &attachmentValue : p.value(QStringLiteral("attachments")).toArray()) {
                const QJsonObject a = attachmentValue.toObject();
                Attachment attachment;
                attachment.type = a.value(QStringLiteral("type")).toString();
                // Only an audio attachment must carry a valid reference. The fields below are read
                // for every type, and those absent from the file come out as 0 or empty.
                if (attachment.type == QLatin1String("audio") &&
                    !parseRef(a.value(QStringLiteral("audio")).toString(), &attachment.audioOwnerId,
                              &attachment.audioId))
                    return fail(QStringLiteral("post %1_%2: bad audio attachment").arg(ownerId).arg(post.id));
                attachment.photoId = a.value(QStringLiteral("id")).toInteger();
                attachment.file = a.value(QStringLiteral("file")).toString();
                attachment.url = a.value(QStringLiteral("url")).toString();
                attachment.title = a.value(QStringLiteral("title")).toString();
                post.attachments.append(attachment);
            }
            owner->wall.append(post);
        }
        for (const QJsonValue &rv : o.value(QStringLiteral("recommendations")).toArray()) {
            qint64 refOwner = 0;
            qint64 refId = 0;
            if (!parseRef(rv.toString(), &refOwner, &refId))
                return fail(
                    QStringLiteral("owner %1: bad recommendation %2").arg(ownerId).arg(rv.toString()));
            owner->recommendations.append({refOwner, refId});
        }
        return true;
    };

    // Both sets serve only to refuse duplicates, since owner() and userByLogin() can each return
    // just one user for an id or a login.
    QSet<qint64> userIds;
    QSet<QString> logins;
    for (const QJsonValue &uv : root.value(QStringLiteral("users")).toArray()) {
        const QJsonObject u = uv.toObject();
        Owner owner;
        const qint64 id = u.value(QStringLiteral("id")).toInteger();
        if (id <= 0)
            return fail(QStringLiteral("every user needs a positive id"));
        if (userIds.contains(id))
            return fail(QStringLiteral("two users have the id %1").arg(id));
        userIds.insert(id);
        if (!readOwner(u, id, &owner))
            return false;
        owner.firstName = u.value(QStringLiteral("first_name")).toString();
        owner.lastName = u.value(QStringLiteral("last_name")).toString();
        owner.login = u.value(QStringLiteral("login")).toString();
        // Logins are looked up without case.
        if (!owner.login.isEmpty() && logins.contains(owner.login.toLower()))
            return fail(QStringLiteral("two users have the login \"%1\"").arg(owner.login));
        // An empty login goes in as well, but the check above passes over empty ones, so several
        // users may be without a login.
        logins.insert(owner.login.toLower());
        owner.password = u.value(QStringLiteral("password")).toString();
        owner.friends = idList(u.value(QStringLiteral("friends")));
        owner.audioPrivate = u.value(QStringLiteral("audio_private")).toBool();
        m_owners.append(owner);
    }
    for (const QJsonValue &cv : root.value(QStringLiteral("communities")).toArray()) {
        const QJsonObject c = cv.toObject();
        Owner owner;
        const qint64 id = c.value(QStringLiteral("id")).toInteger();
        if (id <= 0)
            return fail(QStringLiteral("every community needs a positive id"));
        // The file gives communities positive ids, and the sign is turned here: community 5
        // becomes owner -5 and cannot clash with user 5.
        if (!readOwner(c, -id, &owner))
            return false;
        owner.name = c.value(QStringLiteral("name")).toString();
        owner.groupType = c.value(QStringLiteral("type")).toString(QStringLiteral("page"));
        m_owners.append(owner);
    }
    // setFirstUserTrackCount() takes the first entry without checking, so it must exist and be a
    // user. The emptiness test has to come first, because the other two read that entry.
    if (m_owners.isEmpty() || m_owners.first().isGroup() || m_owners.first().login.isEmpty())
        return fail(QStringLiteral("the catalogue's first entry must be a user with a login"));
    // The starting state that reset() brings back. The lists are implicitly shared, so the copy
    // costs little until one side is changed.
    m_loadedOwners = m_owners;
    m_broadcasts.clear();
    m_deletedPlaylists.clear();
    m_deletedTracks.clear();
    // Must follow the last change to m_owners, as the indexes hold positions in it.
    reindex();
    return true;
}

// Cuts the first user's tracks to n or appends generated ones until there are n. Needs a loaded
// catalogue, because it reads the first owner unchecked.
void TBSandboxCatalog::setFirstUserTrackCount(int n) {
    Owner &user = m_owners.first();
    if (n <= user.tracks.size()) {
        user.tracks.resize(n);
    } else {
        // Generated tracks reuse the formats already in the catalogue, so they add no new pair of
        // duration and bitrate. A QSet has no fixed order; sorting makes the same catalogue give
        // the same tracks on every run. The fallback of 60 s at 128 kbps applies when no owner has
        // a track.
        QList<QPair<int, int>> formats = audioFormats().values();
        std::sort(formats.begin(), formats.end());
        if (formats.isEmpty())
            formats.append({60, 128});
        // The date of the last track in the list, from which the generated ones count back.
        const qint64 newest = user.tracks.isEmpty() ? 1717000000 : user.tracks.last().date;
        for (qsizetype i = user.tracks.size(); i < n; ++i) {
            Track track;
            track.id = kGeneratedFirstId + i;
            track.ownerId = user.id;
            track.artist = QStringLiteral("Generated Artist %1").arg(i % 97 + 1);
            track.title = QStringLiteral("Generated Track %1").arg(i + 1);
            track.duration = formats.at(i % formats.size()).first;
            track.kbps = formats.at(i % formats.size()).second;
            // A minute apart and older than the catalogue's own; dates that
            // would pass the oldest one there is stay at it.
            const qint64 age = (i + 1) * 60;
            // Compares without subtracting first, since newest - age could overflow for a very
            // early date, whereas adding the positive age to the minimum cannot.
            track.date = newest >= std::numeric_limits<qint64>::min() + age
                             ? newest - age
                             : std::numeric_limits<qint64>::min();
            // Counts by position in the whole list, so the 17th, 34th and 51st tracks are withheld
            // where they are generated ones.
            track.withheld = i % 17 == 16;
            user.tracks.append(track);
        }
    }
    // The new count becomes part of the starting state, so reset() keeps it. Any edit made before
    // this call is kept along with it.
    m_loadedOwners = m_owners;
    reindex();
}

// "mp3" and "hls" apply to every track and override its own preference. With any other mode a
// track's own preference wins, and tracks without one use HLS only under "mixed" and with an even
// id: there track 4 gets HLS and track 5 does not. Call it after setFirstUserTrackCount(), which
// leaves the hls flag of the tracks it makes unset.
void TBSandboxCatalog::setDelivery(const QString &mode) {
    for (Owner &owner : m_owners) {
        for (Track &track : owner.tracks) {
            if (mode == QLatin1String("mp3") || mode == QLatin1String("hls"))
                track.hls = mode == QLatin1String("hls");
            else if (!track.delivery.isEmpty())
                track.hls = track.delivery == QLatin1String("hls");
            else
                track.hls = mode == QLatin1String("mixed") && track.id % 2 == 0;
        }
    }
    // Saved so that reset() keeps the chosen delivery. No track moves, so the indexes stay valid.
    m_loadedOwners = m_owners;
}

// The first 18 hex digits of a SHA-1 over owner, track and application. Track 7 of owner 5 under
// application 99 hashes "5_7/99", so the token is the same at each call and changes with the
// application id.
QString TBSandboxCatalog::extraToken(const Track &track) const {
    return QString::fromLatin1(
        QCryptographicHash::hash(
            QStringLiteral("%1_%2/%3").arg(track.ownerId).arg(track.id).arg(m_appId).toUtf8(),
            QCryptographicHash::Sha1)
            .toHex()
            .left(18));
}

// Rebuilds the three indexes from nothing. They hold positions, not pointers, so each insertion or
// removal in m_owners, a track list or a wall makes them stale until this has run. If an owner has
// two entries with one id, the later one is found.
void TBSandboxCatalog::reindex() {
    m_ownerIndex.clear();
    m_trackIndex.clear();
    m_postIndex.clear();
    for (qsizetype o = 0; o < m_owners.size(); ++o) {
        const Owner &owner = m_owners.at(o);
        m_ownerIndex.insert(owner.id, o);
        for (qsizetype t = 0; t < owner.tracks.size(); ++t)
            m_trackIndex.insert({owner.id, owner.tracks.at(t).id}, {o, t});
        for (qsizetype p = 0; p < owner.wall.size(); ++p)
            m_postIndex.insert({owner.id, owner.wall.at(p).id}, {o, p});
    }
}

const TBSandboxCatalog::Owner *TBSandboxCatalog::firstUser() const {
    return m_owners.isEmpty() ? nullptr : &m_owners.first();
}

// Takes the signed id, so a community is found under its negative number. The pointer is good
// until the owners next change.
const TBSandboxCatalog::Owner *TBSandboxCatalog::owner(qint64 ownerId) const {
    const auto it = m_ownerIndex.constFind(ownerId);
    return it == m_ownerIndex.constEnd() ? nullptr : &m_owners.at(*it);
}

// Communities and users without a login are passed over, so an empty login matches nobody.
const TBSandboxCatalog::Owner *TBSandboxCatalog::userByLogin(const QString &login) const {
    for (const Owner &o : m_owners) {
        if (!o.isGroup() && !o.login.isEmpty() && o.login.compare(login, Qt::CaseInsensitive) == 0)
            return &o;
    }
    return nullptr;
}

const TBSandboxCatalog::Track *TBSandboxCatalog::track(qint64 ownerId, qint64 trackId) const {
    const auto it = m_trackIndex.constFind({ownerId, trackId});
    return it == m_trackIndex.constEnd() ? nullptr : &m_owners.at(it->first).tracks.at(it->second);
}

// Album id 0 marks a track without an album and finds nothing, even if the owner lists an album
// with that id.
const TBSandboxCatalog::Album *TBSandboxCatalog::album(qint64 ownerId, qint64 albumId) const {
    const Owner *o = owner(ownerId);
    if (!o || albumId == 0)
        return nullptr;
    const auto it = std::find_if(o->albums.cbegin(), o->albums.cend(),
                                 [albumId](const Album &a) { return a.id == albumId; });
    return it == o->albums.cend() ? nullptr : &*it;
}

// Serves both as the default for an album and as the set of sizes that load() accepts. It is built
// once, so the reference stays valid.
const QList<int> &TBSandboxCatalog::coverSizes() {
    static const QList<int> sizes{34, 68, 135, 270, 300, 600, 1200};
    return sizes;
}

const TBSandboxCatalog::Post *TBSandboxCatalog::post(qint64 ownerId, qint64 postId) const {
    const auto it = m_postIndex.constFind({ownerId, postId});
    return it == m_postIndex.constEnd() ? nullptr : &m_owners.at(it->first).wall.at(it->second);
}

// Chosen screen names come first, compared without case; only then are the numeric forms tried.
// "id5" gives 5, "club5" and "public5" give -5, and the result is 0 when no owner matches.
qint64 TBSandboxCatalog::resolveScreenName(const QString &name) const {
    const QString lower = name.toLower();
    for (const Owner &o : m_owners) {
        if (!o.screenName.isEmpty() && o.screenName.toLower() == lower)
            return o.id;
    }
    for (const auto &prefix : {QStringLiteral("id"), QStringLiteral("club"), QStringLiteral("public")}) {
        if (!lower.startsWith(prefix))
            continue;
        bool ok = false;
        const qint64 number = lower.mid(prefix.size()).toLongLong(&ok);
        // The digits must read back exactly as written, so "id007" and "id+7" are refused although
        // both parse as 7.
        if (!ok || number <= 0 || lower.mid(prefix.size()) != QString::number(number))
            continue;
        const qint64 id = prefix == QLatin1String("id") ? number : -number;
        if (owner(id))
            return id;
    }
    return 0;
}

// It is the owner's list of friends that counts, not the viewer's: being named there opens private
// audio.
bool TBSandboxCatalog::canListTracks(qint64 viewerId, const Owner &owner) const {
    return !owner.audioPrivate || viewerId == owner.id || owner.friends.contains(viewerId);
}

// Searches the owner's own playlists only. The number of a followed copy is not resolved here.
const TBSandboxCatalog::Playlist *TBSandboxCatalog::playlist(qint64 ownerId, qint64 playlistId) const {
    const Owner *o = owner(ownerId);
    if (!o)
        return nullptr;
    for (const Playlist &p : o->playlists) {
        if (p.id == playlistId)
            return &p;
    }
    return nullptr;
}

// The owner may see everything. For others, a playlist with an access key is decided by the key
// alone: a friend without it is refused, and a stranger with it gets in even when the owner's
// audio is private. Without a key the rule for tracks applies.
bool TBSandboxCatalog::canListPlaylist(qint64 viewerId, const Owner &owner, const Playlist &playlist,
                                       const QString &accessKey) const {
    if (viewerId == owner.id)
        return true;
    if (!playlist.accessKey.isEmpty())
        return accessKey == playlist.accessKey;
    return canListTracks(viewerId, owner);
}

// Ten tracks of 180 s at 128 kbps give one pair, since tracks of one format share a file.
QSet<QPair<int, int>> TBSandboxCatalog::audioFormats() const {
    QSet<QPair<int, int>> formats;
    for (const Owner &o : m_owners) {
        for (const Track &t : o.tracks)
            formats.insert({t.duration, t.kbps});
    }
    return formats;
}

// Follows the hls flags, so the answer is settled only after setDelivery() has run.
QSet<QPair<int, int>> TBSandboxCatalog::hlsFormats() const {
    QSet<QPair<int, int>> formats;
    for (const Owner &o : m_owners) {
        for (const Track &t : o.tracks) {
            if (t.hls)
                formats.insert({t.duration, t.kbps});
        }
    }
    return formats;
}

// Puts a copy of the track at the head of the user's list and returns its new id, or 0 for an
// unknown user or a duplicate.
qint64 TBSandboxCatalog::addTrack(qint64 userId, const Track &source, qint64 now) {
    const auto it = m_ownerIndex.constFind(userId);
    if (it == m_ownerIndex.constEnd())
        return 0;
    // The original of a copy is what counts: adding a copy again, or one's own track, is a duplicate.
    const qint64 originOwner = source.sourceOwnerId ? source.sourceOwnerId : source.ownerId;
    // Copies point at the original, never at another copy. If user 2 adds 1_10 and user 3 then
    // adds user 2's copy, the latter is stored with source 1_10 too, and adding 1_10 itself
    // afterwards is refused.
    const qint64 originId = source.sourceOwnerId ? source.sourceId : source.id;
    Owner &user = m_owners[*it];
    for (const Track &t : user.tracks) {
        if ((t.ownerId == originOwner && t.id == originId) ||
            (t.sourceOwnerId == originOwner && t.sourceId == originId))
            return 0;
    }
    Track copy = source;
    copy.id = m_nextAddedId++;
    copy.ownerId = userId;
    copy.date = now;
    // Album ids belong to the original owner, and album() would look this one up among the new
    // owner's albums.
    copy.albumId = 0;
    copy.withheld = false;
    copy.sourceOwnerId = originOwner;
    copy.sourceId = originId;
    user.tracks.prepend(copy);
    // The insertion at the front moved every other track of the user by one place.
    reindex();
    return copy.id;
}

// A source owner other than 0 marks a copy made by addTrack(); load() never sets one. The pointers
// last until the next change to the tracks.
QList<const TBSandboxCatalog::Track *> TBSandboxCatalog::addedTracks(qint64 userId) const {
    QList<const Track *> result;
    if (const Owner *o = owner(userId)) {
        for (const Track &t : o->tracks) {
            if (t.sourceOwnerId != 0)
                result.append(&t);
        }
    }
    return result;
}

// Owner 0 ends the broadcast; otherwise the new track replaces the one before, as a user has one
// at a time.
void TBSandboxCatalog::setBroadcast(qint64 userId, qint64 ownerId, qint64 trackId) {
    if (ownerId == 0)
        m_broadcasts.remove(userId);
    else
        m_broadcasts.insert(userId, {ownerId, trackId});
}

// Gives {0, 0} when the user broadcasts nothing.
QPair<qint64, qint64> TBSandboxCatalog::broadcast(qint64 userId) const {
    return m_broadcasts.value(userId);
}

// The caller may change the playlist in place, with no reindex(), as playlists are not indexed. Do
// not keep the pointer across a creation, deletion or reset.
TBSandboxCatalog::Playlist *TBSandboxCatalog::editablePlaylist(qint64 ownerId, qint64 playlistId) {
    const auto it = m_ownerIndex.constFind(ownerId);
    if (it == m_ownerIndex.constEnd())
        return nullptr;
    // Through the non-const lists, so that they detach from the loaded catalogue that reset restores.
    QList<Playlist> &lists = m_owners[*it].playlists;
    const auto found = std::find_if(lists.begin(), lists.end(),
                                    [playlistId](const Playlist &p) { return p.id == playlistId; });
    return found == lists.end() ? nullptr : &*found;
}

// The new id is one above the highest the owner has or had: with playlists 1 and 3 left and 5
// deleted, it is 6. The first playlist of an owner without any gets 1.
qint64 TBSandboxCatalog::createPlaylist(qint64 ownerId, const QString &title, const QString &description,
                                        qint64 now) {
    const auto it = m_ownerIndex.constFind(ownerId);
    if (it == m_ownerIndex.constEnd())
        return 0;
    Owner &o = m_owners[*it];
    qint64 id = 1;
    for (const Playlist &p : o.playlists)
        id = std::max(id, p.id + 1);
    // An id is never given twice in a run, even after its playlist was deleted.
    for (const auto &gone : std::as_const(m_deletedPlaylists)) {
        if (gone.first == ownerId)
            id = std::max(id, gone.second + 1);
    }
    Playlist made;
    made.id = id;
    made.title = title;
    made.description = description;
    made.created = now;
    made.updated = now;
    o.playlists.prepend(made);
    return id;
}

bool TBSandboxCatalog::deletePlaylist(qint64 ownerId, qint64 playlistId) {
    const auto it = m_ownerIndex.constFind(ownerId);
    if (it == m_ownerIndex.constEnd())
        return false;
    QList<Playlist> &lists = m_owners[*it].playlists;
    const auto gone = std::find_if(lists.begin(), lists.end(),
                                   [playlistId](const Playlist &p) { return p.id == playlistId; });
    if (gone == lists.end())
        return false;
    lists.erase(gone);
    // Remembered for createPlaylist(), which must not reuse the id, and for wasDeleted().
    m_deletedPlaylists.insert({ownerId, playlistId});
    // Goes through all owners, since anyone may follow the playlist and would be left with an
    // entry leading nowhere.
    for (Owner &o : m_owners)
        o.follows.removeIf(
            [&](const Follow &f) { return f.ownerId == ownerId && f.playlistId == playlistId; });
    return true;
}

// Tells a deleted playlist from one that never existed. reset() and load() forget the deletions.
bool TBSandboxCatalog::wasDeleted(qint64 ownerId, qint64 playlistId) const {
    return m_deletedPlaylists.contains({ownerId, playlistId});
}

// Following twice is harmless: the second call returns the number given the first time. Returns 0
// if the user or the playlist does not exist.
qint64 TBSandboxCatalog::follow(qint64 userId, qint64 ownerId, qint64 playlistId) {
    const auto it = m_ownerIndex.constFind(userId);
    if (it == m_ownerIndex.constEnd() || !playlist(ownerId, playlistId))
        return 0;
    Owner &user = m_owners[*it];
    qint64 ownId = kFirstFollowId;
    for (const Follow &f : user.follows) {
        if (f.ownerId == ownerId && f.playlistId == playlistId)
            return f.ownId;
        // One above the highest in use, so after 100001 and 100002 comes 100003.
        ownId = std::max(ownId, f.ownId + 1);
    }
    user.follows.prepend({ownerId, playlistId, ownId});
    return ownId;
}

bool TBSandboxCatalog::deleteTrack(qint64 ownerId, qint64 trackId) {
    const auto at = m_trackIndex.constFind({ownerId, trackId});
    if (at == m_trackIndex.constEnd())
        return false;
    QList<Track> &tracks = m_owners[at->first].tracks;
    // The track and its place must be saved before removal, because restoreTrack() needs both.
    m_deletedTracks.insert({ownerId, trackId}, {tracks.at(at->second), at->second});
    tracks.removeAt(at->second);
    reindex();
    return true;
}

const TBSandboxCatalog::Track *TBSandboxCatalog::restoreTrack(qint64 ownerId, qint64 trackId) {
    const auto gone = m_deletedTracks.constFind({ownerId, trackId});
    const auto it = m_ownerIndex.constFind(ownerId);
    if (gone == m_deletedTracks.constEnd() || it == m_ownerIndex.constEnd())
        return nullptr;
    QList<Track> &tracks = m_owners[*it].tracks;
    // The list may have become shorter since the deletion. A track deleted from position 9 goes to
    // the end, position 7, if only seven are left.
    tracks.insert(std::min(gone->second, tracks.size()), gone->first);
    // Erased only after the insertion, which still reads the saved track through this iterator.
    m_deletedTracks.erase(gone);
    reindex();
    // Looked up anew through the fresh index, so the pointer leads to the track now in the list.
    return track(ownerId, trackId);
}

// Undoes every edit since the starting state was last saved, and all pointers handed out earlier
// become invalid. The count and delivery set beforehand survive, as they were saved with it.
void TBSandboxCatalog::reset() {
    m_owners = m_loadedOwners;
    m_broadcasts.clear();
    m_deletedPlaylists.clear();
    m_deletedTracks.clear();
    // Copies added since the starting state are gone, so numbering begins again and a repeated run
    // gets the same ids.
    m_nextAddedId = 900001;
    reindex();
}
