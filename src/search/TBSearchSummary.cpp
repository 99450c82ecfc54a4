/*
 * Works out how many requested tracks were withheld: 500 total, limit 300, 280 received gives 20.
 */
#include "search/TBSearchSummary.h"

std::optional<qint64> TBSearchSummary::hiddenByCopyright(qint64 total, qint64 received, qint64 limit) {
    if (total < 1)
        return std::nullopt;
    if (total >= limit && received < limit)
        return limit - received;
    if (total < limit && received < total)
        return total - received;
    return 0;
}
