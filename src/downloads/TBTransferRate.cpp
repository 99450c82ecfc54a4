#include "downloads/TBTransferRate.h"

#include <QElapsedTimer>

namespace {

// Samples closer than this to the one before the last replace the last, so
// that a transfer reporting every few kilobytes keeps a short list.
constexpr qint64 kSampleSpacingMs = 100;

qint64 steadyMilliseconds() {
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}

} // namespace

TBTransferRate::TBTransferRate(Clock clock, qint64 windowMs) : m_windowMs(windowMs) {
    setClock(std::move(clock));
}

void TBTransferRate::setClock(Clock clock) {
    m_clock = clock ? std::move(clock) : Clock(&steadyMilliseconds);
    m_samples.clear();
}

void TBTransferRate::restart() {
    m_samples.clear();
}

void TBTransferRate::add(qint64 totalBytes) {
    const qint64 now = m_clock();
    if (m_samples.size() >= 2 && now - m_samples[m_samples.size() - 2].ms < kSampleSpacingMs)
        m_samples.back() = {now, totalBytes};
    else
        m_samples.push_back({now, totalBytes});
    // One sample at or before the window's start is kept as its base.
    while (m_samples.size() >= 2 && m_samples[1].ms <= now - m_windowMs)
        m_samples.pop_front();
}

const TBTransferRate::Sample &TBTransferRate::base(qint64 now) const {
    const Sample *found = &m_samples.front();
    for (const Sample &sample : m_samples) {
        if (sample.ms > now - m_windowMs)
            break;
        found = &sample;
    }
    return *found;
}

std::optional<double> TBTransferRate::bytesPerSecond() const {
    if (m_samples.empty())
        return std::nullopt;
    const qint64 now = m_clock();
    const Sample &from = base(now);
    const qint64 span = now - from.ms;
    if (span < shortestSpanMs)
        return std::nullopt;
    const qint64 gained = m_samples.back().bytes - from.bytes;
    return gained > 0 ? double(gained) * 1000.0 / double(span) : 0.0;
}
