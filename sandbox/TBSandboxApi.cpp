/*
 * Answers requests under /method/ in the form of the VK API, with data from a catalogue. handle()
 * is the way in: it looks the method up by name, turns the access token into a user id, checks the
 * version and the client, and passes both request and user to a handler as a Call. A handler
 * returns a Result with either an error code or a response value, which handle() wraps into the
 * final JSON. The handlers share the catalogue, which audio.add and audio.setBroadcast also
 * change, and the JSON builders, so a track looks the same in lists, posts and profiles.
 */
#include "TBSandboxApi.h"

#include "TBSandboxAuth.h"
#include "TBSandboxCovers.h"
#include "TBSandboxErrors.h"
#include "TBSandboxFileServer.h"
#include "TBSandboxHlsServer.h"
#include "TBSandboxPlaylistApi.h"
#include "TBSandboxRequest.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <climits>

namespace {

// Both slashes belong to the prefix, so what follows it is the bare method name.
const QString kPrefix = QStringLiteral("/method/");
// Both the default count of audio.get and the upper limit of a page there. Larger counts are cut
// down to these limits, not refused.
constexpr qint64 kMaxTracks = 6000;
constexpr qint64 kMaxSearch = 300;
constexpr qint64 kMaxRecommendations = 1000;
constexpr qint64 kMaxWallPosts = 100;
// Bounds the walk along shared posts in wall.getById, whatever depth the request names; it would
// also end a chain that leads back to itself.
constexpr qint64 kMaxCopyDepth = 10;

// Reads "<owner>_<id>", split at the last underscore: "-5_12" gives owner -5 and id 12. Without an
// underscore, or with nothing before it, the answer is false. Both outputs are written even then,
// so they may be used only after a true result.
bool parseRef(const QString &text, qint64 *ownerId, qint64 *id) {
    const qsizetype underscore = text.lastIndexOf(QLatin1Char('_'));
    bool ok1 = false;
    bool ok2 = false;
    *ownerId = text.left(underscore).toLongLong(&ok1);
    *id = text.mid(underscore + 1).toLongLong(&ok2);
    return underscore > 0 && ok1 && ok2;
}

} // namespace

// m_playlists is given this object while it is still being built, before m_methods is filled, so
// its constructor must not call back into it. The flag in each table entry says whether the method
// needs a token; a handler whose flag is false has to cope with a userId of 0.
TBSandboxApi::TBSandboxApi(TBSandboxCatalog *catalog, TBSandboxAuth *auth, const TBSandboxErrors *errors)
    : m_catalog(catalog), m_auth(auth), m_errors(errors),
      m_playlists(std::make_unique<TBSandboxPlaylistApi>(catalog, this)) {
    m_methods = {
        {QStringLiteral("audio.get"), {true, &TBSandboxApi::audioGet}},
        {QStringLiteral("audio.getById"), {true, &TBSandboxApi::audioGetById}},
        {QStringLiteral("audio.search"), {true, &TBSandboxApi::audioSearch}},
        {QStringLiteral("audio.getRecommendations"), {true, &TBSandboxApi::audioGetRecommendations}},
        {QStringLiteral("wall.get"), {false, &TBSandboxApi::wallGet}},
        {QStringLiteral("wall.getById"), {false, &TBSandboxApi::wallGetById}},
        {QStringLiteral("utils.resolveScreenName"), {false, &TBSandboxApi::utilsResolveScreenName}},
        {QStringLiteral("users.get"), {false, &TBSandboxApi::usersGet}},
        {QStringLiteral("stats.trackVisitor"), {true, &TBSandboxApi::statsTrackVisitor}},
        {QStringLiteral("audio.add"), {true, &TBSandboxApi::audioAdd}},
        {QStringLiteral("audio.setBroadcast"), {true, &TBSandboxApi::audioSetBroadcast}},
    };
}

// Defined here, where TBSandboxPlaylistApi is a complete type, because the unique_ptr that holds
// it must be able to delete it.
TBSandboxApi::~TBSandboxApi() = default;

// To be asked before handle(), which takes the prefix for granted.
bool TBSandboxApi::handles(const QString &path) const {
    return path.startsWith(kPrefix);
}

// Cuts off the length of the prefix without comparing it: "/method/audio.get" gives "audio.get",
// but another path would lose its first eight characters just the same.
QString TBSandboxApi::methodName(const QString &path) {
    return path.mid(kPrefix.size());
}

// Errors found in handle() and errors returned by handlers both pass through here, so they get one
// form. The request goes along because m_errors builds the answer from it as well.
TBSandboxReply TBSandboxApi::errorReply(int code, const TBSandboxRequest &request,
                                        const QString &detail) const {
    return TBSandboxReply::json(
        QJsonDocument(m_errors->answer(code, methodName(request.path), request, detail)));
}

// The order of the checks decides which error a request with several mistakes gets: unknown
// method, then token, then version, then client.
TBSandboxReply TBSandboxApi::handle(const TBSandboxRequest &request) {
    const QString name = methodName(request.path);
    const auto entry = m_methods.constFind(name);
    // Playlist methods are not in m_methods, so a name is unknown only if both places lack it.
    // Past the next check, entry may be dereferenced only when playlistMethod is false.
    const bool playlistMethod = m_playlists->handles(name);
    if (entry == m_methods.constEnd() && !playlistMethod)
        return errorReply(TBSandboxErrors::UnknownMethod, request);
    const QString token = request.value(QStringLiteral("access_token"));
    qint64 userId = 0;
    // A token that is sent must be valid even for a method that works without one; a bad token
    // does not turn the call into an anonymous one.
    if (!token.isEmpty()) {
        userId = m_auth->tokenUser(token);
        if (!userId)
            return errorReply(TBSandboxErrors::AuthorizationFailed, request,
                              QStringLiteral("invalid access_token"));
    } else if (playlistMethod || entry->needsToken) {
        // playlistMethod is tested first, as entry is then possibly the end iterator. A call that
        // gets past this point without a token keeps userId 0.
        return errorReply(TBSandboxErrors::AuthorizationFailed, request,
                          QStringLiteral("no access_token passed"));
    }
    if (request.value(QStringLiteral("v")).isEmpty())
        return errorReply(TBSandboxErrors::InvalidRequest, request,
                          QStringLiteral("v (version) is required"));
    // To a client that does not qualify, the audio methods look as if they did not exist: it gets
    // the same error code as for a misspelt name.
    if (name.startsWith(QLatin1String("audio.")) && !isAudioClient(request))
        return errorReply(TBSandboxErrors::UnknownMethod, request);
    const Call call{request, userId};
    const Result result = playlistMethod ? m_playlists->call(name, call) : (this->*(entry->method))(call);
    // A code of 0 means success, so a handler reports failure solely by setting error, and
    // response is then ignored.
    if (result.error)
        return errorReply(result.error, request, result.detail);
    return TBSandboxReply::json(QJsonDocument(QJsonObject{{QStringLiteral("response"), result.response}}));
}

// Splits "5.131" into the pair (5, 131). Pairs compare number by number, so 5.92 is older than
// 5.131, which comparing them as text or as decimal fractions would get wrong. "5", "5.1.2" and
// text with spaces around it give nullopt.
std::optional<std::pair<qint64, qint64>> TBSandboxApi::parseVersion(const QString &text) {
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]+)\\.([0-9]+)")));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool majorOk = false;
    bool minorOk = false;
    const qint64 major = match.captured(1).toLongLong(&majorOk);
    const qint64 minor = match.captured(2).toLongLong(&minorOk);
    // The pattern allows any number of digits, so a part too large for 64 bits matches and is
    // caught only here.
    if (!majorOk || !minorOk)
        return std::nullopt;
    return std::make_pair(major, minor);
}

// The two conditions are independent: an empty user agent or an empty version switches off its own
// check, and with both empty every client passes isAudioClient().
void TBSandboxApi::setAudioClient(const QString &userAgent, const QString &minVersion) {
    m_audioUserAgent = userAgent;
    m_audioMinVersion = minVersion.isEmpty() ? std::nullopt : parseVersion(minVersion);
}

// The user agent must match exactly, including case. The version of the request must be readable
// and at least the minimum, which itself still passes.
bool TBSandboxApi::isAudioClient(const TBSandboxRequest &request) const {
    if (!m_audioUserAgent.isEmpty() && QString::fromUtf8(request.header("User-Agent")) != m_audioUserAgent)
        return false;
    if (m_audioMinVersion) {
        const auto version = parseVersion(request.value(QStringLiteral("v")).trimmed());
        if (!version || *version < *m_audioMinVersion)
            return false;
    }
    return true;
}

// JSON object keys are strings, so the user ids are written out as text. Users who never called
// stats.trackVisitor are absent, not listed with 0.
QJsonObject TBSandboxApi::visits() const {
    QJsonObject result;
    for (auto it = m_visits.cbegin(); it != m_visits.cend(); ++it)
        result.insert(QString::number(it.key()), it.value());
    return result;
}

// The code must not be 0, which handle() and playlistTracks() read as success.
TBSandboxApi::Result TBSandboxApi::fail(int code, const QString &detail) {
    Result result;
    result.error = code;
    result.detail = detail;
    return result;
}

// Reads an integer parameter. A missing or empty one gives the fallback, which is not compared
// with the minimum: a caller can pass fallback 0 with minimum 1 and then test for 0 itself. Text
// such as "12abc", blanks alone, or a number beyond 64 bits gives false. *out is written in that
// case too, so it must not be used after a false result.
bool TBSandboxApi::number(const Call &call, const QString &key, qint64 fallback, qint64 minimum,
                          qint64 *out) {
    if (!call.request.has(key) || call.request.value(key).isEmpty()) {
        *out = fallback;
        return true;
    }
    bool ok = false;
    *out = call.request.value(key).trimmed().toLongLong(&ok);
    return ok && *out >= minimum;
}

// The sign of an id tells groups (negative) from users, and the error for an owner not found
// follows it.
TBSandboxApi::Result TBSandboxApi::ownerError(qint64 ownerId) const {
    return ownerId < 0 ? fail(TBSandboxErrors::InvalidGroupId) : fail(TBSandboxErrors::InvalidUserId);
}

// Builds one page of a list. "count" is the length of the whole list, not of the page, so a client
// can tell how far to go on. Withheld tracks are counted and use up places but are left out of the
// items, so a page can hold fewer items than asked for even in the middle of the list. Both offset
// and count must be 0 or more, which the callers ensure through number().
QJsonObject TBSandboxApi::page(const QList<const TBSandboxCatalog::Track *> &tracks, qint64 offset,
                               qint64 count) const {
    QJsonArray items;
    // Compared before adding, so that a huge offset or count cannot overflow.
    const qint64 size = tracks.size();
    // With 10 tracks, offset 8 and count 30, end is 8 + min(30, 2) = 10. With offset 12, end is 12
    // as well and the loop does not run.
    const qint64 end = offset >= size ? offset : offset + std::min(count, size - offset);
    for (qint64 i = offset; i < end; ++i) {
        if (!tracks.at(i)->withheld)
            items.append(trackJson(*tracks.at(i)));
    }
    return QJsonObject{{QStringLiteral("count"), qint64(tracks.size())}, {QStringLiteral("items"), items}};
}

// The file name is joined to the address as it is; an owner without a picture gets the default
// one, so the address never ends in a bare directory.
QString TBSandboxApi::imageUrl(const QString &file) const {
    return m_baseUrl + QStringLiteral("/images/") +
           (file.isEmpty() ? QStringLiteral("avatar-default.png") : file);
}

// Depends on m_baseUrl for the address and on the catalogue for the token and the album. It does
// not look at withheld, so callers must leave such tracks out beforehand.
QJsonObject TBSandboxApi::trackJson(const TBSandboxCatalog::Track &track) const {
    // Like VK's addresses: a query part bound to the track. VK hands out most tracks as HLS playlists.
    const QString extra = m_catalog->extraToken(track);
    const QString url = track.hls ? m_baseUrl + TBSandboxHlsServer::playlistPath(track.ownerId, track.id) +
                                        QStringLiteral("?extra=") + extra + QStringLiteral("&long_chunk=1")
                                  : m_baseUrl + TBSandboxFileServer::trackPath(track.ownerId, track.id) +
                                        QStringLiteral("?extra=") + extra;
    QJsonObject object{
        {QStringLiteral("id"), track.id},
        {QStringLiteral("owner_id"), track.ownerId},
        {QStringLiteral("artist"), track.artist},
        {QStringLiteral("title"), track.title},
        {QStringLiteral("duration"), track.duration},
        {QStringLiteral("date"), track.date},
        {QStringLiteral("url"), url},
    };
    // The number alone and the album object are separate: an album_id of 0 means no album and is
    // not sent, while the object is added whenever the catalogue finds the album.
    if (track.albumId)
        object.insert(QStringLiteral("album_id"), track.albumId);
    if (const TBSandboxCatalog::Album *album = m_catalog->album(track.ownerId, track.albumId))
        object.insert(QStringLiteral("album"), albumJson(*album));
    return object;
}

// The access key is the first 18 hex digits of a hash of the text "album<owner>_<id>", such as
// "album7_3". It depends on nothing else, so an album keeps its key between calls and runs.
QJsonObject TBSandboxApi::albumJson(const TBSandboxCatalog::Album &album) const {
    QJsonObject object{
        {QStringLiteral("id"), album.id},
        {QStringLiteral("owner_id"), album.ownerId},
        {QStringLiteral("title"), album.title},
        {QStringLiteral("access_key"),
         QString::fromLatin1(
             QCryptographicHash::hash(QStringLiteral("album%1_%2").arg(album.ownerId).arg(album.id).toUtf8(),
                                      QCryptographicHash::Sha1)
                 .toHex()
                 .left(18))},
    };
    // Besides leaving out an empty thumb, this return protects the calls of last() below, which
    // need a list with at least one size.
    if (album.coverSizes.isEmpty())
        return object;
    // As VK: the original's size, then one address per size offered.
    QJsonObject thumb{{QStringLiteral("width"), album.coverSizes.last()},
                      {QStringLiteral("height"), album.coverSizes.last()}};
    // Each size becomes a key of its own: 300 gives "photo_300".
    for (int size : album.coverSizes)
        thumb.insert(QStringLiteral("photo_%1").arg(size),
                     m_baseUrl + TBSandboxCovers::path(album.ownerId, album.id, size));
    object.insert(QStringLiteral("thumb"), thumb);
    return object;
}

// Builds a post with its attachments and up to copyDepth posts from its chain of shares.
// Attachments of a type not handled here are dropped without an error, and so are tracks that are
// withheld or no longer found.
QJsonObject TBSandboxApi::postJson(const TBSandboxCatalog::Post &post, int copyDepth) const {
    QJsonArray attachments;
    for (const TBSandboxCatalog::Attachment &a : post.attachments) {
        if (a.type == QLatin1String("audio")) {
            const TBSandboxCatalog::Track *track = m_catalog->track(a.audioOwnerId, a.audioId);
            if (track && !track->withheld)
                attachments.append(QJsonObject{{QStringLiteral("type"), a.type},
                                               {QStringLiteral("audio"), trackJson(*track)}});
        } else if (a.type == QLatin1String("photo")) {
            const QString url = imageUrl(a.file);
            // Both sizes carry the same address; only the type and the stated dimensions differ.
            const QJsonArray sizes{QJsonObject{{QStringLiteral("type"), QStringLiteral("m")},
                                               {QStringLiteral("url"), url},
                                               {QStringLiteral("width"), 130},
                                               {QStringLiteral("height"), 81}},
                                   QJsonObject{{QStringLiteral("type"), QStringLiteral("x")},
                                               {QStringLiteral("url"), url},
                                               {QStringLiteral("width"), 320},
                                               {QStringLiteral("height"), 200}}};
            attachments.append(
                QJsonObject{{QStringLiteral("type"), a.type},
                            {QStringLiteral("photo"), QJsonObject{{QStringLiteral("id"), a.photoId},
                                                                  {QStringLiteral("album_id"), -7},
                                                                  {QStringLiteral("owner_id"), post.ownerId},
                                                                  {QStringLiteral("date"), post.date},
                                                                  {QStringLiteral("text"), QString()},
                                                                  {QStringLiteral("sizes"), sizes}}}});
        } else if (a.type == QLatin1String("link")) {
            attachments.append(QJsonObject{
                {QStringLiteral("type"), a.type},
                {QStringLiteral("link"), QJsonObject{{QStringLiteral("url"), a.url},
                                                     {QStringLiteral("title"), a.title},
                                                     {QStringLiteral("caption"), QString()},
                                                     {QStringLiteral("description"), QString()}}}});
        }
    }
    // The number of likes is derived from the id, so it differs between posts yet stays the same
    // from call to call: post 40 has 40 % 17 = 6.
    QJsonObject object{
        {QStringLiteral("id"), post.id},
        {QStringLiteral("owner_id"), post.ownerId},
        {QStringLiteral("from_id"), post.ownerId},
        {QStringLiteral("date"), post.date},
        {QStringLiteral("post_type"), QStringLiteral("post")},
        {QStringLiteral("text"), post.text},
        {QStringLiteral("post_source"), QJsonObject{{QStringLiteral("type"), QStringLiteral("vk")}}},
        {QStringLiteral("comments"),
         QJsonObject{{QStringLiteral("count"), 0}, {QStringLiteral("can_post"), 0}}},
        {QStringLiteral("likes"), QJsonObject{{QStringLiteral("count"), int(post.id % 17)},
                                              {QStringLiteral("user_likes"), 0},
                                              {QStringLiteral("can_like"), 1},
                                              {QStringLiteral("can_publish"), 1}}},
        {QStringLiteral("reposts"),
         QJsonObject{{QStringLiteral("count"), 0}, {QStringLiteral("user_reposted"), 0}}},
    };
    // The key is left out when nothing remains, which can also happen to a post whose tracks are
    // all withheld.
    if (!attachments.isEmpty())
        object.insert(QStringLiteral("attachments"), attachments);
    // The chain of shared posts, flattened as VK does: the shared post, then the one it shares, ...
    QJsonArray copies;
    // A copyOwnerId of 0 marks a post that shares nothing. A shared post the catalogue does not
    // find ends the chain in the same way.
    const TBSandboxCatalog::Post *shared =
        post.copyOwnerId ? m_catalog->post(post.copyOwnerId, post.copyId) : nullptr;
    for (int level = 0; shared && level < copyDepth; ++level) {
        // Depth 0 keeps the copies from carrying a copy_history of their own. If A shares B and B
        // shares C, depth 2 gives A the list [B, C] and depth 1 gives [B].
        copies.append(postJson(*shared, 0));
        shared = shared->copyOwnerId ? m_catalog->post(shared->copyOwnerId, shared->copyId) : nullptr;
    }
    if (!copies.isEmpty())
        object.insert(QStringLiteral("copy_history"), copies);
    return object;
}

// Id, names and the two access flags are sent in any case, the rest only when named in fields.
// Names not known here are ignored.
QJsonObject TBSandboxApi::userJson(const TBSandboxCatalog::Owner &user, const QStringList &fields) const {
    QJsonObject object{{QStringLiteral("id"), user.id},
                       {QStringLiteral("first_name"), user.firstName},
                       {QStringLiteral("last_name"), user.lastName},
                       {QStringLiteral("can_access_closed"), true},
                       {QStringLiteral("is_closed"), false}};
    // The first number is the owner of the track set through audio.setBroadcast; 0 means that
    // nothing is being broadcast. A track that is not found counts as nothing playing.
    const QPair<qint64, qint64> broadcast = m_catalog->broadcast(user.id);
    const TBSandboxCatalog::Track *playing =
        broadcast.first ? m_catalog->track(broadcast.first, broadcast.second) : nullptr;
    // With nothing playing, "status" is still sent as an empty string, while "status_audio" is
    // left out altogether.
    for (const QString &field : fields) {
        if (field == QLatin1String("photo_50") || field == QLatin1String("photo_100") ||
            field == QLatin1String("photo_200"))
            object.insert(field, imageUrl(user.photo));
        else if (field == QLatin1String("screen_name") || field == QLatin1String("domain"))
            object.insert(field,
                          user.screenName.isEmpty() ? QStringLiteral("id%1").arg(user.id) : user.screenName);
        else if (field == QLatin1String("sex"))
            object.insert(field, 0);
        else if (field == QLatin1String("online"))
            object.insert(field, 0);
        else if (field == QLatin1String("status"))
            object.insert(field,
                          playing ? playing->artist + QStringLiteral(" - ") + playing->title : QString());
        else if (field == QLatin1String("status_audio") && playing)
            object.insert(field, trackJson(*playing));
    }
    return object;
}

// The catalogue keeps group ids negative, but a group object shows them positive: -5 becomes id 5,
// and "club5" if the group has no screen name.
QJsonObject TBSandboxApi::groupJson(const TBSandboxCatalog::Owner &group) const {
    const QString photo = imageUrl(group.photo);
    return QJsonObject{{QStringLiteral("id"), -group.id},
                       {QStringLiteral("name"), group.name},
                       {QStringLiteral("screen_name"), group.screenName.isEmpty()
                                                           ? QStringLiteral("club%1").arg(-group.id)
                                                           : group.screenName},
                       {QStringLiteral("is_closed"), 0},
                       {QStringLiteral("type"), group.groupType},
                       {QStringLiteral("is_admin"), 0},
                       {QStringLiteral("is_member"), 0},
                       {QStringLiteral("is_advertiser"), 0},
                       {QStringLiteral("photo_50"), photo},
                       {QStringLiteral("photo_100"), photo},
                       {QStringLiteral("photo_200"), photo}};
}

// Collects owner ids from the finished JSON, so they match what the client is shown, copies
// included. An id is added once, in the order first seen; a missing key reads as 0 and is skipped.
// The same list is passed for each post of an answer, which avoids duplicates across posts.
void TBSandboxApi::addOwners(const QJsonObject &post, QList<qint64> *owners) const {
    for (const char *key : {"owner_id", "from_id"}) {
        const qint64 id = post.value(QLatin1String(key)).toInteger();
        if (id && !owners->contains(id))
            owners->append(id);
    }
    for (const QJsonValue &copy : post.value(QStringLiteral("copy_history")).toArray())
        addOwners(copy.toObject(), owners);
}

// Sorts the collected ids into the two lists an extended answer carries. Ids the catalogue does
// not know are left out, so a client may meet an owner id in a post without an entry here. Both
// keys are present even when their lists are empty.
QJsonObject TBSandboxApi::extendedOwners(const QList<qint64> &owners) const {
    QJsonArray profiles;
    QJsonArray groups;
    const QStringList fields{QStringLiteral("photo_50"), QStringLiteral("photo_100"),
                             QStringLiteral("screen_name"), QStringLiteral("sex"), QStringLiteral("online")};
    for (qint64 id : owners) {
        const TBSandboxCatalog::Owner *o = m_catalog->owner(id);
        if (!o)
            continue;
        if (o->isGroup())
            groups.append(groupJson(*o));
        else
            profiles.append(userJson(*o, fields));
    }
    return QJsonObject{{QStringLiteral("profiles"), profiles}, {QStringLiteral("groups"), groups}};
}

// Lists the tracks of an owner, who is the caller unless owner_id is given. Parameters are checked
// before the owner is looked up, and the owner before access, so each error tells of the first
// obstacle.
TBSandboxApi::Result TBSandboxApi::audioGet(const Call &call) {
    qint64 ownerId = 0;
    qint64 albumId = 0;
    qint64 offset = 0;
    qint64 count = 0;
    // LLONG_MIN as the minimum lets the negative ids of groups through; 0 is no owner and is
    // refused separately.
    if (!number(call, QStringLiteral("owner_id"), call.userId, LLONG_MIN, &ownerId) || ownerId == 0)
        return fail(TBSandboxErrors::InvalidParameter, QStringLiteral("owner_id not integer"));
    if (!number(call, QStringLiteral("album_id"), 0, 0, &albumId))
        return fail(TBSandboxErrors::InvalidParameter, QStringLiteral("album_id not integer"));
    if (!number(call, QStringLiteral("offset"), 0, 0, &offset) ||
        !number(call, QStringLiteral("count"), kMaxTracks, 0, &count))
        return fail(TBSandboxErrors::InvalidParameter,
                    QStringLiteral("offset and count must be positive integers"));
    const TBSandboxCatalog::Owner *owner = m_catalog->owner(ownerId);
    if (!owner)
        return ownerError(ownerId);
    // Branches off before the check of the owner's track list, because a playlist has an access
    // rule of its own in visiblePlaylist().
    if (call.request.has(QStringLiteral("playlist_id")))
        return playlistTracks(call, *owner, offset, count);
    if (!m_catalog->canListTracks(call.userId, *owner))
        return fail(TBSandboxErrors::AudioAccessDenied);
    // Without this an unknown album would give an empty list instead of an error. An album_id of 0
    // stands for no filter and skips it.
    if (albumId && std::none_of(owner->albums.cbegin(), owner->albums.cend(),
                                [albumId](const TBSandboxCatalog::Album &a) { return a.id == albumId; }))
        return fail(TBSandboxErrors::InvalidAlbumId);
    // The pointers lead into the catalogue's own lists, so they hold only while those stay
    // unchanged; page() turns them into JSON before the handler returns.
    QList<const TBSandboxCatalog::Track *> tracks;
    for (const TBSandboxCatalog::Track &t : owner->tracks) {
        if (!albumId || t.albumId == albumId)
            tracks.append(&t);
    }
    Result result;
    result.response = page(tracks, offset, std::min(count, kMaxTracks));
    return result;
}

TBSandboxApi::Result TBSandboxApi::audioGetById(const Call &call) {
    const QString audios = call.request.value(QStringLiteral("audios"));
    if (audios.trimmed().isEmpty())
        return fail(TBSandboxErrors::InvalidParameter, QStringLiteral("audios is undefined"));
    // As VK: an array of the tracks found, in the order asked, each
    // "<owner_id>_<id>" (an access key may follow after another "_").
    QJsonArray items;
    const QStringList refs = audios.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The limit applies to the entries asked for, not to the tracks found, so malformed or unknown
    // ones among the first 100 use up places. They are skipped without an error, and the answer
    // may be an empty array.
    for (qsizetype i = 0; i < std::min<qsizetype>(refs.size(), 100); ++i) {
        const QStringList parts = refs.at(i).trimmed().split(QLatin1Char('_'));
        qint64 ownerId = 0;
        qint64 id = 0;
        // Only the first two parts are joined again, because parseRef() splits at the last
        // underscore: from "7_12_abc" it gets "7_12", and with the key left on it would fail.
        if (parts.size() < 2 || !parseRef(parts.at(0) + QLatin1Char('_') + parts.at(1), &ownerId, &id))
            continue;
        if (const TBSandboxCatalog::Track *track = m_catalog->track(ownerId, id); track && !track->withheld)
            items.append(trackJson(*track));
    }
    Result result;
    result.response = items;
    return result;
}

// Finds a playlist and checks that the caller may list it. On success error is 0 and *playlist is
// set. It must not be used after an error, as it is null or points to a playlist the caller may
// not see.
TBSandboxApi::Result TBSandboxApi::visiblePlaylist(const Call &call, const TBSandboxCatalog::Owner &owner,
                                                   qint64 playlistId,
                                                   const TBSandboxCatalog::Playlist **playlist) const {
    *playlist = m_catalog->playlist(owner.id, playlistId);
    // Asked before the general check, so that a deleted playlist is told apart from an id that
    // never existed.
    if (!*playlist && m_catalog->wasDeleted(owner.id, playlistId))
        return fail(TBSandboxErrors::NotFound, QStringLiteral("the playlist was deleted"));
    if (!*playlist)
        return fail(TBSandboxErrors::InvalidParameter, QStringLiteral("playlist_id is invalid"));
    // A playlist with a key refuses a missing or wrong one even to a friend of its owner.
    if (!m_catalog->canListPlaylist(call.userId, owner, **playlist,
                                    call.request.value(QStringLiteral("access_key"))))
        return fail(TBSandboxErrors::AudioAccessDenied);
    return {};
}

// The offset and count were already checked by audioGet(). The tracks keep the order of the
// playlist.
TBSandboxApi::Result TBSandboxApi::playlistTracks(const Call &call, const TBSandboxCatalog::Owner &owner,
                                                  qint64 offset, qint64 count) {
    qint64 playlistId = 0;
    // An empty playlist_id passes number() with the fallback 0, which is why 0 is tested for as
    // well; a written "0" already fails the minimum of 1.
    if (!number(call, QStringLiteral("playlist_id"), 0, 1, &playlistId) || playlistId == 0)
        return fail(TBSandboxErrors::InvalidParameter, QStringLiteral("playlist_id not integer"));
    const TBSandboxCatalog::Playlist *playlist = nullptr;
    if (Result error = visiblePlaylist(call, owner, playlistId, &playlist); error.error)
        return error;
    QList<const TBSandboxCatalog::Track *> tracks;
    // A playlist holds references, possibly to tracks of other owners. Those no longer found are
    // dropped before paging and so are not part of "count".
    for (const auto &ref : playlist->tracks) {
        if (const TBSandboxCatalog::Track *t = m_catalog->track(ref.first, ref.second))
            tracks.append(t);
    }
    Result result;
    result.response = page(tracks, offset, std::min(count, kMaxTracks));
    return result;
}

// Looks for the text in artist and title, without regard to case. With search_own only the
// caller's tracks are searched, otherwise those of each owner whose list the caller may see. An
// empty q is no error and finds nothing.
TBSandboxApi::Result TBSandboxApi::audioSearch(const Call &call) {
    if (!call.request.has(QStringLiteral("q")))
        return fail(TBSandboxErrors::InvalidParameter, QStringLiteral("q is undefined"));
    qint64 performerOnly = 0;
    qint64 sort = 0;
    qint64 searchOwn = 0;
    // auto_complete and lyrics are checked as numbers but have no effect on the result; both are
    // read into this one variable.
    qint64 flag = 0;
    qint64 offset = 0;
    qint64 count = 0;
    if (!number(call, QStringLiteral("performer_only"), 0, 0, &performerOnly) ||
        !number(call, QStringLiteral("sort"), 0, 0, &sort) ||
        !number(call, QStringLiteral("search_own"), 0, 0, &searchOwn) ||
        !number(call, QStringLiteral("auto_complete"), 0, 0, &flag) ||
        !number(call, QStringLiteral("lyrics"), 0, 0, &flag))
        return fail(TBSandboxErrors::InvalidParameter, QStringLiteral("flags must be 0 or 1"));
    if (!number(call, QStringLiteral("offset"), 0, 0, &offset) ||
        !number(call, QStringLiteral("count"), 30, 0, &count))
        return fail(TBSandboxErrors::InvalidParameter,
                    QStringLiteral("offset and count must be positive integers"));
    const QString needle = call.request.value(QStringLiteral("q")).trimmed();
    QList<const TBSandboxCatalog::Track *> found;
    // Needed because every string contains the empty one, so a blank q would otherwise match all
    // tracks.
    if (!needle.isEmpty()) {
        for (const TBSandboxCatalog::Owner &owner : m_catalog->owners()) {
            if (searchOwn && owner.id != call.userId)
                continue;
            if (!searchOwn && !m_catalog->canListTracks(call.userId, owner))
                continue;
            for (const TBSandboxCatalog::Track &t : owner.tracks) {
                if (!searchOwn && t.sourceOwnerId != 0)
                    continue; // a copy added with audio.add is found through its original
                // The joined forms let a search for "Artist Title" or "Artist - Title" succeed,
                // though neither field holds the whole text.
                const bool hit =
                    performerOnly
                        ? t.artist.contains(needle, Qt::CaseInsensitive)
                        : (t.artist.contains(needle, Qt::CaseInsensitive) ||
                           t.title.contains(needle, Qt::CaseInsensitive) ||
                           (t.artist + QLatin1Char(' ') + t.title).contains(needle, Qt::CaseInsensitive) ||
                           (t.artist + QStringLiteral(" - ") + t.title)
                               .contains(needle, Qt::CaseInsensitive));
                if (hit)
                    found.append(&t);
            }
        }
    }
    // 0: newest first, 1: by duration, 2: by popularity (the catalogue's order).
    if (sort == 0)
        std::stable_sort(found.begin(), found.end(), [](auto *a, auto *b) { return a->date > b->date; });
    else if (sort == 1)
        std::stable_sort(found.begin(), found.end(),
                         [](auto *a, auto *b) { return a->duration < b->duration; });
    Result result;
    result.response = page(found, offset, std::min(count, kMaxSearch));
    return result;
}

// Takes the caller's recommendations from the catalogue; a user it does not know gets an empty
// list, not an error.
TBSandboxApi::Result TBSandboxApi::audioGetRecommendations(const Call &call) {
    qint64 shuffle = 0;
    qint64 offset = 0;
    qint64 count = 0;
    if (!number(call, QStringLiteral("shuffle"), 0, 0, &shuffle) ||
        !number(call, QStringLiteral("offset"), 0, 0, &offset) ||
        !number(call, QStringLiteral("count"), 100, 0, &count))
        return fail(TBSandboxErrors::InvalidParameter,
                    QStringLiteral("shuffle, offset and count must be integers"));
    QList<const TBSandboxCatalog::Track *> tracks;
    if (const TBSandboxCatalog::Owner *user = m_catalog->owner(call.userId)) {
        for (const auto &ref : user->recommendations) {
            if (const TBSandboxCatalog::Track *t = m_catalog->track(ref.first, ref.second))
                tracks.append(t);
        }
    }
    // Shuffled before paging, so a page is drawn from the whole list and not just from its own
    // stretch.
    if (shuffle)
        std::shuffle(tracks.begin(), tracks.end(), *QRandomGenerator::global());
    Result result;
    result.response = page(tracks, offset, std::min(count, kMaxRecommendations));
    return result;
}

// The owner comes from owner_id, else from domain, else it is the caller. This method works
// without a token, so the last case can fail with userId 0.
TBSandboxApi::Result TBSandboxApi::wallGet(const Call &call) {
    qint64 ownerId = 0;
    qint64 offset = 0;
    qint64 count = 0;
    qint64 extended = 0;
    if (call.request.has(QStringLiteral("owner_id"))) {
        // An owner_id that is present but empty gives the fallback 0 and is refused; unlike in
        // audioGet(), it does not stand for the caller.
        if (!number(call, QStringLiteral("owner_id"), 0, LLONG_MIN, &ownerId) || ownerId == 0)
            return fail(TBSandboxErrors::InvalidParameter, QStringLiteral("owner_id not integer"));
    } else if (call.request.has(QStringLiteral("domain"))) {
        ownerId = m_catalog->resolveScreenName(call.request.value(QStringLiteral("domain")));
        if (!ownerId)
            return fail(TBSandboxErrors::InvalidParameter, QStringLiteral("domain is invalid"));
    } else {
        ownerId = call.userId;
        if (!ownerId)
            return fail(TBSandboxErrors::InvalidParameter, QStringLiteral("owner_id is undefined"));
    }
    if (!number(call, QStringLiteral("offset"), 0, 0, &offset) ||
        !number(call, QStringLiteral("count"), 20, 0, &count) ||
        !number(call, QStringLiteral("extended"), 0, 0, &extended))
        return fail(TBSandboxErrors::InvalidParameter,
                    QStringLiteral("offset and count must be positive integers"));
    const TBSandboxCatalog::Owner *owner = m_catalog->owner(ownerId);
    if (!owner)
        return ownerError(ownerId);
    QList<const TBSandboxCatalog::Post *> posts;
    for (const TBSandboxCatalog::Post &p : owner->wall)
        posts.append(&p);
    // Newest first; posts with the same date are ordered by the higher id, so the order does not
    // depend on how the wall is stored.
    std::stable_sort(posts.begin(), posts.end(),
                     [](auto *a, auto *b) { return a->date != b->date ? a->date > b->date : a->id > b->id; });
    QJsonArray items;
    QList<qint64> owners;
    const qint64 size = posts.size();
    // The same bound as in page(), with the limit of 100 posts as a third value: 250 posts, offset
    // 200 and count 500 give 200 + min(500, 100, 50) = 250.
    const qint64 end = offset >= size ? offset : offset + std::min({count, kMaxWallPosts, size - offset});
    for (qint64 i = offset; i < end; ++i) {
        // Two levels of shared posts are included, the same depth wall.getById uses by default.
        const QJsonObject post = postJson(*posts.at(i), 2);
        addOwners(post, &owners);
        items.append(post);
    }
    QJsonObject response{{QStringLiteral("count"), qint64(posts.size())}, {QStringLiteral("items"), items}};
    if (extended) {
        const QJsonObject extra = extendedOwners(owners);
        // Puts "profiles" and "groups" next to "count" and "items" instead of nesting them.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            response.insert(it.key(), it.value());
    }
    Result result;
    result.response = response;
    return result;
}

TBSandboxApi::Result TBSandboxApi::wallGetById(const Call &call) {
    const QString postsParam = call.request.value(QStringLiteral("posts"));
    if (postsParam.trimmed().isEmpty())
        return fail(TBSandboxErrors::InvalidParameter, QStringLiteral("posts is undefined"));
    qint64 extended = 0;
    qint64 depth = 0;
    if (!number(call, QStringLiteral("extended"), 0, 0, &extended) ||
        !number(call, QStringLiteral("copy_history_depth"), 2, 0, &depth))
        return fail(TBSandboxErrors::InvalidParameter,
                    QStringLiteral("extended and copy_history_depth must be integers"));
    QJsonArray items;
    QList<qint64> owners;
    const QStringList refs = postsParam.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // As in audioGetById(), the limit counts the entries asked for, and bad or unknown ones are
    // passed over; a request with none that fit gets an empty list.
    for (qsizetype i = 0; i < std::min<qsizetype>(refs.size(), 100); ++i) {
        qint64 ownerId = 0;
        qint64 postId = 0;
        if (!parseRef(refs.at(i).trimmed(), &ownerId, &postId))
            continue;
        if (const TBSandboxCatalog::Post *post = m_catalog->post(ownerId, postId)) {
            // Cut down to the limit before the conversion to int, so that a huge depth cannot
            // overflow.
            const QJsonObject object = postJson(*post, int(std::min(depth, kMaxCopyDepth)));
            addOwners(object, &owners);
            items.append(object);
        }
    }
    QJsonObject response{{QStringLiteral("items"), items}};
    if (extended) {
        const QJsonObject extra = extendedOwners(owners);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            response.insert(it.key(), it.value());
    }
    Result result;
    result.response = response;
    return result;
}

// Works without a token. The sign of the id found tells the type and is then removed: -5 becomes
// object_id 5 of type "group".
TBSandboxApi::Result TBSandboxApi::utilsResolveScreenName(const Call &call) {
    if (!call.request.has(QStringLiteral("screen_name")))
        return fail(TBSandboxErrors::InvalidParameter, QStringLiteral("screen_name is undefined"));
    const qint64 id = m_catalog->resolveScreenName(call.request.value(QStringLiteral("screen_name")));
    Result result;
    if (!id)
        result.response = QJsonArray(); // VK answers an empty list for a name it does not know
    else
        result.response =
            QJsonObject{{QStringLiteral("object_id"), id < 0 ? -id : id},
                        {QStringLiteral("type"), id < 0 ? QStringLiteral("group") : QStringLiteral("user")}};
    return result;
}

// Accepts ids and screen names mixed, and falls back to the caller if none are given. Unknown
// entries are left out, and the call fails only if nobody was found. An id given twice is answered
// twice.
TBSandboxApi::Result TBSandboxApi::usersGet(const Call &call) {
    QStringList ids =
        call.request.value(QStringLiteral("user_ids")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (ids.isEmpty()) {
        if (!call.userId)
            return fail(TBSandboxErrors::InvalidParameter, QStringLiteral("user_ids is undefined"));
        ids.append(QString::number(call.userId));
    }
    const QStringList fields =
        call.request.value(QStringLiteral("fields")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList trimmedFields;
    for (const QString &f : fields)
        trimmedFields.append(f.trimmed());
    QJsonArray users;
    for (qsizetype i = 0; i < std::min<qsizetype>(ids.size(), 1000); ++i) {
        const QString key = ids.at(i).trimmed();
        bool numeric = false;
        qint64 id = key.toLongLong(&numeric);
        if (!numeric)
            id = m_catalog->resolveScreenName(key);
        // Screen names can also belong to groups, whose ids are negative; the test keeps them, and
        // the 0 of an unknown name, out of the answer.
        const TBSandboxCatalog::Owner *user = id > 0 ? m_catalog->owner(id) : nullptr;
        if (user)
            users.append(userJson(*user, trimmedFields));
    }
    if (users.isEmpty())
        return fail(TBSandboxErrors::InvalidUserId);
    Result result;
    result.response = users;
    return result;
}

// The counter starts at 0 on a user's first visit, as the map creates the entry. The method needs
// a token, so userId is never 0 here.
TBSandboxApi::Result TBSandboxApi::statsTrackVisitor(const Call &call) {
    m_visits[call.userId] += 1;
    Result result;
    result.response = 1;
    return result;
}

// Copies a track into the caller's list and answers with the id of the copy, which differs from
// the audio_id sent in that it belongs to the caller's list.
TBSandboxApi::Result TBSandboxApi::audioAdd(const Call &call) {
    qint64 audioId = 0;
    qint64 ownerId = 0;
    // The presence of both is tested separately, because number() accepts a missing parameter and
    // would go on with 0.
    if (!call.request.has(QStringLiteral("audio_id")) || !call.request.has(QStringLiteral("owner_id")) ||
        !number(call, QStringLiteral("audio_id"), 0, 1, &audioId) ||
        !number(call, QStringLiteral("owner_id"), 0, LLONG_MIN, &ownerId))
        return fail(TBSandboxErrors::InvalidParameter,
                    QStringLiteral("audio_id and owner_id must be integers"));
    const TBSandboxCatalog::Track *track = m_catalog->track(ownerId, audioId);
    if (!track)
        return fail(TBSandboxErrors::InvalidParameter, QStringLiteral("audio not found"));
    const TBSandboxCatalog::Owner *owner = m_catalog->owner(ownerId);
    // Having the id of a track is not enough: the caller must also be allowed to list the tracks
    // of its owner.
    if (track->withheld || (owner && !m_catalog->canListTracks(call.userId, *owner)))
        return fail(TBSandboxErrors::AudioAccessDenied);
    // An id of 0 means that nothing was added because the caller already has the track. The time
    // passed is in seconds since the epoch.
    const qint64 newId = m_catalog->addTrack(call.userId, *track, QDateTime::currentSecsSinceEpoch());
    if (!newId)
        return fail(TBSandboxErrors::AccessDenied, QStringLiteral("the audio is already in the list"));
    Result result;
    result.response = newId;
    return result;
}

// An empty or missing audio leaves both ids at 0, and storing these ends the broadcast, as
// userJson() reads owner 0 as nothing playing. A track that is named must exist, or the previous
// broadcast stays.
TBSandboxApi::Result TBSandboxApi::audioSetBroadcast(const Call &call) {
    const QString audio = call.request.value(QStringLiteral("audio")).trimmed();
    qint64 ownerId = 0;
    qint64 audioId = 0;
    if (!audio.isEmpty()) {
        if (!parseRef(audio, &ownerId, &audioId) || !m_catalog->track(ownerId, audioId))
            return fail(TBSandboxErrors::InvalidParameter, QStringLiteral("audio is invalid"));
    }
    m_catalog->setBroadcast(call.userId, ownerId, audioId);
    Result result;
    // The answer is a list of the ids whose status was set, here just the caller's.
    result.response = QJsonArray{call.userId};
    return result;
}
