#pragma once

#include <QtGlobal>

#include <optional>

// How many tracks of a requested list VK withheld, from the total it reports,
// the number it delivered and the limit the request asked for.
class TBSearchSummary {
public:
    // No value when the total is below 1 and nothing was delivered: the
    // search found nothing and the previous count stays. A list delivered
    // without a total (a wall post's tracks) withheld nothing. Otherwise the
    // number withheld:
    // - a list at least as long as the limit, delivered short of the limit:
    //   limit - received;
    // - a shorter list, delivered short of its total: total - received;
    // - else 0.
    static std::optional<qint64> hiddenByCopyright(qint64 total, qint64 received, qint64 limit);
};
