#pragma once

#include "TBSandboxReply.h"

#include <QImage>
#include <QString>

class TBSandboxCatalog;
class TBSandboxRequest;

// Album covers: square PNG pictures the sandbox paints itself, one per album and offered size, at
// "/covers/OWNER_ALBUM_SIZE.png" (the address a track's album.thumb names) with the file server's rules
// (HEAD, ranges, ETag). A picture is painted on its first request into the covers folder and served
// from there afterwards; it depends only on the album's owner, id and the size, so every sandbox paints
// the same picture for the same album.
class TBSandboxCovers {
public:
    TBSandboxCovers(const TBSandboxCatalog *catalog, const QString &directory)
        : m_catalog(catalog), m_directory(directory) {}

    // The path of an album's cover of one size on the server.
    static QString path(qint64 ownerId, qint64 albumId, int size);

    bool handles(const QString &path) const;
    // 404 for an album the catalogue lacks or a size it does not offer for that album.
    TBSandboxReply handle(const TBSandboxRequest &request, bool ignoreRange, const QByteArray &etag) const;

    // The picture itself: a diagonal wash of two colours chosen by the album with a record on it.
    static QImage paint(qint64 ownerId, qint64 albumId, int size);

private:
    const TBSandboxCatalog *m_catalog;
    QString m_directory;
};
