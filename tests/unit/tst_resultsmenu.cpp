/*
 * Drives a whole main window, built on a fake playback engine, through its results table and
 * context menu. Each test selects rows, acts by mouse, key, button or menu entry, and then reads
 * the effect where it lands: the selection, the download queue, the play queue, the clipboard or
 * the player. The window is built anew before each test with three tracks in its list and
 * destroyed after it, so the tests share no window. Pointers taken from the window are good only
 * within one test.
 */
#include "TBFakePlaybackEngine.h"
#include "TBWindowTestSupport.h"
#include "app/TBMainWindow.h"
#include "application/TBApplication.h"
#include "core/TBAudioItem.h"
#include "core/TBConfiguration.h"
#include "core/TBSettings.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "player/TBPlayQueue.h"
#include "player/TBPlayerController.h"
#include "search/TBSearchRequests.h"
#include "ui/HoverButtonView.h"
#include "ui/TBPlayQueueModel.h"
#include "ui/TBPlayQueuePane.h"
#include "ui/TBPlayerPanel.h"
#include "ui/TBResultsMenu.h"
#include "ui/TBResultsPane.h"
#include "ui/TBResultsTableView.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The results table's context menu: how it opens and what each entry does
// with the selected rows.
class TestResultsMenu : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TBMainWindow> m_window;
    // The same shared pointers that the result list receives, so tests compare tracks by identity
    // and take row n to be m_tracks.at(n).
    QList<TBAudioItemPtr> m_tracks;

    TBResultsTableView *results() const { return m_window->resultsPane()->table(); }
    TBResultsMenu *menu() const { return m_window->resultsPane()->menu(); }

    void select(const QList<int> &rows) { TBWindowTestSupport::selectRows(results(), rows); }
    void rightClick(const QPoint &point) { TBWindowTestSupport::rightClick(results(), point); }
    // QVERIFY returns only from this helper: a menu that stays open is recorded as a failure, but
    // the calling test runs on.
    void closeMenu() { QVERIFY(TBWindowTestSupport::closeMenu(menu()->menu())); }

private Q_SLOTS:
    void initTestCase() { TBWindowTestSupport::setUp(m_dir.path()); }

    void init() {
        TBWindowTestSupport::clearSettings();
        // Set after the clearing, which would wipe it, and before the window exists, so that
        // downloads go to the temporary directory.
        TBSettings::setValue(TBSettings::DownloadPathSecureBookmark, m_dir.path());
        m_window = std::make_unique<TBMainWindow>(new TBFakePlaybackEngine);
        // Stated outright, so that the tests do not depend on the machine's own connection.
        m_window->application()->setInternetAvailable(true);
        m_tracks = TBWindowTestSupport::tracks(3);
        m_window->application()->resultList()->replaceResults(m_tracks);
        m_window->resize(1000, 700);
        m_window->show();
        m_window->activateWindow();
        // Focus and key presses reach the table only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    void entriesHaveOneMarkedLetterEach() {
        int entries = 0;
        // An empty string means no fault. The count of entries checked is compared too, as an
        // empty menu would also have no fault.
        QCOMPARE(TBWindowTestSupport::markedLetterFault(menu()->menu()->actions(), &entries), QString());
        QCOMPARE(entries, 10);
    }

    void rightClickSelectsTheRowAndOpens() {
        select({0});
        // The point lies in row 2 while only row 0 is selected, so the click has to replace the
        // selection.
        const QPoint row2 = results()->visualRect(results()->model()->index(2, 1)).center();
        rightClick(row2);
        QTRY_VERIFY(menu()->menu()->isVisible());
        QCOMPARE(results()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(results()->selectionModel()->selectedRows().first().row(), 2);
        closeMenu();
        // A right click inside the selection keeps it whole.
        select({0, 2});
        rightClick(row2);
        QTRY_VERIFY(menu()->menu()->isVisible());
        QCOMPARE(results()->selectionModel()->selectedRows().size(), 2);
        closeMenu();
    }

    void keysOpenIt_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }

    void keysOpenIt() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        results()->setFocus();
        QTRY_VERIFY(results()->hasFocus());
        select({1});
        // Making a row current also selects it in the view. It is the row selected above, so one
        // row stays selected.
        results()->setCurrentIndex(results()->model()->index(1, 1));
        QTest::keyClick(results(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(menu()->menu()->isVisible());
        QCOMPARE(results()->selectionModel()->selectedRows().size(), 1); // the selection stays
        QVERIFY(menu()->playAction()->isEnabled());
        closeMenu();
    }

    void downloadTakesEverySelectedTrack() {
        select({0, 2});
        menu()->popup(QPoint(1, 1));
        menu()->downloadAction()->trigger();
        QStringList ids;
        for (const TBDownloadItem *item : m_window->application()->downloadQueue()->downloads())
            ids.append(item->vkID());
        // Sorted, so the test does not depend on the order in which the tracks were queued.
        ids.sort();
        QCOMPARE(ids, (QStringList{"100", "102"}));
    }

    void copyLinkPutsTheAddressesOnTheClipboard() {
        select({1, 2});
        menu()->popup(QPoint(1, 1));
        menu()->copyLinkAction()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 TBResultsMenu::trackLink(TBConfiguration::shared().vkDomain(), *m_tracks.at(1)) + "\n" +
                     TBResultsMenu::trackLink(TBConfiguration::shared().vkDomain(), *m_tracks.at(2)));
        // With a fixed domain the whole address can be spelled out, whatever domain the
        // configuration holds.
        QCOMPARE(TBResultsMenu::trackLink(QStringLiteral("vk.com"), *m_tracks.at(1)),
                 QStringLiteral("https://vk.com/audio7_101"));
    }

    void playPlaysTheCursorRow() {
        select({0, 2});
        results()->setCurrentIndex(results()->model()->index(2, 1));
        // Moving the cursor to row 2 dropped row 0 from the selection, so it is added again
        // without clearing. Rows 0 and 2 are now selected with the cursor on 2; an entry that
        // played the first selected row would give track 0 and fail.
        results()->selectionModel()->select(results()->model()->index(0, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        menu()->popup(QPoint(1, 1));
        menu()->playAction()->trigger();
        QTRY_COMPARE(m_window->application()->playerController()->currentAudioItem(), m_tracks.at(2));
    }

    void entriesNeedASelection() {
        results()->clearSelection();
        menu()->popup(QPoint(1, 1));
        for (QAction *action : {menu()->playAction(), menu()->downloadAction(), menu()->addToVKAction(),
                                menu()->copyLinkAction(), menu()->searchArtistAction()})
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
        closeMenu();
        // Signed out, adding to my music cannot work.
        select({0});
        menu()->popup(QPoint(1, 1));
        QVERIFY(menu()->downloadAction()->isEnabled());
        QVERIFY(!menu()->addToVKAction()->isEnabled());
        closeMenu();
    }

    // Shift+Return adds the selected tracks to the queue, Ctrl+Shift+Return
    // puts them first; the menu's entries and the panel's buttons do the same.
    void queueEntriesKeysAndPanelButtons() {
        TBPlayQueue *queue = m_window->application()->playQueue();
        TBPlayerPanel *panel = m_window->playerPanel();
        queue->clear();
        results()->clearSelection();
        // Read without opening the menu first: the entry's state has to be right already, not just
        // once the menu pops up.
        QVERIFY(!menu()->addToQueueAction()->isEnabled());
        QVERIFY(!panel->addToQueueButton()->isEnabled());
        QVERIFY(!panel->playNextButton()->isEnabled());

        results()->setFocus();
        // Selected in the order 2, 0 but expected in the queue as 0, 2: tracks are added in the
        // table's order.
        select({2, 0});
        QVERIFY(panel->addToQueueButton()->isEnabled());
        QTest::keyClick(results(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(queue->tracks(), (QList<TBAudioItemPtr>{m_tracks.at(0), m_tracks.at(2)}));
        select({1});
        QTest::keyClick(results(), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(queue->tracks(), (QList<TBAudioItemPtr>{m_tracks.at(1), m_tracks.at(0), m_tracks.at(2)}));
        // Neither key plays or downloads the row, as Return would.
        QVERIFY(!m_window->application()->playerController()->currentAudioItem());

        select({0});
        QTest::mouseClick(panel->playNextButton(), Qt::LeftButton);
        QCOMPARE(queue->tracks().constFirst(), m_tracks.at(0));
        QTest::mouseClick(panel->addToQueueButton(), Qt::LeftButton);
        QCOMPARE(queue->tracks().constLast(), m_tracks.at(0));
        menu()->popup(QPoint(1, 1));
        menu()->addToQueueAction()->trigger();
        // Three tracks came from the keys, then one each from the two buttons and this entry: 3 +
        // 1 + 1 + 1 = 6. Track 0 is now in the queue four times, so repeats are kept.
        QCOMPARE(queue->size(), 6);
        closeMenu();
        // The queue shows beside the downloads.
        QCOMPARE(m_window->playQueuePane()->model()->rowCount(), 6);
        queue->clear();
    }
};

// The window is made of widgets, so this main has to create a QApplication.
QTEST_MAIN(TestResultsMenu)
#include "tst_resultsmenu.moc"
