#pragma once

#include <QMetaType>
#include <QString>

// Everything the player panel shows, as plain values: TBPlayerController
// computes it, TBPlayerPanel draws it. Image names are resource names
// (":/images/<name>.svg").
struct TBPlayerUIState {
    // The player plays (its rate is above 0).
    bool playing = false;

    // Play/pause: its at-rest (gray) and highlighted (blue) images; which one
    // shows depends on whether the pointer rests on the button.
    bool playPauseEnabled = false;
    QString playPauseGrayImage = QStringLiteral("play@gray");
    QString playPauseBlueImage = QStringLiteral("play@blue");

    bool prevEnabled = false;
    bool nextEnabled = false;

    // Position slider, in whole seconds, and the buffered share (0 to 1).
    bool positionEnabled = false;
    int positionMaximum = 0;
    int positionValue = 0;
    float cacheProgress = 0.0f;

    // Elapsed and remaining time.
    QString time1 = QStringLiteral("-:--");
    QString time2 = QStringLiteral("-:--");
    // Artist and title of the current track, or the welcome text.
    QString title;

    bool downloadEnabled = false;
    bool addEnabled = false;

    // The two toggles: on/off, the image shown and the one shown on hover.
    bool shuffleOn = false;
    QString shuffleImage = QStringLiteral("shuffle@gray");
    QString shuffleAlternateImage = QStringLiteral("shuffle@blue");
    bool broadcastOn = false;
    QString broadcastImage = QStringLiteral("broadcast@gray");
    QString broadcastAlternateImage = QStringLiteral("broadcast@blue");

    // Volume slider, 0 to 100.
    int volume = 80;

    bool operator==(const TBPlayerUIState &other) const = default;
};

Q_DECLARE_METATYPE(TBPlayerUIState)
