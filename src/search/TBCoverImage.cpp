/*
 * Turns the bytes of a downloaded picture into a newly encoded PNG, or into an empty array with a
 * reason. The checks run from cheap to costly: leading bytes, then the size in the header, then
 * decoding, scaling and encoding. A failure at one step ends the work there, so an oversized
 * picture is refused before its pixels are decoded.
 */
#include "search/TBCoverImage.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace {

// The format a cover's first bytes name, or empty when it is no picture we take.
QByteArray formatOf(const QByteArray &data) {
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (data.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return "gif";
    // RIFF is a container that WAV and AVI files use too, so the type at bytes 8 to 11 decides;
    // the four bytes between hold a length.
    if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return "webp";
    return {};
}

} // namespace

QByteArray TBCoverImage::bounded(const QByteArray &data, QString *error) {
    const QByteArray format = formatOf(data);
    if (format.isEmpty()) {
        *error = QStringLiteral("The cover is not a picture");
        return {};
    }
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source, format);
    // A picture at the pixel limit takes 64 MiB at four bytes a pixel, which fits within this
    // bound.
    reader.setAllocationLimit(allocationLimitMiB);
    // The size in the header, read before any pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        *error = QStringLiteral("The cover's size cannot be read: %1").arg(reader.errorString());
        return {};
    }
    // The cast makes the product 64 bits wide, so huge sides in a header cannot overflow it. The
    // limit itself passes: 8192×2048 is exactly 4096×4096 pixels.
    if (qint64(size.width()) * size.height() > maximumSourcePixels) {
        *error = QStringLiteral("The cover is %1×%2 pixels, more than a cover may have")
                     .arg(size.width())
                     .arg(size.height());
        return {};
    }
    // Asks the reader for the reduced size, e.g. 512×384 for 1024×768; a picture within the edge
    // on both sides keeps its size.
    if (size.width() > maximumEdge || size.height() > maximumEdge)
        reader.setScaledSize(size.scaled(maximumEdge, maximumEdge, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) {
        *error = QStringLiteral("The cover cannot be decoded: %1").arg(reader.errorString());
        return {};
    }
    // A reader that does not scale while it decodes gives the whole picture.
    if (image.width() > maximumEdge || image.height() > maximumEdge)
        image = image.scaled(maximumEdge, maximumEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!QImageWriter(&out, "png").write(image)) {
        *error = QStringLiteral("The cover cannot be written as PNG");
        return {};
    }
    return png;
}
