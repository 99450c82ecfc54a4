/*
 * Checks the rules behind the result table's order and input as plain functions of
 * TBResultOrdering: the sort after a header click, the sort read from settings, stable sorting,
 * shuffling, and what a double click, the Alt key or a selection leads to. Most tests come in
 * pairs: a function ending in _data fills a table, and its partner runs once per row and fetches
 * the columns by name. Small helpers build tracks and flatten a list to its ids, so that an
 * expected order reads as a short string. The tests share no state.
 */
#include "core/TBAudioItem.h"
#include "search/TBResultOrdering.h"

#include <QTest>

#include <map>

// Test tables keep their cells by meta type, so both types are declared before a column uses them.
Q_DECLARE_METATYPE(TBSort)
Q_DECLARE_METATYPE(TBDoubleClickAction)

namespace {

// The size is a thousand times the bit rate, so sorting by size must give the same order as
// sorting by kbps; the title and the id both come from vkID.
TBAudioItemPtr track(const QString &artist, qint64 kbps, const QString &vkID) {
    return std::make_shared<TBAudioItem>(artist, QStringLiteral("t") + vkID, 100, kbps, kbps * 1000,
                                         QString(), vkID, QStringLiteral("1"), false);
}

// One string checks order and completeness together: a lost, doubled or moved track changes it.
QString ids(const QList<TBAudioItemPtr> &items) {
    QStringList out;
    for (const auto &item : items)
        out << item->vkID();
    return out.join(u',');
}

// A set sort, in contrast to TBSort(), which leaves the list in its own order.
TBSort by(const QString &key, bool ascending) {
    return TBSortDescriptor{key, ascending};
}

} // namespace

// Qt Test finds the tests through the private slots, so a test declared elsewhere in the class
// would not run.
class TestOrdering : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headerClicks_data();
    void headerClicks();
    void threeClicksCycle();
    void restoredSort_data();
    void restoredSort();
    void stableSort_data();
    void stableSort();
    void shuffleSmallLists();
    void shuffleIsUniform();
    void doubleClick_data();
    void doubleClick();
    void altKey_data();
    void altKey();
    void addListButton_data();
    void addListButton();
};

// One column goes ascending, descending, unsorted; another column starts ascending whatever the
// old direction was. A click on a column without a sort key leaves the current sort alone.
void TestOrdering::headerClicks_data() {
    QTest::addColumn<TBSort>("current");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<TBSort>("expected");
    QTest::newRow("unsorted") << TBSort() << "duration" << by("duration", true);
    QTest::newRow("ascending flips") << by("duration", true) << "duration" << by("duration", false);
    QTest::newRow("descending clears") << by("duration", false) << "duration" << TBSort();
    QTest::newRow("other column from ascending") << by("duration", true) << "title" << by("title", true);
    QTest::newRow("other column from descending") << by("duration", false) << "title" << by("title", true);
    QTest::newRow("not a sortable column") << by("kbps", false) << "Actions" << by("kbps", false);
}

void TestOrdering::headerClicks() {
    QFETCH(TBSort, current);
    QFETCH(QString, clicked);
    QFETCH(TBSort, expected);
    QCOMPARE(TBResultOrdering::sortAfterHeaderClick(current, clicked), expected);
}

// Feeds each result into the next click, so the fourth click shows that the cycle starts over. The
// cleared sort is written as "default" with an ascending flag.
void TestOrdering::threeClicksCycle() {
    TBSort sort;
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        sort = TBResultOrdering::sortAfterHeaderClick(sort, TBResultOrdering::kDuration);
        seen << TBResultOrdering::settingsColumn(sort) + u'/' +
                    (TBResultOrdering::settingsAscending(sort) ? u'a' : u'd');
    }
    QCOMPARE(seen.join(u' '), QStringLiteral("duration/a duration/d default/a duration/a"));
}

// Settings can hold anything, so an unknown or empty column name falls back to no sort and its
// direction is dropped.
void TestOrdering::restoredSort_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<TBSort>("expected");
    QTest::newRow("default ignores direction") << "default" << false << TBSort();
    QTest::newRow("kbps descending") << "kbps" << false << by("kbps", false);
    QTest::newRow("title ascending") << "title" << true << by("title", true);
    QTest::newRow("unknown key") << "bogus" << true << TBSort();
    QTest::newRow("empty") << "" << true << TBSort();
}

void TestOrdering::restoredSort() {
    QFETCH(QString, column);
    QFETCH(bool, ascending);
    QFETCH(TBSort, expected);
    QCOMPARE(TBResultOrdering::sortFromSettings(column, ascending), expected);
}

void TestOrdering::stableSort_data() {
    QTest::addColumn<TBSort>("sort");
    QTest::addColumn<QString>("order");
    // VK's order: 1..6; kbps 128,320,128,0,320,128; artists b,A,a,C,B,c.
    QTest::newRow("none") << TBSort() << "1,2,3,4,5,6";
    // The 0 comes first (4), then the 128s in list order (1, 3, 6), then the 320s (2, 5).
    QTest::newRow("kbps ascending keeps VK's order among equals") << by("kbps", true) << "4,1,3,6,2,5";
    // Not the ascending result reversed, which would be 5,2,6,3,1,4: equal tracks keep their list
    // order in both directions.
    QTest::newRow("kbps descending keeps VK's order among equals") << by("kbps", false) << "2,5,1,3,6,4";
    QTest::newRow("size follows kbps here") << by("size", true) << "4,1,3,6,2,5";
    // A and a tie, so 2 stays before 3. A comparison by character code would put all capitals
    // first.
    QTest::newRow("artist without case") << by("artist", true) << "2,3,1,5,4,6";
    QTest::newRow("artist descending") << by("artist", false) << "4,6,1,5,2,3";
}

void TestOrdering::stableSort() {
    QFETCH(TBSort, sort);
    QFETCH(QString, order);
    const QList<TBAudioItemPtr> vk{track("b", 128, "1"), track("A", 320, "2"), track("a", 128, "3"),
                                   track("C", 0, "4"),   track("B", 320, "5"), track("c", 128, "6")};
    QCOMPARE(ids(TBResultOrdering::sorted(vk, sort)), order);
    // Sorting must return a new list, because clearing the sort needs the original order again.
    QCOMPARE(ids(vk), QStringLiteral("1,2,3,4,5,6"));
}

void TestOrdering::shuffleSmallLists() {
    QList<int> empty;
    TBResultOrdering::shuffle(empty);
    QVERIFY(empty.isEmpty());
    QList<int> one{7};
    TBResultOrdering::shuffle(one);
    QCOMPARE(one, QList<int>{7});

    // With 500 elements an unchanged order is practically impossible, so the inequality below is a
    // fair test.
    QList<int> many;
    for (int i = 0; i < 500; ++i)
        many << i;
    QList<int> shuffled = many;
    TBResultOrdering::shuffle(shuffled);
    QVERIFY(shuffled != many);
    // Sorting back shows that the shuffle only moved elements and neither lost nor repeated one.
    std::sort(shuffled.begin(), shuffled.end());
    QCOMPARE(shuffled, many);
}

void TestOrdering::shuffleIsUniform() {
    // Each of the 24 orders of four elements must come up about as often as the
    // others; a modulo-biased or off-by-one draw misses by far more than the
    // tolerance (about 9 standard deviations at a fixed seed).
    QRandomGenerator generator(20240611);
    // Keyed by the resulting order; a new key starts at 0.
    std::map<QList<int>, int> counts;
    const int runs = 240000;
    for (int i = 0; i < runs; ++i) {
        // Each run starts from the same order. Shuffling the previous result again would even out
        // a bias and hide it.
        QList<int> list{0, 1, 2, 3};
        TBResultOrdering::shuffle(list, generator);
        ++counts[list];
    }
    // An order that never came up has no entry in the map, so the loop below could not notice it.
    // Each order is expected 240000 / 24 = 10000 times.
    QCOMPARE(int(counts.size()), 24);
    for (const auto &[order, count] : counts)
        QVERIFY2(qAbs(count - runs / 24) < 900, qPrintable(QString::number(count)));
}

// doubleClick() passes a row count of 3, so -1 and 3 lie just outside the valid rows 0 to 2. Alt
// does not invert the setting: with both on, the track is still downloaded. The casts make each
// cell match its qint64 column.
void TestOrdering::doubleClick_data() {
    QTest::addColumn<qint64>("row");
    QTest::addColumn<qint64>("setting");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<TBDoubleClickAction>("action");
    QTest::newRow("plays") << qint64(0) << qint64(0) << false << TBDoubleClickAction::Play;
    QTest::newRow("alt downloads") << qint64(2) << qint64(0) << true << TBDoubleClickAction::Download;
    QTest::newRow("setting downloads") << qint64(2) << qint64(1) << false << TBDoubleClickAction::Download;
    QTest::newRow("setting and alt") << qint64(2) << qint64(1) << true << TBDoubleClickAction::Download;
    QTest::newRow("header") << qint64(-1) << qint64(0) << false << TBDoubleClickAction::Nothing;
    QTest::newRow("below the rows") << qint64(3) << qint64(0) << false << TBDoubleClickAction::Nothing;
}

void TestOrdering::doubleClick() {
    QFETCH(qint64, row);
    QFETCH(qint64, setting);
    QFETCH(bool, alt);
    QFETCH(TBDoubleClickAction, action);
    QCOMPARE(TBResultOrdering::doubleClickAction(row, 3, setting, alt), action);
}

// The state follows the Alt key's own events. Releasing Shift with no modifier reported leaves Alt
// on, so the modifiers alone do not decide.
void TestOrdering::altKey_data() {
    QTest::addColumn<bool>("before");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("after");
    QTest::newRow("alt pressed") << false << int(Qt::AltModifier) << int(Qt::Key_Alt) << true;
    QTest::newRow("alt released") << true << int(Qt::NoModifier) << int(Qt::Key_Alt) << false;
    QTest::newRow("alt held, shift pressed")
        << true << int(Qt::AltModifier | Qt::ShiftModifier) << int(Qt::Key_Shift) << true;
    QTest::newRow("shift released keeps alt") << true << int(Qt::NoModifier) << int(Qt::Key_Shift) << true;
    QTest::newRow("other key without alt")
        << false << int(Qt::ControlModifier) << int(Qt::Key_Control) << false;
}

void TestOrdering::altKey() {
    QFETCH(bool, before);
    QFETCH(int, modifiers);
    QFETCH(int, key);
    QFETCH(bool, after);
    QCOMPARE(TBResultOrdering::altAfterKeyEvent(before, Qt::KeyboardModifiers(modifiers), key), after);
}

// The button needs two usable rows. Of 0, 1, 2 the downloading row 1 drops out and two remain; of
// 0, 1 only one does. Rows 7 and -1 do not exist and must neither count nor be looked up.
void TestOrdering::addListButton_data() {
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("enabled");
    // Row 1 is downloading.
    QTest::newRow("three, one downloading") << QList<int>{0, 1, 2} << true;
    QTest::newRow("two, one downloading") << QList<int>{0, 1} << false;
    QTest::newRow("two free") << QList<int>{0, 2} << true;
    QTest::newRow("single") << QList<int>{2} << false;
    QTest::newRow("none") << QList<int>{} << false;
    QTest::newRow("rows outside the list") << QList<int>{0, 7, -1} << false;
}

void TestOrdering::addListButton() {
    QFETCH(QList<int>, selected);
    QFETCH(bool, enabled);
    const QList<TBAudioItemPtr> results{track("a", 0, "1"), track("b", 0, "2"), track("c", 0, "3")};
    // The second track has a download.
    const auto hasDownload = [&results](const TBAudioItem &t) { return &t == results[1].get(); };
    // The callback compares addresses, so it has to be given the list's own track and not a copy.
    QCOMPARE(TBResultOrdering::addListButtonEnabled(results, selected, hasDownload), enabled);
}

// No application object is made, which suits tests that need no event loop. The moc file is
// included because the Q_OBJECT class lives in this source file.
QTEST_APPLESS_MAIN(TestOrdering)
#include "tst_ordering.moc"
