/*
 * Holds the tracks of a search as a table model, keeps them in the chosen order and works in file
 * sizes that arrive later from probes. m_unsortedResults has the tracks as they were listed, and
 * m_results, the rows on show, is sorted from it; publish() brings the rows to a new list with the
 * smallest model change it can. A size found for a vkID leads through m_tracksByVkID and m_places
 * to its row, gives the track its kbps, and then either moves the row or drops it under the
 * minimum. While the sort is by size or kbps, probe answers wait in m_pendingAnswers and are
 * applied together. Whatever changes the list or the sort applies the waiting answers first,
 * because they belong to the rows and the order of before.
 */
#include "search/TBResultList.h"

#include "core/TBAudioItem.h"
#include "core/TBSettingValue.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "search/TBBitrate.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <utility>

TBResultList::TBResultList(QObject *parent) : QAbstractTableModel(parent) {
    connect(new TBSettingValue<qint64>(TBSettings::FilterKbps, this), &TBLiveSetting::changed, this,
            &TBResultList::settingsChanged);
    // Each batch is one run of the timer: probeAnswered() starts it, applyProbeAnswers() stops it.
    m_answerBatch.setSingleShot(true);
    m_answerBatch.setInterval(ProbeAnswerBatchMs);
    connect(&m_answerBatch, &QTimer::timeout, this, &TBResultList::applyProbeAnswers);
}

QString TBResultList::sortKey(int column) {
    switch (column) {
    case ArtistColumn:
        return TBResultOrdering::kArtist;
    case TitleColumn:
        return TBResultOrdering::kTitle;
    case DurationColumn:
        return TBResultOrdering::kDuration;
    case KbpsColumn:
        return TBResultOrdering::kKbps;
    case SizeColumn:
        return TBResultOrdering::kSize;
    default:
        return {};
    }
}

int TBResultList::columnForSortKey(const QString &key) {
    for (int column = 0; column < ColumnCount; ++column) {
        // Columns that cannot be sorted have an empty sortKey(), so without the check an empty key
        // would match the first of them instead of giving -1.
        if (!key.isEmpty() && sortKey(column) == key)
            return column;
    }
    return -1;
}

TBAudioItemPtr TBResultList::audioItem(int row) const {
    return row >= 0 && row < m_results.size() ? m_results.at(row) : nullptr;
}

int TBResultList::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_results.size());
}

int TBResultList::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TBResultList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_results.size())
        return {};
    const TBAudioItemPtr &track = m_results.at(index.row());
    switch (role) {
    case TrackRole:
        return QVariant::fromValue(track);
    case SizeRole:
        return track->size();
    case KbpsRole:
        return track->kbps();
    case DownloadStateRole: {
        // No queue or no entry for the track gives an invalid QVariant, which a delegate can tell
        // from each real status.
        const TBDownloadItem *entry = m_downloads ? m_downloads->entryFor(*track) : nullptr;
        return entry ? QVariant::fromValue(quint64(entry->status())) : QVariant();
    }
    case Qt::DisplayRole:
        break;
    default:
        return {};
    }
    switch (index.column()) {
    case ArtistColumn:
        return track->artist();
    case TitleColumn:
        return track->title();
    case DurationColumn:
        return track->duration();
    case KbpsColumn:
        return track->kbps();
    case SizeColumn:
        return track->size();
    default:
        return {};
    }
}

QVariant TBResultList::headerData(int section, Qt::Orientation orientation, int role) const {
    // Indexed by column number, so the order must follow the column enum; a null entry is a column
    // without a heading.
    static const char *const kTitles[ColumnCount] = {nullptr,           "COLUMN_ARTIST", "COLUMN_TITLE",
                                                     "COLUMN_DURATION", "COLUMN_KBPS",   "COLUMN_SIZE"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount ||
        !kTitles[section])
        return {};
    return tbText(kTitles[section]);
}

// Turns the rows into `next` by insertions alone. The whole list is checked before the first row
// is touched, so false means that nothing has changed and publish() can go on to another way. With
// rows A, B the list A, X, Y, B is accepted and X, Y go in as one run at rows 1 to 2; B, A, X is
// refused at B, a known track out of turn.
bool TBResultList::insertRowsOf(const QList<TBAudioItemPtr> &next) {
    // Every row stays, in its order, and the other tracks of `next` are new.
    QSet<const TBAudioItem *> old;
    old.reserve(m_results.size());
    for (const TBAudioItemPtr &item : std::as_const(m_results))
        old.insert(item.get());
    qsizetype matched = 0;
    for (const TBAudioItemPtr &item : next) {
        if (matched < m_results.size() && item == m_results.at(matched))
            ++matched;
        else if (old.contains(item.get()))
            return false;
    }
    // Some old row is missing from `next`, so insertions would not be enough.
    if (matched != m_results.size())
        return false;
    // A run of neighbouring new rows at a time, from the top.
    for (int row = 0; row < next.size();) {
        // Going from the top, the rows above `row` already agree with `next`, so a position in
        // `next` is also the row to insert at.
        if (old.contains(next.at(row).get())) {
            ++row;
            continue;
        }
        int last = row;
        while (last + 1 < next.size() && !old.contains(next.at(last + 1).get()))
            ++last;
        beginInsertRows(QModelIndex(), row, last);
        // Makes room with null entries for the whole run, filled by the copy before
        // endInsertRows() lets the views read them.
        m_results.insert(row, last - row + 1, nullptr);
        std::copy(next.cbegin() + row, next.cbegin() + last + 1, m_results.begin() + row);
        endInsertRows();
        row = last + 1;
    }
    return true;
}

// Tries the gentlest change first: insertion, then removal and reordering, and a model reset only
// when neither fits. A reset costs the views their selection and persistent indexes. An empty
// `next` over existing rows takes the second way and removes them all.
void TBResultList::publish(QList<TBAudioItemPtr> next) {
    m_rowIndexValid = false;
    // The same rows and more: the new ones are inserted (a further page).
    if (!m_results.isEmpty() && next.size() > m_results.size() && insertRowsOf(next)) {
        // Once more, since a slot called during the insertion may have had the row index rebuilt
        // from a half-changed list.
        m_rowIndexValid = false;
        Q_EMIT resultsChanged();
        return;
    }
    // Some of the same tracks, in the same or another order: the rows of the
    // others go, then the rest move (selection and persistent indexes follow
    // their tracks).
    if (!m_results.isEmpty() && next.size() <= m_results.size()) {
        QHash<const TBAudioItem *, int> position;
        position.reserve(next.size());
        for (int row = 0; row < next.size(); ++row)
            position.insert(next.at(row).get(), row);
        // A track named twice in `next` leaves fewer keys than entries; one row could then not be
        // mapped to one place, and the reset takes over.
        bool subset = position.size() == next.size();
        std::vector<bool> listed(subset ? size_t(next.size()) : 0);
        qsizetype kept = 0;
        for (int row = 0; subset && row < m_results.size(); ++row) {
            const auto it = position.constFind(m_results.at(row).get());
            if (it == position.cend())
                continue;
            // A track met a second time among the old rows also ends the attempt, as two rows
            // cannot move to one place.
            subset = !listed[size_t(*it)];
            listed[size_t(*it)] = true;
            ++kept;
        }
        // As many matches as entries means that `next` brings nothing new.
        if (subset && kept == next.size()) {
            if (next == m_results) {
                // The same list: its cells may have changed.
                Q_EMIT dataChanged(index(0, 0), index(int(next.size()) - 1, ColumnCount - 1));
            } else {
                removeRowsNotIn(position);
                if (m_results != next) {
                    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
                    // The new places are worked out while m_results still has the old order, since
                    // the old row number is what leads to the track. Rows that had to go are
                    // already gone, so `position` knows each remaining track.
                    const QModelIndexList before = persistentIndexList();
                    QModelIndexList after;
                    after.reserve(before.size());
                    for (const QModelIndex &old : before)
                        after << index(position.value(m_results.at(old.row()).get()), old.column());
                    m_results = std::move(next);
                    changePersistentIndexList(before, after);
                    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
                }
            }
            m_rowIndexValid = false;
            Q_EMIT resultsChanged();
            return;
        }
    }

    beginResetModel();
    m_results = std::move(next);
    endResetModel();
    m_rowIndexValid = false;
    Q_EMIT resultsChanged();
}

// Working upwards leaves the numbers of the rows still to be looked at unchanged. Of rows 0 to 4
// with 0 and 3 kept, row 4 goes first, then rows 1 to 2 in one step.
void TBResultList::removeRowsNotIn(const QHash<const TBAudioItem *, int> &kept) {
    // From the bottom, a run of neighbouring rows at a time.
    for (int last = int(m_results.size()) - 1; last >= 0;) {
        if (kept.contains(m_results.at(last).get())) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !kept.contains(m_results.at(first - 1).get()))
            --first;
        beginRemoveRows(QModelIndex(), first, last);
        m_results.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
}

void TBResultList::downloadChanged(const TBAudioItem &track) {
    for (int row = 0; row < m_results.size(); ++row) {
        const TBAudioItem &shown = *m_results.at(row);
        // The same file can stand in several rows as different objects, so the scan does not stop
        // at the first match. A track without a vkID matches only itself.
        if (&shown == &track || (track.hasVkID() && shown.vkIDKey() == track.vkIDKey())) {
            const QModelIndex cell = index(row, ActionsColumn);
            Q_EMIT dataChanged(cell, cell, {DownloadStateRole});
        }
    }
}

void TBResultList::emitProbedCells(qsizetype row) {
    // No roles are named, which means all of them, so readers of SizeRole and KbpsRole are told as
    // well.
    Q_EMIT dataChanged(index(int(row), SizeColumn), index(int(row), SizeColumn));
    Q_EMIT dataChanged(index(int(row), KbpsColumn), index(int(row), KbpsColumn));
}

bool TBResultList::byVkID(const TBAudioItem *a, const TBAudioItem *b) {
    return a->vkIDKey() < b->vkIDKey();
}

// Finds the tracks by binary search, which needs m_tracksByVkID sorted by byVkID(). The span
// points into that vector and ends with the next replaceResults(), appendResults() or
// clearResults().
std::span<const TBAudioItem *const> TBResultList::tracksOf(const QString &vkID) const {
    using Key = TBAudioItem::VkIDKey;
    struct ByKey {
        bool operator()(const TBAudioItem *track, const Key &key) const { return track->vkIDKey() < key; }
        bool operator()(const Key &key, const TBAudioItem *track) const { return key < track->vkIDKey(); }
    };
    const auto [first, end] = std::equal_range(m_tracksByVkID.cbegin(), m_tracksByVkID.cend(),
                                               TBAudioItem::vkIDKeyOf(vkID), ByKey());
    return {first, end};
}

qsizetype TBResultList::lastRowOf(const QString &vkID) {
    // The index is rebuilt only on the first lookup after a change. All rows are set to -1 first,
    // so a track that is known but no longer shown, such as a filtered one, counts as having no
    // row.
    if (!m_rowIndexValid) {
        for (Place &place : m_places)
            place.row = -1;
        for (qsizetype row = 0; row < m_results.size(); ++row)
            m_places[m_results.at(row).get()].row = qint32(row);
        m_rowIndexValid = true;
    }
    // Every track of results is one of the list's, whose tracks of each vkID are known.
    qsizetype last = -1;
    for (const TBAudioItem *track : tracksOf(vkID))
        last = qMax<qsizetype>(last, m_places.value(track).row);
    return last;
}

qint64 TBResultList::filterKbps() {
    // Read once and kept, as each answer asks for it; settingsChanged() and replaceResults() make
    // it be read again.
    if (!m_filterKbps)
        m_filterKbps = TBSettings::integerValue(TBSettings::FilterKbps);
    return *m_filterKbps;
}

void TBResultList::settingsChanged() {
    // Answers that arrived before the change were judged by the old minimum.
    applyProbeAnswers();
    m_filterKbps.reset();
}

void TBResultList::replaceResults(const QList<TBAudioItemPtr> &items) {
    applyProbeAnswers();
    QList<TBAudioItemPtr> results = items;
    // The rest of the class dereferences its tracks without a check, so nulls are kept out here
    // and in appendResults().
    results.removeAll(nullptr);
    m_unsortedResults = results;
    m_places.clear();
    m_places.reserve(results.size());
    m_rowIndexValid = false;
    m_tracksByVkID.clear();
    m_tracksByVkID.reserve(size_t(results.size()));
    // The rank is the place in the listing and decides between equal sizes or kbps; -1 stands
    // until lastRowOf() fills in the row.
    for (qsizetype rank = 0; rank < results.size(); ++rank)
        m_places.insert(results.at(rank).get(), {qint32(rank), -1});
    // Filled backwards so that the stable sort leaves the last listed track first within a vkID:
    // a1, b, a2 goes in as a2, b, a1 and, if a's key is the smaller, comes out as a2, a1, b.
    for (qsizetype rank = results.size() - 1; rank >= 0; --rank)
        m_tracksByVkID.push_back(results.at(rank).get());
    std::stable_sort(m_tracksByVkID.begin(), m_tracksByVkID.end(), byVkID);
    m_filterKbps.reset();
    m_filteredItems = {};
    m_listed = 0;
    m_total = 0;
    sortResults();
    // Must follow sortResults(), because the shuffle starts from the rows in m_results.
    remakeShuffleResults();
}

void TBResultList::didReceiveResponse(qint64 expectedContentLength, const QString &vkID) {
    if (m_pendingAnswers.empty() && !sortedBySizeOrKbps()) {
        receiveNow(expectedContentLength, vkID);
        return;
    }
    // This answer is not held back, but it goes through the queue so that those waiting before it
    // are applied first; false means that no probeFinished follows for it.
    m_pendingAnswers.push_back({vkID, expectedContentLength, false});
    applyProbeAnswers();
}

void TBResultList::probeAnswered(const QString &vkID, std::optional<qint64> expectedContentLength) {
    if (m_pendingAnswers.empty() && !sortedBySizeOrKbps()) {
        // A probe without a length changes no track, yet it is still reported as finished.
        if (expectedContentLength)
            receiveNow(*expectedContentLength, vkID);
        Q_EMIT probeFinished(vkID);
        return;
    }
    m_pendingAnswers.push_back({vkID, expectedContentLength, true});
    // A running timer is not started again, so a steady stream of answers cannot put the batch
    // off: the first one waits one interval at most.
    if (!m_answerBatch.isActive())
        m_answerBatch.start();
}

void TBResultList::applyProbeAnswers() {
    m_answerBatch.stop();
    if (m_pendingAnswers.empty())
        return;
    // The queue is emptied before any signal goes out; a handler that leads back here, for
    // instance through sortResults(), then finds nothing to apply twice.
    const std::vector<ProbeAnswer> answers = std::exchange(m_pendingAnswers, {});
    if (sortedBySizeOrKbps()) {
        applySortedAnswers(answers);
    } else {
        for (const ProbeAnswer &answer : answers) {
            if (answer.expectedContentLength)
                receiveNow(*answer.expectedContentLength, answer.vkID);
        }
    }
    // Last: a handler may start a search or even destroy this controller.
    const QPointer<TBResultList> alive(this);
    for (const ProbeAnswer &answer : answers) {
        if (!alive)
            return;
        if (answer.notify)
            Q_EMIT probeFinished(answer.vkID);
    }
}

// Gives a whole batch its sizes and then changes the model once, instead of moving a row for each
// answer. m_results stays as it is until the end, so the row numbers in rowOf hold throughout the
// loop.
void TBResultList::applySortedAnswers(const std::vector<ProbeAnswer> &answers) {
    if (m_results.isEmpty())
        return;
    // The rows of the batch's start; a track dropped meanwhile loses its row.
    QHash<const TBAudioItem *, qsizetype> rowOf;
    rowOf.reserve(m_results.size());
    for (qsizetype row = 0; row < m_results.size(); ++row)
        rowOf.insert(m_results.at(row).get(), row);
    QSet<const TBAudioItem *> changed;
    QSet<const TBAudioItem *> dropped;
    const qint64 minimum = filterKbps();

    for (const ProbeAnswer &answer : answers) {
        if (!answer.expectedContentLength)
            continue;
        const qint64 length = *answer.expectedContentLength;
        // The rows in the sort are in standsBefore's order, so the last one
        // is the greatest.
        const TBAudioItem *last = nullptr;
        // Compared by the current values and not by the old rows, because an earlier answer of
        // this batch may already have changed a track's place.
        for (const TBAudioItem *track : tracksOf(answer.vkID)) {
            if (rowOf.contains(track) && (!last || standsBefore(*last, *track)))
                last = track;
        }
        if (!last)
            continue;
        QList<const TBAudioItem *> targets{last};
        for (const TBAudioItem *track : tracksOf(answer.vkID)) {
            // Other rows of the same file that still lack a size get it too.
            if (track != last && track->size() == 0 && track->url() == last->url() && rowOf.contains(track))
                targets.append(track);
        }
        for (const TBAudioItem *target : std::as_const(targets)) {
            const TBAudioItemPtr &item = m_results.at(rowOf.value(target));
            item->setSize(length);
            const qint64 kbps = TBBitrate::kbps(item->size(), item->duration());
            if (TBBitrate::isFilteredOut(kbps, minimum)) {
                // Taken out of rowOf, the track can no longer be picked by a later answer, and
                // rowOf.size() is the number of rows left. It may also have been kept by an
                // earlier answer of this batch, hence the removal from `changed`.
                rowOf.remove(target);
                changed.remove(target);
                dropped.insert(target);
                m_filteredItems.append(item);
                Q_EMIT trackFiltered(rowOf.size());
            } else {
                item->setKbps(kbps);
                changed.insert(target);
            }
        }
    }
    if (changed.isEmpty() && dropped.isEmpty())
        return;

    // One answer that keeps its track: the row moves, or its cells change.
    if (dropped.isEmpty() && changed.size() == 1) {
        moveIntoPlace(rowOf.value(*changed.cbegin()));
        return;
    }

    // The tracks not answered are still in order: the answered ones, put in
    // order among themselves, merge into them.
    QList<TBAudioItemPtr> staying;
    QList<TBAudioItemPtr> moving;
    staying.reserve(m_results.size());
    moving.reserve(changed.size());
    for (const TBAudioItemPtr &item : std::as_const(m_results)) {
        if (dropped.contains(item.get()))
            continue;
        (changed.contains(item.get()) ? moving : staying).append(item);
    }
    const auto before = [this](const TBAudioItemPtr &a, const TBAudioItemPtr &b) {
        return standsBefore(*a, *b);
    };
    // For example, sizes 0, 0, 5, 9 ascending, where the first two become 7 and 3: 5 and 9 stay, 3
    // and 7 are sorted, and the merge gives 3, 5, 7, 9.
    std::sort(moving.begin(), moving.end(), before);
    QList<TBAudioItemPtr> merged;
    merged.reserve(staying.size() + moving.size());
    std::merge(staying.cbegin(), staying.cend(), moving.cbegin(), moving.cend(), std::back_inserter(merged),
               before);

    if (!dropped.isEmpty()) {
        m_unsortedResults.removeIf(
            [&dropped](const TBAudioItemPtr &item) { return dropped.contains(item.get()); });
    } else if (merged == m_results) {
        // Nothing moved: only the answered rows' cells change.
        for (qsizetype row = 0; row < m_results.size(); ++row) {
            if (!changed.contains(m_results.at(row).get()))
                continue;
            emitProbedCells(row);
        }
        return;
    }
    publish(std::move(merged));
    Q_EMIT orderChanged();
}

void TBResultList::receiveNow(qint64 expectedContentLength, const QString &vkID) {
    // The last track with this vkID: the one a newer search may have brought.
    const qsizetype index = lastRowOf(vkID);
    if (index < 0)
        return;
    // A file listed more than once (a wall lists a reposted track again) gets
    // its size on each of its rows that still lacks one, not only on the last.
    QList<const TBAudioItem *> repeats;
    const TBAudioItem *answered = m_results.at(index).get();
    // Collected before the first size is applied, since that can move or remove rows; each
    // repeat's row is then looked up afresh.
    for (const TBAudioItem *track : tracksOf(vkID)) {
        if (track != answered && track->size() == 0 && track->url() == answered->url())
            repeats.append(track);
    }
    applyProbedSize(index, expectedContentLength);
    for (const TBAudioItem *repeat : std::as_const(repeats)) {
        const auto row = std::find_if(m_results.cbegin(), m_results.cend(),
                                      [repeat](const TBAudioItemPtr &item) { return item.get() == repeat; });
        if (row != m_results.cend())
            applyProbedSize(row - m_results.cbegin(), expectedContentLength);
    }
}

void TBResultList::applyProbedSize(qsizetype index, qint64 expectedContentLength) {
    // A copy of the pointer, not a reference, because publish() and moveIntoPlace() change the
    // list it comes from.
    const TBAudioItemPtr item = m_results.at(index);
    item->setSize(expectedContentLength);
    const qint64 kbps = TBBitrate::kbps(item->size(), item->duration());
    const qint64 minimum = filterKbps();

    if (TBBitrate::isFilteredOut(kbps, minimum)) {
        QList<TBAudioItemPtr> results = m_results;
        results.removeAll(item);
        QList<TBAudioItemPtr> unsorted = m_unsortedResults;
        unsorted.removeAll(item);
        m_unsortedResults = std::move(unsorted);
        // m_places and m_tracksByVkID keep plain pointers to the dropped track, and tracksOf()
        // still returns it; this list keeps it alive for them.
        m_filteredItems.append(item);
        Q_EMIT trackFiltered(results.size());
        publish(std::move(results));
        return;
    }

    item->setKbps(kbps);
    if (sortedBySizeOrKbps()) {
        moveIntoPlace(index);
    } else {
        emitProbedCells(index);
    }
}

bool TBResultList::sortedBySizeOrKbps() const {
    return m_sort && (m_sort->key == TBResultOrdering::kKbps || m_sort->key == TBResultOrdering::kSize);
}

// Needs m_sort to be set, which sortedBySizeOrKbps() ensures for its callers. Equal values go by
// rank, whichever the direction, so no two tracks tie. It has to agree with the order of
// TBResultOrdering::sorted(), or the binary search and the merge would work on unordered rows.
bool TBResultList::standsBefore(const TBAudioItem &a, const TBAudioItem &b) const {
    const bool bySize = m_sort->key == TBResultOrdering::kSize;
    const qint64 keyA = bySize ? a.size() : a.kbps();
    const qint64 keyB = bySize ? b.size() : b.kbps();
    if (keyA != keyB)
        return m_sort->ascending ? keyA < keyB : keyA > keyB;
    return m_places.value(&a).rank < m_places.value(&b).rank;
}

// Moves one row whose value has changed, while the others are still in order. With 10, 20, 30, 40
// ascending and the first becoming 35, the others are 20, 30, 40; 30 stands before 35 and 40 does
// not, so `to` is 2 and the rows become 20, 30, 35, 40.
void TBResultList::moveIntoPlace(qsizetype from) {
    const TBAudioItemPtr item = m_results.at(from);
    // The other rows are in order: the item goes before the first of them
    // that does not stand before it (rows counted without the item).
    qsizetype low = 0;
    qsizetype high = m_results.size() - 1;
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        // `middle` counts the rows without the moved one, so from its old place on the real row is
        // one further.
        if (standsBefore(*m_results.at(middle < from ? middle : middle + 1), *item))
            low = middle + 1;
        else
            high = middle;
    }
    const qsizetype to = low;
    if (to == from) {
        emitProbedCells(from);
        return;
    }
    // The rows in between shift by one; persistent indexes follow their tracks.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    const qsizetype first = qMin(from, to);
    const qsizetype last = qMax(from, to);
    // Moving down pulls the rows in between up by one, moving up pushes them down by one.
    const int shift = from < to ? -1 : 1;
    for (const QModelIndex &old : before) {
        int row = old.row();
        if (row == from)
            row = int(to);
        else if (row >= first && row <= last)
            row += shift;
        after << index(row, old.column());
    }
    m_results.move(from, to);
    m_rowIndexValid = false;
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    Q_EMIT dataChanged(index(int(to), KbpsColumn), index(int(to), SizeColumn));
    Q_EMIT resultsChanged();
    Q_EMIT orderChanged();
}

// Only the sort is set here; the rows follow with the next sortResults().
void TBResultList::restoreSort() {
    applyProbeAnswers();
    m_sort = TBResultOrdering::sortFromSettings(TBSettings::stringValue(TBSettings::SortDescriptorColumn),
                                                TBSettings::boolValue(TBSettings::SortDescriptorAscending));
    Q_EMIT sortChanged(m_sort);
}

void TBResultList::clickSortColumn(const QString &key) {
    if (!TBResultOrdering::isSortKey(key))
        return;
    // Waiting answers are merged into rows that still stand in the old order, so they must be
    // applied before m_sort changes.
    applyProbeAnswers();
    m_sort = TBResultOrdering::sortAfterHeaderClick(m_sort, key);
    TBSettings::setValue(TBSettings::SortDescriptorColumn, TBResultOrdering::settingsColumn(m_sort));
    TBSettings::setValue(TBSettings::SortDescriptorAscending, TBResultOrdering::settingsAscending(m_sort));
    Q_EMIT sortChanged(m_sort);
    sortResults();
}

void TBResultList::sortResults() {
    applyProbeAnswers();
    // Starts from the listing and not from the rows, so tracks hidden by clearVisibleResults()
    // show again.
    publish(TBResultOrdering::sorted(m_unsortedResults, m_sort));
    Q_EMIT orderChanged();
}

void TBResultList::remakeShuffleResults() {
    QList<TBAudioItemPtr> shuffled = m_results;
    TBResultOrdering::shuffle(shuffled);
    m_shuffleResults = std::move(shuffled);
}

void TBResultList::appendResults(const QList<TBAudioItemPtr> &items) {
    applyProbeAnswers();
    std::vector<const TBAudioItem *> added;
    added.reserve(size_t(items.size()));
    for (const TBAudioItemPtr &item : items) {
        if (!item)
            continue;
        // Filtered tracks stay in m_places, so its size is a rank beyond those given before, and
        // new tracks come after the old ones on a tie.
        m_places.insert(item.get(), {qint32(m_places.size()), -1});
        added.push_back(item.get());
        m_unsortedResults.append(item);
        // Each at a random place among those already shuffled.
        m_shuffleResults.insert(QRandomGenerator::global()->bounded(m_shuffleResults.size() + 1), item);
    }
    // Last listed first within a vkID: the added ones reversed, and before the earlier ones.
    std::reverse(added.begin(), added.end());
    std::stable_sort(added.begin(), added.end(), byVkID);
    std::vector<const TBAudioItem *> merged;
    merged.reserve(added.size() + m_tracksByVkID.size());
    // On equal keys std::merge takes from the first range first, which puts the added tracks ahead
    // of the earlier ones.
    std::merge(added.cbegin(), added.cend(), m_tracksByVkID.cbegin(), m_tracksByVkID.cend(),
               std::back_inserter(merged), byVkID);
    m_tracksByVkID = std::move(merged);
    sortResults();
}

// replaceResults() and clearResults() zero both numbers, so they have to be set after those calls.
void TBResultList::setListed(qint64 listed, qint64 total) {
    m_listed = listed;
    m_total = total;
}

void TBResultList::clearResults() {
    applyProbeAnswers();
    m_unsortedResults.clear();
    m_places.clear();
    m_tracksByVkID = {};
    m_filteredItems.clear();
    m_shuffleResults.clear();
    m_listed = 0;
    m_total = 0;
    // Through publish: the row index of the old list must go with it, or a
    // probe answering later would look up a row that is no longer there.
    publish({});
}

// Empties only the rows: the listing, the shuffled order and the lookups stay. An answer arriving
// meanwhile finds no row and is dropped, though its probe is still reported as finished.
void TBResultList::clearVisibleResults() {
    applyProbeAnswers();
    publish({});
}
