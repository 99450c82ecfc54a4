/*
 * Drives the equalizer window through its real widgets and reads the result from two sides: the
 * widgets themselves and the filtersChanged signal caught by a spy. Filters put in with setFilters
 * fill the controls silently, while a moved control or a picked preset sends the whole filter set
 * at once. The preset shown is worked out from the gains, so moving a band can change it.
 */
#include "core/TBTranslations.h"
#include "player/TBSoundFilters.h"
#include "ui/TBEqualizerWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

// Lets a QVariant carry the filters, which is how QSignalSpy keeps the signal's argument and how
// value<TBSoundFilters>() takes it out again.
Q_DECLARE_METATYPE(TBSoundFilters)

// The equalizer window: what it shows, what each control sends, the presets.
class TestEqualizerWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TBTranslations::install(QLocale(QLocale::English)); }
    void showsWhatItIsGivenAndSendsNothing();
    void eachMoveIsSentAtOnce();
    void presetSetsTheBandsAndSwitchesOn();
};

void TestEqualizerWindow::showsWhatItIsGivenAndSendsNothing() {
    TBEqualizerWindow window;
    // The spy is attached before setFilters, so a signal sent while the controls are being filled
    // would be counted.
    QSignalSpy changed(&window, &TBEqualizerWindow::filtersChanged);
    TBSoundFilters filters;
    filters.loudnessOn = true;
    filters.equalizerOn = true;
    filters.preamp = -3;
    filters.gains = TBSoundFilters::presets().at(1).gains; // bass
    window.setFilters(filters);
    QVERIFY(changed.isEmpty());
    QVERIFY(window.enabledBox()->isChecked());
    QCOMPARE(window.preampSlider()->value(), -3);
    QCOMPARE(window.bandSlider(0)->value(), 6);
    QCOMPARE(window.presetBox()->currentData().toString(), QStringLiteral("bass"));
    QCOMPARE(window.presetBox()->currentText(), QStringLiteral("Bass"));
    QCOMPARE(window.filters(), filters);
}

void TestEqualizerWindow::eachMoveIsSentAtOnce() {
    TBEqualizerWindow window;
    TBSoundFilters filters;
    filters.loudnessOn = true; // not the window's to change
    window.setFilters(filters);
    // Attached after setFilters here, so the count of 3 below covers just the three moves.
    QSignalSpy changed(&window, &TBEqualizerWindow::filtersChanged);

    window.enabledBox()->setChecked(true);
    window.bandSlider(4)->setValue(5);
    // The slider clamps -20 to its minimum, so the signal carries -gainLimit and not the value
    // asked for.
    window.preampSlider()->setValue(-20); // beyond the slider's end
    QCOMPARE(changed.size(), 3);
    const TBSoundFilters last = changed.last().first().value<TBSoundFilters>();
    QVERIFY(last.equalizerOn);
    QVERIFY(last.loudnessOn);
    QCOMPARE(last.gains[4], 5.0);
    QCOMPARE(last.preamp, -TBSoundFilters::gainLimit);
    // Gains of no preset: "Custom".
    QVERIFY(window.presetBox()->currentData().toString().isEmpty());
    // With band 4 back at 0 the gains equal the flat preset again, and the box finds it without
    // anyone picking it.
    window.bandSlider(4)->setValue(0);
    QCOMPARE(window.presetBox()->currentData().toString(), QStringLiteral("flat"));
    QCOMPARE(window.presetBox()->count(), TBSoundFilters::presets().size());
}

void TestEqualizerWindow::presetSetsTheBandsAndSwitchesOn() {
    TBEqualizerWindow window;
    window.setFilters(TBSoundFilters());
    QSignalSpy changed(&window, &TBEqualizerWindow::filtersChanged);
    const int vocal = window.presetBox()->findData(QStringLiteral("vocal"));
    // findData gives -1 for an unknown id; 0 is refused too, so the pick is not the first entry.
    QVERIFY(vocal > 0);
    window.presetBox()->setCurrentIndex(vocal);
    // QComboBox emits activated for a user's choice, not for setCurrentIndex, so the test emits it
    // by hand. The two steps together must send one signal.
    Q_EMIT window.presetBox()->activated(vocal);
    QCOMPARE(changed.size(), 1);
    const TBSoundFilters sent = changed.first().first().value<TBSoundFilters>();
    QVERIFY(sent.equalizerOn);
    QCOMPARE(sent.presetName(), QStringLiteral("vocal"));
    for (int band = 0; band < TBSoundFilters::bandCount; ++band)
        QCOMPARE(window.bandSlider(band)->value(), int(sent.gains[band]));
}

QTEST_MAIN(TestEqualizerWindow)
#include "tst_equalizerwindow.moc"
