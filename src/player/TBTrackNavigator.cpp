/*
 * Works out the next or previous step from copies of the lists and the queue's state taken at
 * construction. Nothing here changes them, so a new navigator is needed once the current track, a
 * list or the queue changes. Queue rules are tested first; otherwise a row is computed from the
 * last list track and must pass isValidRow() before it becomes a Play.
 */
#include "player/TBTrackNavigator.h"

#include "core/TBAudioItem.h"

// Without queue data the current track doubles as the list track, so the list goes on from it.
TBTrackNavigator::TBTrackNavigator(const QList<TBAudioItemPtr> &results,
                                   const QList<TBAudioItemPtr> &shuffleResults,
                                   const TBAudioItemPtr &currentAudioItem, bool shuffle)
    : TBTrackNavigator(results, shuffleResults, currentAudioItem, shuffle, Queue{0, currentAudioItem}) {}

TBTrackNavigator::TBTrackNavigator(const QList<TBAudioItemPtr> &results,
                                   const QList<TBAudioItemPtr> &shuffleResults,
                                   const TBAudioItemPtr &currentAudioItem, bool shuffle, const Queue &queue)
    : m_results(results), m_shuffleResults(shuffleResults), m_current(currentAudioItem), m_shuffle(shuffle),
      m_queue(queue) {}

qint64 TBTrackNavigator::currentAudioRow(const QList<TBAudioItemPtr> &results,
                                         const TBAudioItemPtr &currentAudioItem) {
    if (!currentAudioItem)
        return noRow;
    // Searched from the end: with the same address in rows 1 and 4 the result is 4, and next()
    // moves on to row 5.
    for (qint64 row = results.size() - 1; row >= 0; --row) {
        const TBAudioItemPtr &item = results.at(row);
        if (item && item->url() == currentAudioItem->url())
            return row;
    }
    return noRow;
}

qint64 TBTrackNavigator::currentAudioRow() const {
    return currentAudioRow(m_results, m_current);
}

qint64 TBTrackNavigator::shuffleRowForward(bool forward) const {
    const qint64 count = m_shuffleResults.size();
    const TBAudioItemPtr &from = m_queue.listTrack;
    const qint64 index = from ? m_shuffleResults.indexOf(from) : -1;
    if (index < 0)
        return 0;
    qint64 neighbour = 0;
    // With five entries, forward from index 4 gives 0 and back from index 0 gives 4.
    if (forward)
        neighbour = index + 1 == count ? 0 : index + 1;
    else
        neighbour = (index == 0 ? count : index) - 1;
    const qint64 row = m_results.indexOf(m_shuffleResults.at(neighbour));
    return row < 0 ? noRow : row;
}

TBTrackNavigator::Step TBTrackNavigator::next() const {
    if (m_queue.queued > 0)
        return {Action::PlayQueued, noRow};
    // A list track missing from the results gives -1 + 1, so row 0 plays; after the last row the
    // sum equals the size and fails the check below.
    const qint64 row = m_shuffle ? shuffleRowForward(true) : anchorRow() + 1;
    if (!isValidRow(row))
        return {Action::Stop, noRow};
    return {Action::Play, row};
}

TBTrackNavigator::Step TBTrackNavigator::previous(qint64 elapsedSeconds) const {
    if (m_queue.currentFromQueue || m_queue.earlierFromQueue) {
        if (elapsedSeconds < previousTrackSeconds && m_queue.hasEarlier)
            return {Action::PlayEarlier, noRow};
        return {Action::Restart, noRow};
    }
    const qint64 current = anchorRow();
    // From row 0 this gives -1, which is not valid, so the track restarts.
    const qint64 row = m_shuffle ? shuffleRowForward(false) : (current < 0 ? noRow : current - 1);
    if (elapsedSeconds < previousTrackSeconds && isValidRow(row))
        return {Action::Play, row};
    return {Action::Restart, noRow};
}

TBTrackNavigator::Step TBTrackNavigator::endOfTrack(bool autoPlayNextTrack) const {
    if (autoPlayNextTrack)
        return next();
    return {Action::Stop, noRow};
}

bool TBTrackNavigator::nextEnabled() const {
    if (m_queue.queued > 0)
        return true;
    if (!m_current)
        return false;
    if (m_results.size() > 1 && m_shuffle)
        return true;
    // Row -1 for a missing list track also differs from the last row, which matches next()
    // starting at row 0.
    return !m_results.isEmpty() && anchorRow() != m_results.size() - 1;
}

bool TBTrackNavigator::previousEnabled() const {
    return m_current != nullptr;
}
