/*
 * Compares three counts to find the tracks withheld: total 10, received 7 and limit 100 give 3.
 */
#include "search/TBSearchSummary.h"

std::optional<qint64> TBSearchSummary::hiddenByCopyright(qint64 total, qint64 received, qint64 limit) {
    if (total < 1)
        return received > 0 ? std::optional<qint64>(0) : std::nullopt;
    if (total >= limit && received < limit)
        return limit - received;
    if (total < limit && received < total)
        return total - received;
    return 0;
}
