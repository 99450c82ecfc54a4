/*
 * Runs the track navigator and the playback arithmetic against tables of cases, with no player and
 * no window. Each navigation case names a number of tracks, a current track and a shuffle list as
 * plain numbers; navigator() turns these into real records and builds a fresh TBTrackNavigator
 * from them, whose answer is compared with the expected Step. The arithmetic cases call
 * TBPlaybackMath directly with values in seconds, including unknown (NaN), infinite and negative
 * ones. The data functions fill columns that the test functions fetch by name, so a column and its
 * QFETCH have to agree in name and type.
 */
#include "core/TBAudioItem.h"
#include "player/TBPlaybackMath.h"
#include "player/TBTrackNavigator.h"

#include <QTest>

#include <cmath>
#include <limits>

using Action = TBTrackNavigator::Action;
using Step = TBTrackNavigator::Step;

// The data tables keep Step in typed columns, which needs it to be known to the meta-type system.
// The macro has to stand outside any namespace and before the first addColumn<Step>().
Q_DECLARE_METATYPE(Step)

namespace {

// How a case names the current track.
constexpr int noTrack = -1; // no current track
// Also allowed inside a shuffle list, where it puts in a record that the results do not hold.
constexpr int foreign = -2; // a track that is not among the results
// Only for the current track: in a shuffle list this value would be taken as a row index and be
// out of range.
constexpr int copyOf3 = -3; // a different record with the address of row 3

// Gives a text such as "Play 5" or "Stop -1". Whatever is neither Play nor Stop is printed as
// "Restart", so a new action needs a branch of its own here.
char *printStep(const Step &step) {
    const char *action = step.action == Action::Play   ? "Play"
                         : step.action == Action::Stop ? "Stop"
                                                       : "Restart";
    // Qt Test frees the text with delete[], so it must be a qstrdup() copy and not a pointer into
    // the temporary byte array.
    return qstrdup(QByteArray(action).append(' ').append(QByteArray::number(step.row)).constData());
}

} // namespace

namespace QTest {
// QCOMPARE picks this up to show both steps when they differ. It has to be declared before the
// first QCOMPARE of two steps.
template <> char *toString(const Step &step) {
    return printStep(step);
}
} // namespace QTest

// Next and previous with the 3-second rule, the shuffle order and the
// enabling of the two buttons; then the time texts and the buffering and
// seeking arithmetic of the player panel.
class TestNavigation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name plus "_data": that one runs first, then
    // the test runs once for each row. Renaming only one of the two leaves QFETCH without data.
    void currentAudioRow_data();
    void currentAudioRow();
    void next_data();
    void next();
    void previous_data();
    void previous();
    void endOfTrack_data();
    void endOfTrack();
    void buttonsEnabled_data();
    void buttonsEnabled();

    void stringFromDuration_data();
    void stringFromDuration();
    void wholeSeconds_data();
    void wholeSeconds();
    void remainingTimeText_data();
    void remainingTimeText();
    void bufferedShare_data();
    void bufferedShare();
    void availableDuration();
    void seekTarget_data();
    void seekTarget();

private:
    // Ten tracks (or `count`), a shuffle list given as rows of the results
    // (foreign for the outside track) and the current track as named above.
    TBTrackNavigator navigator(int count, int current, bool shuffle, const QList<int> &shuffleRows = {});
    // Adds the four columns that navigator() takes its arguments from. A row has to give them
    // first, in this order, before the columns of its own test.
    static void addNavigationColumns();

    // Filled anew by each navigator() call, so nothing carries over from one row to the next. As
    // members the records also outlive that call.
    QList<TBAudioItemPtr> m_results;
    TBAudioItemPtr m_foreign;
};

// The number alone decides the address, so two calls with the same number give two distinct
// records with an equal address. copyOf3 relies on this.
static TBAudioItemPtr track(int number) {
    return std::make_shared<TBAudioItem>(QStringLiteral("Artist %1").arg(number), QStringLiteral("Title"),
                                         200, 0, 0,
                                         QStringLiteral("https://cs1.example/audio/%1.mp3").arg(number),
                                         QString::number(number), QStringLiteral("1"), false);
}

// Rows in `current` and `shuffleRows` must be below `count`, since they index the results
// directly. The shuffle list gets the very same shared records as the results, not copies; the
// shuffle cases depend on that identity.
TBTrackNavigator TestNavigation::navigator(int count, int current, bool shuffle,
                                           const QList<int> &shuffleRows) {
    m_results.clear();
    for (int i = 0; i < count; ++i)
        m_results.append(track(i));
    // The number 1000 is far above the row numbers in use, so its address matches no result.
    m_foreign = track(1000);
    QList<TBAudioItemPtr> shuffleResults;
    for (int row : shuffleRows)
        shuffleResults.append(row == foreign ? m_foreign : m_results.at(row));
    // Stays null for noTrack, which none of the branches below handles.
    TBAudioItemPtr currentItem;
    if (current >= 0)
        currentItem = m_results.at(current);
    else if (current == foreign)
        currentItem = m_foreign;
    else if (current == copyOf3)
        currentItem = track(3);
    return TBTrackNavigator(m_results, shuffleResults, currentItem, shuffle);
}

// Row lookup goes by address and answers -1 when there is nothing to find.
void TestNavigation::currentAudioRow_data() {
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("current"); // empty: no current track
    QTest::addColumn<qint64>("row");

    const QStringList three{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QTest::newRow("found") << three << QStringLiteral("b") << qint64(1);
    QTest::newRow("not among the results") << three << QStringLiteral("z") << qint64(-1);
    // A null string, not merely an empty one, stands for no track: the test asks isNull().
    QTest::newRow("no current track") << three << QString() << qint64(-1);
    QTest::newRow("no results") << QStringList{} << QStringLiteral("a") << qint64(-1);
    // "a" stands in rows 0 and 2, and 2 is expected. A search that stops at the first match would
    // give 0 and fail here.
    QTest::newRow("duplicate address: the last wins")
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}
        << QStringLiteral("a") << qint64(2);
}

void TestNavigation::currentAudioRow() {
    QFETCH(QStringList, addresses);
    QFETCH(QString, current);
    QFETCH(qint64, row);
    QList<TBAudioItemPtr> results;
    for (const QString &address : addresses)
        results.append(std::make_shared<TBAudioItem>(QString(), QString(), 0, 0, 0, address, QString(),
                                                     QString(), false));
    // The current track is a record of its own: rows are matched by address.
    const TBAudioItemPtr item = current.isNull()
                                    ? TBAudioItemPtr()
                                    : std::make_shared<TBAudioItem>(QString(), QString(), 0, 0, 0, current,
                                                                    QString(), QString(), false);
    // The lookup exists as a static function and as a member of a navigator; both have to give the
    // same row.
    QCOMPARE(TBTrackNavigator::currentAudioRow(results, item), row);
    QCOMPARE(TBTrackNavigator(results, {}, item, false).currentAudioRow(), row);
}

void TestNavigation::addNavigationColumns() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<QList<int>>("shuffleRows");
}

void TestNavigation::next_data() {
    addNavigationColumns();
    QTest::addColumn<Step>("step");

    // Read as a ring of rows: 3 is followed by 7, 7 by 1, and so on to 5, which is followed by 3
    // again. The previous cases use the same order backwards.
    const QList<int> order{3, 7, 1, 9, 0, 2, 8, 4, 6, 5};
    QTest::newRow("table: middle row") << 10 << 4 << false << QList<int>{} << Step{Action::Play, 5};
    QTest::newRow("table: last row stops, no wrap")
        << 10 << 9 << false << QList<int>{} << Step{Action::Stop, -1};
    // Without a current row the answer is row 0, just as if the position were -1 and one step were
    // taken.
    QTest::newRow("table: no current track plays the first row")
        << 10 << noTrack << false << QList<int>{} << Step{Action::Play, 0};
    QTest::newRow("table: current not among the results plays the first row")
        << 10 << foreign << false << QList<int>{} << Step{Action::Play, 0};
    QTest::newRow("table: no results") << 0 << noTrack << false << QList<int>{} << Step{Action::Stop, -1};
    QTest::newRow("shuffle: the record after it") << 10 << 7 << true << order << Step{Action::Play, 1};
    QTest::newRow("shuffle: last record wraps to the first")
        << 10 << 5 << true << order << Step{Action::Play, 3};
    // Row 4 is a valid result but has no place in the list 3, 7, 1, so there is no neighbour to
    // take and row 0 is played.
    QTest::newRow("shuffle: not in the shuffle list plays row 0")
        << 10 << 4 << true << QList<int>{3, 7, 1} << Step{Action::Play, 0};
    // The copy has the address of row 3, which opens the list. Matching by address would find it
    // and play row 7; the expected row 0 shows that shuffle looks for the record itself, unlike
    // currentAudioRow().
    QTest::newRow("shuffle: an equal record is not the same record")
        << 10 << copyOf3 << true << order << Step{Action::Play, 0};
    QTest::newRow("shuffle: no shuffle list plays row 0")
        << 10 << 4 << true << QList<int>{} << Step{Action::Play, 0};
    // The record after row 2 is the outside track. It has no row in the results, so there is
    // nothing to play, and the answer is Stop rather than a fallback to row 0.
    QTest::newRow("shuffle: neighbour no longer among the results stops")
        << 10 << 2 << true << QList<int>{2, foreign} << Step{Action::Stop, -1};
    QTest::newRow("shuffle: no results")
        << 0 << foreign << true << QList<int>{foreign} << Step{Action::Stop, -1};
    // In table order the shuffle list is not read.
    QTest::newRow("shuffle off ignores the list") << 10 << 7 << false << order << Step{Action::Play, 8};
}

// `count`, `current` and the shuffle columns only build the navigator; `step` is the whole
// expected answer, action and row together.
void TestNavigation::next() {
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(bool, shuffle);
    QFETCH(QList<int>, shuffleRows);
    QFETCH(Step, step);
    QCOMPARE(navigator(count, current, shuffle, shuffleRows).next(), step);
}

void TestNavigation::previous_data() {
    addNavigationColumns();
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<Step>("step");

    const QList<int> order{3, 7, 1, 9, 0, 2, 8, 4, 6, 5};
    // A restart names no row, so its row is -1, as it is for Stop.
    const Step restart{Action::Restart, -1};
    QTest::newRow("table: 1 s played goes back")
        << 10 << 4 << false << QList<int>{} << qint64(1) << Step{Action::Play, 3};
    // Together with the next case this pins the limit: 2 whole seconds still go back, 3 already
    // restart.
    QTest::newRow("table: 2 s played goes back")
        << 10 << 4 << false << QList<int>{} << qint64(2) << Step{Action::Play, 3};
    QTest::newRow("table: 3 s played restarts") << 10 << 4 << false << QList<int>{} << qint64(3) << restart;
    QTest::newRow("table: 5 s played restarts") << 10 << 4 << false << QList<int>{} << qint64(5) << restart;
    // Table order does not wrap backwards: row 0 restarts even though only 1 s was played, while
    // the shuffle order does wrap.
    QTest::newRow("table: first row restarts") << 10 << 0 << false << QList<int>{} << qint64(1) << restart;
    QTest::newRow("table: no current track restarts")
        << 10 << noTrack << false << QList<int>{} << qint64(0) << restart;
    // Row 1 is third in the order, after 3 and 7, so the step back lands on 7.
    QTest::newRow("shuffle: the record before it")
        << 10 << 1 << true << order << qint64(0) << Step{Action::Play, 7};
    QTest::newRow("shuffle: first record wraps to the last")
        << 10 << 3 << true << order << qint64(1) << Step{Action::Play, 5};
    // The 3-second rule comes before the shuffle order: 5 s played restarts although row 7
    // precedes this one.
    QTest::newRow("shuffle: 5 s played restarts") << 10 << 1 << true << order << qint64(5) << restart;
    // The only record is its own neighbour by wrapping, and the answer is Play 0, not Restart.
    QTest::newRow("shuffle: single result lands on itself")
        << 1 << 0 << true << QList<int>{0} << qint64(0) << Step{Action::Play, 0};
    QTest::newRow("shuffle: not in the shuffle list goes to row 0")
        << 10 << 4 << true << QList<int>{3, 7} << qint64(0) << Step{Action::Play, 0};
    // Row 2 is first in its list, so the step back wraps to the last record, the outside track. It
    // has no row, and where next() stops, previous() restarts.
    QTest::newRow("shuffle: neighbour no longer among the results restarts")
        << 10 << 2 << true << QList<int>{2, foreign} << qint64(0) << restart;
}

void TestNavigation::previous() {
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(bool, shuffle);
    QFETCH(QList<int>, shuffleRows);
    QFETCH(qint64, elapsed);
    QFETCH(Step, step);
    QCOMPARE(navigator(count, current, shuffle, shuffleRows).previous(elapsed), step);
}

// With automatic advance the end of a track acts like next(), in either order. Without it the
// answer is Stop even in the middle of the results.
void TestNavigation::endOfTrack_data() {
    addNavigationColumns();
    QTest::addColumn<bool>("autoPlay");
    QTest::addColumn<Step>("step");

    QTest::newRow("advance") << 10 << 4 << false << QList<int>{} << true << Step{Action::Play, 5};
    QTest::newRow("advance past the last row stops")
        << 10 << 9 << false << QList<int>{} << true << Step{Action::Stop, -1};
    QTest::newRow("advance in shuffle order")
        << 10 << 7 << true << QList<int>{3, 7, 1} << true << Step{Action::Play, 1};
    QTest::newRow("no automatic advance stops")
        << 10 << 4 << false << QList<int>{} << false << Step{Action::Stop, -1};
}

void TestNavigation::endOfTrack() {
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(bool, shuffle);
    QFETCH(QList<int>, shuffleRows);
    QFETCH(bool, autoPlay);
    QFETCH(Step, step);
    QCOMPARE(navigator(count, current, shuffle, shuffleRows).endOfTrack(autoPlay), step);
}

// Next is off where it would lead nowhere new, while previous stays on for a current track, since
// it can at least restart it.
void TestNavigation::buttonsEnabled_data() {
    addNavigationColumns();
    QTest::addColumn<bool>("nextEnabled");
    QTest::addColumn<bool>("previousEnabled");

    QTest::newRow("no current track") << 10 << noTrack << false << QList<int>{} << false << false;
    QTest::newRow("no current track, shuffle") << 10 << noTrack << true << QList<int>{} << false << false;
    QTest::newRow("middle row") << 10 << 4 << false << QList<int>{} << true << true;
    QTest::newRow("last of 10, table order") << 10 << 9 << false << QList<int>{} << false << true;
    // The same last row as above, but shuffle has no end in table order, so next stays on.
    QTest::newRow("last of 10, shuffle") << 10 << 9 << true << QList<int>{} << true << true;
    // One result leaves shuffle nothing else to go to, so next is off although the order would
    // wrap.
    QTest::newRow("single result, shuffle") << 1 << 0 << true << QList<int>{0} << false << true;
    // The outside track has no row, yet next would play row 0, so the button stays on.
    QTest::newRow("current not among the results") << 10 << foreign << false << QList<int>{} << true << true;
    QTest::newRow("current track, no results") << 0 << foreign << false << QList<int>{} << false << true;
}

void TestNavigation::buttonsEnabled() {
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(bool, shuffle);
    QFETCH(QList<int>, shuffleRows);
    QFETCH(bool, nextEnabled);
    QFETCH(bool, previousEnabled);
    const TBTrackNavigator navigation = navigator(count, current, shuffle, shuffleRows);
    QCOMPARE(navigation.nextEnabled(), nextEnabled);
    QCOMPARE(navigation.previousEnabled(), previousEnabled);
}

void TestNavigation::stringFromDuration_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << qint64(0) << QStringLiteral("00:00");
    QTest::newRow("59") << qint64(59) << QStringLiteral("00:59");
    QTest::newRow("187") << qint64(187) << QStringLiteral("03:07");
    QTest::newRow("3599") << qint64(3599) << QStringLiteral("59:59");
    // From 3600 s on an hours part appears, without a leading zero; below that the minutes take
    // two digits. 3723 is 1 h, 2 min and 3 s, hence 1:02:03.
    QTest::newRow("3600") << qint64(3600) << QStringLiteral("1:00:00");
    QTest::newRow("3723") << qint64(3723) << QStringLiteral("1:02:03");
    QTest::newRow("36000") << qint64(36000) << QStringLiteral("10:00:00");
    QTest::newRow("-5") << qint64(-5) << QStringLiteral("-00:05");
    QTest::newRow("-3723") << qint64(-3723) << QStringLiteral("-1:02:03");
    // 2147483648 s are 596523 h and 848 s, and 848 s are 14 min 8 s. Passing the seconds through a
    // 32-bit int would spoil this.
    QTest::newRow("2^31, beyond 32 bits") << qint64(2147483648LL) << QStringLiteral("596523:14:08");
    // The magnitude of this value, 2^63, does not fit in a qint64, so negating it first and
    // formatting afterwards would overflow.
    QTest::newRow("most negative") << std::numeric_limits<qint64>::min()
                                   << QStringLiteral("-2562047788015215:30:08");
}

void TestNavigation::stringFromDuration() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(TBPlaybackMath::stringFromDuration(seconds), text);
}

void TestNavigation::wholeSeconds_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qint64>("whole");

    QTest::newRow("truncated") << 2.9 << qint64(2);
    QTest::newRow("negative truncated toward zero") << -2.9 << qint64(-2);
    QTest::newRow("unknown counts as 0") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    // Converting a double beyond the integer's range is undefined in C++, so such values are
    // expected to end at the nearest limit of qint64.
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity()
                              << std::numeric_limits<qint64>::max();
    QTest::newRow("absurd") << 1e30 << std::numeric_limits<qint64>::max();
    QTest::newRow("absurdly negative") << -1e30 << std::numeric_limits<qint64>::min();
}

void TestNavigation::wholeSeconds() {
    QFETCH(double, seconds);
    QFETCH(qint64, whole);
    QCOMPARE(TBPlaybackMath::wholeSeconds(seconds), whole);
}

void TestNavigation::remainingTimeText_data() {
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("current");
    QTest::addColumn<QString>("text");

    QTest::newRow("two minutes left") << 180.5 << 60.2 << QStringLiteral("-02:00");
    QTest::newRow("at the start") << 200.0 << 0.0 << QStringLiteral("-03:20");
    // An unknown duration has to give 0 s left. Counting it as 0 and then taking off the 5 s
    // played would show "--00:05".
    QTest::newRow("duration not known yet")
        << std::numeric_limits<double>::quiet_NaN() << 5.0 << QStringLiteral("-00:00");
    // The minus in front belongs to the text, whatever the sign of the rest: the -2 s left bring a
    // second one.
    QTest::newRow("position past the duration") << 3.0 << 5.5 << QStringLiteral("--00:02");
}

void TestNavigation::remainingTimeText() {
    QFETCH(double, duration);
    QFETCH(double, current);
    QFETCH(QString, text);
    QCOMPARE(TBPlaybackMath::remainingTimeText(duration, current), text);
}

void TestNavigation::bufferedShare_data() {
    QTest::addColumn<double>("buffered");
    QTest::addColumn<double>("total");
    QTest::addColumn<float>("share");
    QTest::addColumn<bool>("full");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both values are rounded to whole seconds before dividing, so 180.4 of 180.3 is 180/180 and
    // counts as full.
    QTest::newRow("both round to 180") << 180.4 << 180.3 << 1.0f << true;
    QTest::newRow("179 of 181") << 179.4 << 180.6 << 179.0f / 181.0f << false;
    QTest::newRow("half") << 60.0 << 120.0 << 0.5f << false;
    QTest::newRow("nothing yet") << 0.0 << 120.0 << 0.0f << false;
    // 0.4 rounds to 0, so the check for an empty total must come after rounding, or this would
    // divide by zero.
    QTest::newRow("total rounds to 0") << 10.0 << 0.4 << 0.0f << false;
    QTest::newRow("total 0") << 0.0 << 0.0 << 0.0f << false;
    QTest::newRow("total unknown") << 10.0 << nan << 0.0f << false;
    QTest::newRow("buffered unknown") << nan << 100.0 << 0.0f << false;
    QTest::newRow("negative total") << 10.0 << -5.0 << 0.0f << false;
    // 182/180 would exceed 1; the share is held at 1 and still counts as full.
    QTest::newRow("buffered past the total") << 182.0 << 180.0 << 1.0f << true;
}

void TestNavigation::bufferedShare() {
    QFETCH(double, buffered);
    QFETCH(double, total);
    QFETCH(float, share);
    QFETCH(bool, full);
    const float result = TBPlaybackMath::bufferedShare(buffered, total);
    QVERIFY(std::isfinite(result));
    QCOMPARE(result, share);
    // Fullness is judged from the share alone, so 179/181 must stay below it.
    QCOMPARE(TBPlaybackMath::isFullyBuffered(result), full);
}

// The available duration is the end of the range, start plus length: 1.5 + 58.5 = 60. A missing
// range or an unknown length gives 0.
void TestNavigation::availableDuration() {
    QCOMPARE(TBPlaybackMath::availableDuration(std::nullopt), 0.0);
    QCOMPARE(TBPlaybackMath::availableDuration(TBTimeRange{0.0, 60.5}), 60.5);
    QCOMPARE(TBPlaybackMath::availableDuration(TBTimeRange{1.5, 58.5}), 60.0);
    QCOMPARE(TBPlaybackMath::availableDuration(TBTimeRange{0.0, std::numeric_limits<double>::quiet_NaN()}),
             0.0);
}

void TestNavigation::seekTarget_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("buffered");
    QTest::addColumn<qint64>("target");

    QTest::newRow("within the buffered part") << 30.0 << 60.5 << qint64(30);
    // Both sides are cut to whole seconds, 60 and 60, so the target is not past the buffered part.
    QTest::newRow("at its last whole second") << 60.9 << 60.5 << qint64(60);
    QTest::newRow("past it: 10 s before its end") << 120.0 << 60.5 << qint64(50);
    // 61 is past the 60 whole seconds buffered, so the target falls back to 60 - 10 = 50, the same
    // as for a target far beyond.
    QTest::newRow("just past it") << 61.0 << 60.5 << qint64(50);
    // 7 - 10 would be negative; the target is held at 0.
    QTest::newRow("less than 10 s buffered") << 30.0 << 7.0 << qint64(0);
    QTest::newRow("nothing buffered") << 30.0 << 0.0 << qint64(0);
    QTest::newRow("buffered unknown") << 30.0 << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    QTest::newRow("below 0") << -4.0 << 100.0 << qint64(0);
    QTest::newRow("fully buffered track, end") << 180.0 << 180.0 << qint64(180);
}

void TestNavigation::seekTarget() {
    QFETCH(double, value);
    QFETCH(double, buffered);
    QFETCH(qint64, target);
    const qint64 result = TBPlaybackMath::seekTarget(value, buffered);
    QCOMPARE(result, target);
    QVERIFY(result >= 0);
    // Whatever the row, the target must not pass the whole seconds buffered. The maximum with 0
    // keeps the bound usable if that number were negative.
    QVERIFY(result <= std::max<qint64>(0, TBPlaybackMath::wholeSeconds(buffered)));
}

QTEST_GUILESS_MAIN(TestNavigation)
#include "tst_navigation.moc"
