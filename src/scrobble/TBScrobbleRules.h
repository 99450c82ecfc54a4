#pragma once

#include "scrobble/TBListen.h"

#include <QtGlobal>

#include <functional>
#include <optional>

// When a playback counts as a listen. A track of at least minimumDuration
// counts once it has played for half its length or maximumWait, whichever is
// less. Only time spent playing counts: pauses add nothing, and a seek moves
// the position without adding the time it skipped. Every start of a track is
// a playback of its own, so a repeat counts again; its listen carries the
// moment it started.
//
// The clock gives milliseconds of a steady clock; tests drive it by hand.
class TBScrobbleRules {
public:
    using Clock = std::function<qint64()>;

    static constexpr qint64 minimumDurationSeconds = 30;
    static constexpr qint64 maximumWaitSeconds = 240;

    explicit TBScrobbleRules(Clock clock = {});

    // A new playback of this track, playing or not yet.
    void start(const TBListen &listen, bool playing);
    // The playback ended (stop, or no track any more).
    void clear();
    void setPlaying(bool playing);

    bool hasTrack() const { return m_listen.has_value(); }
    bool isPlaying() const { return m_playing; }
    // Milliseconds played so far of this playback.
    qint64 playedMs() const;
    // The playing time this track needs to count; -1 when it never counts
    // (shorter than minimumDuration or of unknown length).
    static qint64 thresholdMs(qint64 durationSeconds);
    // Milliseconds of playing still needed; -1 when this playback will not
    // count (any more): no track, too short, or already taken.
    qint64 msUntilDue() const;
    // The listen once it counts, exactly once per playback.
    std::optional<TBListen> take();

private:
    qint64 now() const;

    Clock m_clock;
    std::optional<TBListen> m_listen;
    bool m_playing = false;
    bool m_taken = false;
    qint64 m_playedBefore = 0; // played up to the last pause
    qint64 m_playingSince = 0; // clock at the last start of playing
};
