#include "search/TBBitrate.h"

qint64 TBBitrate::kbps(qint64 size, qint64 duration) {
    if (duration <= 0 || size <= 0)
        return 0;
    return ((size / duration) * 8 / 1000 / 32) * 32;
}
