/*
 * Keeps the waiting tracks, the queued track now playing and a bounded history. Null tracks and
 * invalid indexes are dropped on the way in, and signals go out once the lists are in their new
 * state. Taking a track, marking it as playing and recording it as played are separate calls, left
 * to the caller to combine.
 */
#include "player/TBPlayQueue.h"

#include <algorithm>

TBPlayQueue::TBPlayQueue(QObject *parent) : QObject(parent) {}

void TBPlayQueue::setPlaying(const TBAudioItemPtr &track) {
    if (m_playing == track)
        return;
    m_playing = track;
    Q_EMIT changed();
}

void TBPlayQueue::playNext(const QList<TBAudioItemPtr> &tracks) {
    QList<TBAudioItemPtr> added;
    std::copy_if(tracks.cbegin(), tracks.cend(), std::back_inserter(added),
                 [](const TBAudioItemPtr &track) { return track != nullptr; });
    if (added.isEmpty())
        return;
    m_tracks = added + m_tracks;
    Q_EMIT changed();
}

void TBPlayQueue::add(const QList<TBAudioItemPtr> &tracks) {
    // Null tracks are skipped, so only the size tells whether anything was added.
    const qsizetype before = m_tracks.size();
    std::copy_if(tracks.cbegin(), tracks.cend(), std::back_inserter(m_tracks),
                 [](const TBAudioItemPtr &track) { return track != nullptr; });
    if (m_tracks.size() != before)
        Q_EMIT changed();
}

QList<qsizetype> TBPlayQueue::validIndexes(const QList<qsizetype> &indexes) const {
    QList<qsizetype> valid;
    std::copy_if(indexes.cbegin(), indexes.cend(), std::back_inserter(valid),
                 [this](qsizetype index) { return index >= 0 && index < m_tracks.size(); });
    // With five tracks waiting, 3, 1, 3, 9 becomes 1, 3. The order matters to the callers: move()
    // searches it by halves, shift() reads the block's ends from it, and remove() walks it
    // backwards.
    std::sort(valid.begin(), valid.end());
    valid.erase(std::unique(valid.begin(), valid.end()), valid.end());
    return valid;
}

QList<qsizetype> TBPlayQueue::move(const QList<qsizetype> &indexes, qsizetype before) {
    const QList<qsizetype> moving = validIndexes(indexes);
    if (moving.isEmpty())
        return {};
    QList<TBAudioItemPtr> taken;
    QList<TBAudioItemPtr> staying;
    qsizetype insertAt = 0;
    for (qsizetype index = 0; index < m_tracks.size(); ++index) {
        if (std::binary_search(moving.cbegin(), moving.cend(), index)) {
            taken.append(m_tracks.at(index));
        } else {
            staying.append(m_tracks.at(index));
            // Counts only staying tracks, as the moved ones give up their places: moving 0 and 1
            // of A B C D before 3 counts just C, which gives C A B D and returns 1, 2.
            if (index < before)
                ++insertAt;
        }
    }
    QList<TBAudioItemPtr> reordered = staying.mid(0, insertAt) + taken + staying.mid(insertAt);
    QList<qsizetype> placed;
    for (qsizetype i = 0; i < taken.size(); ++i)
        placed.append(insertAt + i);
    if (reordered != m_tracks) {
        m_tracks = std::move(reordered);
        Q_EMIT changed();
    }
    return placed;
}

QList<qsizetype> TBPlayQueue::shift(const QList<qsizetype> &indexes, int step) {
    const QList<qsizetype> moving = validIndexes(indexes);
    if (moving.isEmpty())
        return {};
    if ((step < 0 && moving.constFirst() == 0) || (step > 0 && moving.constLast() == m_tracks.size() - 1))
        return moving;
    // `before` is an index in the old order, so moving down must pass the track after the block:
    // index 1 of A B C D goes before 3, giving A C B D.
    return move(moving, step < 0 ? moving.constFirst() - 1 : moving.constLast() + 2);
}

void TBPlayQueue::remove(const QList<qsizetype> &indexes) {
    const QList<qsizetype> removing = validIndexes(indexes);
    if (removing.isEmpty())
        return;
    // From the back, so that the indexes still to be removed stay valid.
    for (auto it = removing.crbegin(); it != removing.crend(); ++it)
        m_tracks.removeAt(*it);
    Q_EMIT changed();
}

void TBPlayQueue::clear() {
    if (m_tracks.isEmpty())
        return;
    m_tracks.clear();
    Q_EMIT changed();
}

void TBPlayQueue::setTracks(const QList<TBAudioItemPtr> &tracks) {
    m_tracks.clear();
    std::copy_if(tracks.cbegin(), tracks.cend(), std::back_inserter(m_tracks),
                 [](const TBAudioItemPtr &track) { return track != nullptr; });
    Q_EMIT changed();
}

TBAudioItemPtr TBPlayQueue::takeAt(qsizetype index) {
    if (index < 0 || index >= m_tracks.size())
        return nullptr;
    TBAudioItemPtr track = m_tracks.takeAt(index);
    Q_EMIT changed();
    return track;
}

void TBPlayQueue::pushPlayed(const TBAudioItemPtr &track, bool fromQueue) {
    if (!track)
        return;
    m_history.append({track, fromQueue});
    if (m_history.size() > historyLimit)
        m_history.remove(0, m_history.size() - historyLimit);
    Q_EMIT historyChanged();
}

TBPlayQueue::Played TBPlayQueue::popPlayed() {
    if (m_history.isEmpty())
        return {};
    const Played last = m_history.takeLast();
    Q_EMIT historyChanged();
    return last;
}

void TBPlayQueue::setHistory(const QList<Played> &history) {
    m_history.clear();
    // Null entries go before the limit is applied, so they take no places from real ones.
    std::copy_if(history.cbegin(), history.cend(), std::back_inserter(m_history),
                 [](const Played &played) { return played.track != nullptr; });
    if (m_history.size() > historyLimit)
        m_history.remove(0, m_history.size() - historyLimit);
    Q_EMIT historyChanged();
}
