// Album covers as a server may send them: any bytes in, and out either a
// small PNG (at most TBCoverImage::maximumEdge pixels a side, the only thing
// the cache keeps and hands to MPRIS and notifications) or a refusal that says
// why. A picture whose header claims more pixels than a cover may have is
// refused before it is decoded, so no input makes the decoder allocate much.
//
// Input: the bytes of the cover's answer.
#include "FuzzSupport.h"

#include "search/TBCoverImage.h"

#include <QImage>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QString error;
    const QByteArray kept = TBCoverImage::bounded(FuzzSupport::bytes(data, size), &error);
    if (kept.isEmpty()) {
        FuzzSupport::require(!error.isEmpty(), "a refused cover says why");
        return 0;
    }
    FuzzSupport::require(kept.startsWith("\x89PNG\r\n\x1a\n"), "a kept cover is a PNG");
    const QImage image = QImage::fromData(kept, "png");
    FuzzSupport::require(!image.isNull(), "a kept cover reads back");
    FuzzSupport::require(
        image.width() <= TBCoverImage::maximumEdge && image.height() <= TBCoverImage::maximumEdge,
        "a kept cover is small", QStringLiteral("%1×%2").arg(image.width()).arg(image.height()));
    return 0;
}
