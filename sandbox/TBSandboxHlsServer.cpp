/*
 * Answers requests for HLS tracks by matching the address to a catalogue track, finding the cached
 * rendition for that track's duration and bitrate, and returning its playlist, key or a segment.
 * The checks run in a fixed order: an unknown address or rendition gives 404, a wrong token 403,
 * an outdated address 403, and a segment number outside the rendition 404. Playlists and tokens
 * are worked out on demand and remembered in mutable hashes, so even the const methods write to
 * shared state. Bodies go out through the file server's static helpers, which apply the range and
 * validator rules.
 */
#include "TBSandboxHlsServer.h"

#include "TBSandboxCatalog.h"
#include "TBSandboxFileServer.h"
#include "TBSandboxHlsCache.h"
#include "TBSandboxRequest.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <cmath>

namespace {

const QString kPrefix = QStringLiteral("/hls/");

} // namespace

// Owner -2001 and track 5 give "/hls/-2001_5/index.m3u8". The caller still has to add the "extra"
// query, or the request ends in 403.
QString TBSandboxHlsServer::playlistPath(qint64 ownerId, qint64 trackId) {
    return kPrefix + QStringLiteral("%1_%2/index.m3u8").arg(ownerId).arg(trackId);
}

bool TBSandboxHlsServer::handles(const QString &path) const {
    return path.startsWith(kPrefix);
}

// Builds the text from the cached segments. The stream is used without a null check, so call this
// only for a pair the cache holds, as handle() has established.
QByteArray TBSandboxHlsServer::playlist(const QString &folder, const QString &token, int duration,
                                        int kbps) const {
    const TBSandboxHlsCache::Stream *stream = m_cache->stream(duration, kbps);
    double longest = 0;
    for (const TBSandboxHlsCache::Segment &segment : stream->segments)
        longest = std::max(longest, segment.duration);
    QByteArray query = "?extra=" + token.toLatin1();
    if (m_epoch > 0)
        query += "&t=" + QByteArray::number(m_epoch);
    // The base address becomes part of the text, which is why setBaseUrl() has to drop the
    // remembered playlists.
    const QByteArray absolute = (m_baseUrl + kPrefix + folder + QLatin1Char('/')).toUtf8();
    // The target duration is a whole number no segment may exceed, so the longest one is rounded
    // up: 10.03 seconds gives 11.
    QByteArray text =
        "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + QByteArray::number(int(std::ceil(longest))) +
        "\n#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(TBSandboxHlsCache::FirstSequence) + "\n";
    // The start value -1 equals neither state, so the first segment gets a key line whatever its
    // method. With segments 1 to 3 encrypted, 4 clear and 5 encrypted, key lines stand before 1, 4
    // and 5.
    int method = -1; // 1 while AES-128 is on, 0 after NONE
    for (const TBSandboxHlsCache::Segment &segment : stream->segments) {
        if (int(segment.encrypted) != method) {
            method = int(segment.encrypted);
            text += method ? "#EXT-X-KEY:METHOD=AES-128,URI=\"" + absolute + "key.pub" + query + "\"\n"
                           : QByteArray("#EXT-X-KEY:METHOD=NONE\n");
        }
        text += "#EXTINF:" + QByteArray::number(segment.duration, 'f', 3) + ",\n";
        const QByteArray name = "seg-" + QByteArray::number(segment.sequence) + ".ts" + query;
        text += (segment.sequence % 2 ? name : absolute + name) + '\n';
    }
    return text + "#EXT-X-ENDLIST\n";
}

// The reference points into m_playlists and holds only until that hash next changes, so use it at
// once. The tag is a hash of the text, so a new base address or epoch also changes the tag.
const TBSandboxHlsServer::Playlist &TBSandboxHlsServer::cachedPlaylist(const QString &folder,
                                                                       const QString &token, int duration,
                                                                       int kbps) const {
    const QString key = folder + QLatin1Char('/') + token + QLatin1Char('/') + QString::number(duration) +
                        QLatin1Char('/') + QString::number(kbps);
    auto it = m_playlists.find(key);
    if (it == m_playlists.end()) {
        Playlist made;
        made.body = playlist(folder, token, duration, kbps);
        made.etag =
            '"' + QCryptographicHash::hash(made.body, QCryptographicHash::Sha1).toHex().left(16) + '"';
        it = m_playlists.insert(key, made);
    }
    return *it;
}

const QString &TBSandboxHlsServer::tokenFor(const TBSandboxCatalog::Track &track) const {
    const QPair<qint64, qint64> key(track.ownerId, track.id);
    auto it = m_tokens.find(key);
    if (it == m_tokens.end())
        it = m_tokens.insert(key, m_catalog->extraToken(track));
    return *it;
}

TBSandboxReply TBSandboxHlsServer::handle(const TBSandboxRequest &request, bool ignoreRange,
                                          const QByteArray &etag) const {
    // The digit limits keep the conversions below from overflowing: 18 digits fit a qint64 and 9
    // fit an int. Group 1 is the folder, 2 the owner, 3 the track, 4 the file name and 5 the
    // segment number.
    static const QRegularExpression pattern(
        QStringLiteral("^((-?\\d{1,18})_(\\d{1,18}))/(index\\.m3u8|key\\.pub|seg-(\\d{1,9})\\.ts)$"));
    const QRegularExpressionMatch m = pattern.match(request.path.mid(kPrefix.size()));
    const TBSandboxCatalog::Track *track =
        m.hasMatch() ? m_catalog->track(m.captured(2).toLongLong(), m.captured(3).toLongLong()) : nullptr;
    const TBSandboxHlsCache::Stream *stream = track ? m_cache->stream(track->duration, track->kbps) : nullptr;
    if (!stream)
        return TBSandboxReply::text(QStringLiteral("Not found\n"), 404);
    const QString &token = tokenFor(*track);
    if (request.value(QStringLiteral("extra")) != token)
        return TBSandboxReply::text(QStringLiteral("Forbidden: a valid \"extra\" is required\n"), 403);

    const QString name = m.captured(4);
    // The playlist is exempt, since fetching it again is how a client gets the current "t". At
    // epoch 2, an address with t=1 or no "t" is refused; at epoch 0 the parameter isn't looked at.
    if (m_epoch > 0 && name != QLatin1String("index.m3u8") &&
        request.value(QStringLiteral("t")) != QString::number(m_epoch))
        return TBSandboxReply::text(QStringLiteral("Forbidden: the address has expired\n"), 403);
    if (name == QLatin1String("index.m3u8")) {
        const Playlist &made = cachedPlaylist(m.captured(1), token, track->duration, track->kbps);
        return TBSandboxFileServer::bodyReply(request, made.body, etag.isEmpty() ? made.etag : etag,
                                              stream->lastModified, "application/vnd.apple.mpegurl",
                                              ignoreRange);
    }
    if (name == QLatin1String("key.pub")) {
        const QByteArray ownTag = "\"key-" + stream->key.toHex().left(8) + '"';
        return TBSandboxFileServer::bodyReply(request, stream->key, etag.isEmpty() ? ownTag : etag,
                                              stream->lastModified, "application/octet-stream", ignoreRange);
    }
    // Turns a sequence number into a list position: seg-1 is position 0, while seg-0 gives -1 and
    // a 404. This relies on the segments being stored in sequence without gaps.
    const int index = m.captured(5).toInt() - TBSandboxHlsCache::FirstSequence;
    if (index < 0 || index >= stream->segments.size())
        return TBSandboxReply::text(QStringLiteral("Not found\n"), 404);
    const TBSandboxHlsCache::Segment &segment = stream->segments.at(index);
    return TBSandboxFileServer::fileReply(request, segment.path, segment.size,
                                          etag.isEmpty() ? segment.etag : etag, stream->lastModified,
                                          "video/MP2T", ignoreRange);
}
