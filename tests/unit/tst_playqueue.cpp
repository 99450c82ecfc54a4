#include "TBFakePlaybackEngine.h"
#include "TBPlayerTestSupport.h"

#include "core/TBAudioItem.h"
#include "core/TBServices.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "player/TBPlayQueue.h"
#include "player/TBPlayerController.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using TBPlayerTestSupport::makeTrack;

namespace {

// Tracks named by one letter each, for the queue's own operations.
QList<TBAudioItemPtr> lettered(const QString &letters) {
    QList<TBAudioItemPtr> tracks;
    for (const QChar letter : letters)
        tracks.append(std::make_shared<TBAudioItem>(letter, QString(), 1, 0, 0, QString(), QString(),
                                                    QString(), false));
    return tracks;
}

QString lettersOf(const QList<TBAudioItemPtr> &tracks) {
    QString letters;
    for (const TBAudioItemPtr &track : tracks)
        letters += track->artist();
    return letters;
}

} // namespace

// The play queue: its own operations, the order in which next, the automatic
// advance and previous take the queue and the list, and queued tracks of a
// list that is no longer shown.
class TestPlayQueue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void operations_data();
    void operations();
    void orderRules_data();
    void orderRules();
    void tracksOfAListNoLongerShown();
    void playQueuedTakesThatTrack();
    void playWithNoListStartsTheQueue();

private:
    // Carries out one step of a script (see orderRules_data).
    void step(const QString &step);
    // The number of the current track (its row in the first list), or -1.
    int currentNumber() const;

    std::unique_ptr<TBServices> m_player;
    TBFakePlaybackEngine *m_engine = nullptr;
    std::unique_ptr<TBPlayQueue> m_queue;
    std::unique_ptr<TBPlayerController> m_controller;
    QList<TBAudioItemPtr> m_results;
    QList<TBAudioItemPtr> m_shuffleResults;
};

void TestPlayQueue::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    TBSettings::registerDefaults();
    TBTranslations::install(QLocale(QLocale::English));
}

void TestPlayQueue::init() {
    m_player = std::make_unique<TBServices>();
    m_engine = new TBFakePlaybackEngine;
    m_queue = std::make_unique<TBPlayQueue>();
    m_controller = std::make_unique<TBPlayerController>(m_player.get(), m_engine);
    m_controller->setLists({[this] { return m_results; }, [this] { return m_shuffleResults; }, [] {}});
    m_controller->setPlayQueue(m_queue.get());
    m_results.clear();
    for (int i = 0; i < 6; ++i)
        m_results.append(makeTrack(i));
    m_shuffleResults = {m_results[3], m_results[0], m_results[5], m_results[1], m_results[4], m_results[2]};
    TBSettings::setValue(TBSettings::AutoPlayNextTrack, true);
}

void TestPlayQueue::cleanup() {
    m_controller.reset();
    m_queue.reset();
    m_player.reset();
    TBSettings::remove(TBSettings::AutoPlayNextTrack);
}

void TestPlayQueue::operations_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QList<qsizetype>>("indexes");
    QTest::addColumn<qsizetype>("where"); // before which index, or the step of a shift
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QList<qsizetype>>("placed");

    using L = QList<qsizetype>;
    // The queue holds "abcdef"; "xy" are the tracks handed in.
    QTest::newRow("play next goes first, in order") << "playNext" << L{} << qsizetype(0) << "xyabcdef" << L{};
    QTest::newRow("add goes last, in order") << "add" << L{} << qsizetype(0) << "abcdefxy" << L{};
    QTest::newRow("drag one down") << "move" << L{0} << qsizetype(3) << "bcadef" << L{2};
    QTest::newRow("drag two apart to the top, their order kept")
        << "move" << L{4, 1} << qsizetype(0) << "beacdf" << L{0, 1};
    QTest::newRow("drag to the end") << "move" << L{1} << qsizetype(6) << "acdefb" << L{5};
    QTest::newRow("drag onto itself") << "move" << L{2} << qsizetype(2) << "abcdef" << L{2};
    QTest::newRow("drag of nothing valid") << "move" << L{-1, 9} << qsizetype(0) << "abcdef" << L{};
    QTest::newRow("a block up") << "shift" << L{2, 3} << qsizetype(-1) << "acdbef" << L{1, 2};
    QTest::newRow("a block down") << "shift" << L{3, 2} << qsizetype(1) << "abecdf" << L{3, 4};
    QTest::newRow("up at the top stays") << "shift" << L{0, 1} << qsizetype(-1) << "abcdef" << L{0, 1};
    QTest::newRow("down at the end stays") << "shift" << L{5} << qsizetype(1) << "abcdef" << L{5};
    QTest::newRow("remove, twice named and outside")
        << "remove" << L{5, 0, 0, 9} << qsizetype(0) << "bcde" << L{};
    QTest::newRow("clear") << "clear" << L{} << qsizetype(0) << "" << L{};
}

void TestPlayQueue::operations() {
    QFETCH(QString, operation);
    QFETCH(QList<qsizetype>, indexes);
    QFETCH(qsizetype, where);
    QFETCH(QString, expected);
    QFETCH(QList<qsizetype>, placed);

    TBPlayQueue queue;
    queue.setTracks(lettered(QStringLiteral("abcdef")));
    QSignalSpy changed(&queue, &TBPlayQueue::changed);
    const QList<TBAudioItemPtr> handed = lettered(QStringLiteral("xy")) + QList<TBAudioItemPtr>{nullptr};
    QList<qsizetype> result;
    if (operation == QLatin1String("playNext"))
        queue.playNext(handed);
    else if (operation == QLatin1String("add"))
        queue.add(handed);
    else if (operation == QLatin1String("move"))
        result = queue.move(indexes, where);
    else if (operation == QLatin1String("shift"))
        result = queue.shift(indexes, int(where));
    else if (operation == QLatin1String("remove"))
        queue.remove(indexes);
    else
        queue.clear();
    QCOMPARE(lettersOf(queue.tracks()), expected);
    QCOMPARE(result, placed);
    // A change is told once; no change is not told.
    QCOMPARE(changed.size(), expected == QLatin1String("abcdef") ? 0 : 1);
}

void TestPlayQueue::orderRules_data() {
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<QString>("script");
    // The current track after each step: its row in the list.
    QTest::addColumn<QString>("played");
    QTest::addColumn<bool>("nextEnabled"); // at the end

    // Six tracks 0..5; the shuffle order is 3 0 5 1 4 2. Steps: pN plays row
    // N from the table, qN adds it to the queue, QN plays it next, n is Next
    // (panel, F9 and MPRIS alike), e the end of a track (automatic advance),
    // b Previous within the first seconds.
    QTest::newRow("queue first, then the list after its last track") << false << "p1 q4 q5 n n n"
                                                                     << "1 1 1 4 5 2" << true;
    QTest::newRow("play next goes before the queued") << false << "p0 q4 Q5 n n n"
                                                      << "0 0 0 5 4 1" << true;
    QTest::newRow("the automatic advance takes the queue") << false << "p2 q5 e e"
                                                           << "2 2 5 3" << true;
    QTest::newRow("the last row with a queued track goes on") << false << "p5 q0 n n"
                                                              << "5 5 0 0" << false;
    QTest::newRow("previous goes back through what was played") << false << "p1 q4 n n b b b"
                                                                << "1 1 4 2 4 1 0" << true;
    QTest::newRow("shuffle shuffles the list, not the queue") << true << "p0 q5 q1 q3 n n n n"
                                                              << "0 0 0 0 5 1 3 5" << true;
    QTest::newRow("a queued track that is also current plays again") << false << "p2 q2 n n"
                                                                     << "2 2 2 3" << true;
    QTest::newRow("no queue: the list's order as before") << false << "p2 n b b"
                                                          << "2 3 2 1" << true;
    QTest::newRow("no queue: previous by the list, not by history") << false << "p4 p1 b"
                                                                    << "4 1 0" << true;
}

void TestPlayQueue::orderRules() {
    QFETCH(bool, shuffle);
    QFETCH(QString, script);
    QFETCH(QString, played);
    QFETCH(bool, nextEnabled);

    m_controller->clickShuffle(shuffle);
    QStringList trace;
    for (const QString &each : script.split(QLatin1Char(' '))) {
        step(each);
        if (QTest::currentTestFailed())
            return;
        trace.append(QString::number(currentNumber()));
    }
    QCOMPARE(trace.join(QLatin1Char(' ')), played);
    QCOMPARE(m_controller->state().nextEnabled, nextEnabled);
}

void TestPlayQueue::step(const QString &step) {
    const QChar kind = step.at(0);
    const int row = step.mid(1).toInt();
    const TBPlaybackItem *before = m_controller->playerItem();
    if (kind == QLatin1Char('q')) {
        m_queue->add({m_results.at(row)});
        return;
    }
    if (kind == QLatin1Char('Q')) {
        m_queue->playNext({m_results.at(row)});
        return;
    }
    if (kind == QLatin1Char('p'))
        m_controller->playFromActionsCell({row, m_results.at(row)});
    else if (kind == QLatin1Char('n'))
        m_controller->clickPlayerNext();
    else if (kind == QLatin1Char('e'))
        m_engine->finishCurrentItem();
    else if (kind == QLatin1Char('b'))
        m_controller->clickPlayerPrev();
    // A new track becomes ready and plays (a step that starts none leaves the item).
    if (m_controller->playerItem() != before)
        QVERIFY(TBPlayerTestSupport::becomesPlaying(m_controller.get(), m_engine));
}

int TestPlayQueue::currentNumber() const {
    const TBAudioItemPtr current = m_controller->currentAudioItem();
    return current ? current->vkID().toInt() - 100 : -1;
}

void TestPlayQueue::tracksOfAListNoLongerShown() {
    const TBAudioItemWeak queuedFirst = m_results.at(4);
    step(QStringLiteral("p1"));
    m_queue->add({m_results.at(4), m_results.at(5)});
    const QUrl address(m_results.at(4)->url());

    // Another search: the list shown holds other records, the old ones only the queue holds.
    m_results = {makeTrack(20), makeTrack(21)};
    m_shuffleResults = m_results;
    m_controller->updatePlayerUI();
    QVERIFY(!queuedFirst.expired());
    QVERIFY(m_controller->state().nextEnabled);

    step(QStringLiteral("n"));
    QCOMPARE(currentNumber(), 4);
    QCOMPARE(m_engine->playableRequests().constLast(), address);
    step(QStringLiteral("n"));
    QCOMPARE(currentNumber(), 5);
    // The queue is done: the list shown goes on from its start.
    step(QStringLiteral("n"));
    QCOMPARE(currentNumber(), 20);
    QVERIFY(!queuedFirst.expired()); // kept by the history
}

void TestPlayQueue::playQueuedTakesThatTrack() {
    step(QStringLiteral("p0"));
    m_queue->add({m_results.at(3), m_results.at(4), m_results.at(5)});
    m_controller->playQueued(1);
    QVERIFY(TBPlayerTestSupport::becomesPlaying(m_controller.get(), m_engine));
    QCOMPARE(currentNumber(), 4);
    QCOMPARE(m_queue->playing(), m_results.at(4));
    QCOMPARE(m_queue->tracks(), (QList<TBAudioItemPtr>{m_results.at(3), m_results.at(5)}));
    // A list track that starts is not the queue's.
    step(QStringLiteral("p2"));
    QVERIFY(!m_queue->playing());
}

void TestPlayQueue::playWithNoListStartsTheQueue() {
    const QList<TBAudioItemPtr> kept{m_results.at(2), m_results.at(3)};
    m_results.clear();
    m_queue->add(kept);
    QVERIFY(m_controller->state().playPauseEnabled);
    QVERIFY(m_controller->state().nextEnabled);
    m_controller->clickPlayerPlayPause();
    QVERIFY(TBPlayerTestSupport::becomesPlaying(m_controller.get(), m_engine));
    QCOMPARE(m_controller->currentAudioItem(), kept.at(0));
    m_engine->finishCurrentItem();
    QVERIFY(TBPlayerTestSupport::becomesPlaying(m_controller.get(), m_engine));
    QCOMPARE(m_controller->currentAudioItem(), kept.at(1));
}

QTEST_GUILESS_MAIN(TestPlayQueue)
#include "tst_playqueue.moc"
