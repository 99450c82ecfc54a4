/*
 * Turns the loudness and equalizer settings into mpv's filter text and into the commands that
 * change a running chain. Values are read by fromSettings() and written back by store(); these
 * two, presetName(), chain() and commandsFrom() work on a clamped() copy, so the public fields may
 * hold raw values in between. chain() and commandsFrom() must agree on labels and number format,
 * since a command finds its filter only by the label that chain() gave it.
 */
#include "player/TBSoundFilters.h"

#include "core/TBSettings.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace {

// The test for a finite value has to come first: std::clamp would hand a NaN straight back. An
// infinity takes the fallback as well, not the nearer limit, so a gain of 40 becomes 12 but an
// infinite one 0.
double clampedDb(double value, double low, double high, double whenNotNumber) {
    return std::isfinite(value) ? std::clamp(value, low, high) : whenNotNumber;
}

// Short decimal text for filter arguments: "3", "-1.5".
QString number(double value) {
    // QString::number ignores the user's locale; a decimal comma would be read as the separator
    // between filters.
    return QString::number(value, 'g', 6);
}

} // namespace

TBSoundFilters TBSoundFilters::fromSettings() {
    TBSoundFilters filters;
    filters.loudnessOn = TBSettings::boolValue(TBSettings::EvenLoudness);
    filters.loudnessTarget = TBSettings::doubleValue(TBSettings::LoudnessTarget);
    filters.equalizerOn = TBSettings::boolValue(TBSettings::Equalizer);
    filters.preamp = TBSettings::doubleValue(TBSettings::EqualizerPreamp);
    const QJsonArray gains = TBSettings::jsonValue(TBSettings::EqualizerGains).toArray();
    // A stored list that is too short leaves the remaining bands at 0, and entries past the tenth
    // are ignored.
    for (int band = 0; band < bandCount && band < gains.size(); ++band)
        filters.gains[band] = gains.at(band).toDouble();
    return filters.clamped();
}

void TBSoundFilters::store() const {
    const TBSoundFilters values = clamped();
    // Named so that it lives to the end of the method and spans all five writes.
    const TBSettings::Batch together;
    TBSettings::setValue(TBSettings::EvenLoudness, values.loudnessOn);
    TBSettings::setValue(TBSettings::LoudnessTarget, values.loudnessTarget);
    TBSettings::setValue(TBSettings::Equalizer, values.equalizerOn);
    TBSettings::setValue(TBSettings::EqualizerPreamp, values.preamp);
    QJsonArray gains;
    for (double gain : values.gains)
        gains.append(gain);
    TBSettings::setJson(TBSettings::EqualizerGains, gains);
}

TBSoundFilters TBSoundFilters::clamped() const {
    TBSoundFilters values = *this;
    // The fallback is the default of -16, as 0 would lie outside the range of -30 to -8.
    values.loudnessTarget =
        clampedDb(loudnessTarget, minimumLoudnessTarget, maximumLoudnessTarget, defaultLoudnessTarget);
    values.preamp = clampedDb(preamp, -gainLimit, gainLimit, 0.0);
    for (double &gain : values.gains)
        gain = clampedDb(gain, -gainLimit, gainLimit, 0.0);
    return values;
}

const QList<TBSoundFilters::Preset> &TBSoundFilters::presets() {
    // Gains run from the 31 Hz band up to 16 kHz. They must stay within 12 dB either way:
    // presetName() compares them with clamped gains and would never find a preset beyond that.
    static const QList<Preset> list{
        {QStringLiteral("flat"), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {QStringLiteral("bass"), {6, 5, 4, 2, 0, 0, 0, 0, 0, 0}},
        {QStringLiteral("treble"), {0, 0, 0, 0, 0, 1, 2, 4, 5, 6}},
        {QStringLiteral("vocal"), {-2, -2, -1, 0, 2, 4, 4, 2, 0, -1}},
        {QStringLiteral("rock"), {4, 3, 2, 0, -1, -1, 0, 2, 3, 4}},
        {QStringLiteral("pop"), {-1, 0, 2, 3, 4, 3, 1, 0, -1, -1}},
        {QStringLiteral("classical"), {0, 0, 0, 0, 0, 0, -2, -3, -3, -4}},
        {QStringLiteral("electronic"), {4, 3, 1, 0, -2, 1, 0, 1, 3, 4}},
    };
    return list;
}

QString TBSoundFilters::presetName() const {
    const TBSoundFilters values = clamped();
    for (const Preset &preset : presets()) {
        // Exact comparison: one band at 6.5 instead of 6 already gives no name. The pre-amplifier
        // and the switches play no part.
        if (preset.gains == values.gains)
            return preset.name;
    }
    return {};
}

QString TBSoundFilters::bandLabel(int band) {
    return QStringLiteral("tbband%1").arg(band);
}

QString TBSoundFilters::chain() const {
    const TBSoundFilters values = clamped();
    QStringList filters;
    if (values.equalizerOn) {
        // Written even at 0 dB, like the bands below, so that a later command finds its filter in
        // the chain.
        filters << QStringLiteral("@%1:lavfi=[volume=volume=%2dB]").arg(preampLabel, number(values.preamp));
        // Peaking filters an octave wide: at its centre a band moves the
        // sound by exactly its gain.
        for (int band = 0; band < bandCount; ++band)
            filters << QStringLiteral("@%1:lavfi=[equalizer=f=%2:t=o:w=1:g=%3]")
                           .arg(bandLabel(band))
                           .arg(bandFrequencies[band])
                           .arg(number(values.gains[band]));
    }
    if (values.loudnessOn) {
        // Last, so that its limiter also holds what the equalizer raised. It
        // works at 192 kHz to find the true peaks; the output goes back to 48.
        filters << QStringLiteral("@%1:lavfi=[loudnorm=I=%2:TP=%3:LRA=11,aresample=48000]")
                       .arg(loudnessLabel, number(values.loudnessTarget), number(truePeakCeiling));
    }
    // With only the loudness on, at its default:
    // @tbloudness:lavfi=[loudnorm=I=-16:TP=-1.5:LRA=11,aresample=48000]. The comma within the
    // brackets belongs to that one entry.
    return filters.join(QLatin1Char(','));
}

std::optional<QList<TBSoundFilters::Command>> TBSoundFilters::commandsFrom(const TBSoundFilters &from) const {
    const TBSoundFilters to = clamped();
    const TBSoundFilters was = from.clamped();
    // The target counts only while the loudness is on; changed while off, it is not in the chain
    // and needs no rebuild.
    if (to.equalizerOn != was.equalizerOn || to.loudnessOn != was.loudnessOn ||
        (to.loudnessOn && to.loudnessTarget != was.loudnessTarget))
        return std::nullopt;
    QList<Command> commands;
    // An empty list means that the chain can stay as it is, unlike nullopt, which asks for a new
    // one.
    if (!to.equalizerOn)
        return commands;
    if (to.preamp != was.preamp)
        commands.append({preampLabel, QStringLiteral("volume"), number(to.preamp) + QStringLiteral("dB")});
    // Band 3 going from 0 to 2.5 gives the label tbband3, the command g and the argument 2.5. Both
    // sides are clamped, so going from 12 to 15 gives no command.
    for (int band = 0; band < bandCount; ++band) {
        if (to.gains[band] != was.gains[band])
            commands.append({bandLabel(band), QStringLiteral("g"), number(to.gains[band])});
    }
    return commands;
}
