/*
 * Drives TBPlaylistsView on its own, then in a plain parent window for its sheets, and finally
 * inside a TBMainWindow with a fake engine. Rows go in through setEntries(), and clicks come out
 * as signals carrying a row or a title, which the tests count with QSignalSpy. The two sheet tests
 * take their cases from the _data() function of the same name and run once for each row of it.
 */
#include "TBFakePlaybackEngine.h"
#include "TestEnv.h"
#include "app/TBAppDelegate.h"
#include "app/TBMainWindow.h"
#include "application/TBApplication.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "ui/TBMyPlaylists.h"
#include "ui/TBPlaylistsView.h"
#include "ui/TBResultsPane.h"
#include "ui/TBResultsTableView.h"
#include "ui/TBSearchBar.h"
#include "ui/TBSearchPane.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The "My playlists" pane: what it lists, which buttons act on what, the sheets that ask before a
// request goes out, and where it stands in the window.
class TestPlaylistsView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void rowsAndButtons();
    void titleSheet_data();
    void titleSheet();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void standsBehindTheArrow();

private:
    static QList<TBPlaylistsView::Entry> entries();
    // The directory holds the settings and is removed with the test object, so it outlasts all the
    // tests.
    QTemporaryDir m_dir;
};

// The settings are moved to the temporary directory before TBAppDelegate::initialize() runs.
// English is fixed because the row texts are compared literally.
void TestPlaylistsView::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    TestEnv::keepSettingsIn(m_dir.path());
    TBAppDelegate::initialize();
    TBTranslations::install(QLocale(QLocale::English));
}

// The rows differ in their flags: the first is the user's own, the second is followed, and the
// third has the followed flag as well but is labelled as an album, so that label wins. Tests refer
// to these rows by index.
QList<TBPlaylistsView::Entry> TestPlaylistsView::entries() {
    return {{"Demo mix", 4, false, false, true, {}},
            {"Radio picks", 8, false, true, false, {}},
            {"Лучшее", 5, true, true, false, {}}};
}

void TestPlaylistsView::rowsAndButtons() {
    TBPlaylistsView view;
    // With no rows there is nothing to rename or delete, but creating must still work.
    view.setEntries({});
    QVERIFY(!view.renameButton()->isEnabled() && !view.deleteButton()->isEnabled());
    QVERIFY(view.createButton()->isEnabled());

    view.setEntries(entries());
    QCOMPARE(view.list()->count(), 3);
    QCOMPARE(view.list()->item(0)->text(), QString("Demo mix  —  4 tracks"));
    QCOMPARE(view.list()->item(1)->text(), QString("Radio picks  —  8 tracks · followed"));
    QCOMPARE(view.list()->item(2)->text(), QString("Лучшее  —  5 tracks · album"));

    // Only the user's own can be changed, and tracks are added only when some are selected.
    view.setCurrentRow(0);
    QVERIFY(view.renameButton()->isEnabled() && view.deleteButton()->isEnabled());
    QVERIFY(!view.addSelectedButton()->isEnabled());
    // The add button needs two things at once: a row of the user's own and selected tracks.
    view.setTracksSelected(true);
    QVERIFY(view.addSelectedButton()->isEnabled());
    QSignalSpy add(&view, &TBPlaylistsView::addSelectedRequested);
    view.addSelectedButton()->click();
    QCOMPARE(add.size(), 1);
    QCOMPARE(add.at(0).at(0).toInt(), 0);
    // A click chooses a row; a double click or Return opens it.
    QSignalSpy opened(&view, &TBPlaylistsView::openRequested);
    // The list's signals are emitted directly, so no mouse or key events are needed; itemActivated
    // is what Qt sends for a double click or Return.
    Q_EMIT view.list()->itemClicked(view.list()->item(2));
    QCOMPARE(opened.size(), 0);
    Q_EMIT view.list()->itemActivated(view.list()->item(2));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).at(0).toInt(), 2);
    view.setCurrentRow(1);
    QVERIFY(!view.renameButton()->isEnabled() && !view.deleteButton()->isEnabled());
    // Tracks are still selected here, so it is the followed row that disables the button.
    QVERIFY(!view.addSelectedButton()->isEnabled());

    // A new list keeps the chosen row.
    view.setEntries(entries());
    QCOMPARE(view.currentRow(), 1);
}

void TestPlaylistsView::titleSheet_data() {
    QTest::addColumn<bool>("rename");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("asked"); // empty: nothing asked
    // Spaces around a title are trimmed, so "  Evening " is asked for as "Evening", and a title of
    // blanks alone sends no request.
    QTest::newRow("new") << false << "  Evening "
                         << "Evening";
    QTest::newRow("new, blank") << false << "   "
                                << "";
    QTest::newRow("rename") << true << "Night"
                            << "Night";
}

void TestPlaylistsView::titleSheet() {
    QFETCH(bool, rename);
    QFETCH(QString, typed);
    QFETCH(QString, asked);
    QWidget window;
    // The window is the parent and deletes the view when it goes out of scope.
    auto *view = new TBPlaylistsView(&window);
    window.show();
    view->setEntries(entries());
    view->setCurrentRow(0);
    QSignalSpy created(view, &TBPlaylistsView::createRequested);
    QSignalSpy renamed(view, &TBPlaylistsView::renameRequested);
    (rename ? view->renameButton() : view->createButton())->click();
    // click() returns while the sheet is still open, which lets the test fill it in; the cast
    // gives null if no such sheet is up.
    auto *sheet = qobject_cast<QInputDialog *>(view->sheet());
    QVERIFY(sheet);
    // Renaming starts from the current title, creating from an empty field.
    QCOMPARE(sheet->textValue(), rename ? QString("Demo mix") : QString());
    // One sheet at a time.
    view->createButton()->click();
    // findChildren() searches the whole tree below the window, so a second dialog would be found
    // under the view too.
    QCOMPARE(window.findChildren<QInputDialog *>().size(), 1);
    sheet->setTextValue(typed);
    sheet->accept();
    QSignalSpy &spy = rename ? renamed : created;
    QCOMPARE(spy.size(), asked.isEmpty() ? 0 : 1);
    // The title is the second argument of renameRequested but the first of createRequested.
    if (!asked.isEmpty())
        QCOMPARE(spy.at(0).at(rename ? 1 : 0).toString(), asked);
}

void TestPlaylistsView::deleteAsksFirst_data() {
    QTest::addColumn<bool>("confirm");
    QTest::newRow("cancelled") << false;
    QTest::newRow("confirmed") << true;
}

void TestPlaylistsView::deleteAsksFirst() {
    QFETCH(bool, confirm);
    QWidget window;
    auto *view = new TBPlaylistsView(&window);
    window.show();
    view->setEntries(entries());
    view->setCurrentRow(0);
    QSignalSpy deleted(view, &TBPlaylistsView::deleteRequested);
    view->deleteButton()->click();
    auto *sheet = qobject_cast<QMessageBox *>(view->sheet());
    QVERIFY(sheet);
    QVERIFY(sheet->text().contains("Demo mix"));
    QCOMPARE(deleted.size(), 0); // nothing before the answer
    QAbstractButton *answer = nullptr;
    for (QAbstractButton *button : sheet->buttons()) {
        // With confirm set this picks the destructive button, otherwise one with a different role.
        // Going by role keeps the test independent of button texts and order.
        if ((sheet->buttonRole(button) == QMessageBox::DestructiveRole) == confirm)
            answer = button;
    }
    QVERIFY(answer);
    answer->click();
    QCOMPARE(deleted.size(), confirm ? 1 : 0);
}

void TestPlaylistsView::standsBehindTheArrow() {
    TBMainWindow window(new TBFakePlaybackEngine);
    window.resize(1100, 720);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TBPlaylistsView *view = window.myPlaylists()->view();
    QVERIFY(!view->isVisible());
    // The geometry is taken before the pane opens, as the reference for the last check.
    const QRect table = window.resultsPane()->table()->geometry();
    window.searchPane()->searchBar()->clickAltSearchButton();
    // The QTRY macros keep the event loop running until the condition holds or time runs out, so
    // the pane need not appear within the click itself.
    QTRY_VERIFY(view->isVisible());
    // The view's position is mapped into window coordinates, so it can be compared with
    // window.rect() whatever widgets lie between them.
    const QRect inWindow(view->mapTo(&window, QPoint(0, 0)), view->size());
    QVERIFY(window.rect().contains(inWindow));
    // Being visible is not enough: the list must also keep a usable height and not be squeezed
    // flat.
    QVERIFY(view->list()->height() >= 60);
    // The same button closes the pane again.
    window.searchPane()->searchBar()->clickAltSearchButton();
    QTRY_VERIFY(!view->isVisible());
    QTRY_COMPARE(window.resultsPane()->table()->geometry(),
                 table); // closed, the tables stand where they stood
}

QTEST_MAIN(TestPlaylistsView)
#include "tst_playlistsview.moc"
