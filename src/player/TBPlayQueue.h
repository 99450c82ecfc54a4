#pragma once

#include "core/TBAudioItemFwd.h"

#include <QList>
#include <QObject>

// The tracks the listener asked to hear before the list goes on ("play
// next", "add to queue"), the queued track now playing, and the tracks played
// so far (what "previous" goes back through).
//
// Tracks are held by their records, not by rows: a queued track stays
// playable when the list it came from is no longer shown. Indexes below are
// into tracks(), the tracks still waiting; the playing one is not among them.
class TBPlayQueue : public QObject {
    Q_OBJECT
public:
    // The tracks played that are remembered, the oldest forgotten first.
    static constexpr qsizetype historyLimit = 500;

    struct Played {
        TBAudioItemPtr track;
        // It was taken from the queue (not from a list).
        bool fromQueue = false;
    };

    explicit TBPlayQueue(QObject *parent = nullptr);

    const QList<TBAudioItemPtr> &tracks() const { return m_tracks; }
    bool isEmpty() const { return m_tracks.isEmpty(); }
    qsizetype size() const { return m_tracks.size(); }
    // The queued track now playing, or null while a list's track plays.
    const TBAudioItemPtr &playing() const { return m_playing; }
    void setPlaying(const TBAudioItemPtr &track);

    // Puts the tracks, in their order, before the waiting ones.
    void playNext(const QList<TBAudioItemPtr> &tracks);
    // Puts the tracks, in their order, after the waiting ones.
    void add(const QList<TBAudioItemPtr> &tracks);
    // Moves the tracks at these indexes, keeping their order among themselves,
    // to stand together before the track that was at `before` (size() and
    // beyond: at the end). Returns their indexes afterwards.
    QList<qsizetype> move(const QList<qsizetype> &indexes, qsizetype before);
    // Moves the tracks at these indexes one place up (step -1) or down (+1)
    // as a block; at either end they stay. Returns their indexes afterwards.
    QList<qsizetype> shift(const QList<qsizetype> &indexes, int step);
    void remove(const QList<qsizetype> &indexes);
    void clear();
    // Replaces the waiting tracks (a restored queue).
    void setTracks(const QList<TBAudioItemPtr> &tracks);
    // Takes the track at index out of the queue; null for an index outside it.
    TBAudioItemPtr takeAt(qsizetype index);

    const QList<Played> &history() const { return m_history; }
    void pushPlayed(const TBAudioItemPtr &track, bool fromQueue);
    // The last track played, taken off the history; null track when there is none.
    Played popPlayed();
    // Replaces the history (a restored one), oldest first; at most historyLimit are kept.
    void setHistory(const QList<Played> &history);

Q_SIGNALS:
    // The waiting tracks or the playing one changed.
    void changed();
    // A track joined the history or left it.
    void historyChanged();

private:
    // The valid indexes among these, each once, ascending.
    QList<qsizetype> validIndexes(const QList<qsizetype> &indexes) const;

    QList<TBAudioItemPtr> m_tracks;
    TBAudioItemPtr m_playing;
    QList<Played> m_history;
};
