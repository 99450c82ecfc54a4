/*
 * Checks which URLs count as loopback, how the TUNEBOX_NETWORK variable becomes a forced state,
 * and when reachability is reported. The reporting tests share one order: set the forced state or
 * the service URL, attach a spy to reachabilityChanged, call start(), then run the event loop
 * until the first report. After that report setForced() emits within the call itself, so the later
 * checks need no waiting.
 */
#include "platform/TBReachability.h"

#include <QSignalSpy>
#include <QTest>

class TestReachability : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loopback_data();
    void loopback();
    void environment_data();
    void environment();
    void firstReportComesFromTheEventLoop();
    void forcedStatesAreReportedAtOnce();
    void localServiceCountsAsReachable();
};

void TestReachability::loopback_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("loopback");
    QTest::newRow("127.0.0.1") << "http://127.0.0.1:8080/" << true;
    QTest::newRow("127.1.2.3") << "http://127.1.2.3/" << true;
    QTest::newRow("::1") << "http://[::1]:80/" << true;
    // Host names ignore case, so a mixed-case spelling has to match too.
    QTest::newRow("localhost") << "http://LocalHost/" << true;
    QTest::newRow("public host") << "https://api.vk.com" << false;
    QTest::newRow("private address") << "http://192.168.1.1/" << false;
    // A match on the prefix alone would accept this host; the whole name has to be compared.
    QTest::newRow("localhost lookalike") << "http://localhost.example/" << false;
    QTest::newRow("no host") << "file:///tmp" << false;
}

void TestReachability::loopback() {
    QFETCH(QString, url);
    QTEST(TBReachability::isLoopback(QUrl(url)), "loopback");
}

void TestReachability::environment_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<TBReachability::Forced>("forced");
    QTest::newRow("online") << QByteArray("online") << TBReachability::Forced::Online;
    // Spaces around the word are ignored as well as its case.
    QTest::newRow("offline, any case") << QByteArray(" OffLine ") << TBReachability::Forced::Offline;
    QTest::newRow("unknown word") << QByteArray("maybe") << TBReachability::Forced::None;
    QTest::newRow("unset") << QByteArray() << TBReachability::Forced::None;
}

void TestReachability::environment() {
    QFETCH(QByteArray, value);
    // The null value of the "unset" row means an absent variable, not an empty one.
    if (value.isNull())
        qunsetenv("TUNEBOX_NETWORK");
    else
        qputenv("TUNEBOX_NETWORK", value);
    TBReachability reachability;
    QTEST(reachability.forced(), "forced");
    // The later tests build their own objects in this process and must not inherit the variable.
    qunsetenv("TUNEBOX_NETWORK");
}

void TestReachability::firstReportComesFromTheEventLoop() {
    TBReachability reachability;
    reachability.setForced(TBReachability::Forced::Online);
    QSignalSpy reports(&reachability, &TBReachability::reachabilityChanged);
    reachability.start();
    // Even a forced state is neither reported nor visible in isReachable() until the event loop
    // runs, so a receiver may still connect after start().
    QCOMPARE(reports.count(), 0);
    QVERIFY(!reachability.isReachable());
    QVERIFY(reports.wait(5000));
    QCOMPARE(reports.at(0).at(0).toBool(), true);
    QVERIFY(reachability.isReachable());
}

void TestReachability::forcedStatesAreReportedAtOnce() {
    TBReachability reachability;
    reachability.setForced(TBReachability::Forced::Offline);
    QSignalSpy reports(&reachability, &TBReachability::reachabilityChanged);
    reachability.start();
    QVERIFY(reports.wait(5000));
    // takeFirst() takes the first report out of the spy, so the count of 3 below belongs to the
    // three setForced() calls alone.
    QCOMPARE(reports.takeFirst().at(0).toBool(), false);

    // Losing and regaining: each report arrives, also a repeated one.
    reachability.setForced(TBReachability::Forced::Online);
    reachability.setForced(TBReachability::Forced::Online);
    reachability.setForced(TBReachability::Forced::Offline);
    QCOMPARE(reports.size(), 3);
    QCOMPARE(reports.at(0).at(0).toBool(), true);
    QCOMPARE(reports.at(1).at(0).toBool(), true);
    QCOMPARE(reports.at(2).at(0).toBool(), false);
    QVERIFY(!reachability.isReachable());
}

void TestReachability::localServiceCountsAsReachable() {
    TBReachability reachability;
    // With nothing forced, the loopback service URL decides the answer.
    reachability.setForced(TBReachability::Forced::None);
    reachability.setServiceUrl(QUrl(QStringLiteral("http://127.0.0.1:9/")));
    QSignalSpy reports(&reachability, &TBReachability::reachabilityChanged);
    reachability.start();
    QVERIFY(reports.wait(5000));
    // The latest report is read because the test does not fix how many arrive.
    QCOMPARE(reports.last().at(0).toBool(), true);
    // Forcing wins over the local service.
    reachability.setForced(TBReachability::Forced::Offline);
    QCOMPARE(reports.last().at(0).toBool(), false);
}

QTEST_GUILESS_MAIN(TestReachability)
#include "tst_reachability.moc"
