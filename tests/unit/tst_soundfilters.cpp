/*
 * Checks TBSoundFilters as a plain value: the filter string it builds, the commands that lead from
 * one state to another, its clamping, its way through TBSettings and back, and the names of its
 * presets. Most states start from a default object with a few fields changed, so a row shows just
 * what matters to it. The settings test depends on initTestCase() having registered the defaults,
 * and removes the keys it wrote when it is done.
 */
#include "core/TBSettings.h"
#include "player/TBSoundFilters.h"

#include <QStandardPaths>
#include <QTest>

#include <limits>

using Command = TBSoundFilters::Command;
// QTest's columns and QFETCH handle values by their meta-type, so both types have to be known to
// it.
Q_DECLARE_METATYPE(TBSoundFilters)
Q_DECLARE_METATYPE(TBSoundFilters::Command)

// The sound's filters as values: the chain mpv is given, the commands that
// change it in place, the limits and the settings.
class TestSoundFilters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void chain_data();
    void chain();
    void commands_data();
    void commands();
    void valuesAreClamped();
    void settingsRoundTrip();
    void presets();
};

void TestSoundFilters::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // settingsRoundTrip() begins by reading settings it has not stored and expects them to equal a
    // default-built object, so the defaults have to be in place first.
    TBSettings::registerDefaults();
}

void TestSoundFilters::chain_data() {
    QTest::addColumn<TBSoundFilters>("filters");
    QTest::addColumn<QString>("chain");

    TBSoundFilters off;
    // With both parts off the chain is an empty string, not a row of filters that do nothing.
    QTest::newRow("all off") << off << QString();

    TBSoundFilters loudness;
    loudness.loudnessOn = true;
    QTest::newRow("loudness") << loudness
                              << "@tbloudness:lavfi=[loudnorm=I=-16:TP=-1.5:LRA=11,aresample=48000]";

    TBSoundFilters both;
    both.loudnessOn = true;
    both.loudnessTarget = -20.5;
    both.equalizerOn = true;
    both.preamp = -3;
    // Ten different gains, so that a band given its neighbour's value would show: gains[3] = 4 has
    // to come out as g=4 at 250 Hz under the label tbband3.
    both.gains = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QTest::newRow("equalizer first, loudness last")
        << both
        << "@tbpreamp:lavfi=[volume=volume=-3dB],"
           "@tbband0:lavfi=[equalizer=f=31:t=o:w=1:g=1],@tbband1:lavfi=[equalizer=f=62:t=o:w=1:g=2],"
           "@tbband2:lavfi=[equalizer=f=125:t=o:w=1:g=3],@tbband3:lavfi=[equalizer=f=250:t=o:w=1:g=4],"
           "@tbband4:lavfi=[equalizer=f=500:t=o:w=1:g=5],@tbband5:lavfi=[equalizer=f=1000:t=o:w=1:g=6],"
           "@tbband6:lavfi=[equalizer=f=2000:t=o:w=1:g=7],@tbband7:lavfi=[equalizer=f=4000:t=o:w=1:g=8],"
           "@tbband8:lavfi=[equalizer=f=8000:t=o:w=1:g=9],@tbband9:lavfi=[equalizer=f=16000:t=o:w=1:g=10],"
           "@tbloudness:lavfi=[loudnorm=I=-20.5:TP=-1.5:LRA=11,aresample=48000]";
}

void TestSoundFilters::chain() {
    QFETCH(TBSoundFilters, filters);
    QFETCH(QString, chain);
    QCOMPARE(filters.chain(), chain);
}

void TestSoundFilters::commands_data() {
    QTest::addColumn<TBSoundFilters>("from");
    QTest::addColumn<TBSoundFilters>("to");
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<QList<Command>>("commands");

    TBSoundFilters eq;
    eq.equalizerOn = true;
    TBSoundFilters moved = eq;
    moved.gains[3] = -4.5;
    moved.preamp = 2;
    // Two changed values give two commands, the pre-amplifier's first. Each holds the filter's
    // label without the @, the parameter and the new value as text: gains[3] = -4.5 becomes
    // tbband3, g, -4.5. The nine bands that stayed as they were give none.
    QTest::newRow("gains and pre-amplifier in place")
        << eq << moved << true << QList<Command>{{"tbpreamp", "volume", "2dB"}, {"tbband3", "g", "-4.5"}};
    // An empty list is a result too: there is nothing to send. A result without a value means that
    // the change cannot be made in place.
    QTest::newRow("nothing changed") << moved << moved << true << QList<Command>{};

    TBSoundFilters eqOff = moved;
    eqOff.equalizerOn = false;
    // The equalizer's filters leave the chain here, which no command to a single filter can do.
    // The empty list only fills the column: commands() does not compare it when inPlace is false.
    QTest::newRow("equalizer switched off") << moved << eqOff << false << QList<Command>{};
    // Gains of a switched-off equalizer are not in the chain.
    TBSoundFilters eqOffMoved = eqOff;
    eqOffMoved.gains[0] = 3;
    QTest::newRow("gains while off") << eqOff << eqOffMoved << true << QList<Command>{};

    TBSoundFilters loud;
    loud.loudnessOn = true;
    TBSoundFilters louder = loud;
    louder.loudnessTarget = -12;
    // Unlike a gain, the target of a running loudness filter is not changed by a command.
    QTest::newRow("another loudness target") << loud << louder << false << QList<Command>{};
    TBSoundFilters offTarget;
    offTarget.loudnessTarget = -12;
    // The target is part of the chain only while loudness is on, so both chains are empty and the
    // change needs no command.
    QTest::newRow("target while loudness is off")
        << TBSoundFilters() << offTarget << true << QList<Command>{};
}

void TestSoundFilters::commands() {
    QFETCH(TBSoundFilters, from);
    QFETCH(TBSoundFilters, to);
    QFETCH(bool, inPlace);
    QFETCH(QList<Command>, commands);
    // Called on the new state with the old one as its argument; the commands carry the values of
    // the object it is called on.
    const std::optional<QList<Command>> result = to.commandsFrom(from);
    QCOMPARE(result.has_value(), inPlace);
    if (inPlace)
        QCOMPARE(*result, commands);
}

void TestSoundFilters::valuesAreClamped() {
    TBSoundFilters wild;
    // Values that are not finite go to a neutral value, not to a limit: a NaN target becomes the
    // default and an infinite gain 0. Finite ones go to the nearest limit, as 40 and -99 do, and
    // 7.25 within the limits is kept.
    wild.loudnessTarget = std::numeric_limits<double>::quiet_NaN();
    wild.preamp = 40;
    wild.gains[0] = -99;
    wild.gains[1] = std::numeric_limits<double>::infinity();
    wild.gains[2] = 7.25;
    const TBSoundFilters clamped = wild.clamped();
    QCOMPARE(clamped.loudnessTarget, TBSoundFilters::defaultLoudnessTarget);
    QCOMPARE(clamped.preamp, TBSoundFilters::gainLimit);
    QCOMPARE(clamped.gains[0], -TBSoundFilters::gainLimit);
    QCOMPARE(clamped.gains[1], 0.0);
    QCOMPARE(clamped.gains[2], 7.25);
    TBSoundFilters quiet;
    quiet.loudnessTarget = -70;
    QCOMPARE(quiet.clamped().loudnessTarget, TBSoundFilters::minimumLoudnessTarget);
}

void TestSoundFilters::settingsRoundTrip() {
    // Defaults: everything off, the target at -16 LUFS, a flat equalizer.
    QCOMPARE(TBSoundFilters::fromSettings(), TBSoundFilters());
    TBSoundFilters filters;
    filters.loudnessOn = true;
    filters.loudnessTarget = -18;
    filters.equalizerOn = true;
    filters.preamp = -2.5;
    filters.gains = {6, 5, 4, 2, 0, 0, 0, 0, 0, -1};
    filters.store();
    QCOMPARE(TBSoundFilters::fromSettings(), filters);
    // A damaged list of gains reads as flat where it gives no number.
    TBSettings::setValue(TBSettings::EqualizerGains, QStringLiteral("[1, \"x\"]"));
    // The stored list has two entries, of which one is a number. Index 1 holds a text and index 9
    // lies past the end, and both read as 0.
    const TBSoundFilters damaged = TBSoundFilters::fromSettings();
    QCOMPARE(damaged.gains[0], 1.0);
    QCOMPARE(damaged.gains[1], 0.0);
    QCOMPARE(damaged.gains[9], 0.0);
    // Takes out the values stored above, so that later reads get the defaults again.
    for (const QString &key : {TBSettings::EvenLoudness, TBSettings::LoudnessTarget, TBSettings::Equalizer,
                               TBSettings::EqualizerPreamp, TBSettings::EqualizerGains})
        TBSettings::remove(key);
}

void TestSoundFilters::presets() {
    const QList<TBSoundFilters::Preset> &presets = TBSoundFilters::presets();
    QCOMPARE(presets.first().name, QStringLiteral("flat"));
    QCOMPARE(TBSoundFilters().presetName(), QStringLiteral("flat"));
    for (const TBSoundFilters::Preset &preset : presets) {
        TBSoundFilters filters;
        filters.gains = preset.gains;
        // The name is found from the gains alone, so two presets with different names must not
        // have the same gains.
        QCOMPARE(filters.presetName(), preset.name);
        QCOMPARE(filters.clamped().gains, preset.gains); // within the limits
    }
    TBSoundFilters custom;
    custom.gains[4] = 1.5;
    // Gains that match no preset have an empty name.
    QVERIFY(custom.presetName().isEmpty());
}

QTEST_GUILESS_MAIN(TestSoundFilters)
#include "tst_soundfilters.moc"
