#pragma once

#include <QByteArray>
#include <QString>

// What a cover's bytes from the network become before anything keeps them or
// hands them on (the cache folder, MPRIS, notifications): a picture (PNG,
// JPEG, GIF or WebP, told by its first bytes, where Qt reads the format) whose
// size in its header is within maximumSourcePixels is decoded under an
// allocation limit, scaled down to fit maximumEdge pixels on each side and
// written anew as PNG. Anything else is refused with a reason: so a desktop's
// image reader never gets more than a small PNG, whatever the server sent.
class TBCoverImage {
public:
    // Pixels a cover's header may announce: VK's largest photo is far below.
    static constexpr qint64 maximumSourcePixels = 4096 * 4096;
    // MiB the decoder may allocate for it.
    static constexpr int allocationLimitMiB = 96;
    // The longest side of what is kept.
    static constexpr int maximumEdge = 512;

    // The PNG to keep, or empty with *error set.
    static QByteArray bounded(const QByteArray &data, QString *error);
};
