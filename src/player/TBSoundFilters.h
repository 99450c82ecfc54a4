#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// What is done to the sound on its way out: an even loudness (EBU R128, to a
// target in LUFS, with a true-peak ceiling so that nothing clips) and a
// ten-band equalizer with a pre-amplifier. A plain value, read from and
// written to the settings, and turned into mpv's audio filter chain.
//
// The chain's shape depends only on which parts are on and on the loudness
// target; gains and the pre-amplifier are changed in place by filter
// commands (commandsFrom), so that moving a slider never restarts the chain.
class TBSoundFilters {
public:
    static constexpr int bandCount = 10;
    // Centre frequencies of the bands, an octave apart, in Hz.
    static constexpr std::array<int, bandCount> bandFrequencies{31,   62,   125,  250,  500,
                                                                1000, 2000, 4000, 8000, 16000};
    // Limits of a band's gain and of the pre-amplifier, in dB.
    static constexpr double gainLimit = 12.0;
    static constexpr double defaultLoudnessTarget = -16.0;
    static constexpr double minimumLoudnessTarget = -30.0;
    static constexpr double maximumLoudnessTarget = -8.0;
    // The loudest true peak the loudness part lets through, in dBTP.
    static constexpr double truePeakCeiling = -1.5;

    using Gains = std::array<double, bandCount>;
    struct Preset {
        QString name; // the settings' value, also the text's key in lower case
        Gains gains;
    };

    // One command to a labelled filter of the chain: mpv's "af-command".
    struct Command {
        QString label;
        QString command;
        QString argument;
        bool operator==(const Command &other) const = default;
    };

    bool loudnessOn = false;
    double loudnessTarget = defaultLoudnessTarget;
    bool equalizerOn = false;
    double preamp = 0.0;
    Gains gains{};

    bool operator==(const TBSoundFilters &other) const = default;

    // The values of the settings, clamped to the limits above.
    static TBSoundFilters fromSettings();
    void store() const;
    // The same values clamped: targets and gains out of range, or not numbers.
    TBSoundFilters clamped() const;

    // flat first; the name of the preset whose gains these are, or empty.
    static const QList<Preset> &presets();
    QString presetName() const;

    // mpv's "af" value: pre-amplifier and bands (when the equalizer is on),
    // then the loudness part (when on); empty with both off.
    QString chain() const;
    // The commands that bring a chain made for `from` to these values, or
    // nothing when the chain's shape differs and must be set anew.
    std::optional<QList<Command>> commandsFrom(const TBSoundFilters &from) const;

    static QString bandLabel(int band);
    static inline const QString preampLabel = QStringLiteral("tbpreamp");
    static inline const QString loudnessLabel = QStringLiteral("tbloudness");
};
