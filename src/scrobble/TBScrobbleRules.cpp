/*
 * Measures playing time without a timer of its own: m_playedBefore holds the finished stretches,
 * and the running one is counted from m_playingSince whenever asked. The caller reports changes
 * through setPlaying(), waits for msUntilDue() and then calls take().
 */
#include "scrobble/TBScrobbleRules.h"

#include <QElapsedTimer>

#include <algorithm>

TBScrobbleRules::TBScrobbleRules(Clock clock) : m_clock(std::move(clock)) {
    if (!m_clock) {
        // The timer is shared because std::function needs a callable that can be copied; copies of
        // the clock then agree.
        m_clock = [timer = std::make_shared<QElapsedTimer>()] {
            if (!timer->isValid())
                timer->start();
            return timer->elapsed();
        };
    }
}

qint64 TBScrobbleRules::now() const {
    return m_clock();
}

void TBScrobbleRules::start(const TBListen &listen, bool playing) {
    m_listen = listen;
    m_taken = false;
    m_playedBefore = 0;
    m_playing = playing;
    m_playingSince = now();
}

void TBScrobbleRules::clear() {
    m_listen.reset();
    m_playing = false;
    m_taken = false;
    m_playedBefore = 0;
}

void TBScrobbleRules::setPlaying(bool playing) {
    // Repeated reports of the same state must change nothing: a second true would move
    // m_playingSince and lose the time played since.
    if (!m_listen || playing == m_playing)
        return;
    if (playing)
        m_playingSince = now();
    else
        m_playedBefore += std::max<qint64>(0, now() - m_playingSince);
    m_playing = playing;
}

qint64 TBScrobbleRules::playedMs() const {
    if (!m_listen)
        return 0;
    return m_playedBefore + (m_playing ? std::max<qint64>(0, now() - m_playingSince) : 0);
}

qint64 TBScrobbleRules::thresholdMs(qint64 durationSeconds) {
    if (durationSeconds < minimumDurationSeconds)
        return -1;
    // 200 seconds need 100000 ms; 600 seconds would need 300000 and are capped at 240000.
    return std::min(durationSeconds * 1000 / 2, maximumWaitSeconds * 1000);
}

qint64 TBScrobbleRules::msUntilDue() const {
    if (!m_listen || m_taken)
        return -1;
    const qint64 threshold = thresholdMs(m_listen->durationSeconds);
    if (threshold < 0)
        return -1;
    return std::max<qint64>(0, threshold - playedMs());
}

std::optional<TBListen> TBScrobbleRules::take() {
    if (msUntilDue() != 0)
        return std::nullopt;
    // m_listen stays, so hasTrack() remains true and the follower can recognise a repeat.
    m_taken = true;
    return m_listen;
}
