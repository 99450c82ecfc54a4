#include "downloads/TBTransferRate.h"

#include <QTest>

#include <optional>

using Samples = QList<std::pair<qint64, qint64>>; // milliseconds, whole bytes

// The speed of a transfer over its last five seconds, on a clock the test moves.
class TestTransferRate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void speed_data();
    void speed();
    void restartForgets();
};

void TestTransferRate::speed_data() {
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<double>("expected"); // -1: not known yet

    QTest::newRow("nothing measured") << Samples{} << qint64(0) << -1.0;
    QTest::newRow("less than a second") << Samples{{0, 0}, {900, 90000}} << qint64(900) << -1.0;
    QTest::newRow("steady") << Samples{{0, 0}, {1000, 100000}, {2000, 200000}} << qint64(2000) << 100000.0;
    // Ten slow seconds, then five fast ones: the window holds the fast ones only.
    Samples slowThenFast;
    for (qint64 second = 0; second <= 10; ++second)
        slowThenFast.append({second * 1000, second * 10000});
    for (qint64 second = 11; second <= 15; ++second)
        slowThenFast.append({second * 1000, 100000 + (second - 10) * 100000});
    QTest::newRow("the window forgets the start") << slowThenFast << qint64(15000) << 100000.0;
    // Chunks every 10 ms: the list stays short, the speed the same.
    Samples chunks;
    for (qint64 ms = 0; ms <= 3000; ms += 10)
        chunks.append({ms, ms * 50});
    QTest::newRow("many small chunks") << chunks << qint64(3000) << 50000.0;
    QTest::newRow("stalling slows") << Samples{{0, 0}, {2000, 200000}} << qint64(4000) << 50000.0;
    QTest::newRow("stalled for the whole window") << Samples{{0, 0}, {2000, 200000}} << qint64(8000) << 0.0;
    QTest::newRow("one report, a second later") << Samples{{0, 65536}} << qint64(1000) << 0.0;
}

void TestTransferRate::speed() {
    QFETCH(Samples, samples);
    QFETCH(qint64, now);
    QFETCH(double, expected);
    qint64 clock = 0;
    TBTransferRate rate([&clock] { return clock; });
    for (const auto &[ms, bytes] : samples) {
        clock = ms;
        rate.add(bytes);
    }
    clock = now;
    const std::optional<double> speed = rate.bytesPerSecond();
    QCOMPARE(speed.has_value(), expected >= 0);
    if (speed)
        QCOMPARE(*speed, expected);
}

void TestTransferRate::restartForgets() {
    qint64 clock = 0;
    TBTransferRate rate([&clock] { return clock; });
    rate.add(0);
    clock = 2000;
    rate.add(400000);
    QCOMPARE(rate.bytesPerSecond().value_or(-1), 200000.0);
    // Paused for a minute, then going on: the pause is no part of the speed.
    rate.restart();
    QVERIFY(!rate.bytesPerSecond());
    clock = 62000;
    rate.add(400000);
    clock = 63000;
    rate.add(500000);
    QCOMPARE(rate.bytesPerSecond().value_or(-1), 100000.0);
}

QTEST_GUILESS_MAIN(TestTransferRate)
#include "tst_transferrate.moc"
