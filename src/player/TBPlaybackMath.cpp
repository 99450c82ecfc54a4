/*
 * Turns engine times, which may be fractional, unknown or infinite, into whole seconds, panel
 * texts and shares. The text and seek functions rely on wholeSeconds, so NaN and oversized values
 * are dealt with there before any integer arithmetic.
 */
#include "player/TBPlaybackMath.h"

#include <cmath>
#include <limits>

QString TBPlaybackMath::stringFromDuration(qint64 seconds) {
    // The magnitude is taken unsigned so that the most negative value has one too.
    const quint64 magnitude = seconds < 0 ? 0 - static_cast<quint64>(seconds) : static_cast<quint64>(seconds);
    // 3725 seconds split into 1, 2 and 5 and give "1:02:05"; 65 seconds have no hours and give
    // "01:05".
    const quint64 hours = magnitude / 3600;
    const quint64 minutes = (magnitude / 60) % 60;
    const quint64 rest = magnitude % 60;
    const QString sign = seconds < 0 ? QStringLiteral("-") : QString();
    if (hours == 0)
        return sign + QString::asprintf("%02llu:%02llu", minutes, rest);
    return sign + QString::asprintf("%llu:%02llu:%02llu", hours, minutes, rest);
}

QString TBPlaybackMath::remainingTimeText(double duration, double current) {
    return QStringLiteral("-") + stringFromDuration(wholeSeconds(duration - current));
}

qint64 TBPlaybackMath::wholeSeconds(double seconds) {
    if (std::isnan(seconds))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // The limits are tested before the cast because converting a double that does not fit into
    // qint64 is undefined behaviour.
    if (seconds >= limit)
        return std::numeric_limits<qint64>::max();
    if (seconds <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(seconds));
}

float TBPlaybackMath::bufferedShare(double bufferedSeconds, double totalSeconds) {
    const float buffered = std::round(static_cast<float>(bufferedSeconds));
    const float total = std::round(static_cast<float>(totalSeconds));
    // Rejecting a zero or unknown total here keeps the division below defined.
    if (!std::isfinite(total) || total <= 0.0f || std::isnan(buffered) || buffered <= 0.0f)
        return 0.0f;
    // Because of the rounding, 179.6 of 180.4 seconds becomes 180 / 180 and already counts as
    // fully buffered.
    const float share = buffered / total;
    return share > 1.0f ? 1.0f : share;
}

double TBPlaybackMath::availableDuration(const std::optional<TBTimeRange> &range) {
    if (!range)
        return 0.0;
    const float end = static_cast<float>(range->start) + static_cast<float>(range->duration);
    return std::isfinite(end) ? end : 0.0;
}

qint64 TBPlaybackMath::seekTarget(double sliderValue, double bufferedSeconds) {
    qint64 target = wholeSeconds(sliderValue);
    const qint64 buffered = wholeSeconds(bufferedSeconds);
    // With 60 seconds buffered, a slider at 90 goes to 50; with only 4 buffered, a slider at 9
    // gives -6, which the last line raises to 0.
    if (target > buffered)
        target = wholeSeconds(static_cast<float>(buffered) - static_cast<float>(seekMarginSeconds));
    return target < 0 ? 0 : target;
}
