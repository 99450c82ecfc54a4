/*
 * Answers requests for album covers, painting a picture only when its file is not yet on disk. The
 * handle method expects a path that handles has accepted, since it cuts the prefix off unchecked;
 * it reads back the three numbers that path writes and checks them against the catalogue. Both a
 * stored and a newly painted cover are then served from the file. Stored files are never
 * repainted, so a change to paint does not reach them while the file name stays the same.
 */
#include "TBSandboxCovers.h"

#include "TBSandboxCatalog.h"
#include "TBSandboxFileServer.h"
#include "TBSandboxRequest.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

const QString kPrefix = QStringLiteral("/covers/");

// How much of a pixel lies inside a circle edge, for edges without jagged steps: distance is the
// pixel's distance from the centre and radius the edge's, both in pixels.
double inside(double distance, double radius) {
    // An edge pixel is blended: with radius 10, distance 9.7 gives 0.8, 10 gives 0.5 and 10.5 or
    // more gives 0.
    return std::clamp(radius - distance + 0.5, 0.0, 1.0);
}

QRgb mix(QRgb a, QRgb b, double t) {
    const auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)));
}

} // namespace

QString TBSandboxCovers::path(qint64 ownerId, qint64 albumId, int size) {
    return kPrefix + QStringLiteral("%1_%2_%3.png").arg(ownerId).arg(albumId).arg(size);
}

bool TBSandboxCovers::handles(const QString &path) const {
    return path.startsWith(kPrefix);
}

TBSandboxReply TBSandboxCovers::handle(const TBSandboxRequest &request, bool ignoreRange,
                                       const QByteArray &etag) const {
    // At most 18 digits always fit a qint64; the optional minus admits community owners.
    static const QRegularExpression name(QStringLiteral("^(-?\\d{1,18})_(\\d{1,18})_(\\d{1,4})\\.png$"));
    const QRegularExpressionMatch m = name.match(request.path.mid(kPrefix.size()));
    const qint64 ownerId = m.captured(1).toLongLong();
    const qint64 albumId = m.captured(2).toLongLong();
    const int size = m.captured(3).toInt();
    const TBSandboxCatalog::Album *album = m.hasMatch() ? m_catalog->album(ownerId, albumId) : nullptr;
    if (!album || !album->coverSizes.contains(size))
        return TBSandboxReply::text(QStringLiteral("Not found\n"), 404);

    const QString file =
        QDir(m_directory)
            .filePath(QStringLiteral("cover-v1-%1_%2_%3.png").arg(ownerId).arg(albumId).arg(size));
    if (!QFileInfo::exists(file)) {
        // QSaveFile puts the file in place only on commit, so a failed save leaves no partial
        // cover to be served later. It does not create folders, hence mkpath first.
        QSaveFile out(file);
        if (!QDir().mkpath(m_directory) || !out.open(QIODevice::WriteOnly) ||
            !paint(ownerId, albumId, size).save(&out, "PNG") || !out.commit())
            return TBSandboxReply::text(QStringLiteral("Cannot paint the cover\n"), 500);
    }
    return TBSandboxFileServer::pictureReply(request, QFileInfo(file), ignoreRange, etag);
}

QImage TBSandboxCovers::paint(qint64 ownerId, qint64 albumId, int size) {
    // Two colours a third of the wheel apart, the first chosen by the album.
    const int hue = int((albumId * 137 + ownerId * 53) % 360 + 360) % 360;
    // The remainder of a negative number is negative in C++, so 360 is added: owner -2001, album 1
    // gives -105916, remainder -76, hue 284.
    const QRgb from = QColor::fromHsv(hue, 150, 235).rgb();
    const QRgb to = QColor::fromHsv((hue + 120) % 360, 200, 140).rgb();
    const QRgb label = QColor::fromHsv((hue + 240) % 360, 170, 245).rgb();
    const QRgb vinyl = qRgb(24, 24, 28);
    const QRgb groove = qRgb(48, 48, 56);

    // The record: centred a little right of and below the middle, with a label and a hole.
    const double cx = size * 0.6;
    const double cy = size * 0.58;
    const double record = size * 0.34;
    const double labelRadius = size * 0.11;
    // The minimums keep small covers readable: at size 34 the hole would be 0.51 pixels and the
    // groove spacing 0.76, so 1 and 2 are used.
    const double hole = std::max(1.0, size * 0.015);
    const double grooveWidth = std::max(2.0, size / 45.0);

    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            QRgb colour = mix(from, to, (px + py) / (2.0 * size));
            const double d = std::hypot(px - cx, py - cy);
            // The first 35% of each spacing is groove, starting one spacing outside the label: at
            // size 270, 2.1 of every 6 pixels, beyond 35.7 from the centre.
            const bool inGroove =
                std::fmod(d, grooveWidth) < grooveWidth * 0.35 && d > labelRadius + grooveWidth;
            colour = mix(colour, inGroove ? groove : vinyl, inside(d, record));
            colour = mix(colour, label, inside(d, labelRadius));
            // Layers go from the largest circle to the smallest, each covering the last; the hole
            // needs the wash computed again because colour has been overwritten.
            colour = mix(colour, mix(from, to, (px + py) / (2.0 * size)), inside(d, hole));
            line[x] = colour;
        }
    }
    return image;
}
