#include "search/TBBitrate.h"

qint64 TBBitrate::kbps(qint64 size, qint64 duration) {
    if (duration <= 0 || size <= 0)
        return 0;
    // q * 8 / 1000 split so that no product can overflow, whatever length a
    // server claims: with q = 1000a + b, floor(8q / 1000) = 8a + floor(8b / 1000).
    const qint64 perSecond = size / duration;
    const qint64 kbit = (perSecond / 1000) * 8 + (perSecond % 1000) * 8 / 1000;
    return (kbit / 32) * 32;
}
