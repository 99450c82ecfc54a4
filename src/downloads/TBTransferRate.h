#pragma once

#include <QtGlobal>

#include <deque>
#include <functional>
#include <optional>

// How fast one transfer goes: the bytes it gained over the last few seconds
// (a moving window ending now, so a stalled transfer falls to 0 within the
// window). The clock is a steady one in
// milliseconds; tests give their own.
class TBTransferRate {
public:
    using Clock = std::function<qint64()>;
    static constexpr qint64 defaultWindowMs = 5000;
    // No speed is told from less than this: the first moments of a transfer
    // are its connection's, not its speed.
    static constexpr qint64 shortestSpanMs = 1000;

    explicit TBTransferRate(Clock clock = {}, qint64 windowMs = defaultWindowMs);

    void setClock(Clock clock);
    // Forgets what was measured: the transfer starts or goes on after a pause.
    void restart();
    // The transfer's whole count of bytes, now.
    void add(qint64 totalBytes);

    // Bytes per second over the window up to now; no value before a second
    // has been measured.
    std::optional<double> bytesPerSecond() const;

private:
    struct Sample {
        qint64 ms = 0;
        qint64 bytes = 0;
    };
    // The sample the window starts from at `now`: the newest one at or before
    // its start, else the oldest.
    const Sample &base(qint64 now) const;

    Clock m_clock;
    qint64 m_windowMs = defaultWindowMs;
    std::deque<Sample> m_samples;
};
