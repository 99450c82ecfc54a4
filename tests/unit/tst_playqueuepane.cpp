/*
 * Drives a queue pane with key presses, clicks and drop data, then compares the queue behind it
 * with what the pane's model and selection report. Most tests share the fixture that init()
 * rebuilds: p playing and a, b, c, d waiting, so a waiting track's row is its queue index plus
 * one. An edit starts in the view or the model, changes the queue and shows up again in the model,
 * which is why both ends are checked. One test builds its own application and pane instead, to
 * follow a play request through to the player.
 */
#include "TBFakePlaybackEngine.h"
#include "application/TBApplication.h"
#include "core/TBAudioItem.h"
#include "core/TBTranslations.h"
#include "player/TBPlayQueue.h"
#include "ui/TBPlayQueueModel.h"
#include "ui/TBPlayQueuePane.h"
#include "ui/TBPlayQueueView.h"

#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

// Track "x": artist "x", title "Song x", 3:05 long.
TBAudioItemPtr track(QChar letter) {
    // The letter's Unicode value, 97 for a, gives each track an ID of its own. The length of 185 s
    // is 3 * 60 + 5, which the duration column must show as 03:05.
    return std::make_shared<TBAudioItem>(QString(letter), QStringLiteral("Song ") + letter, 185, 0, 0,
                                         QStringLiteral("http://127.0.0.1:9/%1.mp3").arg(letter),
                                         QString::number(letter.unicode()), QStringLiteral("1"), false);
}

// Works because track() uses the bare letter as the artist, so the joined string reads as the
// queue's order.
QString lettersOf(const QList<TBAudioItemPtr> &tracks) {
    QString letters;
    for (const TBAudioItemPtr &each : tracks)
        letters += each->artist();
    return letters;
}

} // namespace

// The play queue's pane: what its model shows (the playing track first and
// marked), its keys (Ctrl+Up/Down, Delete, Return), dragging rows and the
// Clear button.
class TestPlayQueuePane : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void modelShowsThePlayingTrackFirst();
    void keys_data();
    void keys();
    void returnAndDoubleClickPlayAWaitingTrack();
    void attachedToTheApplicationItsPlayerPlaysTheChosenTrack();
    void dragMovesTheRows();
    void clearButton();

private:
    QList<int> selectedRows() const;
    void select(const QList<int> &rows);

    // Declared before the pane, which gets it as a raw pointer, so that the pane is also destroyed
    // first when the members go.
    std::unique_ptr<TBPlayQueue> m_queue;
    std::unique_ptr<TBPlayQueuePane> m_pane;
    // Borrowed from m_pane, like m_model: both are valid only between init() and cleanup().
    TBPlayQueueView *m_view = nullptr;
    TBPlayQueueModel *m_model = nullptr;
};

void TestPlayQueuePane::initTestCase() {
    TBTranslations::install(QLocale(QLocale::English));
}

// The queue is filled before the pane exists, so the model has to pick up tracks that are already
// there and not just later changes.
void TestPlayQueuePane::init() {
    m_queue = std::make_unique<TBPlayQueue>();
    m_queue->setTracks({track('a'), track('b'), track('c'), track('d')});
    m_queue->setPlaying(track('p'));
    m_pane = std::make_unique<TBPlayQueuePane>(m_queue.get());
    m_view = m_pane->view();
    m_model = m_pane->model();
    m_pane->resize(400, 300);
    m_pane->show();
    m_pane->activateWindow();
    // Focus takes effect only in an active window, and the key tests depend on it. A failure here
    // keeps QTest from running the test function.
    QVERIFY(QTest::qWaitForWindowActive(m_pane.get()));
    m_view->setFocus();
}

// The pane goes first because it was built on the queue's raw pointer.
void TestPlayQueuePane::cleanup() {
    m_pane.reset();
    m_queue.reset();
}

QList<int> TestPlayQueuePane::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no order for its rows, so they are sorted to be comparable with
    // a literal list.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Replaces the selection with whole rows, which selectedRows() needs, since Qt reports a row there
// only if all its columns are selected.
void TestPlayQueuePane::select(const QList<int> &rows) {
    m_view->clearSelection();
    for (int row : rows)
        m_view->selectionModel()->select(m_model->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The first row given also becomes the current one, as it would after a click. NoUpdate keeps
    // this from altering the selection just made.
    if (!rows.isEmpty())
        m_view->selectionModel()->setCurrentIndex(m_model->index(rows.constFirst(), 0),
                                                  QItemSelectionModel::NoUpdate);
}

void TestPlayQueuePane::modelShowsThePlayingTrackFirst() {
    QCOMPARE(m_model->rowCount(), 5);
    QVERIFY(m_model->isPlayingRow(0));
    QVERIFY(!m_model->isPlayingRow(1));
    QCOMPARE(m_model->index(0, TBPlayQueueModel::TrackColumn).data().toString(),
             QStringLiteral("▶ p – Song p"));
    QCOMPARE(m_model->index(1, TBPlayQueueModel::TrackColumn).data().toString(),
             QStringLiteral("a – Song a"));
    QCOMPARE(m_model->index(4, TBPlayQueueModel::DurationColumn).data().toString(), QStringLiteral("03:05"));
    // The playing row and a row past the end both give -1. In between, the playing track's row is
    // subtracted: row 1 is index 0.
    QCOMPARE(m_model->waitingIndex(0), qsizetype(-1));
    QCOMPARE(m_model->waitingIndex(1), qsizetype(0));
    QCOMPARE(m_model->waitingIndex(5), qsizetype(-1));
    // Only waiting tracks are dragged.
    QVERIFY(!(m_model->flags(m_model->index(0, 0)) & Qt::ItemIsDragEnabled));
    QVERIFY(m_model->flags(m_model->index(1, 0)) & Qt::ItemIsDragEnabled);

    // The model follows the queue: the playing track gone, the waiting ones move up.
    m_queue->setPlaying(nullptr);
    // With nothing playing there is no extra row, so row 0 is now index 0. The offset between rows
    // and indexes must not be taken as fixed.
    QCOMPARE(m_model->rowCount(), 4);
    QVERIFY(!m_model->isPlayingRow(0));
    QCOMPARE(m_model->waitingIndex(0), qsizetype(0));
}

void TestPlayQueuePane::keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QList<int>>("selectedAfter");

    // Row 0 is the playing track p; rows 1 to 4 are the waiting a, b, c, d.
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+Down moves a track down")
        << int(Qt::Key_Down) << ctrl << QList<int>{1} << "bacd" << QList<int>{2};
    // Rows 3 and 4 are c and d. The block passes b, giving a, c, d, b, and the selection follows
    // the tracks to rows 2 and 3.
    QTest::newRow("Ctrl+Up moves a block up")
        << int(Qt::Key_Up) << ctrl << QList<int>{3, 4} << "acdb" << QList<int>{2, 3};
    QTest::newRow("Ctrl+Up at the top stays")
        << int(Qt::Key_Up) << ctrl << QList<int>{1} << "abcd" << QList<int>{1};
    QTest::newRow("Ctrl+Down at the end stays")
        << int(Qt::Key_Down) << ctrl << QList<int>{4} << "abcd" << QList<int>{4};
    QTest::newRow("the playing row does not move")
        << int(Qt::Key_Down) << ctrl << QList<int>{0} << "abcd" << QList<int>{0};
    // Rows 2 and 4 are b and d. What remains is p, a, c, so row 2, where the first removed track
    // stood, now holds c and is selected.
    QTest::newRow("Delete removes, the next row takes the cursor")
        << int(Qt::Key_Delete) << 0 << QList<int>{2, 4} << "ac" << QList<int>{2};
    QTest::newRow("Delete leaves the playing track")
        << int(Qt::Key_Delete) << 0 << QList<int>{0} << "abcd" << QList<int>{0};
}

void TestPlayQueuePane::keys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QList<int>, selected);
    QFETCH(QString, order);
    QFETCH(QList<int>, selectedAfter);

    select(selected);
    // The table carries key and modifiers as plain int, hence the casts back to Qt's types.
    QTest::keyClick(m_view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(lettersOf(m_queue->tracks()), order);
    QCOMPARE(selectedRows(), selectedAfter);
    QVERIFY(m_model->isPlayingRow(0));
}

void TestPlayQueuePane::returnAndDoubleClickPlayAWaitingTrack() {
    QSignalSpy play(m_pane.get(), &TBPlayQueuePane::playRequested);
    // Row 3 is c, and the signal must carry its queue index 2, not the row. Taking the signal out
    // of the spy lets the next count start from zero.
    select({3});
    QTest::keyClick(m_view, Qt::Key_Return);
    QCOMPARE(play.size(), 1);
    QCOMPARE(play.takeFirst().at(0).value<qsizetype>(), qsizetype(2));
    // The playing row already plays.
    select({0});
    QTest::keyClick(m_view, Qt::Key_Enter);
    QCOMPARE(play.size(), 0);
    const QPoint row1 = m_view->visualRect(m_model->index(1, 0)).center();
    // A double click is a press and release followed by a second press that the
    // window system reports as double.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, row1);
    // One request in total means that the single click before it adds none. Row 1 is a, queue
    // index 0.
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, row1);
    QCOMPARE(play.size(), 1);
    QCOMPARE(play.takeFirst().at(0).value<qsizetype>(), qsizetype(0));
}

// Nothing plays at first, so row 1 is b, the queue's index 1. Starting b takes it out of the
// waiting tracks and leaves a and c.
void TestPlayQueuePane::attachedToTheApplicationItsPlayerPlaysTheChosenTrack() {
    QStandardPaths::setTestModeEnabled(true);
    // Declared before the pane, so the pane, which is attached to it and shows its queue, is
    // destroyed first.
    TBApplication app(new TBFakePlaybackEngine);
    // The machine running the test may have no network; the track's address is never fetched.
    app.setInternetAvailable(true);
    app.playQueue()->setTracks({track('a'), track('b'), track('c')});
    TBPlayQueuePane pane(app.playQueue());
    pane.attach(&app);
    pane.resize(400, 300);
    pane.show();
    pane.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    pane.view()->setFocus();
    pane.view()->selectionModel()->select(pane.model()->index(1, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    pane.view()->setCurrentIndex(pane.model()->index(1, 0));
    QSignalSpy play(&pane, &TBPlayQueuePane::playRequested);
    QTest::keyClick(pane.view(), Qt::Key_Return);
    QCOMPARE(play.size(), 1);
    QVERIFY(app.playQueue()->playing());
    QCOMPARE(app.playQueue()->playing()->artist(), QStringLiteral("b"));
    QCOMPARE(lettersOf(app.playQueue()->tracks()), QStringLiteral("ac"));
}

void TestPlayQueuePane::dragMovesTheRows() {
    // This is the model's own signal, whose first argument lists the rows the moved tracks now
    // occupy, not Qt's signal of the same name.
    QSignalSpy moved(m_model, &TBPlayQueueModel::rowsMoved);
    // c and a dragged onto b: they go before it, in the queue's order.
    const std::unique_ptr<QMimeData> data(m_model->mimeData({m_model->index(3, 0), m_model->index(1, 1)}));
    // Only a move is accepted; a copy would ask for a second entry of a track already queued.
    QVERIFY(m_model->canDropMimeData(data.get(), Qt::MoveAction, 2, 0, {}));
    QVERIFY(!m_model->canDropMimeData(data.get(), Qt::CopyAction, 2, 0, {}));
    // Done by the model: the view is told false, so it removes nothing itself.
    QVERIFY(!m_model->dropMimeData(data.get(), Qt::MoveAction, 2, 0, {}));
    // Row 2 is b, so the drop lands before b. The data named c first, yet a stays ahead of c
    // because the queue's order counts.
    QCOMPARE(lettersOf(m_queue->tracks()), QStringLiteral("acbd"));
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.constFirst().at(0).value<QList<int>>(), (QList<int>{1, 2}));
    // The selection must land on the tracks' new rows, although the view did not carry out the
    // move itself.
    QCOMPARE(selectedRows(), (QList<int>{1, 2}));

    // Below the last row: to the end.
    const std::unique_ptr<QMimeData> first(m_model->mimeData({m_model->index(1, 0)}));
    // Qt passes -1 for row and column when the drop hits no item. Here a leaves the top of a, c,
    // b, d and ends up last.
    m_model->dropMimeData(first.get(), Qt::MoveAction, -1, -1, {});
    QCOMPARE(lettersOf(m_queue->tracks()), QStringLiteral("cbda"));
    // Onto the playing row: to the top of the waiting tracks.
    const std::unique_ptr<QMimeData> last(m_model->mimeData({m_model->index(4, 0)}));
    // Row 4 is a after the previous drop. Row 0 has no queue index, so the drop counts as index 0.
    m_model->dropMimeData(last.get(), Qt::MoveAction, 0, 0, {});
    QCOMPARE(lettersOf(m_queue->tracks()), QStringLiteral("acbd"));
}

void TestPlayQueuePane::clearButton() {
    QPushButton *clear = m_pane->clearButton();
    QVERIFY(clear->isEnabled());
    QTest::mouseClick(clear, Qt::LeftButton);
    // isEmpty() looks at the waiting tracks alone: p is still set as playing and keeps its row.
    QVERIFY(m_queue->isEmpty());
    QVERIFY(!clear->isEnabled());
    // The track playing stays shown until it ends.
    QCOMPARE(m_model->rowCount(), 1);
    // The button follows changes made directly to the queue, not just its own click.
    m_queue->add({track('e')});
    QVERIFY(clear->isEnabled());
}

QTEST_MAIN(TestPlayQueuePane)
#include "tst_playqueuepane.moc"
