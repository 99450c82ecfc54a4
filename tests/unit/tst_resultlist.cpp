// The result list (TBResultList) and its probes' answers. In a list sorted by
// size or bitrate, after each answer the results stand exactly where a fresh
// stable sort of VK's order puts them, the rows follow by moves (never a
// reset), and a row's persistent index follows its track. A burst of answers
// arriving within a frame is applied at once and leaves the list as the same
// answers one by one do.
#include "TBModelRows.h"
#include "core/TBAudioItem.h"
#include "core/TBNotice.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "search/TBResultOrdering.h"
#include "search/TBSearchRequests.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <optional>

using Answer = QPair<QString, qint64>; // vkID, Content-Length
Q_DECLARE_METATYPE(QList<Answer>)

namespace {

// An answer's length that stands for a failed probe.
constexpr qint64 kFailed = std::numeric_limits<qint64>::min();

QList<TBAudioItemPtr> makeTracks(const QStringList &vkIDs, const QList<int> &durations) {
    QList<TBAudioItemPtr> tracks;
    for (qsizetype i = 0; i < vkIDs.size(); ++i) {
        tracks << std::make_shared<TBAudioItem>(
            QStringLiteral("A%1").arg(i), QStringLiteral("T%1").arg(i), durations.at(i), 0, 0,
            QStringLiteral("http://127.0.0.1:1/%1.mp3").arg(i), vkIDs.at(i), QStringLiteral("7"), false);
    }
    return tracks;
}

// Each track as "artist vkID size kbps", in the list's order.
QString describe(const QList<TBAudioItemPtr> &items) {
    QStringList out;
    for (const TBAudioItemPtr &item : items)
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(item->artist(), item->vkID())
                   .arg(item->size())
                   .arg(item->kbps());
    return out.join(u',');
}

// Four tracks of 240 s from one owner, ids "1" to "4", sizes unknown.
QList<TBAudioItemPtr> fourTracks() {
    QList<TBAudioItemPtr> list;
    for (int i = 1; i <= 4; ++i) {
        list << std::make_shared<TBAudioItem>(QStringLiteral("A%1").arg(i), QStringLiteral("T%1").arg(i), 240,
                                              0, 0, QStringLiteral("http://127.0.0.1:1/a%1.mp3").arg(i),
                                              QString::number(i), QStringLiteral("7"), false);
    }
    return list;
}

struct Case {
    QStringList vkIDs;
    QList<int> durations;
    QList<Answer> answers;
};

// The test row's tracks and answers; its sort and filter go to the settings.
Case fetchCase() {
    QFETCH(QString, key);
    QFETCH(bool, ascending);
    QFETCH(int, filterKbps);
    QFETCH(QStringList, vkIDs);
    QFETCH(QList<int>, durations);
    QFETCH(QList<Answer>, answers);
    TBSettings::setValue(TBSettings::SortDescriptorColumn, key);
    TBSettings::setValue(TBSettings::SortDescriptorAscending, ascending);
    TBSettings::setValue(TBSettings::FilterKbps, filterKbps);
    return {vkIDs, durations, answers};
}

QStringList noticeTexts(const QSignalSpy &spy) {
    QStringList out;
    for (const QList<QVariant> &arguments : spy)
        out << arguments.at(0).value<TBNotice>().text;
    return out;
}

} // namespace

class TestResultList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void answersKeepTheSort_data();
    void answersKeepTheSort();
    void burstIsAppliedOnce_data();
    void burstIsAppliedOnce();
    void keptAnswersApplyBeforeTheSortChanges();
    void filteredRowIsRemoved();
    void resortMovesRowsAndSelection();
    void answerAfterTheListWasEmptied_data();
    void answerAfterTheListWasEmptied();

private:
    static void addCases();
    QTemporaryDir m_dir;
};

void TestResultList::initTestCase() {
    QVERIFY(m_dir.isValid());
    QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope, m_dir.path());
    TBSettings::registerDefaults();
}

void TestResultList::answersKeepTheSort_data() {
    addCases();
}

void TestResultList::addCases() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<int>("filterKbps");
    QTest::addColumn<QStringList>("vkIDs");    // VK's order
    QTest::addColumn<QList<int>>("durations"); // seconds, by track
    QTest::addColumn<QList<Answer>>("answers");

    const QStringList eight{"1", "2", "3", "4", "5", "6", "7", "8"};
    const QList<int> minutes(8, 60);
    const QList<int> mixed{60, 120, 30, 240, 60, 90, 180, 45};
    // 60 s: 480,000 bytes is 64 kbps, 960,000 is 128, 2,400,000 is 320.
    const QList<Answer> rates{{"3", 2400000}, {"1", 960000}, {"8", 480000}, {"5", 2400000},
                              {"2", 960000},  {"7", -1},     {"4", 960000}, {"6", 480000}};
    QTest::newRow("kbps descending") << "kbps" << false << 0 << eight << minutes << rates;
    QTest::newRow("kbps ascending") << "kbps" << true << 0 << eight << minutes << rates;
    QTest::newRow("size descending, mixed lengths") << "size" << false << 0 << eight << mixed << rates;
    QTest::newRow("size ascending, mixed lengths") << "size" << true << 0 << eight << mixed << rates;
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
    QTest::newRow("unknown vkID") << "size" << true << 0 << QStringList{"1", "2"} << QList<int>{60, 60}
                                  << QList<Answer>{{"9", 960000}, {"2", 480000}};
}

void TestResultList::answersKeepTheSort() {
    const Case row = fetchCase();
    const int filterKbps = int(TBSettings::integerValue(TBSettings::FilterKbps));
    TBSearchRequests search(nullptr);
    search.resultList()->restoreSort();
    search.resultList()->replaceResults(makeTracks(row.vkIDs, row.durations));
    TBResultList &model = *search.resultList();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    for (const Answer &answer : row.answers) {
        // The track that the answer is for: the last row with the vkID.
        TBAudioItemPtr target;
        for (const TBAudioItemPtr &item : search.resultList()->results()) {
            if (item->vkID() == answer.first)
                target = item;
        }
        // A row other than the target's, whose index must follow its track.
        const qsizetype watchedRow = search.resultList()->results().size() / 2;
        const TBAudioItemPtr watched = search.resultList()->results().value(watchedRow);
        const QPersistentModelIndex persistent = watched == target
                                                     ? QPersistentModelIndex()
                                                     : QPersistentModelIndex(model.index(int(watchedRow), 1));

        search.resultList()->didReceiveResponse(answer.second, answer.first);

        if (target)
            QCOMPARE(target->size(), answer.second);
        QCOMPARE(
            search.resultList()->results(),
            TBResultOrdering::sorted(search.resultList()->unsortedResults(), search.resultList()->sort()));
        QCOMPARE(modelRows(model), search.resultList()->results());
        if (persistent.isValid())
            QCOMPARE(model.audioItem(persistent.row()), watched);
        for (const TBAudioItemPtr &item : search.resultList()->results())
            QVERIFY(item->size() <= 0 || item->kbps() >= filterKbps);
    }
    QCOMPARE(resets.size(), 0);
}

void TestResultList::burstIsAppliedOnce_data() {
    addCases();
    const QStringList eight{"1", "2", "3", "4", "5", "6", "7", "8"};
    const QList<int> mixed{60, 120, 30, 240, 60, 90, 180, 45};
    // 90 s at 480,000 bytes is 32 kbps, below the filter; 45 s at 960,000 is 160.
    const QList<Answer> withFailures{{"4", kFailed}, {"3", 2400000}, {"6", 480000},
                                     {"1", kFailed}, {"8", 960000},  {"4", 960000}};
    QTest::newRow("failed probes, size descending, filter")
        << "size" << false << 128 << eight << mixed << withFailures;
    QTest::newRow("failed probes, kbps ascending") << "kbps" << true << 0 << eight << mixed << withFailures;
    QTest::newRow("every probe failed") << "kbps" << false << 0 << QStringList{"1", "2"} << QList<int>{60, 60}
                                        << QList<Answer>{{"2", kFailed}, {"1", kFailed}};
    QTest::newRow("every track filtered")
        << "kbps" << false << 320 << QStringList{"1", "2", "3"} << QList<int>{60, 60, 60}
        << QList<Answer>{{"3", 960000}, {"1", 480000}, {"2", 960000}};
}

void TestResultList::burstIsAppliedOnce() {
    // The same answers given one by one to a second list are what the burst
    // must leave: rows, order, sizes, bitrates, filtered tracks and notices.
    const Case row = fetchCase();
    const QList<Answer> &answers = row.answers;
    TBSearchRequests oneByOne(nullptr);
    oneByOne.resultList()->restoreSort();
    oneByOne.resultList()->replaceResults(makeTracks(row.vkIDs, row.durations));
    QSignalSpy oneByOneNotices(&oneByOne, &TBSearchRequests::noticePosted);
    for (const Answer &answer : answers) {
        if (answer.second != kFailed)
            oneByOne.resultList()->didReceiveResponse(answer.second, answer.first);
    }

    TBSearchRequests search(nullptr);
    search.resultList()->restoreSort();
    search.resultList()->replaceResults(makeTracks(row.vkIDs, row.durations));
    TBResultList &model = *search.resultList();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QItemSelectionModel selection(&model);
    // The last row is selected; the selection follows its track.
    const TBAudioItemPtr selected = search.resultList()->results().constLast();
    selection.select(model.index(int(search.resultList()->results().size()) - 1, 0),
                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QList<TBAudioItemPtr> before = search.resultList()->results();
    QSignalSpy notices(&search, &TBSearchRequests::noticePosted);
    QSignalSpy finished(search.resultList(), &TBResultList::probeFinished);
    QSignalSpy changes(search.resultList(), &TBResultList::resultsChanged);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    for (const Answer &answer : answers) {
        search.resultList()->probeAnswered(
            answer.first, answer.second == kFailed ? std::nullopt : std::optional<qint64>(answer.second));
    }
    // Kept until the frame ends.
    QVERIFY(search.resultList()->hasPendingProbeAnswers());
    QCOMPARE(search.resultList()->results(), before);
    for (const TBAudioItemPtr &item : before)
        QCOMPARE(item->size(), 0);
    QCOMPARE(finished.size(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), answers.size(), 10000);
    QVERIFY(!search.resultList()->hasPendingProbeAnswers());
    for (qsizetype i = 0; i < answers.size(); ++i)
        QCOMPARE(finished.at(i).at(0).toString(), answers.at(i).first);
    QCOMPARE(describe(search.resultList()->results()), describe(oneByOne.resultList()->results()));
    QCOMPARE(describe(search.resultList()->unsortedResults()),
             describe(oneByOne.resultList()->unsortedResults()));
    QCOMPARE(describe(search.resultList()->filteredItems()),
             describe(oneByOne.resultList()->filteredItems()));
    QCOMPARE(noticeTexts(notices), noticeTexts(oneByOneNotices));
    QCOMPARE(search.resultList()->results(),
             TBResultOrdering::sorted(search.resultList()->unsortedResults(), search.resultList()->sort()));
    QCOMPARE(modelRows(model), search.resultList()->results());

    // One change of the table for the whole burst, never a reset.
    const bool listChanged = search.resultList()->results() != before;
    QCOMPARE(changes.size(), listChanged ? 1 : 0);
    QVERIFY(layouts.size() <= 1);
    QCOMPARE(resets.size(), 0);
    const qsizetype dropped = before.size() - search.resultList()->results().size();
    QVERIFY(removals.size() <= dropped);
    if (dropped > 0)
        QVERIFY(!removals.isEmpty());
    const qsizetype selectedRow = search.resultList()->results().indexOf(selected);
    if (selectedRow >= 0) {
        QVERIFY(selection.isRowSelected(int(selectedRow), {}));
        QCOMPARE(selection.selectedRows().size(), 1);
    }
}

void TestResultList::keptAnswersApplyBeforeTheSortChanges() {
    // A click on the header within the frame: the answers kept so far are
    // applied in the sort they arrived in, then the list is sorted anew.
    TBSettings::setValue(TBSettings::SortDescriptorColumn, QStringLiteral("kbps"));
    TBSettings::setValue(TBSettings::SortDescriptorAscending, false);
    TBSettings::setValue(TBSettings::FilterKbps, 128);
    TBSearchRequests search(nullptr);
    search.resultList()->restoreSort();
    search.resultList()->replaceResults(makeTracks({"1", "2", "3"}, {60, 60, 60}));
    QSignalSpy finished(search.resultList(), &TBResultList::probeFinished);
    search.resultList()->probeAnswered(QStringLiteral("3"), 2400000);
    search.resultList()->probeAnswered(QStringLiteral("1"), 480000); // 64 kbps: filtered
    search.resultList()->probeAnswered(QStringLiteral("2"), std::nullopt);
    QCOMPARE(finished.size(), 0);

    // Descending bitrate, then no sort: VK's order.
    search.resultList()->clickSortColumn(QStringLiteral("kbps"));
    QCOMPARE(finished.size(), 3);
    QVERIFY(!search.resultList()->hasPendingProbeAnswers());
    QCOMPARE(describe(search.resultList()->results()), QStringLiteral("A1 2 0 0,A2 3 2400000 320"));
    QCOMPARE(describe(search.resultList()->filteredItems()), QStringLiteral("A0 1 480000 0"));
}

void TestResultList::filteredRowIsRemoved() {
    TBSettings::setValue(TBSettings::FilterKbps, 128);
    TBSearchRequests controller(nullptr);
    TBResultList &model = *controller.resultList();
    QAbstractItemModelTester tester(&model);
    controller.resultList()->replaceResults(fourTracks());
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy banners(&controller, &TBSearchRequests::noticePosted);

    controller.resultList()->didReceiveResponse(2880000, QStringLiteral("2")); // 96 kbps
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 1);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(controller.resultList()->filteredItems().size(), 1);
    QCOMPARE(controller.resultList()->filteredItems().at(0)->kbps(), 0); // the rate is not kept
    QCOMPARE(controller.resultList()->unsortedResults().size(), 3);
    QCOMPARE(controller.resultList()->shuffleResults().size(), 4); // left as made for the search
    QCOMPARE(banners.size(), 1);
    QCOMPARE(banners.at(0).at(0).value<TBNotice>().text,
             qtTrId("PROCESS_SEARCH_FIN_TEXT") + " 3 (" + qtTrId("PROCESS_SEARCH_FIN_FILTER") + " 1)");

    // A missing length never filters.
    controller.resultList()->didReceiveResponse(-1, QStringLiteral("1"));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(controller.resultList()->results().at(0)->size(), -1);
    QCOMPARE(controller.resultList()->results().at(0)->kbps(), 0);

    // A minimum changed in the options applies to the answers after it.
    TBSettings::setValue(TBSettings::FilterKbps, 0);
    controller.resultList()->didReceiveResponse(1920000, QStringLiteral("3")); // 64 kbps
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(controller.resultList()->results().at(1)->kbps(), 64);
}

void TestResultList::resortMovesRowsAndSelection() {
    TBSettings::setValue(TBSettings::FilterKbps, 0);
    TBSettings::setValue(TBSettings::SortDescriptorColumn, QStringLiteral("kbps"));
    TBSettings::setValue(TBSettings::SortDescriptorAscending, false);
    TBSearchRequests controller(nullptr);
    controller.resultList()->restoreSort();
    TBResultList &model = *controller.resultList();
    QAbstractItemModelTester tester(&model);
    controller.resultList()->replaceResults(fourTracks());
    QItemSelectionModel selection(&model);
    selection.select(model.index(3, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QPersistentModelIndex fourth = model.index(3, TBResultList::ArtistColumn);

    // Track 4 probes to 320 kbps: with a descending bitrate sort it goes first.
    controller.resultList()->didReceiveResponse(9600000, QStringLiteral("4"));
    QCOMPARE(model.audioItem(0)->vkID(), QStringLiteral("4"));
    QCOMPARE(fourth.row(), 0);
    QVERIFY(selection.isRowSelected(0, {}));
    QCOMPARE(modelRows(model), controller.resultList()->results());
    // Track 2 at 128 kbps goes second; the unknown ones keep VK's order.
    controller.resultList()->didReceiveResponse(3840000, QStringLiteral("2"));
    QStringList order;
    for (const auto &item : modelRows(model))
        order << item->vkID();
    QCOMPARE(order.join(u','), QStringLiteral("4,2,1,3"));
}

void TestResultList::answerAfterTheListWasEmptied_data() {
    QTest::addColumn<QString>("sortKey"); // empty: VK's order
    QTest::addColumn<int>("filterKbps");
    QTest::addColumn<bool>("signIn"); // a new sign-in, else a sign-out
    for (const QString &key : {QString(), QStringLiteral("kbps"), QStringLiteral("size")}) {
        const QString sort = key.isEmpty() ? QStringLiteral("unsorted") : QStringLiteral("by ") + key;
        for (const bool signIn : {false, true}) {
            const QString when = signIn ? QStringLiteral("signed in again") : QStringLiteral("signed out");
            QTest::addRow("%s, %s", qPrintable(sort), qPrintable(when)) << key << 0 << signIn;
            QTest::addRow("%s, filtered, %s", qPrintable(sort), qPrintable(when)) << key << 128 << signIn;
        }
    }
}

void TestResultList::answerAfterTheListWasEmptied() {
    // Probes of a list keep answering after signing out or in again emptied
    // it: their answers find no row and change nothing.
    QFETCH(QString, sortKey);
    QFETCH(int, filterKbps);
    QFETCH(bool, signIn);
    TBSettings::setValue(TBSettings::FilterKbps, filterKbps);
    if (!sortKey.isEmpty()) {
        TBSettings::setValue(TBSettings::SortDescriptorColumn, sortKey);
        TBSettings::setValue(TBSettings::SortDescriptorAscending, false);
    }
    TBSearchRequests controller(nullptr);
    controller.resultList()->restoreSort();
    TBResultList &model = *controller.resultList();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QList<TBAudioItemPtr> list = fourTracks();
    controller.resultList()->replaceResults(list);
    // One answer while the list is shown: the rows are known by then.
    controller.resultList()->didReceiveResponse(9600000, QStringLiteral("1"));
    QCOMPARE(model.rowCount(), 4);

    if (signIn)
        controller.clearResults();
    else
        controller.clearVisibleResults();
    QCOMPARE(model.rowCount(), 0);
    QSignalSpy cells(controller.resultList(), &QAbstractItemModel::dataChanged);
    QSignalSpy moves(controller.resultList(), &QAbstractItemModel::layoutChanged);
    QSignalSpy reloads(controller.resultList(), &TBResultList::resultsChanged);
    QSignalSpy banners(&controller, &TBSearchRequests::noticePosted);
    const qsizetype filtered = controller.resultList()->filteredItems().size();

    // 320 kbps and 96 kbps (below the filter where there is one).
    controller.resultList()->didReceiveResponse(9600000, QStringLiteral("4"));
    controller.resultList()->didReceiveResponse(2880000, QStringLiteral("3"));
    QVERIFY(controller.resultList()->results().isEmpty());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(cells.size(), 0);
    QCOMPARE(moves.size(), 0);
    QCOMPARE(reloads.size(), 0);
    QCOMPARE(banners.size(), 0);
    QCOMPARE(controller.resultList()->filteredItems().size(), filtered);
    QCOMPARE(list.at(2)->size(), 0);
    QCOMPARE(list.at(3)->size(), 0);
}

QTEST_GUILESS_MAIN(TestResultList)
#include "tst_resultlist.moc"
