#pragma once

#include "player/TBTimeRange.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The arithmetic of the player panel, kept apart from any window: time texts,
// whole-second positions, the buffered share of a track and where a seek may go.
class TBPlaybackMath {
public:
    // "mm:ss" below one hour, "h:mm:ss" from one hour on; a negative number of
    // seconds gets a leading "-" ("-00:05").
    static QString stringFromDuration(qint64 seconds);

    // The remaining-time text: "-" followed by the text of duration - current.
    static QString remainingTimeText(double duration, double current);

    // Seconds truncated toward zero; an unknown time (NaN) counts as 0, and
    // values beyond the range of qint64 are clamped.
    static qint64 wholeSeconds(double seconds);

    // The part of a track that is buffered, from 0 to 1: both lengths are
    // rounded to whole seconds first. A total that rounds to 0 (or is unknown)
    // gives 0; buffered data reported past the total gives 1.
    static float bufferedShare(double bufferedSeconds, double totalSeconds);
    static bool isFullyBuffered(float share) { return share >= 1.0f; }

    // Start plus length of a loaded range, each in single precision; 0 without one.
    static double availableDuration(const std::optional<TBTimeRange> &range);

    // Where a seek to sliderValue may go with bufferedSeconds loaded: the target
    // in whole seconds, moved to 10 seconds before the end of the buffered part
    // when it lies beyond it, and never below 0.
    static qint64 seekTarget(double sliderValue, double bufferedSeconds);

    static constexpr qint64 seekMarginSeconds = 10;
};
