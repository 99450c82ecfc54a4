/*
 * Drives the search bar and its alternative panel as real widgets and checks what the user meets:
 * controls enabled or hidden, the turning icon, the focus and the signals sent. Where both widgets
 * take part, they are children of one window and are joined through attachAlternativeView, after
 * which a click on one changes the other. Each test builds its own widgets, so nothing carries
 * over to the next.
 */
#include "ui/TBAlternativeSearchView.h"
#include "ui/TBSearchBar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

class TestSearchBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void progressState();
    void iconTurnsUntilTheAnswer();
    void returnSearchesTheFieldText();
    void toggleFlipsPanelAndField();
    void panelButtons_data();
    void panelButtons();
    void linkInfoSheet();
};

void TestSearchBar::progressState() {
    TBSearchBar bar;
    bar.show();
    QVERIFY(bar.searchField()->isEnabled());
    QVERIFY(!bar.altSearchButton()->isHidden());
    QVERIFY(bar.searchProcessAnimatedIcon()->isHidden());

    // With the placeholder emptied first, the last check proves that ending the progress puts the
    // standard text back.
    bar.setPlaceholder(QString());
    bar.setSearchProcess(true);
    QVERIFY(!bar.searchField()->isEnabled());
    QVERIFY(bar.altSearchButton()->isHidden());
    QVERIFY(!bar.searchProcessAnimatedIcon()->isHidden());
    QVERIFY(bar.isTurning());

    bar.setSearchProcess(false);
    QVERIFY(bar.searchField()->isEnabled());
    QVERIFY(!bar.altSearchButton()->isHidden());
    QVERIFY(bar.searchProcessAnimatedIcon()->isHidden());
    QVERIFY(!bar.isTurning());
    QCOMPARE(bar.searchField()->placeholderText(), qtTrId("SEARCHFIELD_PLACEHOLDER"));
}

void TestSearchBar::iconTurnsUntilTheAnswer() {
    TBSearchBar bar;
    QCOMPARE(bar.rotation(), 0.0);
    // Short turns let three of them finish well within the time for which QTRY_VERIFY keeps
    // polling.
    bar.setTurnDuration(15);
    bar.setSearchProcess(true);
    // A slow request: turn after turn follows.
    QTRY_VERIFY(bar.turnsCompleted() >= 3);
    QVERIFY(bar.isTurning());
    bar.setSearchProcess(false);
    const int turns = bar.turnsCompleted();
    QVERIFY(!bar.isTurning());
    QVERIFY(bar.searchProcessAnimatedIcon()->isHidden());
    // The stopped animation reports no end, so no further turn starts.
    QCoreApplication::processEvents();
    QCOMPARE(bar.turnsCompleted(), turns);
    QVERIFY(!bar.isTurning());
}

void TestSearchBar::returnSearchesTheFieldText() {
    TBSearchBar bar;
    bar.show();
    QSignalSpy spy(&bar, &TBSearchBar::searchRequested);
    // The field is still empty here; Return asks for a search all the same, with an empty string.
    QTest::keyClick(bar.searchField(), Qt::Key_Return);
    bar.searchField()->setText(QStringLiteral("rock & roll"));
    QTest::keyClick(bar.searchField(), Qt::Key_Return);
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QString());
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("rock & roll"));
}

void TestSearchBar::toggleFlipsPanelAndField() {
    QWidget window;
    auto *bar = new TBSearchBar(&window);
    auto *panel = new TBAlternativeSearchView(&window);
    // An explicit hide keeps the panel hidden when the window shows its children, so the first
    // click has to open it.
    panel->hide();
    bar->attachAlternativeView(panel);
    window.show();

    QTest::mouseClick(bar->altSearchButton(), Qt::LeftButton);
    QVERIFY(!panel->isHidden());
    QVERIFY(!bar->searchField()->isEnabled());
    QTest::mouseClick(bar->altSearchButton(), Qt::LeftButton);
    QVERIFY(panel->isHidden());
    QVERIFY(bar->searchField()->isEnabled());
}

void TestSearchBar::panelButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("phrase");
    QTest::newRow("my music") << "myMusicButton"
                              << "%mymusic%";
    QTest::newRow("recommendations") << "recommendationsButton"
                                     << "%recommend%";
}

void TestSearchBar::panelButtons() {
    QFETCH(QString, button);
    QWidget window;
    auto *bar = new TBSearchBar(&window);
    auto *panel = new TBAlternativeSearchView(&window);
    bar->attachAlternativeView(panel);
    window.show();
    // Typed text, a disabled field and a visible panel are the opposite of the prepared state, so
    // the click has to bring about all three conditions.
    bar->searchField()->setText(QStringLiteral("typed"));
    bar->searchField()->setEnabled(false);

    // The search connected after the bar sees the field already prepared.
    QSignalSpy fromBar(bar, &TBSearchBar::searchRequested);
    bool prepared = false;
    int searches = 0;
    auto search = [&] {
        ++searches;
        prepared =
            panel->isHidden() && bar->searchField()->isEnabled() && bar->searchField()->text().isEmpty();
    };
    // Qt calls slots in the order they were connected, so these connections must come after
    // attachAlternativeView; otherwise the lambda would look at the field before the bar had
    // changed it.
    connect(panel, &TBAlternativeSearchView::clickMyMusic, this, search);
    connect(panel, &TBAlternativeSearchView::clickRecommendations, this, search);
    // The button is looked up by its object name, so renaming it in the panel breaks this test.
    QTest::mouseClick(panel->findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(searches, 1);
    QVERIFY(prepared);
    QCOMPARE(fromBar.size(), 0);
}

void TestSearchBar::linkInfoSheet() {
    QWidget window;
    auto *bar = new TBSearchBar(&window);
    auto *panel = new TBAlternativeSearchView(&window);
    auto *elsewhere = new QLineEdit(&window);
    bar->attachAlternativeView(panel);
    window.show();
    // Focus starts on another field, so the check at the end proves that it was moved.
    elsewhere->setFocus();
    QCOMPARE(window.focusWidget(), elsewhere);
    QSignalSpy searches(bar, &TBSearchBar::searchRequested);

    QTest::mouseClick(panel->linkInfoButton(), Qt::LeftButton);
    QVERIFY(panel->isHidden());
    // The click has returned with the sheet still open, so the sheet must not be run with a
    // blocking exec().
    QMessageBox *sheet = panel->linkInfoSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->text(), qtTrId("Audios on link"));
    QCOMPARE(sheet->informativeText(), qtTrId("SUPPORTED_FORMATS"));
    QCOMPARE(sheet->buttons().size(), 1);
    QCOMPARE(sheet->buttons().at(0)->text(), qtTrId("Thanks!"));
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);

    sheet->buttons().at(0)->click();
    // The sheet may go away only once further events are handled, so this wait keeps the event
    // loop running until the pointer is null.
    QTRY_VERIFY(!panel->linkInfoSheet());
    QCOMPARE(bar->searchField()->placeholderText(), qtTrId("Just paste the link here"));
    // The field is the window's focus widget again (the window need not be active).
    QCOMPARE(window.focusWidget(), bar->searchField());
    QCOMPARE(searches.size(), 0);
}

QTEST_MAIN(TestSearchBar)
#include "tst_searchbar.moc"
