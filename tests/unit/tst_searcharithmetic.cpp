/*
 * Checks the integer arithmetic behind search results: a bitrate worked out from size and
 * duration, the filter on a minimum bitrate, and the count of found tracks that were held back.
 * Each _data function fills the table for the test of the same name, which passes a row's values
 * straight to a static function. Rows share no state, so cases can be added or reordered freely.
 */
#include "search/TBBitrate.h"
#include "search/TBSearchSummary.h"

#include <QTest>

class TestSearchArithmetic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bitrate_data();
    void bitrate();
    void filter_data();
    void filter();
    void withheld_data();
    void withheld();
};

// Sizes are bytes, durations seconds, and a kilobit is 1000 bits; the rate is rounded down to a
// multiple of 32. 9600000 * 8 / 240 gives 320 kbps, and one byte less falls to 288. 7340032 bytes
// give 244 kbps, which becomes 224.
void TestSearchArithmetic::bitrate_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("kbps");
    QTest::newRow("exactly 320") << qint64(9600000) << qint64(240) << qint64(320);
    QTest::newRow("a byte short") << qint64(9599999) << qint64(240) << qint64(288);
    QTest::newRow("7 MiB in 4 min") << qint64(7340032) << qint64(240) << qint64(224);
    QTest::newRow("96 kbps") << qint64(2880000) << qint64(240) << qint64(96);
    // 30000 * 8 / 10 is 24 kbps, which rounds down to 0, the same answer as for an unknown size or
    // an unusable duration.
    QTest::newRow("below 32") << qint64(30000) << qint64(10) << qint64(0);
    QTest::newRow("missing length") << qint64(-1) << qint64(240) << qint64(0);
    QTest::newRow("zero duration") << qint64(9600000) << qint64(0) << qint64(0);
    QTest::newRow("negative duration") << qint64(9600000) << qint64(-240) << qint64(0);
    QTest::newRow("unknown size") << qint64(0) << qint64(240) << qint64(0);
    // Beyond 2 GiB: a 32-bit reading would wrap; the rate stays true.
    QTest::newRow("5 GB in an hour") << qint64(5000000000) << qint64(3600) << qint64(11104);
    // Eight times this size does not fit in 64 bits, so a plain multiplication would overflow. The
    // exact rate, 73786976294838206 kbps, is then rounded down to a multiple of 32.
    QTest::newRow("absurd length") << qint64(0x7fffffffffffffff) << qint64(1) << qint64(73786976294838176);
}

void TestSearchArithmetic::bitrate() {
    QFETCH(qint64, size);
    QFETCH(qint64, duration);
    QFETCH(qint64, kbps);
    QCOMPARE(TBBitrate::kbps(size, duration), kbps);
}

// A track is dropped only when its rate is known and strictly below the minimum. A rate of 0
// always passes, and that includes tracks below 32 kbps, for which kbps() also gives 0. A minimum
// of 0 turns the filter off.
void TestSearchArithmetic::filter_data() {
    QTest::addColumn<qint64>("kbps");
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("96 under 128") << qint64(96) << qint64(128) << true;
    QTest::newRow("64 under 128") << qint64(64) << qint64(128) << true;
    QTest::newRow("128 at 128") << qint64(128) << qint64(128) << false;
    QTest::newRow("unknown never") << qint64(0) << qint64(320) << false;
    QTest::newRow("filter off") << qint64(32) << qint64(0) << false;
    QTest::newRow("default 32") << qint64(32) << qint64(32) << false;
}

void TestSearchArithmetic::filter() {
    QFETCH(qint64, kbps);
    QFETCH(qint64, minimum);
    QFETCH(bool, dropped);
    QCOMPARE(TBBitrate::isFilteredOut(kbps, minimum), dropped);
}

// With a positive total, the hidden count is the smaller of total and limit, minus what came, and
// not below 0: 500 under a limit of 300 with 280 received leaves 20.
void TestSearchArithmetic::withheld_data() {
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("hidden"); // -1: nothing found, count kept
    QTest::newRow("own list 500 under 300, 280 came")
        << qint64(500) << qint64(280) << qint64(300) << qint64(20);
    QTest::newRow("free 45, 40 came") << qint64(45) << qint64(40) << qint64(300) << qint64(5);
    QTest::newRow("all came") << qint64(40) << qint64(40) << qint64(300) << qint64(0);
    QTest::newRow("full page of a long list") << qint64(900) << qint64(300) << qint64(300) << qint64(0);
    // Measured against the limit of 300, not the total of 1000, so 270 are hidden and not 970.
    QTest::newRow("wall measured against the request limit")
        << qint64(1000) << qint64(30) << qint64(300) << qint64(270);
    QTest::newRow("total equals limit") << qint64(300) << qint64(299) << qint64(300) << qint64(1);
    QTest::newRow("more came than the total") << qint64(10) << qint64(12) << qint64(300) << qint64(0);
    QTest::newRow("items not a list") << qint64(500) << qint64(0) << qint64(300) << qint64(300);
    // A wall post's answer tells no total: the tracks that came are the list.
    QTest::newRow("no total, 3 came") << qint64(0) << qint64(3) << qint64(300) << qint64(0);
    QTest::newRow("negative total, 5 came") << qint64(-7) << qint64(5) << qint64(300) << qint64(0);
    // No total and no tracks gives no value at all, which differs from 0, where tracks came and
    // none is hidden.
    QTest::newRow("no total, none came") << qint64(0) << qint64(0) << qint64(300) << qint64(-1);
    QTest::newRow("negative total, none came") << qint64(-7) << qint64(0) << qint64(300) << qint64(-1);
    QTest::newRow("largest 32-bit total")
        << qint64(2147483647) << qint64(100) << qint64(6000) << qint64(5900);
}

void TestSearchArithmetic::withheld() {
    QFETCH(qint64, total);
    QFETCH(qint64, received);
    QFETCH(qint64, limit);
    QFETCH(qint64, hidden);
    const std::optional<qint64> result = TBSearchSummary::hiddenByCopyright(total, received, limit);
    // Turns a missing value into -1, so that one column can hold both outcomes.
    QCOMPARE(result.value_or(-1), hidden);
}

// No application object is created; these functions need only their arguments.
QTEST_APPLESS_MAIN(TestSearchArithmetic)
#include "tst_searcharithmetic.moc"
