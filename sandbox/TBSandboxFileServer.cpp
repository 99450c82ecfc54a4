/*
 * Answers requests for track files and pictures by describing which bytes of which file to send,
 * along with validators and range headers. handle() resolves the path to a file, through the
 * catalog and audio cache for tracks or the image directory for pictures, and ends in fileReply(),
 * which holds the method, If-Range and Range rules. bodyReply() runs the same rules over bytes in
 * memory, so both kinds of body behave alike. The functions keep no state between requests.
 */
#include "TBSandboxFileServer.h"

#include "TBSandboxAudioCache.h"
#include "TBSandboxCatalog.h"
#include "TBSandboxRequest.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kAudioPrefix = QStringLiteral("/audio/");
const QString kImagePrefix = QStringLiteral("/images/");

// One "bytes=..." range against a body of size bytes. Returns false when the header is to be ignored
// (not bytes, several ranges, bad syntax); *unsatisfiable when it starts past the end.
bool parseRange(const QByteArray &header, qint64 size, qint64 *first, qint64 *last, bool *unsatisfiable) {
    *unsatisfiable = false;
    const QByteArray value = header.trimmed();
    // A false return makes fileReply() send the whole body, so an unusable header is not treated
    // as an error.
    if (!value.startsWith("bytes="))
        return false;
    const QByteArray spec = value.mid(6).trimmed();
    if (spec.contains(','))
        return false;
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return false;
    const QByteArray a = spec.left(dash).trimmed();
    const QByteArray b = spec.mid(dash + 1).trimmed();
    bool okA = false;
    bool okB = false;
    if (a.isEmpty()) { // suffix: the last n bytes
        // For 1000 bytes, "-200" gives 800 to 999, and "-5000" is clamped to start at 0. "-0" or
        // an empty body leaves no byte to send and counts as unsatisfiable.
        const qint64 n = b.toLongLong(&okB);
        if (!okB || n < 0)
            return false;
        if (n == 0 || size == 0) {
            *unsatisfiable = true;
            return true;
        }
        *first = std::max<qint64>(0, size - n);
        *last = size - 1;
        return true;
    }
    *first = a.toLongLong(&okA);
    if (!okA || *first < 0)
        return false;
    if (b.isEmpty()) {
        *last = size - 1;
    } else {
        *last = b.toLongLong(&okB);
        // The order of the two ends is checked before the end is clamped. With 1000 bytes,
        // "2000-3000" therefore passes here and is reported as unsatisfiable below; clamping first
        // would turn it into an ignored header. "500-5000" becomes 500 to 999.
        if (!okB || *last < *first)
            return false;
        *last = std::min(*last, size - 1);
    }
    if (*first >= size)
        *unsatisfiable = true;
    return true;
}

} // namespace

// The format has to stay in step with the name pattern in handle(). Owner -5 and track 7 give
// "/audio/-5_7.mp3".
QString TBSandboxFileServer::trackPath(qint64 ownerId, qint64 trackId) {
    return kAudioPrefix + QStringLiteral("%1_%2.mp3").arg(ownerId).arg(trackId);
}

bool TBSandboxFileServer::handles(const QString &path) const {
    return path.startsWith(kAudioPrefix) || path.startsWith(kImagePrefix);
}

// Expects a path that handles() has accepted: whatever lacks the audio prefix is taken for a
// picture and cut by the length of the image prefix.
TBSandboxReply TBSandboxFileServer::handle(const TBSandboxRequest &request, bool ignoreRange,
                                           const QByteArray &etag) const {
    if (request.path.startsWith(kAudioPrefix)) {
        // Eighteen digits at most fit a qint64, so the conversions below cannot overflow.
        static const QRegularExpression name(QStringLiteral("^(-?\\d{1,18})_(\\d{1,18})\\.mp3$"));
        const QRegularExpressionMatch m = name.match(request.path.mid(kAudioPrefix.size()));
        const TBSandboxCatalog::Track *track =
            m.hasMatch() ? m_catalog->track(m.captured(1).toLongLong(), m.captured(2).toLongLong()) : nullptr;
        // A bad name, an unknown track and a format without a cached file all end as a null file,
        // hence the single 404.
        const TBSandboxAudioCache::File *file = track ? m_audio->file(track->duration, track->kbps) : nullptr;
        if (!file)
            return TBSandboxReply::text(QStringLiteral("Not found\n"), 404);
        return fileReply(request, file->path, file->size, etag.isEmpty() ? file->etag : etag,
                         file->lastModified, "audio/mpeg", ignoreRange);
    }
    static const QRegularExpression image(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.-]{0,100}\\.png$"));
    const QString name = request.path.mid(kImagePrefix.size());
    const QFileInfo info(QDir(m_imageDir).filePath(name));
    // The pattern admits no slash and no leading dot, so the name stays a single entry of
    // m_imageDir. isFile() comes last, so the disk is not asked about names that were already
    // turned down.
    if (!image.match(name).hasMatch() || name.contains(QLatin1String("..")) || !info.isFile())
        return TBSandboxReply::text(QStringLiteral("Not found\n"), 404);
    return pictureReply(request, info, ignoreRange, etag);
}

TBSandboxReply TBSandboxFileServer::pictureReply(const TBSandboxRequest &request, const QFileInfo &info,
                                                 bool ignoreRange, const QByteArray &etag) {
    // Size and modification second in hex: a 4096-byte picture gets a tag starting with
    // "img-1000-". Replacing the file changes the tag if either value differs.
    const QByteArray ownTag = "\"img-" + QByteArray::number(info.size(), 16) + '-' +
                              QByteArray::number(info.lastModified().toSecsSinceEpoch(), 16) + '"';
    const QByteArray lastModified =
        QLocale::c()
            .toString(info.lastModified().toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
            .toUtf8();
    return fileReply(request, info.absoluteFilePath(), info.size(), etag.isEmpty() ? ownTag : etag,
                     lastModified, "image/png", ignoreRange);
}

// Works from the given size and never opens the file, which is what lets bodyReply() pass an empty
// path.
TBSandboxReply TBSandboxFileServer::fileReply(const TBSandboxRequest &request, const QString &path,
                                              qint64 size, const QByteArray &etag,
                                              const QByteArray &lastModified, const QByteArray &contentType,
                                              bool ignoreRange) {
    if (request.method != QLatin1String("GET") && request.method != QLatin1String("HEAD")) {
        TBSandboxReply reply = TBSandboxReply::text(QStringLiteral("Method not allowed\n"), 405);
        reply.setHeader("Allow", "GET, HEAD");
        return reply;
    }
    TBSandboxReply reply;
    reply.contentType = contentType;
    reply.setHeader("ETag", etag);
    reply.setHeader("Last-Modified", lastModified);
    if (!ignoreRange)
        reply.setHeader("Accept-Ranges", "bytes");
    reply.filePath = path;
    reply.fileOffset = 0;
    reply.fileLength = size;

    // From here on, returning reply unchanged means the full body with the offset and length set
    // above.
    if (ignoreRange || !request.hasHeader("Range"))
        return reply;
    if (request.hasHeader("If-Range")) {
        // A strong tag matches only byte for byte; a weak one (W/"...") never does.
        const QByteArray validator = request.header("If-Range").trimmed();
        // A value without a leading quote is compared as text with Last-Modified, so a date must
        // match exactly, not just be recent enough. etag is the tag being served, so a replaced
        // tag makes a client's earlier one fail and it gets the whole body.
        const bool matches = validator.startsWith('"') ? validator == etag : validator == lastModified;
        if (!matches)
            return reply;
    }
    qint64 first = 0;
    qint64 last = 0;
    bool unsatisfiable = false;
    if (!parseRange(request.header("Range"), size, &first, &last, &unsatisfiable))
        return reply;
    if (unsatisfiable) {
        TBSandboxReply refused = TBSandboxReply::text(QStringLiteral("Range not satisfiable\n"), 416);
        refused.setHeader("Content-Range", "bytes */" + QByteArray::number(size));
        return refused;
    }
    reply.status = 206;
    reply.setHeader("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) +
                                         '/' + QByteArray::number(size));
    reply.fileOffset = first;
    // Both ends are inclusive: 0 to 99 is 100 bytes.
    reply.fileLength = last - first + 1;
    return reply;
}

TBSandboxReply TBSandboxFileServer::bodyReply(const TBSandboxRequest &request, const QByteArray &body,
                                              const QByteArray &etag, const QByteArray &lastModified,
                                              const QByteArray &contentType, bool ignoreRange) {
    TBSandboxReply reply =
        fileReply(request, QString(), body.size(), etag, lastModified, contentType, ignoreRange);
    // The 405 and 416 replies carry their own text, which must not be overwritten. Otherwise the
    // offset and length chosen by fileReply() cut the slice out of body.
    if (reply.status == 200 || reply.status == 206)
        reply.body = body.mid(reply.fileOffset, reply.fileLength);
    return reply;
}
