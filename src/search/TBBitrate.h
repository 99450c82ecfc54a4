#pragma once

#include <QtGlobal>

// Bitrate of a track from its file size and duration, and the minimum-bitrate
// filter of the results.
class TBBitrate {
public:
    // kbit/s rounded down to a multiple of 32, never above the true average:
    // ((size / duration) * 8 / 1000 / 32) * 32 with integer divisions.
    // 0 (unknown) when the duration or the size is not positive, e.g. for a
    // file whose length the server did not tell (-1). Computed on 64 bits so
    // that a length beyond 2 GiB cannot wrap into a wrong or negative rate.
    static qint64 kbps(qint64 size, qint64 duration);

    // A track is dropped when its bitrate is known (above 0) and below the
    // minimum; a minimum of 0 or less drops nothing.
    static bool isFilteredOut(qint64 kbps, qint64 minimumKbps) { return kbps > 0 && kbps < minimumKbps; }
};
