#pragma once

#include "TBSandboxReply.h"

#include <QString>

class TBSandboxCatalog;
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
class TBSandboxHlsServer {
public:
    TBSandboxHlsServer(const TBSandboxCatalog *catalog, const TBSandboxHlsCache *cache)
        : m_catalog(catalog), m_cache(cache) {}

    void setBaseUrl(const QString &baseUrl) { m_baseUrl = baseUrl; }
    bool handles(const QString &path) const;
    TBSandboxReply handle(const TBSandboxRequest &request, bool ignoreRange, const QByteArray &etag) const;

    // The playlist's address for a track, without its query.
    static QString playlistPath(qint64 ownerId, qint64 trackId);

private:
    QByteArray playlist(const QString &folder, const QString &token, int duration, int kbps) const;

    const TBSandboxCatalog *m_catalog;
    const TBSandboxHlsCache *m_cache;
    QString m_baseUrl;
};
