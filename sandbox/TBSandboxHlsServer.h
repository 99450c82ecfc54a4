#pragma once

#include "TBSandboxCatalog.h"
#include "TBSandboxReply.h"

#include <QHash>
#include <QPair>
#include <QString>

class TBSandboxHlsCache;
class TBSandboxRequest;

// Tracks delivered as HLS, the way VK hands them out today, under "/hls/OWNER_ID/":
//   index.m3u8?extra=TOKEN   the media playlist (VOD): target duration, media sequence, #EXTINF per
//                            segment, #EXT-X-KEY lines where the method changes (AES-128 with an absolute
//                            key address and no IV attribute, or NONE), and the end tag; segment
//                            addresses alternate between relative and absolute, each with its query
//   key.pub?extra=TOKEN      the 16-byte AES key
//   seg-N.ts?extra=TOKEN     segment N (N is its media sequence number)
// Every address needs the track's own "extra" token (403 without it). HEAD, single ranges and If-Range
// work as for the mp3 files.
//
// Segment and key addresses expire as VK's do: after expireAddresses() they carry "&t=N" with a new N,
// and an address with another N (or none) is answered 403 until the playlist is fetched again.
class TBSandboxHlsServer {
public:
    TBSandboxHlsServer(const TBSandboxCatalog *catalog, const TBSandboxHlsCache *cache)
        : m_catalog(catalog), m_cache(cache) {}

    void setBaseUrl(const QString &baseUrl) {
        m_baseUrl = baseUrl;
        m_playlists.clear();
    }
    bool handles(const QString &path) const;
    // The segment and key addresses handed out so far stop working.
    void expireAddresses() {
        ++m_epoch;
        m_playlists.clear();
    }
    TBSandboxReply handle(const TBSandboxRequest &request, bool ignoreRange, const QByteArray &etag) const;

    // The playlist's address for a track, without its query.
    static QString playlistPath(qint64 ownerId, qint64 trackId);

private:
    struct Playlist {
        QByteArray body;
        QByteArray etag;
    };

    QByteArray playlist(const QString &folder, const QString &token, int duration, int kbps) const;
    // The track's playlist, made the first time it is asked for: the same text every time.
    const Playlist &cachedPlaylist(const QString &folder, const QString &token, int duration, int kbps) const;
    // The catalogue's token for the track, worked out once.
    const QString &tokenFor(const TBSandboxCatalog::Track &track) const;

    const TBSandboxCatalog *m_catalog;
    const TBSandboxHlsCache *m_cache;
    QString m_baseUrl;
    // Filled as tracks are asked for; only the router's thread uses them.
    mutable QHash<QString, Playlist> m_playlists;
    mutable QHash<QPair<qint64, qint64>, QString> m_tokens;
    // How many times the addresses have expired: 0, none carry "t".
    int m_epoch = 0;
};
