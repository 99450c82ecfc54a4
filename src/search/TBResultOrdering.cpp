/*
 * Turns a header click, a stored setting or a set of rows into an ordering or a yes/no decision,
 * with no state between calls. The key of a TBSort picks one field in compareBy, and sorted()
 * builds its two directions on that comparison. Keys are checked by isSortKey before a sort is
 * made, so a sort made here names a field that compareBy knows.
 */
#include "search/TBResultOrdering.h"

#include "core/TBAudioItem.h"

#include <QSet>

#include <algorithm>

namespace {

// -1, 0, 1 by the field named `key`.
int compareBy(const QString &key, const TBAudioItem &a, const TBAudioItem &b) {
    // Compares rather than subtracts, because a 64-bit difference could overflow or lose its sign
    // when narrowed to int.
    auto three = [](qint64 x, qint64 y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (key == TBResultOrdering::kArtist)
        return a.artist().compare(b.artist(), Qt::CaseInsensitive);
    if (key == TBResultOrdering::kTitle)
        return a.title().compare(b.title(), Qt::CaseInsensitive);
    if (key == TBResultOrdering::kDuration)
        return three(a.duration(), b.duration());
    if (key == TBResultOrdering::kKbps)
        return three(a.kbps(), b.kbps());
    if (key == TBResultOrdering::kSize)
        return three(a.size(), b.size());
    // An unknown key makes all tracks equal, so the stable sort leaves them as they came.
    return 0;
}

} // namespace

bool TBResultOrdering::isSortKey(const QString &key) {
    return key == kArtist || key == kTitle || key == kDuration || key == kKbps || key == kSize;
}

TBSort TBResultOrdering::sortAfterHeaderClick(const TBSort &current, const QString &key) {
    if (!isSortKey(key))
        return current;
    // Clicking "size" three times from no sort gives size ascending, size descending, then
    // nullopt.
    if (current && current->key == key)
        return current->ascending ? TBSort(TBSortDescriptor{key, false}) : std::nullopt;
    return TBSortDescriptor{key, true};
}

TBSort TBResultOrdering::sortFromSettings(const QString &column, bool ascending) {
    if (!isSortKey(column))
        return std::nullopt;
    return TBSortDescriptor{column, ascending};
}

QString TBResultOrdering::settingsColumn(const TBSort &sort) {
    return sort ? sort->key : QStringLiteral("default");
}

QList<TBAudioItemPtr> TBResultOrdering::sorted(const QList<TBAudioItemPtr> &items, const TBSort &sort) {
    if (!sort)
        return items;
    QList<TBAudioItemPtr> result = items;
    const QString key = sort->key;
    if (sort->ascending) {
        std::stable_sort(
            result.begin(), result.end(),
            [&key](const TBAudioItemPtr &a, const TBAudioItemPtr &b) { return compareBy(key, *a, *b) < 0; });
    } else {
        // The comparison is turned round instead of the ascending result, so ties keep their
        // order: A 320, B 128, C 320 gives A, C, B, where a reversal would give C, A, B.
        std::stable_sort(
            result.begin(), result.end(),
            [&key](const TBAudioItemPtr &a, const TBAudioItemPtr &b) { return compareBy(key, *a, *b) > 0; });
    }
    return result;
}

TBDoubleClickAction TBResultOrdering::doubleClickAction(qint64 row, qint64 rowCount,
                                                        qint64 downloadOnDoubleClick, bool altPressed) {
    if (row < 0 || row >= rowCount)
        return TBDoubleClickAction::Nothing;
    if (downloadOnDoubleClick == 0 && !altPressed)
        return TBDoubleClickAction::Play;
    return TBDoubleClickAction::Download;
}

bool TBResultOrdering::altAfterKeyEvent(bool altPressed, Qt::KeyboardModifiers modifiers, int key) {
    if (modifiers.testFlag(Qt::AltModifier))
        return true;
    if (key == Qt::Key_Alt)
        return false;
    return altPressed;
}

bool TBResultOrdering::addListButtonEnabled(const QList<TBAudioItemPtr> &results,
                                            const QList<int> &selectedRows, const HasDownload &hasDownload) {
    // A set, so that a row named several times in the selection counts once.
    QSet<int> rows;
    for (int row : selectedRows) {
        if (row >= 0 && row < results.size())
            rows.insert(row);
    }
    if (rows.size() <= 1)
        return false;
    qsizetype withoutDownload = rows.size();
    for (int row : std::as_const(rows)) {
        // A null track, or a missing callback, counts as having no download.
        if (results.at(row) && hasDownload && hasDownload(*results.at(row)))
            --withoutDownload;
    }
    return withoutDownload > 1;
}
