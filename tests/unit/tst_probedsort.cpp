// Probes' answers in a list sorted by size or bitrate: after each answer the
// results stand exactly where a fresh stable sort of VK's order puts them,
// the table's rows follow by moves (never a reset), and a row's persistent
// index follows its track.
#include "TestEnv.h"
#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "search/TBResultOrdering.h"
#include "search/TBSearchController.h"
#include "ui/TBResultsModel.h"

#include <QAbstractItemModelTester>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Answer = QPair<QString, qint64>; // vkID, Content-Length
// Lets QVariant carry the list through the test table. The Answer alias matters here: the comma in
// QPair<QString, qint64> would split the macro's argument.
Q_DECLARE_METATYPE(QList<Answer>)

class TestProbedSort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void answersKeepTheSort_data();
    void answersKeepTheSort();

private:
    // A member, so that the directory lasts for the whole run; it is deleted together with the
    // test object.
    QTemporaryDir m_dir;
};

void TestProbedSort::initTestCase() {
    QVERIFY(m_dir.isValid());
    TestEnv::keepSettingsIn(m_dir.path());
    TBSettings::registerDefaults();
}

void TestProbedSort::answersKeepTheSort_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<int>("filterKbps");
    QTest::addColumn<QStringList>("vkIDs");    // VK's order
    QTest::addColumn<QList<int>>("durations"); // seconds, by track
    QTest::addColumn<QList<Answer>>("answers");

    const QStringList eight{"1", "2", "3", "4", "5", "6", "7", "8"};
    const QList<int> minutes(8, 60);
    // Different lengths separate size from bitrate: 960,000 bytes is 128 kbps for track 1 (60 s)
    // but 64 for track 2 (120 s).
    const QList<int> mixed{60, 120, 30, 240, 60, 90, 180, 45};
    // 60 s: 480,000 bytes is 64 kbps, 960,000 is 128, 2,400,000 is 320.
    const QList<Answer> rates{{"3", 2400000}, {"1", 960000}, {"8", 480000}, {"5", 2400000},
                              {"2", 960000},  {"7", -1},     {"4", 960000}, {"6", 480000}};
    // The answers contain ties, such as 3 and 5 at 320 kbps, where only VK's order decides, and a
    // length of -1 for track 7.
    QTest::newRow("kbps descending") << "kbps" << false << 0 << eight << minutes << rates;
    QTest::newRow("kbps ascending") << "kbps" << true << 0 << eight << minutes << rates;
    QTest::newRow("size descending, mixed lengths") << "size" << false << 0 << eight << mixed << rates;
    QTest::newRow("size ascending, mixed lengths") << "size" << true << 0 << eight << mixed << rates;
    // Tracks 8 and 6 come out at 64 kbps, below 128, so their answers must take them out of the
    // list while others move within it.
    QTest::newRow("kbps with the filter") << "kbps" << false << 128 << eight << minutes << rates;
    QTest::newRow("answers in reverse and repeated")
        << "kbps" << false << 0 << eight << minutes
        << QList<Answer>{{"8", 960000},  {"7", 2400000}, {"6", 480000},
                         {"8", 2400000}, {"1", 0},       {"8", 480000}};
    // The answer goes to the last row with the vkID, wherever the sort put it.
    QTest::newRow("one vkID twice") << "kbps" << false << 0 << QStringList{"1", "2", "1", "3"}
                                    << QList<int>{60, 60, 60, 60}
                                    << QList<Answer>{
                                           {"1", 2400000}, {"1", 960000}, {"2", 2400000}, {"3", 960000}};
    // No track has vkID 9, so that answer must leave a correctly sorted list behind; the next one
    // is an ordinary answer.
    QTest::newRow("unknown vkID") << "size" << true << 0 << QStringList{"1", "2"} << QList<int>{60, 60}
                                  << QList<Answer>{{"9", 960000}, {"2", 480000}};
}

void TestProbedSort::answersKeepTheSort() {
    QFETCH(QString, key);
    QFETCH(bool, ascending);
    QFETCH(int, filterKbps);
    QFETCH(QStringList, vkIDs);
    QFETCH(QList<int>, durations);
    QFETCH(QList<Answer>, answers);
    // The settings are written before the controller exists, so restoreSort() finds this row's
    // values and not those of the row before.
    TBSettings::setValue(TBSettings::SortDescriptorColumn, key);
    TBSettings::setValue(TBSettings::SortDescriptorAscending, ascending);
    TBSettings::setValue(TBSettings::FilterKbps, filterKbps);

    TBSearchController search(nullptr, nullptr);
    search.restoreSort();
    QList<TBAudioItemPtr> tracks;
    // Artist, title and address come from the position, so tracks that share a vkID still differ.
    for (qsizetype i = 0; i < vkIDs.size(); ++i) {
        tracks << TBAudioItem::initWithArtist(
            QStringLiteral("A%1").arg(i), QStringLiteral("T%1").arg(i), durations.at(i), 0, 0,
            QStringLiteral("http://127.0.0.1:1/%1.mp3").arg(i), vkIDs.at(i), QStringLiteral("7"), false);
    }
    // The list is filled before the model and the reset spy are created, so the initial fill is
    // not counted as a reset.
    search.replaceResults(tracks);
    TBResultsModel model(&search);
    // Checks the model's consistency whenever it signals a change, and reports a violation as a
    // failure of this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    for (const Answer &answer : answers) {
        // The track that the answer is for: the last row with the vkID.
        TBAudioItemPtr target;
        // Looked up before the answer arrives, since the answer may move or remove the row. There
        // is no break, so the last match wins.
        for (const TBAudioItemPtr &item : search.results()) {
            if (item->vkID() == answer.first)
                target = item;
        }
        // A row other than the target's, whose index must follow its track.
        const qsizetype watchedRow = search.results().size() / 2;
        // value() gives null for an empty list. With eight results the watched row is 4, the
        // middle, which tracks can cross in both directions.
        const TBAudioItemPtr watched = search.results().value(watchedRow);
        const QPersistentModelIndex persistent = watched == target
                                                     ? QPersistentModelIndex()
                                                     : QPersistentModelIndex(model.index(int(watchedRow), 1));

        // Delivered by hand, with no request behind it. The checks follow at once, so list and
        // model must be up to date when this returns.
        search.didReceiveResponse(answer.second, answer.first);

        // The raw length is kept, even 0 or -1. The shared pointer keeps the track alive if the
        // filter has just dropped it from the results.
        if (target)
            QCOMPARE(target->size(), answer.second);
        // Comparing with a full sort after each answer catches a wrong step that a later answer
        // would hide.
        QCOMPARE(search.results(), TBResultOrdering::sorted(search.unsortedResults(), search.sort()));
        QCOMPARE(model.rows(), search.results());
        if (persistent.isValid())
            QCOMPARE(model.audioItem(persistent.row()), watched);
        // A track without a positive size has no known bitrate yet, so the filter must let it
        // stay.
        for (const TBAudioItemPtr &item : search.results())
            QVERIFY(item->size() <= 0 || item->kbps() >= filterKbps);
    }
    QCOMPARE(resets.size(), 0);
}

QTEST_MAIN(TestProbedSort)
#include "tst_probedsort.moc"
