/*
 * Checks how followers of stored settings are told about changes: a write or removal counts only
 * when it alters the value a reader would get, and a batch holds the news back until it ends. Each
 * test builds followers on keys, attaches a QSignalSpy to their changed signal, then writes
 * through TBSettings and compares signal counts. The tests share one settings store, so init()
 * empties it and registers the defaults again before each test and data row.
 */
#include "core/TBLiveSetting.h"
#include "core/TBSettingValue.h"
#include "core/TBSettings.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestLiveSetting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // setPath affects only QSettings objects constructed afterwards, so this has to run before
        // init() makes the first one.
        QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope, m_dir.path());
    }
    void init() {
        QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("tunebox"),
                  QStringLiteral("tunebox"))
            .clear();
        TBSettings::clearRegisteredDefaults();
        TBSettings::registerDefaults();
    }

    void writesThatChangeTheValueAreTold_data() {
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<int>("told");
        // "Filter Kbps" is registered as 32.
        QTest::newRow("the default again") << QVariant(32) << 0;
        QTest::newRow("a new value") << QVariant(128) << 1;
    }
    void writesThatChangeTheValueAreTold() {
        QFETCH(QVariant, written);
        QFETCH(int, told);
        TBSettingValue<qint64> kbps(TBSettings::FilterKbps);
        QSignalSpy changed(&kbps, &TBLiveSetting::changed);
        TBSettings::setValue(TBSettings::FilterKbps, written);
        QCOMPARE(changed.size(), told);
        QCOMPARE(kbps.value(), written.toLongLong());
        // The same value once more changes nothing.
        TBSettings::setValue(TBSettings::FilterKbps, written);
        QCOMPARE(changed.size(), told);
    }

    void removingAStoredValueIsAChange() {
        // Stored before the spy exists, so this write is not in the count; the removal then takes
        // the value from true back to the default false.
        TBSettings::setValue(TBSettings::UseFullPaths, true);
        TBSettingValue<bool> fullPaths(TBSettings::UseFullPaths);
        QSignalSpy changed(&fullPaths, &TBLiveSetting::changed);
        TBSettings::remove(TBSettings::UseFullPaths);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!fullPaths.value());
        // Nothing stored: nothing to remove.
        TBSettings::remove(TBSettings::UseFullPaths);
        QCOMPARE(changed.size(), 1);
    }

    void otherKeysAreNotTold() {
        TBSettingValue<bool> hotKeys(TBSettings::GlobalHotKeys);
        QSignalSpy changed(&hotKeys, &TBLiveSetting::changed);
        TBSettings::setValue(TBSettings::UseFullPaths, true);
        TBSettings::setValue(TBSettings::RequestLimit, 12);
        QCOMPARE(changed.size(), 0);
    }

    void aBatchTellsOnceAtItsEnd() {
        // One follower on two keys: both change in the batch below, but it must signal once, not
        // once per key.
        TBLiveSetting sound({TBSettings::EvenLoudness, TBSettings::LoudnessTarget});
        TBSettingValue<double> target(TBSettings::LoudnessTarget);
        QSignalSpy soundChanged(&sound, &TBLiveSetting::changed);
        QSignalSpy targetChanged(&target, &TBLiveSetting::changed);
        {
            const TBSettings::Batch outer;
            // Negating the current value guarantees a real change whatever the default is.
            TBSettings::setValue(TBSettings::EvenLoudness, !TBSettings::boolValue(TBSettings::EvenLoudness));
            {
                const TBSettings::Batch inner;
                TBSettings::setValue(TBSettings::LoudnessTarget, -20.0);
                TBSettings::setValue(TBSettings::LoudnessTarget, -21.0);
            }
            // The inner batch has closed, but the outer one is still open, so nothing may be told
            // yet.
            QCOMPARE(soundChanged.size(), 0);
            QCOMPARE(targetChanged.size(), 0);
        }
        QCOMPARE(soundChanged.size(), 1);
        QCOMPARE(targetChanged.size(), 1);
        // Of the two writes, -20.0 then -21.0, only the last is seen.
        QCOMPARE(target.value(), -21.0);
        // A batch that changed nothing tells nothing.
        {
            const TBSettings::Batch unchanged;
            TBSettings::setValue(TBSettings::LoudnessTarget, -21.0);
        }
        QCOMPARE(soundChanged.size(), 1);
    }

    void aFollowerMayDeleteAnotherAsItIsTold() {
        auto first = std::make_unique<TBSettingValue<bool>>(TBSettings::UseFullPaths);
        auto second = std::make_unique<TBSettingValue<bool>>(TBSettings::UseFullPaths);
        int told = 0;
        const auto dropTheOther = [&] {
            ++told;
            // Resetting both pointers makes the test independent of which follower is told first.
            // The one being told is destroyed during its own signal, and the other before its
            // turn, so told must stop at 1.
            first.reset();
            second.reset();
        };
        connect(first.get(), &TBLiveSetting::changed, this, dropTheOther);
        connect(second.get(), &TBLiveSetting::changed, this, dropTheOther);
        TBSettings::setValue(TBSettings::UseFullPaths, true);
        QCOMPARE(told, 1);
        // Destroying the followers must also end their registration for the key.
        QVERIFY(!TBLiveSetting::isFollowed(TBSettings::UseFullPaths));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestLiveSetting)
#include "tst_livesetting.moc"
