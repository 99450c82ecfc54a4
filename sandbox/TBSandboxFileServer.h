#pragma once

#include "TBSandboxReply.h"

#include <QString>

class QFileInfo;

class TBSandboxAudioCache;
class TBSandboxCatalog;
class TBSandboxRequest;

// Track files ("/audio/OWNER_ID.mp3", any query) and pictures ("/images/NAME.png"), with HEAD,
// single byte ranges ("Range: bytes=a-", "a-b", "-n"; 206 with Content-Range, 416 past the end) and
// If-Range against the strong ETag or the Last-Modified date (200 with the whole body on a mismatch).
class TBSandboxFileServer {
public:
    TBSandboxFileServer(const TBSandboxCatalog *catalog, const TBSandboxAudioCache *audio,
                        const QString &imageDir)
        : m_catalog(catalog), m_audio(audio), m_imageDir(imageDir) {}

    bool handles(const QString &path) const;
    // ignoreRange: answer 200 with everything whatever Range says; etag: serve this tag instead.
    TBSandboxReply handle(const TBSandboxRequest &request, bool ignoreRange, const QByteArray &etag) const;

    // The track file's path on the server for a track (its address adds a query part).
    static QString trackPath(qint64 ownerId, qint64 trackId);

    // A picture file with its own validators (size and modification time) unless etag replaces the tag.
    static TBSandboxReply pictureReply(const TBSandboxRequest &request, const QFileInfo &info,
                                       bool ignoreRange, const QByteArray &etag);
    static TBSandboxReply fileReply(const TBSandboxRequest &request, const QString &path, qint64 size,
                                    const QByteArray &etag, const QByteArray &lastModified,
                                    const QByteArray &contentType, bool ignoreRange);
    // The same for a body held in memory.
    static TBSandboxReply bodyReply(const TBSandboxRequest &request, const QByteArray &body,
                                    const QByteArray &etag, const QByteArray &lastModified,
                                    const QByteArray &contentType, bool ignoreRange);

private:
    const TBSandboxCatalog *m_catalog;
    const TBSandboxAudioCache *m_audio;
    QString m_imageDir;
};
