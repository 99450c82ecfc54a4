/*
 * Drives the whole main window through key events, clicks and menu actions, and reads back focus,
 * playback, the download list and the texts shown. Before each test, and each row of a test's
 * data, init() clears the settings and builds a new window over a fake playback engine with three
 * tracks in the results; cleanup() destroys it and puts English back. Tests in a given language
 * therefore drop that window, install the translation and call makeWindow() again. Focus changes
 * count on an active window, which init() waits for.
 */
#include "TBFakePlaybackEngine.h"
#include "TBPlayerTestSupport.h"
#include "TBUrlCatcher.h"
#include "TBWindowTestSupport.h"
#include "account/TBSignIn.h"
#include "app/TBMainWindow.h"
#include "app/TBWindowKeyboard.h"
#include "application/TBApplication.h"
#include "core/TBAudioItem.h"
#include "core/TBConfiguration.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "player/TBPlayerController.h"
#include "search/TBSearchRequests.h"
#include "ui/HoverButtonView.h"
#include "ui/ImageSlider.h"
#include "ui/TBAboutWindow.h"
#include "ui/TBAlternativeSearchView.h"
#include "ui/TBDownloadsPane.h"
#include "ui/TBDownloadsTableView.h"
#include "ui/TBEqualizerWindow.h"
#include "ui/TBPlayerPanel.h"
#include "ui/TBResultsModel.h"
#include "ui/TBResultsPane.h"
#include "ui/TBResultsTableView.h"
#include "ui/TBSearchBar.h"
#include "ui/TBSearchPane.h"
#include "ui/TBShortcutsWindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <QCheckBox>
#include <QSlider>
#include <QTableWidget>

#include <algorithm>
#include <functional>
#include <memory>

// The main window from the keyboard: shortcuts, the Tab order, and the names
// that assistive tools read.
class TestKeyboard : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TBMainWindow> m_window;
    // Points to the engine given to makeWindow()'s window and is not deleted here, so it must not
    // be used once that window is gone. signingInPutsTheKeyboardInTheSearchField() makes a window
    // with another engine and leaves this pointer alone.
    TBFakePlaybackEngine *m_engine = nullptr;
    // The same tracks, in the same order, as the results table, so an index here is a row there.
    QList<TBAudioItemPtr> m_tracks;

    TBPlayerController *player() const { return m_window->application()->playerController(); }
    TBResultsTableView *results() const { return m_window->resultsPane()->table(); }
    QTableView *downloads() const { return m_window->downloadsPane()->table(); }
    QLineEdit *searchField() const { return m_window->searchPane()->searchBar()->searchField(); }
    TBDownloadQueue *queue() const { return m_window->application()->downloadQueue(); }
    QWidget *widgetNamed(const QString &name) const { return m_window->findChild<QWidget *>(name); }

    void makeWindow() {
        m_engine = new TBFakePlaybackEngine;
        m_window = std::make_unique<TBMainWindow>(m_engine);
        m_window->application()->setInternetAvailable(true);
        // A new window keeps the search field disabled until the sign-in; the tests need it
        // without signing in.
        searchField()->setEnabled(true);
        m_tracks = TBWindowTestSupport::tracks(3);
        m_window->application()->resultList()->replaceResults(m_tracks);
        m_window->show();
        m_window->activateWindow();
    }

    bool windowActive() { return QTest::qWaitForWindowActive(m_window.get()); }

    // The row's track, started and playing.
    void startRow(int row) {
        player()->playFromActionsCell({row, m_tracks.at(row)});
        // A failed QVERIFY in a helper ends the helper alone: the test is marked as failed, but
        // the caller runs on.
        QVERIFY(TBPlayerTestSupport::becomesPlaying(player(), m_engine));
    }

    // Gives -1 while nothing has been played, as the null item is not among the tracks; the
    // expected rows of ctrlArrowsFollowTheButtons_data() use the same value.
    int currentRow() const { return int(m_tracks.indexOf(player()->currentAudioItem())); }

    // Completed entries whose files exist, in the download list.
    void makeDownloads(int count) {
        const QList<TBDownloadItem *> items = TBWindowTestSupport::completedDownloads(m_dir.path(), count);
        QCOMPARE(items.size(), count);
        queue()->setDownloads(items);
    }

    // A letter key, also one beyond ASCII (a Cyrillic letter of the Russian layout).
    static void typeLetter(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // With a modifier held no text is sent, as for a shortcut; otherwise the text is the
        // lower-case letter: 0x041D, Н, gives н. sendKeyEvent() takes key and text apart, which
        // lets a letter outside ASCII carry its own text.
        const QString text = modifiers ? QString() : QString(QChar(key)).toLower();
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(key), text, modifiers);
    }

    void focus(QWidget *widget) {
        widget->setFocus(Qt::OtherFocusReason);
        // The focus may arrive later than the call, so the check repeats until it does or time
        // runs out.
        QTRY_COMPARE(QApplication::focusWidget(), widget);
    }

private Q_SLOTS:
    void initTestCase() { TBWindowTestSupport::setUp(m_dir.path()); }

    void init() {
        // Settings outlive a window, so what an earlier test stored, such as the equalizer or the
        // double-click choice, must go before the new window reads them.
        TBWindowTestSupport::clearSettings();
        makeWindow();
        QVERIFY(windowActive());
    }

    void cleanup() {
        // The window goes first, so that it does not live on under a language it was not built
        // for.
        m_window.reset();
        TBTranslations::install(QLocale(QLocale::English));
    }

    void signingInPutsTheKeyboardInTheSearchField_data() {
        QTest::addColumn<bool>("shownFirst");
        QTest::newRow("window shown, then signed in") << true;
        QTest::newRow("signed in before the window is shown") << false;
    }

    void signingInPutsTheKeyboardInTheSearchField() {
        // A window as it starts: the search field waits for the sign-in.
        QFETCH(bool, shownFirst);
        m_window.reset();
        // makeWindow() isn't used because it enables the search field; here the field must still
        // be off.
        m_window = std::make_unique<TBMainWindow>(new TBFakePlaybackEngine);
        QVERIFY(!searchField()->isEnabled());
        // Run before or after the sign-in, depending on the row: in the first case the field can
        // take the focus at once, in the second it must have it when the window appears.
        const auto show = [this] {
            m_window->show();
            m_window->activateWindow();
            QVERIFY(windowActive());
        };
        if (shownFirst)
            show();
        Q_EMIT m_window->application()->signIn()->signedIn();
        if (!shownFirst)
            show();
        QTRY_COMPARE(QApplication::focusWidget(), searchField());
        QVERIFY(searchField()->isEnabled());
    }

    void spaceTogglesPlayback_data() {
        QTest::addColumn<QString>("focused");
        QTest::newRow("results") << "resultsTableView";
        QTest::newRow("downloads") << "downloadsTableView";
        QTest::newRow("position slider") << "playerTrackSlider";
    }

    void spaceTogglesPlayback() {
        QFETCH(QString, focused);
        startRow(1);
        QWidget *widget = widgetNamed(focused);
        QVERIFY(widget);
        focus(widget);
        // The first press pauses, the second resumes. The row is checked at the end because a
        // resume must not start another track.
        QTest::keyClick(widget, Qt::Key_Space);
        QVERIFY(!player()->isPlaying());
        QTest::keyClick(widget, Qt::Key_Space);
        QVERIFY(player()->isPlaying());
        QCOMPARE(currentRow(), 1);
    }

    // Where Space types or presses, it does that and leaves the player alone.
    void spaceStaysWithTextAndButtons() {
        startRow(0);
        focus(searchField());
        QTest::keyClicks(searchField(), "two words");
        QCOMPARE(searchField()->text(), QString("two words"));
        QVERIFY(player()->isPlaying());

        QToolButton *toggle = m_window->searchPane()->searchBar()->altSearchButton();
        focus(toggle);
        QTest::keyClick(toggle, Qt::Key_Space);
        QVERIFY(m_window->searchPane()->alternativeView()->isVisible());
        QVERIFY(player()->isPlaying());
    }

    // Before any track the play button is off, and so is Space.
    void spaceWithNothingChosenPlaysTheSelectedRow_data() {
        QTest::addColumn<int>("selected"); // -1: no row selected
        QTest::addColumn<int>("played");
        QTest::newRow("no selection: the first row") << -1 << 0;
        QTest::newRow("the selected row") << 2 << 2;
    }

    void spaceWithNothingChosenPlaysTheSelectedRow() {
        QFETCH(int, selected);
        QFETCH(int, played);
        focus(results());
        // The selection is cleared so that the -1 row really starts without one; Space then takes
        // the first row.
        results()->clearSelection();
        if (selected >= 0)
            results()->selectRow(selected);
        QTest::keyClick(results(), Qt::Key_Space);
        QVERIFY(TBPlayerTestSupport::becomesPlaying(player(), m_engine));
        QCOMPARE(player()->currentAudioItem(), m_tracks.at(played));
    }

    // A shortcut does what its button does: where the button is disabled, the key must leave the
    // track alone. A start row of -1 leaves the player without a track, and the expected -1 then
    // means that it still has none.
    void ctrlArrowsFollowTheButtons_data() {
        QTest::addColumn<int>("startRow"); // -1: nothing played yet
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("buttonEnabled");
        QTest::addColumn<int>("expectedRow");
        QTest::newRow("next") << 1 << int(Qt::Key_Right) << true << 2;
        QTest::newRow("previous") << 1 << int(Qt::Key_Left) << true << 0;
        QTest::newRow("next after the last row") << 2 << int(Qt::Key_Right) << false << 2;
        QTest::newRow("next with nothing played") << -1 << int(Qt::Key_Right) << false << -1;
        QTest::newRow("previous with nothing played") << -1 << int(Qt::Key_Left) << false << -1;
    }

    void ctrlArrowsFollowTheButtons() {
        QFETCH(int, startRow);
        QFETCH(int, key);
        QFETCH(bool, buttonEnabled);
        QFETCH(int, expectedRow);
        if (startRow >= 0) {
            // The this-> is needed as QFETCH made a local variable of the same name, which hides
            // the method.
            this->startRow(startRow);
        }
        TBPlayerPanel *panel = m_window->playerPanel();
        QAbstractButton *button = key == Qt::Key_Right
                                      ? static_cast<QAbstractButton *>(panel->playerNextButton())
                                      : panel->playerPrevButton();
        QCOMPARE(button->isEnabled(), buttonEnabled);
        focus(results());
        QTest::keyClick(results(), Qt::Key(key), Qt::ControlModifier);
        QTRY_COMPARE(currentRow(), expectedRow);
        QCOMPARE(player()->isPlaying(), expectedRow >= 0);
    }

    // In the search field Ctrl+arrows move the cursor by words.
    void ctrlArrowsInTheSearchField() {
        startRow(1);
        focus(searchField());
        searchField()->setText("one two");
        searchField()->setCursorPosition(0);
        QTest::keyClick(searchField(), Qt::Key_Right, Qt::ControlModifier);
        // The exact stop depends on the platform's idea of a word, so a move of any length is
        // accepted.
        QVERIFY(searchField()->cursorPosition() > 0);
        QCOMPARE(currentRow(), 1);
    }

    void ctrlFFocusesTheSearchField() {
        // Old text is put in first to show that Ctrl+F also selects it, so that typing replaces
        // the earlier search.
        searchField()->setText("earlier search");
        focus(results());
        QTest::keyClick(results(), Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::focusWidget(), searchField());
        QCOMPARE(searchField()->selectedText(), QString("earlier search"));
    }

    void optionsHaveAKeyEverywhere() {
        // The platform's key for preferences, or Ctrl+, where it has none.
        const auto *options = m_window->findChild<QAction *>(QStringLiteral("optionsAction"));
        QVERIFY(options);
        QVERIFY(!options->shortcuts().isEmpty());
        // keyBindings() may be empty on a platform that has no key for preferences; the comparison
        // below then expects the fallback, and otherwise the platform's whole list.
        const QList<QKeySequence> platform = QKeySequence::keyBindings(QKeySequence::Preferences);
        QCOMPARE(options->shortcuts(),
                 platform.isEmpty() ? QList<QKeySequence>{QKeySequence("Ctrl+,")} : platform);
        // And the key opens the options from the results.
        QSignalSpy opened(m_window.get(), &TBMainWindow::optionsRequested);
        focus(results());
        // A shortcut can be a sequence of up to four combinations; the first one of the first
        // shortcut is pressed.
        const QKeyCombination key = options->shortcuts().constFirst()[0];
        QTest::keyClick(results(), key.key(), key.keyboardModifiers());
        QTRY_COMPARE(opened.size(), 1);
    }

    // Alt and the underlined letter open a menu; in the open menu the letter of an entry picks it.
    void menusOpenWithAltAndTheirLetter_data() {
        // The keys are the marked letters of each language. The tunebox menu keeps T in both,
        // while two Russian letters are given as code points, which typeLetter() turns into both
        // key and text.
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("downloadsKey");
        QTest::addColumn<int>("tuneboxKey");
        QTest::addColumn<int>("optionsKey");
        QTest::newRow("en") << "en" << int(Qt::Key_D) << int(Qt::Key_T) << int(Qt::Key_O);
        // З, Т and Н are keys of the Russian layout.
        QTest::newRow("ru") << "ru" << 0x0417 << int(Qt::Key_T) << 0x041D;
    }

    void menusOpenWithAltAndTheirLetter() {
        QFETCH(QString, language);
        QFETCH(int, downloadsKey);
        QFETCH(int, tuneboxKey);
        QFETCH(int, optionsKey);
        // The old window goes before the language changes, and the new one is built after, so that
        // its texts are made in the new language from the start.
        m_window.reset();
        TBTranslations::install(QLocale(language));
        makeWindow();
        QVERIFY(windowActive());

        // Every menu and every entry has one marked letter, none used twice on the same level.
        QMenuBar *bar = m_window->menuBar();
        // markedLetterFault() is expected to give an empty text; when it doesn't, its answer
        // appears in the message of the failed comparison.
        QCOMPARE(TBWindowTestSupport::markedLetterFault(bar->actions()), QString());
        QCOMPARE(bar->actions().size(), 4);
        for (QAction *title : bar->actions())
            QCOMPARE(TBWindowTestSupport::markedLetterFault(title->menu()->actions()), QString());

        auto *downloads = m_window->findChild<QMenu *>(QStringLiteral("downloadsMenu"));
        auto *tunebox = m_window->findChild<QMenu *>(QStringLiteral("tuneboxMenu"));
        QVERIFY(downloads && tunebox);

        focus(results());
        typeLetter(results(), downloadsKey, Qt::AltModifier);
        QTRY_VERIFY(downloads->isVisible());
        // An open menu holds the keyboard, so it must be closed before the next part moves the
        // focus.
        QTest::keyClick(downloads, Qt::Key_Escape);
        QTRY_VERIFY(!downloads->isVisible());

        QSignalSpy opened(m_window.get(), &TBMainWindow::optionsRequested);
        // The search field is the harder place to start from: a letter pressed there could end up
        // as text. The check at the end shows that it did not.
        focus(searchField());
        typeLetter(searchField(), tuneboxKey, Qt::AltModifier);
        QTRY_VERIFY(tunebox->isVisible());
        // Inside the open menu the letter is typed without Alt and goes to the menu itself.
        typeLetter(tunebox, optionsKey);
        QTRY_COMPARE(opened.size(), 1);
        QTRY_VERIFY(!tunebox->isVisible());
        // The letter went to the menu, not into the search field.
        QCOMPARE(searchField()->text(), QString());
    }

    // Tools → Equalizer…: the window shows the player's filters, and a band
    // moved there reaches the engine and the settings at once.
    void equalizerFromTheToolsMenu() {
        auto *action = m_window->findChild<QAction *>(QStringLiteral("equalizerAction"));
        QVERIFY(action);
        action->trigger();
        TBEqualizerWindow *window = m_window->equalizerWindow();
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        QVERIFY(!window->enabledBox()->isChecked());
        window->enabledBox()->setChecked(true);
        // One move of band 2 must show in two more places: the slider's whole -7 becomes a gain of
        // -7.0 in the engine, and the settings read back equal the engine's filters, without
        // closing the window or confirming.
        window->bandSlider(2)->setValue(-7);
        QVERIFY(m_engine->soundFilters().equalizerOn);
        QCOMPARE(m_engine->soundFilters().gains[2], -7.0);
        QCOMPARE(TBSoundFilters::fromSettings(), m_engine->soundFilters());
    }

    // The double-click setting picks playing at 0 and downloading at 1; Alt with Return downloads
    // even at 0. Enter carries the keypad modifier, as the keypad's key does, so a handler that
    // insists on no modifiers at all would miss it.
    void returnDoesWhatADoubleClickDoes_data() {
        QTest::addColumn<int>("downloadOnDoubleClick");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("downloads");
        QTest::newRow("play") << 0 << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
        QTest::newRow("play, keypad Enter") << 0 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
        QTest::newRow("download") << 1 << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("Alt downloads") << 0 << int(Qt::Key_Return) << int(Qt::AltModifier) << true;
    }

    void returnDoesWhatADoubleClickDoes() {
        QFETCH(int, downloadOnDoubleClick);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, downloads);
        // The setting is written after the window was built, so the window has to go by the value
        // at the time of the key press.
        TBSettings::setValue(TBSettings::DownloadOnDoubleClick, downloadOnDoubleClick);
        focus(results());
        results()->selectRow(1);
        QTest::keyClick(results(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (downloads) {
            QCOMPARE(queue()->downloads().size(), 1);
            QCOMPARE(queue()->downloads().first()->vkID(), m_tracks.at(1)->vkID());
            QVERIFY(!player()->currentAudioItem());
        } else {
            QCOMPARE(player()->currentAudioItem(), m_tracks.at(1));
            QVERIFY(queue()->downloads().isEmpty());
        }
    }

    void downloadSelectedFollowsTheList_data() {
        QTest::addColumn<QList<int>>("clicked"); // rows, in the order of the clicks
        QTest::newRow("last, first, middle") << QList<int>{2, 0, 1};
        QTest::newRow("backwards") << QList<int>{2, 1, 0};
        QTest::newRow("two of three") << QList<int>{2, 0};
    }

    void downloadSelectedFollowsTheList() {
        // Rows picked with Ctrl and a click, in any order, are queued in the
        // order of the list: the table shows the newest entry first.
        QFETCH(QList<int>, clicked);
        results()->clearSelection();
        for (const int row : clicked) {
            const QRect cell =
                results()->visualRect(results()->model()->index(row, TBResultList::ArtistColumn));
            // visualRect() is in the viewport's coordinates, so the click goes to the viewport;
            // sent to the table itself, it could land on another row because of the header.
            QTest::mouseClick(results()->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
        }
        QCOMPARE(results()->selectionModel()->selectedRows().size(), clicked.size());
        QPushButton *button = m_window->resultsPane()->addListButton();
        QVERIFY(button);
        QTRY_VERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);

        QList<int> rows = clicked;
        // Rows queued as 0, 1, 2 stand in the queue newest first, as 2, 1, 0, whatever the order
        // of the clicks; hence the descending sort.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        QStringList expected;
        for (const int row : rows)
            expected << m_tracks.at(row)->vkID();
        QStringList queued;
        for (const TBDownloadItem *item : queue()->downloads())
            queued << item->vkID();
        QCOMPARE(queued, expected);
    }

    void returnWithoutSelectionDoesNothing() {
        focus(results());
        results()->clearSelection();
        QTest::keyClick(results(), Qt::Key_Return);
        QVERIFY(!player()->currentAudioItem());
        QVERIFY(queue()->downloads().isEmpty());
    }

    void deleteRemovesTheSelectedDownloads() {
        makeDownloads(3);
        // A copy of the list as it was. After the removal just the middle pointer is still used,
        // as the other two entries have left the queue.
        const QList<TBDownloadItem *> before = queue()->downloads();
        QItemSelection chosen;
        // Rows 0 and 2 leave a gap, so the removal of one must not shift which entry the other
        // means.
        for (int row : {0, 2}) {
            chosen.select(downloads()->model()->index(row, 0), downloads()->model()->index(row, 0));
        }
        downloads()->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);

        // In the search field Delete edits the text.
        focus(searchField());
        searchField()->setText("abc");
        searchField()->setCursorPosition(0);
        // Two downloads are selected at this moment, so a Delete that acted on the whole window
        // would remove them; the key must edit the text instead.
        QTest::keyClick(searchField(), Qt::Key_Delete);
        QCOMPARE(searchField()->text(), QString("bc"));
        QCOMPARE(queue()->downloads().size(), 3);

        focus(downloads());
        QTest::keyClick(downloads(), Qt::Key_Delete);
        QCOMPARE(queue()->downloads(), QList<TBDownloadItem *>{before.at(1)});
        // Completed files stay on disk, as with the Remove button.
        QVERIFY(QFile::exists(m_dir.filePath("done-0.mp3")));

        // Nothing selected: the Remove button is off, and so is Delete.
        downloads()->clearSelection();
        QTest::keyClick(downloads(), Qt::Key_Delete);
        QCOMPARE(queue()->downloads().size(), 1);
    }

    void tabOrder() {
        // The full order by object name, including controls that are hidden or disabled at the
        // moment. A control added to the window's Tab chain has to be added here at its place.
        const QStringList expected{
            "searchField",           "altSearchButton",       "myMusicButton",
            "recommendationsButton", "linkInfoButton",        "downloadSelectedButton",
            "resultsTableView",      "downloadsTableView",    "downloadsStartButton",
            "downloadsPauseButton",  "downloadsRemoveButton", "downloadsSelectAllButton",
            "playQueueView",         "queueClearButton",      "playerPrevButton",
            "playerPlayPauseButton", "playerNextButton",      "playerTrackSlider",
            "playNextButton",        "addToQueueButton",      "playerShuffleButton",
            "broadcastButton",       "playerDownloadButton",  "playerAddToVKButton",
            "playerVolumeSlider"};
        QStringList chain;
        for (const QWidget *widget : m_window->keyboard()->tabChain()) {
            chain << widget->objectName();
        }
        QCOMPARE(chain, expected);

        // Tab really walks that way: every reachable control, once, in order.
        startRow(1);
        // Tab skips disabled controls, so a playing track, two selected downloads and a selected
        // result switch on the buttons that depend on them.
        makeDownloads(2);
        downloads()->selectAll();
        results()->selectRow(0);
        QStringList reachable;
        for (const QWidget *widget : m_window->keyboard()->tabChain()) {
            // The expected walk is the chain without the widgets that Tab passes over.
            if (widget->isVisible() && widget->isEnabled()) {
                reachable << widget->objectName();
            }
        }
        // If the setup had not enabled these two, the walk would be shorter and still pass; they
        // prove that it took effect.
        QVERIFY(reachable.contains("playerNextButton"));
        QVERIFY(reachable.contains("downloadsRemoveButton"));
        focus(searchField());
        QStringList walked{searchField()->objectName()};
        // Starting in the search field, as many presses as there are reachable controls go once
        // round and end in the field again, which is why it stands at both ends of the list.
        for (int i = 0; i < reachable.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, reachable + QStringList{"searchField"});

        // Shift+Tab goes back the same way.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), reachable.last());
    }

    // A click on a button leaves the focus where it was (Space and Delete
    // keep working on the table).
    void clickKeepsTheFocus() {
        startRow(1);
        focus(results());
        QTest::mouseClick(m_window->playerPanel()->playerNextButton(), Qt::LeftButton);
        QTRY_COMPARE(currentRow(), 2);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(results()));
    }

    void everyControlIsNamed_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("playPauseName");
        QTest::newRow("en") << "en"
                            << "Play or pause";
        QTest::newRow("ru") << "ru"
                            << "Воспроизведение или пауза";
    }

    void everyControlIsNamed() {
        QFETCH(QString, language);
        QFETCH(QString, playPauseName);
        m_window.reset();
        TBTranslations::install(QLocale(language));
        makeWindow();
        QVERIFY(windowActive());
        searchField()->setText("x"); // shows the field's clear button
        // Opens the alternative search, so that its controls are visible and are checked too.
        m_window->searchPane()->searchBar()->clickAltSearchButton();

        int checked = 0;
        for (QWidget *widget : m_window->findChildren<QWidget *>()) {
            // A widget counts as interactive if Tab reaches it or if it is a button; the second
            // test takes in buttons that refuse the focus.
            const bool interactive =
                (widget->focusPolicy() & Qt::TabFocus) || qobject_cast<QAbstractButton *>(widget);
            if (!widget->isVisible() || !interactive) {
                continue;
            }
            const QString what = widget->metaObject()->className() + QString(" ") + widget->objectName();
            QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(what));
            QVERIFY2(!widget->accessibleDescription().isEmpty(), qPrintable(what));
            // A text that starts with A11Y_ would be a translation key left standing in place of
            // its translation.
            QVERIFY2(!widget->accessibleName().startsWith("A11Y_"), qPrintable(what));
            QVERIFY2(!widget->accessibleDescription().startsWith("A11Y_"), qPrintable(what));
            ++checked;
        }
        // Guards against a loop that found few widgets and so had little to check.
        QVERIFY(checked >= 20);

        HoverButtonView *playPause = m_window->playerPanel()->playerPlayPauseButton();
        QCOMPARE(playPause->accessibleName(), playPauseName);
        // What an assistive tool is told.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(playPause);
        QVERIFY(accessible);
        // The accessible interface is asked as well, because a screen reader gets its answer and
        // not the widget's property.
        QCOMPARE(accessible->text(QAccessible::Name), playPauseName);
        QCOMPARE(accessible->text(QAccessible::Description), playPause->accessibleDescription());
    }

    // Help → Keyboard shortcuts lists the keys the window's actions really have.
    void shortcutsWindowListsTheActingKeys_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("findText");
        QTest::newRow("en") << "en"
                            << "Go to the search field";
        QTest::newRow("ru") << "ru"
                            << "Перейти к полю поиска";
    }

    void shortcutsWindowListsTheActingKeys() {
        QFETCH(QString, language);
        QFETCH(QString, findText);
        m_window.reset();
        TBTranslations::install(QLocale(language));
        makeWindow();
        QVERIFY(windowActive());
        m_window->findChild<QAction *>(QStringLiteral("shortcutsAction"))->trigger();
        TBShortcutsWindow *window = m_window->shortcutsWindow();
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        QTableWidget *table = window->table();
        QVERIFY(table->rowCount() >= 10);
        QHash<QString, QString> keysOf;
        for (int row = 0; row < table->rowCount(); ++row) {
            const QString what = table->item(row, 0)->text();
            const QString keys = table->item(row, 1)->text();
            QVERIFY2(!what.isEmpty() && what.toUpper() != what, qPrintable(what)); // no bare key
            QVERIFY2(!keys.isEmpty(), qPrintable(what));
            keysOf.insert(what, keys);
        }
        // Keys are compared with the live action rather than a fixed text, so a changed shortcut
        // that the table misses shows up here. NativeText is the form meant for the user, which
        // differs by platform.
        QCOMPARE(keysOf.value(findText),
                 m_window->keyboard()->findAction()->shortcut().toString(QKeySequence::NativeText));
        QVERIFY(
            keysOf.value(m_window->playerPanel()->playerNextButton()->accessibleName()).contains("Right"));
        const QString options = m_window->findChild<QAction *>(QStringLiteral("optionsAction"))
                                    ->shortcut()
                                    .toString(QKeySequence::NativeText);
        QVERIFY(!options.isEmpty());
        // The description of the options row isn't given here, so the key is looked for among all
        // the rows.
        QVERIFY(std::any_of(keysOf.cbegin(), keysOf.cend(),
                            [&](const QString &keys) { return keys == options; }));
    }

    // Help → About: the version, the libraries with their licences, the website.
    void aboutShowsVersionLibrariesAndWebsite() {
        m_window->findChild<QAction *>(QStringLiteral("aboutAction"))->trigger();
        TBAboutWindow *about = m_window->aboutWindow();
        QVERIFY(about);
        QTRY_VERIFY(about->isVisible());
        const QString text = about->textLabel()->text();
        // The label holds HTML, so the expected version line is escaped in the same way before it
        // is looked for.
        QVERIFY2(
            text.contains(tbFormat("ABOUT_VERSION", QStringLiteral(TB_VERSION), QString::fromUtf8(qVersion()))
                              .toHtmlEscaped()),
            qPrintable(text));
        for (const char *part : {"libmpv", "GPL-2.0-or-later", "Qt 6", "LGPL-3.0", "simdjson", "Apache-2.0"})
            QVERIFY2(text.contains(QLatin1String(part)), part);
        const QString site = TBConfiguration::shared().websiteUrl().toString();
        QVERIFY(!site.isEmpty());
        QVERIFY(text.contains(QStringLiteral("href=\"%1\"").arg(site)));
        // Without this property a click on the link would send a signal from the label and open
        // nothing by itself.
        QVERIFY(about->textLabel()->openExternalLinks());
    }

    // Help → Project page opens the website in the browser.
    void projectPageOpensTheWebsite() {
        // The catcher takes the address in place of a browser, for both schemes, so the test does
        // not depend on which one the website uses.
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        m_window->findChild<QAction *>(QStringLiteral("projectPageAction"))->trigger();
        // Unset before the comparison: a failed QCOMPARE returns at once, and the handlers would
        // then still refer to the local catcher after it is gone.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.opened, QList<QUrl>{TBConfiguration::shared().websiteUrl()});
    }

    // Every control that shows an icon only has a tooltip in the window's
    // language; those with a key name it.
    void iconOnlyControlsHaveTooltips_data() {
        // The tips hold the key in the window's language: Ctrl+Right becomes Ctrl+Вправо, and
        // Space becomes пробел.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("playPauseTip");
        QTest::addColumn<QString>("nextTip");
        QTest::newRow("en") << "en"
                            << "Play or pause (Space)"
                            << "Next track (Ctrl+Right)";
        QTest::newRow("ru") << "ru"
                            << "Воспроизведение или пауза (пробел)"
                            << "Следующий трек (Ctrl+Вправо)";
    }

    void iconOnlyControlsHaveTooltips() {
        QFETCH(QString, language);
        QFETCH(QString, playPauseTip);
        QFETCH(QString, nextTip);
        m_window.reset();
        TBTranslations::install(QLocale(language));
        makeWindow();
        QVERIFY(windowActive());
        TBPlayerPanel *panel = m_window->playerPanel();
        const QList<QWidget *> iconOnly{m_window->searchPane()->searchBar()->altSearchButton(),
                                        panel->playerPrevButton(),
                                        panel->playerPlayPauseButton(),
                                        panel->playerNextButton(),
                                        panel->playerShuffleButton(),
                                        panel->broadcastButton(),
                                        panel->playerDownloadButton(),
                                        panel->playerAddToVKButton(),
                                        panel->playerVolumeSlider()};
        // A set drops duplicates, so the size comparison below fails when two controls share a
        // tooltip.
        QSet<QString> tips;
        for (QWidget *widget : iconOnly) {
            const QString tip = widget->toolTip();
            QVERIFY2(!tip.isEmpty() && !tip.startsWith("TIP_"), qPrintable(widget->objectName()));
            tips.insert(tip);
        }
        QCOMPARE(tips.size(), iconOnly.size());
        QCOMPARE(panel->playerPlayPauseButton()->toolTip(), playPauseTip);
        QCOMPARE(panel->playerNextButton()->toolTip(), nextTip);
        // The key a tooltip names is the one that acts.
        const QString keys =
            m_window->findChild<QAction *>(QStringLiteral("nextAction"))->shortcut().toString();
        // toString() gives the portable form Ctrl+Right, which the Russian tooltip words
        // differently, so the check is made in English.
        if (language == "en")
            QVERIFY2(nextTip.contains(keys), qPrintable(keys));
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
