/*
 * Drives the downloads table's context menu inside a real main window that uses a fake playback
 * engine. Before each test a fresh window gets three completed entries, and the middle one's file
 * is deleted, so that menu entries needing a file can be told from those that need only the
 * download entry. A test selects rows, opens the menu, reads or triggers its actions, and then
 * checks the clipboard, the caught URL or the queue. The selection has to be made before the menu
 * is opened, because the checks expect the actions to fit the rows selected at that moment.
 */
#include "TBFakePlaybackEngine.h"
#include "TBUrlCatcher.h"
#include "TBWindowTestSupport.h"
#include "app/TBMainWindow.h"
#include "application/TBApplication.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "ui/TBDownloadsMenu.h"
#include "ui/TBDownloadsPane.h"
#include "ui/TBDownloadsTableView.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The download table's context menu: how it opens and what each entry does
// with the selected entries.
class TestDownloadsMenu : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // table() and menu() go through this pointer, so a result kept from before the window is
    // replaced would dangle.
    std::unique_ptr<TBMainWindow> m_window;
    // Indexed like the table rows: m_paths.at(2) is the file of row 2.
    QStringList m_paths;

    QTableView *table() const { return m_window->downloadsPane()->table(); }
    TBDownloadsMenu *menu() const { return m_window->downloadsPane()->menu(); }

    void select(const QList<int> &rows) { TBWindowTestSupport::selectRows(table(), rows); }
    // A failed QVERIFY in here marks the test as failed but by default returns only from this
    // helper, so the calling test goes on.
    void closeMenu() { QVERIFY(TBWindowTestSupport::closeMenu(menu()->menu())); }

private Q_SLOTS:
    void initTestCase() { TBWindowTestSupport::setUp(m_dir.path()); }

    void init() {
        TBWindowTestSupport::clearSettings();
        m_window = std::make_unique<TBMainWindow>(new TBFakePlaybackEngine);
        m_window->application()->setInternetAvailable(true);
        // Three completed entries; the second one's file is gone.
        m_paths.clear();
        const QList<TBDownloadItem *> items =
            TBWindowTestSupport::completedDownloads(m_dir.path(), 3, &m_paths);
        QCOMPARE(items.size(), 3);
        m_window->application()->downloadQueue()->setDownloads(items);
        QFile::remove(m_paths.at(1));
        m_window->resize(1000, 700);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    void entriesHaveOneMarkedLetterEach_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("ru") << "ru";
    }

    void entriesHaveOneMarkedLetterEach() {
        QFETCH(QString, language);
        // Dropped first because the assignment below builds the new window before it would delete
        // the old one, and two would then be alive at once.
        m_window.reset();
        TBTranslations::install(QLocale(language));
        m_window = std::make_unique<TBMainWindow>(new TBFakePlaybackEngine);
        int entries = 0;
        QCOMPARE(TBWindowTestSupport::markedLetterFault(menu()->menu()->actions(), &entries), QString());
        // The exact count keeps the empty fault text above from passing on a menu with entries
        // lost.
        QCOMPARE(entries, 6);
        // init() installs no language, so the tests that follow depend on English being put back
        // here.
        TBTranslations::install(QLocale(QLocale::English));
    }

    void rightClickSelectsTheRowAndKeysOpenIt() {
        // Starts on row 0, so the click on row 2 has to move the selection rather than add to it:
        // one row stays selected, and it is row 2.
        select({0});
        TBWindowTestSupport::rightClick(table(), table()->visualRect(table()->model()->index(2, 0)).center());
        QTRY_VERIFY(menu()->menu()->isVisible());
        QCOMPARE(table()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(table()->selectionModel()->selectedRows().first().row(), 2);
        closeMenu();
        table()->setFocus();
        QTRY_VERIFY(table()->hasFocus());
        for (const QKeySequence &key : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
            QTest::keySequence(table(), key);
            QTRY_VERIFY(menu()->menu()->isVisible());
            closeMenu();
        }
        QCOMPARE(table()->selectionModel()->selectedRows().size(), 1);
    }

    void copyPathTakesTheFilesOnDisk() {
        select({0, 1, 2});
        // popup() returns while the menu is still open, so the actions can be checked and
        // triggered before closeMenu().
        menu()->popup(QPoint(1, 1));
        QVERIFY(menu()->copyPathAction()->isEnabled());
        menu()->copyPathAction()->trigger();
        // Row 1 is left out since its file is gone; the other two paths are joined by one newline,
        // with none at the end.
        QCOMPARE(QGuiApplication::clipboard()->text(), m_paths.at(0) + "\n" + m_paths.at(2));
        closeMenu();
        // Only the missing file selected: nothing to show, open or copy.
        select({1});
        menu()->popup(QPoint(1, 1));
        QVERIFY(!menu()->copyPathAction()->isEnabled());
        QVERIFY(!menu()->openAction()->isEnabled());
        QVERIFY(!menu()->showInFolderAction()->isEnabled());
        // Removing works on the queue's entry, so it needs no file on disk.
        QVERIFY(menu()->removeAction()->isEnabled());
        closeMenu();
    }

    void openHandsTheFileToTheDesktop() {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        select({2});
        menu()->popup(QPoint(1, 1));
        menu()->openAction()->trigger();
        // Unset before the comparison, since a failing QCOMPARE returns at once and would leave
        // the handler registered for a local object.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(m_paths.at(2))});
        closeMenu();
    }

    void removeTakesTheSelectedEntries() {
        select({0, 2});
        menu()->popup(QPoint(1, 1));
        QVERIFY(menu()->removeAction()->isEnabled());
        menu()->removeAction()->trigger();
        QTRY_COMPARE(m_window->application()->downloadQueue()->downloads().size(), 1);
        // With rows 0 and 2 gone, the entry left is the middle one, whose ID is "1".
        QCOMPARE(m_window->application()->downloadQueue()->downloads().first()->vkID(), QStringLiteral("1"));
    }
};

QTEST_MAIN(TestDownloadsMenu)
#include "tst_downloadsmenu.moc"
