/*
 * Checks when a playing track counts as a listen: after a threshold derived from its length, with
 * time summed only while it plays, and once per start. The rules object reads time through a
 * function passed to it, here a lambda over a local variable, so tests advance time by assignment
 * and never wait. A test calls start(), changes the playing state or the time, and then asks;
 * take() uses the listen up, so other values are read before it.
 */
#include "scrobble/TBScrobbleRules.h"

#include <QTest>

// Each step of a playback: play or pause, let time pass, or start the track
// again; the rules are asked after every step.
struct Step {
    enum Kind { Play, Pause, Wait, Restart } kind;
    // Used by Wait alone, the one step that moves time; the other steps act at the current moment.
    qint64 ms = 0;
};
using Steps = QList<Step>;
// addColumn<Steps>() and QFETCH() look the type up through Qt's meta type system.
Q_DECLARE_METATYPE(Steps)

class TestScrobbleRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void threshold_data();
    void threshold();
    void playback_data();
    void playback();
    void takenOncePerPlayback();
    void repeatCountsAgainWithItsOwnStart();
    void clearForgetsTheTrack();
};

namespace {

TBListen track(qint64 seconds, qint64 startedAt = 1700000000) {
    TBListen listen;
    listen.artist = QStringLiteral("Artist");
    listen.title = QStringLiteral("Title");
    listen.durationSeconds = seconds;
    listen.startedAt = startedAt;
    return listen;
}

} // namespace

// The threshold is half the length, at most 240000 ms, and -1 for a track under 30 s or of unknown
// length. For 201 s it is 100500 ms, so the half is not cut to whole seconds. For 3600 s half
// would be 1800000 ms, and the cap applies.
void TestScrobbleRules::threshold_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("unknown length") << qint64(0) << qint64(-1);
    QTest::newRow("29 s is too short") << qint64(29) << qint64(-1);
    QTest::newRow("30 s counts at 15 s") << qint64(30) << qint64(15000);
    QTest::newRow("3 min counts at half") << qint64(180) << qint64(90000);
    QTest::newRow("odd length, half rounded down") << qint64(201) << qint64(100500);
    QTest::newRow("8 min counts at 4 min") << qint64(480) << qint64(240000);
    QTest::newRow("an hour counts at 4 min") << qint64(3600) << qint64(240000);
}

void TestScrobbleRules::threshold() {
    QFETCH(qint64, seconds);
    QFETCH(qint64, ms);
    QCOMPARE(TBScrobbleRules::thresholdMs(seconds), ms);
}

void TestScrobbleRules::playback_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<qint64>("playedMs");
    QTest::addColumn<bool>("counts");

    QTest::newRow("one ms short of half")
        << qint64(180) << Steps{{Step::Play}, {Step::Wait, 89999}} << qint64(89999) << false;
    QTest::newRow("half played") << qint64(180) << Steps{{Step::Play}, {Step::Wait, 90000}} << qint64(90000)
                                 << true;
    // Half of 600 s would be 300000 ms, so this row counts only because of the 240000 ms cap.
    QTest::newRow("4 min of a long track")
        << qint64(600) << Steps{{Step::Play}, {Step::Wait, 240000}} << qint64(240000) << true;
    // 50000 + 30000 = 80000 ms, below the 90000 ms needed; the 600000 ms spent in pause must not
    // be added.
    QTest::newRow("paused time does not count")
        << qint64(180) << Steps{{Step::Play},         {Step::Wait, 50000}, {Step::Pause},
                                {Step::Wait, 600000}, {Step::Play},        {Step::Wait, 30000}}
        << qint64(80000) << false;
    // 50000 + 40000 = 90000 ms, exactly the threshold, which is enough.
    QTest::newRow("played across pauses adds up")
        << qint64(180) << Steps{{Step::Play},       {Step::Wait, 50000}, {Step::Pause},
                                {Step::Wait, 5000}, {Step::Play},        {Step::Wait, 40000}}
        << qint64(90000) << true;
    QTest::newRow("a short track never counts")
        << qint64(25) << Steps{{Step::Play}, {Step::Wait, 25000}} << qint64(25000) << false;
    QTest::newRow("never played") << qint64(180) << Steps{{Step::Wait, 200000}} << qint64(0) << false;
    // Without the reset the sum would be 100000 ms and the track would count.
    QTest::newRow("restart forgets the time before")
        << qint64(180) << Steps{{Step::Play}, {Step::Wait, 80000}, {Step::Restart}, {Step::Wait, 20000}}
        << qint64(20000) << false;
}

void TestScrobbleRules::playback() {
    QFETCH(qint64, seconds);
    QFETCH(Steps, steps);
    QFETCH(qint64, playedMs);
    QFETCH(bool, counts);

    // Starts above zero, so a clock reading mistaken for played time would show up in the results.
    qint64 now = 1000;
    // Captured by reference, so later changes to now are seen. It is declared first and so
    // outlives the rules object.
    TBScrobbleRules rules([&now] { return now; });
    rules.start(track(seconds), false);
    for (const Step &step : steps) {
        switch (step.kind) {
        case Step::Play:
            rules.setPlaying(true);
            break;
        case Step::Pause:
            rules.setPlaying(false);
            break;
        case Step::Wait:
            now += step.ms;
            break;
        case Step::Restart:
            // Passes on the current playing state, so time goes on counting after a restart
            // without another Play step.
            rules.start(track(seconds), rules.isPlaying());
            break;
        }
    }
    QCOMPARE(rules.playedMs(), playedMs);
    const qint64 threshold = TBScrobbleRules::thresholdMs(seconds);
    // For a 180 s track, 89999 ms played leaves 1 and 90000 leaves 0; a track that can never count
    // gives -1. This has to be asked before take(), which also turns the answer into -1.
    QCOMPARE(rules.msUntilDue(), threshold < 0 ? -1 : std::max<qint64>(0, threshold - playedMs));
    QCOMPARE(rules.take().has_value(), counts);
}

// A 100 s track is due at 50000 ms. Another 50000 ms of the same playback must not yield a second
// listen.
void TestScrobbleRules::takenOncePerPlayback() {
    qint64 now = 0;
    TBScrobbleRules rules([&now] { return now; });
    rules.start(track(100), true);
    now = 50000;
    const std::optional<TBListen> listen = rules.take();
    QVERIFY(listen.has_value());
    QCOMPARE(*listen, track(100));
    now = 100000;
    QVERIFY(!rules.take().has_value());
    QCOMPARE(rules.msUntilDue(), -1);
}

// A 60 s track is due at 30000 ms, so the first take happens 30000 ms late. That surplus must not
// carry over: the second start yields nothing until 30000 ms more have passed, and then reports
// its own start time, 1060.
void TestScrobbleRules::repeatCountsAgainWithItsOwnStart() {
    qint64 now = 0;
    TBScrobbleRules rules([&now] { return now; });
    rules.start(track(60, 1000), true);
    now += 60000;
    QCOMPARE(rules.take()->startedAt, qint64(1000));
    rules.start(track(60, 1060), true);
    QVERIFY(!rules.take().has_value());
    now += 30000;
    QCOMPARE(rules.take()->startedAt, qint64(1060));
}

// 20000 ms before and 20000 ms after clear() would together pass the 30000 ms threshold, so the
// zero shows that the earlier time is dropped and counting has stopped.
void TestScrobbleRules::clearForgetsTheTrack() {
    qint64 now = 0;
    TBScrobbleRules rules([&now] { return now; });
    rules.start(track(60), true);
    now += 20000;
    rules.clear();
    now += 20000;
    QVERIFY(!rules.hasTrack());
    QCOMPARE(rules.playedMs(), qint64(0));
    QCOMPARE(rules.msUntilDue(), -1);
    QVERIFY(!rules.take().has_value());
    // Playing without a track changes nothing.
    rules.setPlaying(true);
    QVERIFY(!rules.isPlaying());
}

QTEST_GUILESS_MAIN(TestScrobbleRules)
#include "tst_scrobblerules.moc"
