#pragma once

#include "core/TBAudioItemFwd.h"

#include <QList>
#include <QtGlobal>

// Which track plays after or before the current one, in the order of the
// results table or, with shuffle on, in the order of the shuffle list. It
// decides only; the main window carries the decision out (start the row's
// track, stop, or restart the current track).
//
// Rows are indexes into the results; a row is valid when it is 0 or more and
// below the number of results. The current track's row is found by its
// address; its place in the shuffle list by identity (the same record).
//
// With a play queue, the queued tracks come first; the list then goes on
// after the last track played from it (not after a queued one), in table or
// shuffle order; "previous" goes back through the tracks played while a
// queued track is involved: the current one or the one played before it.
// Without queued tracks and with the current track from the list, every
// decision is the list's as above.
class TBTrackNavigator {
public:
    static constexpr qint64 noRow = -1;
    // Within this many seconds of a track's start, "previous" goes back a track;
    // later it returns to the start of the same track.
    static constexpr qint64 previousTrackSeconds = 3;

    enum class Action {
        Play,        // start the track of `row`
        Stop,        // pause; the current track stays current
        Restart,     // go back to the start of the current track
        PlayQueued,  // start the first queued track
        PlayEarlier, // start the last track played again
    };
    struct Step {
        Action action = Action::Stop;
        qint64 row = noRow;
        bool operator==(const Step &other) const = default;
    };

    // What the play queue adds to the decisions.
    struct Queue {
        qsizetype queued = 0;
        // The last track played from a list: the list goes on after it.
        TBAudioItemPtr listTrack;
        // The current track was taken from the queue.
        bool currentFromQueue = false;
        // Tracks played before the current one are remembered.
        bool hasEarlier = false;
        // The last of them came from the queue.
        bool earlierFromQueue = false;
    };

    TBTrackNavigator(const QList<TBAudioItemPtr> &results, const QList<TBAudioItemPtr> &shuffleResults,
                     const TBAudioItemPtr &currentAudioItem, bool shuffle);
    TBTrackNavigator(const QList<TBAudioItemPtr> &results, const QList<TBAudioItemPtr> &shuffleResults,
                     const TBAudioItemPtr &currentAudioItem, bool shuffle, const Queue &queue);

    // The row of the results whose track has the current track's address (the
    // last one when several have it), or noRow.
    static qint64 currentAudioRow(const QList<TBAudioItemPtr> &results,
                                  const TBAudioItemPtr &currentAudioItem);
    qint64 currentAudioRow() const;
    bool isValidRow(qint64 row) const { return row >= 0 && row < m_results.size(); }

    // The row of the neighbour in the shuffle list of the track the list goes
    // on from (the current one, or the last list track while a queued track
    // plays), which wraps around at both ends: row 0 when that track is not
    // in the list, noRow when the neighbour is no longer among the results.
    qint64 shuffleRowForward(bool forward) const;

    // The first queued track, else the next track of the list, or a stop
    // after the last row (no wrap-around in table order).
    Step next() const;
    // The previous track within the first seconds of a track, else a restart.
    Step previous(qint64 elapsedSeconds) const;
    // At the end of a track: the next one when automatic advance is on, else a stop.
    Step endOfTrack(bool autoPlayNextTrack) const;

    // Whether the next and previous buttons are enabled.
    bool nextEnabled() const;
    bool previousEnabled() const;

private:
    // The row of the track the list goes on from.
    qint64 anchorRow() const { return currentAudioRow(m_results, m_queue.listTrack); }

    QList<TBAudioItemPtr> m_results;
    QList<TBAudioItemPtr> m_shuffleResults;
    TBAudioItemPtr m_current;
    bool m_shuffle = false;
    Queue m_queue;
};
