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
class TBTrackNavigator {
public:
    static constexpr qint64 noRow = -1;
    // Within this many seconds of a track's start, "previous" goes back a track;
    // later it returns to the start of the same track.
    static constexpr qint64 previousTrackSeconds = 3;

    enum class Action {
        Play,    // start the track of `row`
        Stop,    // pause; the current track stays current
        Restart, // go back to the start of the current track
    };
    struct Step {
        Action action = Action::Stop;
        qint64 row = noRow;
        bool operator==(const Step &other) const = default;
    };

    TBTrackNavigator(const QList<TBAudioItemPtr> &results, const QList<TBAudioItemPtr> &shuffleResults,
                     const TBAudioItemPtr &currentAudioItem, bool shuffle);

    // The row of the results whose track has the current track's address (the
    // last one when several have it), or noRow.
    static qint64 currentAudioRow(const QList<TBAudioItemPtr> &results,
                                  const TBAudioItemPtr &currentAudioItem);
    qint64 currentAudioRow() const;
    bool isValidRow(qint64 row) const { return row >= 0 && row < m_results.size(); }

    // The row of the current track's neighbour in the shuffle list, which wraps
    // around at both ends: row 0 when the current track is not in that list,
    // noRow when the neighbour is no longer among the results.
    qint64 shuffleRowForward(bool forward) const;

    // The next track, or a stop after the last row (no wrap-around in table order).
    Step next() const;
    // The previous track within the first seconds of a track, else a restart.
    Step previous(qint64 elapsedSeconds) const;
    // At the end of a track: the next one when automatic advance is on, else a stop.
    Step endOfTrack(bool autoPlayNextTrack) const;

    // Whether the next and previous buttons are enabled.
    bool nextEnabled() const;
    bool previousEnabled() const;

private:
    QList<TBAudioItemPtr> m_results;
    QList<TBAudioItemPtr> m_shuffleResults;
    TBAudioItemPtr m_current;
    bool m_shuffle = false;
};
