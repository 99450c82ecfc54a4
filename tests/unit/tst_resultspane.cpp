/*
 * Drives a results pane together with the application's result list, download queue and player.
 * The download folder is pointed at a temporary directory once; then the fixture is made and
 * filled with three tracks before a test and dropped after it. Tests act through the pane's own
 * methods or through synthetic mouse and key events, and read the outcome from the player's
 * current item and the ids in the queue.
 */
#include "TBPaneFixture.h"
#include "application/TBApplication.h"
#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "player/TBPlayerController.h"
#include "search/TBResultList.h"
#include "ui/TBResultsPane.h"
#include "ui/TBResultsTableView.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The results pane alone over the application object, with no window: what a
// double click does, which row the selection plays, Download Selected, and a
// new list shown from its first row.
class TestResultsPane : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // app() and pane() read through this member, so they are for use between make() in init() and
    // reset() in cleanup().
    TBPaneFixture<TBResultsPane> m_fixture;

    TBApplication *app() const { return m_fixture.app(); }
    TBResultsPane *pane() const { return m_fixture.pane(); }

    // Holds the same pointers that init() gives to the result list, so a test can compare the
    // player's item with an entry here directly.
    QList<TBAudioItemPtr> m_tracks;

    TBResultsTableView *table() const { return pane()->table(); }
    TBDownloadQueue *queue() const { return app()->downloadQueue(); }

    // Items differ in artist, title, URL and the number 100 + i, so tracks(3) carries 100, 101 and
    // 102. The URLs point at this machine, so a playback or download that starts reaches no
    // outside server.
    static QList<TBAudioItemPtr> tracks(int count) {
        QList<TBAudioItemPtr> made;
        for (int i = 0; i < count; ++i)
            made.append(std::make_shared<TBAudioItem>(
                QStringLiteral("Artist %1").arg(i), QStringLiteral("Title %1").arg(i), 180, 320, 7200000,
                QStringLiteral("http://127.0.0.1:1/audio/%1.mp3").arg(i), QString::number(100 + i), "7",
                false));
        return made;
    }

    // Adds rows in the order given and leaves the current index alone, so a test can place the
    // cursor separately. Without the Rows flag only the cell in column 0 would be selected.
    void select(const QList<int> &rows) {
        table()->clearSelection();
        for (int row : rows)
            table()->selectionModel()->select(table()->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The Alt key as the X server reports it: with the modifiers held before the event (none
    // before the press, Alt before the release), which QKeyEvent::modifiers() turns into those
    // after it.
    void sendAlt(QEvent::Type type, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(type, Qt::Key_Alt, modifiers);
        // sendEvent() delivers before it returns, so the caller can check the table's Alt state on
        // its next line.
        QApplication::sendEvent(pane(), &event);
    }

    // Keeps the queue's own order, so comparing the result checks the order as well as the
    // contents.
    QStringList queued() const {
        QStringList ids;
        for (const TBDownloadItem *item : queue()->downloads())
            ids.append(item->vkID());
        return ids;
    }

private Q_SLOTS:
    void initTestCase() {
        // A failure here makes Qt Test skip the test functions, so none runs with an unusable
        // download folder.
        QVERIFY(m_dir.isValid());
        TBPaneFixture<TBResultsPane>::setUp(m_dir.path());
        TBSettings::setValue(TBSettings::DownloadPathSecureBookmark, m_dir.path());
    }

    // Runs before each test function and each data row. If make() fails, QVERIFY returns and that
    // test is not run.
    void init() {
        QVERIFY(m_fixture.make());
        app()->setInternetAvailable(true);
        m_tracks = tracks(3);
        app()->resultList()->replaceResults(m_tracks);
    }

    // Runs after a failed test too. The setting is stored outside the fixture, so it has to be
    // removed here or one data row's value would reach the next test.
    void cleanup() {
        m_fixture.reset();
        TBSettings::remove(TBSettings::DownloadOnDoubleClick);
    }

    // Alt does not invert the setting: a download is expected when either the setting is 1 or Alt
    // is held, so both together still download.
    void aDoubleClickPlaysOrDownloads_data() {
        QTest::addColumn<int>("downloadOnDoubleClick");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<bool>("downloads");
        QTest::newRow("plays") << 0 << false << false;
        QTest::newRow("Alt downloads") << 0 << true << true;
        QTest::newRow("set to download") << 1 << false << true;
        QTest::newRow("set to download, with Alt") << 1 << true << true;
    }

    void aDoubleClickPlaysOrDownloads() {
        QFETCH(int, downloadOnDoubleClick);
        QFETCH(bool, alt);
        QFETCH(bool, downloads);
        TBSettings::setValue(TBSettings::DownloadOnDoubleClick, downloadOnDoubleClick);
        // The table follows the Alt key through the application's key events.
        if (alt)
            sendAlt(QEvent::KeyPress, Qt::NoModifier);
        // The mouse events below carry no modifier, so a held Alt can be known only from the key
        // event just sent.
        QCOMPARE(table()->isAltHeld(), alt);
        // visualRect() answers in viewport coordinates, which is why the clicks go to viewport()
        // and not to the table itself.
        const QRect cell = table()->visualRect(table()->model()->index(1, TBResultList::ArtistColumn));
        // A press and release, then a second press that the window system reports as double.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        if (alt)
            sendAlt(QEvent::KeyRelease, Qt::AltModifier);
        QVERIFY(!table()->isAltHeld());
        // Each branch also checks that the other action did not happen.
        if (downloads) {
            QCOMPARE(queued(), QStringList{m_tracks.at(1)->vkID()});
            QVERIFY(!app()->playerController()->currentAudioItem());
        } else {
            QCOMPARE(app()->playerController()->currentAudioItem(), m_tracks.at(1));
            QVERIFY(queue()->downloads().isEmpty());
        }
    }

    // With three tracks the valid rows are 0 to 2, so 3 is the first row past the end; -1 is the
    // row of an invalid index.
    void aRowOutsideTheListDoesNothing() {
        pane()->activateRow(3);
        pane()->activateRow(-1);
        QVERIFY(!app()->playerController()->currentAudioItem());
        QVERIFY(queue()->downloads().isEmpty());
    }

    // In the second case row 2 is selected first, but the cursor's row 0 is not selected, so the
    // lowest selected row, 1, plays. A cursor without a selection gives -1.
    void theSelectionPlaysTheCursorRowElseTheFirst_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("plays");
        QTest::newRow("cursor on a selected row") << QList<int>{0, 2} << 2 << 2;
        QTest::newRow("cursor off the selection") << QList<int>{2, 1} << 0 << 1;
        QTest::newRow("nothing selected") << QList<int>{} << 1 << -1;
    }

    void theSelectionPlaysTheCursorRowElseTheFirst() {
        QFETCH(QList<int>, selected);
        QFETCH(int, cursor);
        QFETCH(int, plays);
        // NoUpdate moves the cursor without selecting its row; otherwise the cursor could not
        // stand off the selection.
        table()->selectionModel()->setCurrentIndex(table()->model()->index(cursor, 0),
                                                   QItemSelectionModel::NoUpdate);
        select(selected);
        QCOMPARE(pane()->playRow(), plays);
    }

    // Rows are selected as 2, 0 but must come back as 0, 2. Queued in that order, track 2 is the
    // newest and so stands first in the queue.
    void downloadSelectedQueuesTheListsOrder() {
        QPushButton *button = pane()->addListButton();
        QVERIFY(!button->isEnabled());
        select({2, 0});
        QVERIFY(button->isEnabled());
        QCOMPARE(pane()->selectedTracks(), (QList<TBAudioItemPtr>{m_tracks.at(0), m_tracks.at(2)}));
        QTest::mouseClick(button, Qt::LeftButton);
        // The table of downloads shows the newest first.
        QCOMPARE(queued(), (QStringList{m_tracks.at(2)->vkID(), m_tracks.at(0)->vkID()}));
        // Every selected track has its download now.
        QVERIFY(!button->isEnabled());
    }

    void aNewListShowsFromItsFirstRow() {
        app()->resultList()->replaceResults(tracks(200));
        table()->scrollToBottom();
        // Proves that 200 rows overflow the view; otherwise the final check for 0 would pass
        // without any scrolling back.
        QVERIFY(table()->verticalScrollBar()->value() > 0);
        pane()->showSearchFinished(QStringLiteral("Artist"));
        QCOMPARE(table()->verticalScrollBar()->value(), 0);
    }
};

// Creates the QApplication that widgets need. The .moc include below is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestResultsPane)
#include "tst_resultspane.moc"
