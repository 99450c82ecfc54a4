#pragma once

#include "core/TBAudioItemFwd.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <functional>
#include <optional>
#include <random>

// The single sort of the results table: a TBAudioItem field name and a
// direction.
struct TBSortDescriptor {
    QString key;
    bool ascending = true;
    bool operator==(const TBSortDescriptor &) const = default;
};
using TBSort = std::optional<TBSortDescriptor>;

// What a double click on a result does.
enum class TBDoubleClickAction { Nothing, Play, Download };

// Ordering of the result list and the decisions behind clicks on it, free of
// any widget: the three-step sort cycle, the stable sort, the unbiased
// shuffle, the double-click rule, the Alt key state and the enabling of the
// button that downloads a selection.
class TBResultOrdering {
public:
    // Sort keys of the sortable columns, by TBAudioItem field.
    static inline const QString kArtist = QStringLiteral("artist");
    static inline const QString kTitle = QStringLiteral("title");
    static inline const QString kDuration = QStringLiteral("duration");
    static inline const QString kKbps = QStringLiteral("kbps");
    static inline const QString kSize = QStringLiteral("size");
    static bool isSortKey(const QString &key);

    // The sort after a click on the header of the column sorted by `key`: a
    // column cycles ascending, descending, unsorted (VK's order); a click on
    // another column sorts by that column alone, ascending.
    static TBSort sortAfterHeaderClick(const TBSort &current, const QString &key);

    // The stored pair: "default" (or a key that names no column) is no sort.
    static TBSort sortFromSettings(const QString &column, bool ascending);
    // The pair to store: the key and direction, or "default" and true.
    static QString settingsColumn(const TBSort &sort);
    static bool settingsAscending(const TBSort &sort) { return sort ? sort->ascending : true; }

    // `items` in the order of `sort`; items with equal keys keep their order.
    // Texts compare without regard to case. No sort gives `items` unchanged.
    static QList<TBAudioItemPtr> sorted(const QList<TBAudioItemPtr> &items, const TBSort &sort);

    // Puts the elements in random order in place: for each i, j = i + r with
    // r drawn uniformly from [0, n - i - 1] without modulo bias, and the two
    // are exchanged. Every order is equally likely.
    template <typename T> static void shuffle(QList<T> &list, QRandomGenerator &generator);
    template <typename T> static void shuffle(QList<T> &list) { shuffle(list, *QRandomGenerator::system()); }

    // Plays unless the setting asks for downloads or Alt is held; nothing for a
    // row outside the list (a click on the header or below the last row).
    static TBDoubleClickAction doubleClickAction(qint64 row, qint64 rowCount, qint64 downloadOnDoubleClick,
                                                 bool altPressed);

    // The Alt state after a key event: held while the modifiers say so; a
    // press or release of Alt itself without the modifier ends it; other keys
    // leave it alone.
    static bool altAfterKeyEvent(bool altPressed, Qt::KeyboardModifiers modifiers, int key);

    // Enabled exactly when at least two selected tracks have no download yet.
    // Rows outside `results` count as no selection.
    using HasDownload = std::function<bool(const TBAudioItem &track)>;
    static bool addListButtonEnabled(const QList<TBAudioItemPtr> &results, const QList<int> &selectedRows,
                                     const HasDownload &hasDownload);
};

template <typename T> void TBResultOrdering::shuffle(QList<T> &list, QRandomGenerator &generator) {
    const qsizetype n = list.size();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        // std::uniform_int_distribution rejects out-of-range draws, so the
        // bounded draw is exact.
        std::uniform_int_distribution<qsizetype> draw(0, n - i - 1);
        const qsizetype j = i + draw(generator);
        if (j != i)
            list.swapItemsAt(i, j);
    }
}
