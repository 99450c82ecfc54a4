/*
 * Drives TBPlayerController against a scripted engine, so that a finished load, a clock tick or an
 * item becoming ready happens when a test orders it. init() builds a new player, engine and
 * controller for each test and data row; the controller asks back through callbacks for lists,
 * session and downloads, which tests steer by changing members. A typical test starts a track,
 * lets it become ready, then reads state(), the rowsChanged signal and the engine's records of
 * requests, seeks and replaced items. Changes that may arrive through the event loop are awaited
 * with the QTRY_ macros.
 */
#include "TBFakePlaybackEngine.h"
#include "TBPlayerTestSupport.h"
#include "TBTestPlayer.h"

#include "core/TBAudioItem.h"
#include "core/TBNetworkManager.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBTrackCache.h"
#include "player/TBPlaybackMath.h"
#include "player/TBPlayerController.h"
#include "ui/TBAlertView.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

// The signed-in user of the session made in init(). A track with this owner counts as the user's
// own and cannot be added again.
const QString userId = QStringLiteral("1001");

using TBPlayerTestSupport::makeTrack;

} // namespace

// The player's behaviour over a scripted engine: starting, pausing and
// stopping tracks, the automatic advance, next and previous, the panel's
// enabling rules, seeking, buffering, local files and bad input.
class TestPlayerController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void idlePanel();
    void playWithNothingChosen_data();
    void playWithNothingChosen();
    void panelRules_data();
    void panelRules();
    void downloadButtonFollowsTheDownload();
    void startPauseResume();
    void startingAnotherTrack();
    void offlineStartChangesNothing();
    void localFile_data();
    void localFile();
    void navigation_data();
    void navigation();
    void disabledNextDoesNothing();
    void automaticAdvanceStopsAtTheEnd();
    void endOfTrackWithoutAutoPlay();
    void timersRestWhileNothingPlays();
    void timeFields();
    void seek_data();
    void seek();
    void bufferingDisplay();
    void absurdDuration();
    void failedTrackThenNextPlays();
    void nextTenTimesQuickly();
    void shuffleToggle();
    void addWithoutSessionSendsNothing();
    void restoreAndStoreSettings();
    void nextTrackIsPreparedAhead_data();
    void nextTrackIsPreparedAhead();
    void advanceTakesThePreparedItem();
    void preparedItemFollowsTheOrder();
    void soundFiltersReachTheEngineAndTheSettings();
    void wholeStreamIsKeptAndReplaysOffline();

private:
    void makeResults(int count);
    // Starts the row's track and lets it become ready.
    void startRow(int row);
    // The row must exist in m_results. A test that plays a track from outside the list builds the
    // reference itself.
    TBActionsCellRef cell(int row) const { return {row, m_results.at(row)}; }

    // Declared before the controller, which is given a plain pointer to it and so must be
    // destroyed first.
    std::unique_ptr<TBTestPlayer> m_player;
    // Not owned: the controller adopts the engine, so this pointer is valid only between init()
    // and cleanup().
    TBFakePlaybackEngine *m_engine = nullptr;
    std::unique_ptr<TBPlayerController> m_controller;
    // Both lists are handed out by callbacks when the controller asks, so a test replaces them by
    // plain assignment.
    QList<TBAudioItemPtr> m_results;
    QList<TBAudioItemPtr> m_shuffleResults;
    // Counts how often the controller asks for a new shuffle list. The callback makes none, so
    // tests fill m_shuffleResults themselves.
    int m_remakes = 0;
    TBSearchRequests::Session m_session;
    // The download entries of tracks, as the queue would answer for them.
    QHash<const TBAudioItem *, QPointer<TBDownloadItem>> m_downloads;
};

// Runs once. Test mode points the standard paths away from the user's own files, and the language
// is fixed because tests compare visible texts.
void TestPlayerController::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    TBSettings::registerDefaults();
    TBTranslations::install(QLocale(QLocale::English));
}

// Runs before every test and every data row, so nothing carries over in the objects. The settings
// outlive them, which is why tests that write settings remove them again.
void TestPlayerController::init() {
    m_player = std::make_unique<TBTestPlayer>();
    m_engine = new TBFakePlaybackEngine;
    m_controller = std::make_unique<TBPlayerController>(m_player.get(), m_engine);
    m_controller->setLists(
        {[this] { return m_results; }, [this] { return m_shuffleResults; }, [this] { ++m_remakes; }});
    m_session = {true, userId, QStringLiteral("token")};
    m_controller->setSessionProvider([this] { return m_session; });
    m_downloads.clear();
    // A track without an entry and a track whose entry was deleted both give null here, because
    // the map holds QPointers.
    m_controller->setDownloadLookup(
        [this](const TBAudioItem &track) { return m_downloads.value(&track).data(); });
    // A short interval, so that waits for the buffer display end quickly.
    m_controller->setCacheUpdateInterval(std::chrono::milliseconds(5));
    m_results.clear();
    m_shuffleResults.clear();
    m_remakes = 0;
    // Back to the registered default. A test that fails half-way returns before its own clean-up,
    // so the value cannot be relied on otherwise.
    TBSettings::remove(TBSettings::AutoPlayNextTrack);
}

// The controller goes first, since it was built with a pointer to the player.
void TestPlayerController::cleanup() {
    m_controller.reset(); // deletes the engine it adopted
    m_player.reset();
}

// Appends, and numbers the tracks from 0, so row and track number agree as long as a test calls it
// once.
void TestPlayerController::makeResults(int count) {
    for (int i = 0; i < count; ++i)
        m_results.append(makeTrack(i));
}

// A failed QVERIFY leaves only this helper; the calling test is marked as failed but carries on.
void TestPlayerController::startRow(int row) {
    m_controller->playFromActionsCell(cell(row));
    QVERIFY(TBPlayerTestSupport::becomesPlaying(m_controller.get(), m_engine));
}

void TestPlayerController::playWithNothingChosen_data() {
    QTest::addColumn<int>("tracks");
    QTest::addColumn<int>("selected"); // the row chosen in the table, -1 for none
    QTest::addColumn<int>("played");   // -1: nothing starts
    QTest::newRow("no list") << 0 << -1 << -1;
    QTest::newRow("nothing selected: the first row") << 3 << -1 << 0;
    QTest::newRow("the selected row") << 3 << 1 << 1;
    QTest::newRow("a row no longer there: the first") << 3 << 7 << 0;
}

// The button's state and the effect of a click are checked against the same expectation: it is
// enabled exactly when a click would start something.
void TestPlayerController::playWithNothingChosen() {
    QFETCH(int, tracks);
    QFETCH(int, selected);
    QFETCH(int, played);
    makeResults(tracks);
    // The row comes from the table and may be stale, as in the case of row 7 among three tracks.
    m_controller->setSelectedRow([selected] { return selected; });
    m_controller->updatePlayerUI();
    QCOMPARE(m_controller->state().playPauseEnabled, played >= 0);
    // The panel's button and F8 both come here.
    m_controller->clickPlayerPlayPause();
    if (played < 0) {
        QCOMPARE(m_engine->playCount(), 0);
        QVERIFY(!m_controller->currentAudioItem());
        return;
    }
    QVERIFY(TBPlayerTestSupport::becomesPlaying(m_controller.get(), m_engine));
    QCOMPARE(m_controller->currentAudioItem(), m_results.at(played));
    // Comparing the whole list shows that one load was asked for, and that it was the chosen
    // track's.
    QCOMPARE(m_engine->playableRequests(), QList<QUrl>{QUrl(m_results.at(played)->url())});
}

// Before anything is played every button is off, the time fields show dashes and the title is a
// greeting.
void TestPlayerController::idlePanel() {
    m_controller->updatePlayerUI();
    const TBPlayerUIState &state = m_controller->state();
    QVERIFY(!state.playPauseEnabled);
    QVERIFY(!state.prevEnabled);
    QVERIFY(!state.nextEnabled);
    QVERIFY(!state.positionEnabled);
    QVERIFY(!state.addEnabled);
    QVERIFY(!state.downloadEnabled);
    QCOMPARE(state.time1, QStringLiteral("-:--"));
    QCOMPARE(state.time2, QStringLiteral("-:--"));
    QCOMPARE(state.title, QStringLiteral("Welcome to Tunebox!"));
    // The play/pause hot key with no track and no list leaves the silent
    // first item where it is, not playing; no row changes.
    QSignalSpy rows(m_controller.get(), &TBPlayerController::rowsChanged);
    m_controller->clickPlayerPlayPause();
    QVERIFY(m_engine->initialItem());
    QCOMPARE(m_engine->currentItem(), m_engine->initialItem());
    QVERIFY(!m_controller->isPlaying());
    QCOMPARE(rows.size(), 0);
}

// Next on the last row depends on shuffle, which wraps round, but a single result has nowhere to
// go even then. A track outside the results still has a next one. Adding is refused for the user's
// own tracks and for those added already.
void TestPlayerController::panelRules_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("row"); // -1: a track that is not among the results
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("added");
    QTest::addColumn<bool>("next");
    QTest::addColumn<bool>("add");

    const QString other = QStringLiteral("2002");
    QTest::newRow("last of 10, shuffle off") << 10 << 9 << false << other << false << false << true;
    QTest::newRow("last of 10, shuffle on") << 10 << 9 << true << other << false << true << true;
    QTest::newRow("single result, shuffle on") << 1 << 0 << true << other << false << false << true;
    QTest::newRow("middle row") << 10 << 4 << false << other << false << true << true;
    QTest::newRow("not among the results") << 10 << -1 << false << other << false << true << true;
    QTest::newRow("own list track") << 10 << 4 << false << userId << false << true << false;
    QTest::newRow("added already") << 10 << 4 << false << other << true << true << false;
}

void TestPlayerController::panelRules() {
    QFETCH(int, count);
    QFETCH(int, row);
    QFETCH(bool, shuffle);
    QFETCH(QString, owner);
    QFETCH(bool, added);
    QFETCH(bool, next);
    QFETCH(bool, add);

    makeResults(count);
    // Filled by hand before shuffle is switched on, because the remake callback only counts.
    m_shuffleResults = m_results;
    const TBAudioItemPtr track = row < 0 ? makeTrack(99, owner) : m_results.at(row);
    // Owner and added flag are set before the start, so that the panel is worked out from them.
    track->setOwnerId(owner);
    track->setAddedToVK(added);
    m_controller->clickShuffle(shuffle);
    // No wait for readiness: the panel must be right as soon as the track is chosen.
    m_controller->playFromActionsCell({row, track});

    const TBPlayerUIState &state = m_controller->state();
    QVERIFY(state.playPauseEnabled);
    QCOMPARE(state.nextEnabled, next);
    QVERIFY(state.prevEnabled);
    QVERIFY(state.positionEnabled);
    // Taken from the track's own duration; this test never gives the engine one.
    QCOMPARE(state.positionMaximum, 180);
    QVERIFY(state.downloadEnabled);
    QCOMPARE(state.addEnabled, add);
    QCOMPARE(state.shuffleOn, shuffle);
    QCOMPARE(state.shuffleImage, shuffle ? QStringLiteral("shuffle@blue") : QStringLiteral("shuffle@gray"));
    // The alternate image has the other colour, that is, the state a click would lead to.
    QCOMPARE(state.shuffleAlternateImage,
             shuffle ? QStringLiteral("shuffle@gray") : QStringLiteral("shuffle@blue"));
}

// The click only emits a request. The test then plays the queue's part, making the entry and
// refreshing the panel, and the button goes off only after that.
void TestPlayerController::downloadButtonFollowsTheDownload() {
    makeResults(3);
    startRow(1);
    QVERIFY(m_controller->state().downloadEnabled);
    QSignalSpy downloadRequests(m_controller.get(), &TBPlayerController::downloadRequested);
    m_controller->clickPlayerDownload();
    QCOMPARE(downloadRequests.size(), 1);
    QCOMPARE(downloadRequests.at(0).at(0).value<TBAudioItemPtr>(), m_results.at(1));

    // The queue makes the entry and refreshes the panel.
    auto *download = new TBDownloadItem;
    m_downloads.insert(m_results.at(1).get(), download);
    m_controller->updatePlayerUI();
    QVERIFY(!m_controller->state().downloadEnabled);
    // Deleting the entry clears the QPointer in m_downloads, so the lookup gives null again
    // although the key is still there.
    delete download;
    m_controller->updatePlayerUI();
    QVERIFY(m_controller->state().downloadEnabled);
}

void TestPlayerController::startPauseResume() {
    makeResults(3);
    startRow(1);
    QCOMPARE(m_controller->state().playPauseGrayImage, QStringLiteral("pause@gray"));
    QCOMPARE(m_controller->state().playPauseBlueImage, QStringLiteral("pause@blue"));
    // The controller learns of the new time through the tick.
    m_engine->setCurrentTime(42.0);
    m_engine->tick();

    // Created after the start, so it records only what pausing emits.
    QSignalSpy rows(m_controller.get(), &TBPlayerController::rowsChanged);
    // The row's own button pauses its playing track ...
    m_controller->playFromActionsCell(cell(1));
    QVERIFY(!m_controller->isPlaying());
    QCOMPARE(m_controller->state().playPauseGrayImage, QStringLiteral("play@gray"));
    QCOMPARE(m_controller->currentAudioItem(), m_results.at(1));
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.last().at(0).value<QList<int>>(), QList<int>{1});
    // ... and the panel's button resumes it where it stopped.
    m_controller->clickPlayerPlayPause();
    QVERIFY(m_controller->isPlaying());
    QCOMPARE(m_engine->currentTime(), 42.0);
    // No seek and no second request: resuming continues the same item and does not load it again.
    QVERIFY(m_engine->seeks().isEmpty());
    QCOMPARE(m_engine->playableRequests().size(), 1);
    // Stopping leaves the item in the player, ready to be resumed.
    m_controller->stopMusic();
    QVERIFY(!m_controller->isPlaying());
    QCOMPARE(m_engine->currentItem(), m_controller->playerItem());
}

// Holds a load open to look at the time between choosing a track and hearing it. The title,
// current row and highlight belong to the new track at once, while the engine keeps the old item
// until the load completes.
void TestPlayerController::startingAnotherTrack() {
    makeResults(5);
    // The slash in the name comes out as a space in the panel's title, while the dots stay.
    m_results[3]->setArtist(QStringLiteral("AC/DC"));
    m_results[3]->setTitle(QStringLiteral("T.N.T."));
    startRow(0);
    // A QPointer turns null when the old item is deleted, which the wait further down relies on.
    QPointer<TBPlaybackItem> first = m_controller->playerItem();

    // From here a load completes only when the test says so.
    m_engine->setAutoCompletePlayable(false);
    QSignalSpy rows(m_controller.get(), &TBPlayerController::rowsChanged);
    m_controller->playFromActionsCell(cell(3));
    // The title and the highlight move at once; the old sound plays until the
    // new item is put into the player.
    QCOMPARE(m_controller->state().title, QStringLiteral("AC DC - T.N.T."));
    QCOMPARE(rows.size(), 1);
    // One signal carries both the row that loses the highlight and the row that gains it.
    QCOMPARE(rows.at(0).at(0).value<QList<int>>(), (QList<int>{0, 3}));
    QCOMPARE(m_controller->currentAudioRow(), 3);
    QCOMPARE(m_engine->currentItem(), first.data());
    QVERIFY(m_controller->isPlaying());

    QCOMPARE(m_engine->completePlayableLoads(), 1);
    QCOMPARE(m_engine->currentItem(), m_controller->playerItem());
    // The new item is in the player but not ready, so nothing plays yet; playing starts with
    // readiness, which also disarms the message.
    QVERIFY(!m_controller->isPlaying());
    QVERIFY(m_player->alertView()->timer()); // the connection-lag message is armed
    QTRY_VERIFY(first.isNull());
    m_engine->makeCurrentItemReady();
    QVERIFY(m_controller->isPlaying());
    QVERIFY(!m_player->alertView()->timer());
}

void TestPlayerController::offlineStartChangesNothing() {
    makeResults(3);
    startRow(0);
    // A completed download with its file does not bypass the reachability test.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.mp3"));
    QFile out(file);
    // Opening for writing creates the file; its content does not matter.
    QVERIFY(out.open(QIODevice::WriteOnly));
    auto download = std::make_unique<TBDownloadItem>();
    download->setPath(QUrl::fromLocalFile(file));
    download->setStatus(DownloadStatusCompleted);
    // The map does not own the entry; the unique_ptr keeps it alive until the test ends.
    m_downloads.insert(m_results.at(2).get(), download.get());

    // Cut off only now, since row 0 needed the network to start.
    m_player->setInternetAvailable(false);
    m_controller->playFromActionsCell(cell(2));
    QCOMPARE(m_player->errors.size(), 1);
    QCOMPARE(m_player->errors.at(0).error.code(), -1009L);
    // A refused start must not disturb the running track: it stays current and playing, and the
    // only request is still its own.
    QCOMPARE(m_controller->currentAudioItem(), m_results.at(0));
    QVERIFY(m_controller->isPlaying());
    QCOMPARE(m_engine->playableRequests().size(), 1);
}

void TestPlayerController::localFile_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("completed download with its file") << true;
    QTest::newRow("completed download, file gone") << false;
}

// A completed entry is believed only if its file is there. Otherwise the track plays from its URL,
// and the entry is marked as not found with its size set back from 1000 to 0.
void TestPlayerController::localFile() {
    QFETCH(bool, fileExists);
    makeResults(2);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Artist 1 - Title 1.mp3"));
    if (fileExists) {
        // The inner scope closes the new file before the player looks for it.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
    }
    auto download = std::make_unique<TBDownloadItem>();
    download->setPath(QUrl::fromLocalFile(file));
    download->setStatus(DownloadStatusCompleted);
    download->setSizeDownloaded(1000);
    m_downloads.insert(m_results.at(1).get(), download.get());

    startRow(1);
    const QUrl expected = fileExists ? QUrl::fromLocalFile(file) : QUrl(m_results.at(1)->url());
    QCOMPARE(m_engine->playableRequests().constLast(), expected);
    QCOMPARE(m_controller->playerItem()->url(), expected);
    QCOMPARE(download->status(), fileExists ? DownloadStatusCompleted : DownloadStatusFileNotFound);
    QCOMPARE(download->sizeDownloaded(), qint64(fileExists ? 1000 : 0));
}

void TestPlayerController::navigation_data() {
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<int>("row");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<bool>("forward");
    // The row that plays afterwards, or one of these.
    QTest::addColumn<int>("expected");

    // Negative, so that neither can be taken for a row. navigation() compares with -10 directly,
    // so that value has to change in both places.
    const int stop = -10;
    const int restart = -20;
    // Five results; the shuffle list holds rows 3, 0, 4, 1, 2 in that order.
    QTest::newRow("next, table order") << false << 1 << 10.0 << true << 2;
    // Without shuffle the last row ends the music; only the shuffle order wraps.
    QTest::newRow("next after the last row stops") << false << 4 << 10.0 << true << stop;
    // Previous depends on the time played: after 2 s it goes back one row, after 5 s it starts the
    // same track again. On the first row there is nothing before, so it restarts even after 1 s.
    QTest::newRow("previous within 3 s") << false << 2 << 2.0 << false << 1;
    QTest::newRow("previous after 5 s restarts") << false << 2 << 5.0 << false << restart;
    QTest::newRow("previous on the first row restarts") << false << 0 << 1.0 << false << restart;
    // All numbers are table rows, not places in the shuffle list. Row 2 stands last in 3, 0, 4, 1,
    // 2, so next wraps to row 3, and previous from row 3 wraps to row 2.
    QTest::newRow("shuffle next from the end wraps") << true << 2 << 10.0 << true << 3;
    QTest::newRow("shuffle previous from the start wraps") << true << 3 << 1.0 << false << 2;
    QTest::newRow("shuffle next in the middle") << true << 0 << 10.0 << true << 4;
}

void TestPlayerController::navigation() {
    QFETCH(bool, shuffle);
    QFETCH(int, row);
    QFETCH(double, elapsed);
    QFETCH(bool, forward);
    QFETCH(int, expected);

    makeResults(5);
    m_shuffleResults = {m_results[3], m_results[0], m_results[4], m_results[1], m_results[2]};
    m_controller->clickShuffle(shuffle);
    startRow(row);
    m_engine->setDurations(180.0, 180.0);
    m_engine->setCurrentTime(elapsed);
    // Makes the controller take note of the elapsed time, on which previous depends.
    m_engine->tick();

    forward ? m_controller->playNextTrack() : m_controller->playPrevTrack();

    if (expected >= 0) {
        QCOMPARE(m_controller->currentAudioRow(), expected);
        // The current row changes at once, but the engine may receive the new item a little later.
        QTRY_COMPARE(m_engine->currentItem(), m_controller->playerItem());
        m_engine->makeCurrentItemReady();
        QVERIFY(m_controller->isPlaying());
    } else {
        QCOMPARE(m_controller->currentAudioRow(), row);
        // Neither stopping nor restarting loads the track again.
        QCOMPARE(m_engine->playableRequests().size(), 1);
        if (expected == -10) {
            QVERIFY(!m_controller->isPlaying());
        } else {
            // A restart is one seek to 0 on the same item, and the fields follow without a tick:
            // 180 - 0 gives -03:00.
            QCOMPARE(m_engine->seeks(), QList<double>{0.0});
            QVERIFY(m_controller->isPlaying());
            QCOMPARE(m_controller->state().time1, QStringLiteral("00:00"));
            QCOMPARE(m_controller->state().time2, QStringLiteral("-03:00"));
        }
    }
}

// playNextTrack() on the last row would stop the music, as navigation() shows. The click has to
// respect the disabled button, so the track plays on.
void TestPlayerController::disabledNextDoesNothing() {
    makeResults(3);
    startRow(2);
    QVERIFY(!m_controller->state().nextEnabled);
    m_controller->clickPlayerNext(); // also what the hot key does
    QVERIFY(m_controller->isPlaying());
    QCOMPARE(m_controller->currentAudioRow(), 2);
    QCOMPARE(m_engine->playableRequests().size(), 1);
}

void TestPlayerController::automaticAdvanceStopsAtTheEnd() {
    TBSettings::setValue(TBSettings::AutoPlayNextTrack, true);
    makeResults(3);
    startRow(0);
    for (int row = 1; row < 3; ++row) {
        m_engine->finishCurrentItem();
        // The row moves on within the end-of-item call itself; only the engine's item is waited
        // for.
        QCOMPARE(m_controller->currentAudioRow(), row);
        QTRY_COMPARE(m_engine->currentItem(), m_controller->playerItem());
        m_engine->makeCurrentItemReady();
        QVERIFY(m_controller->isPlaying());
    }
    QSignalSpy rows(m_controller.get(), &TBPlayerController::rowsChanged);
    m_engine->finishCurrentItem();
    QVERIFY(!m_controller->isPlaying());
    QCOMPARE(m_controller->currentAudioItem(), m_results.at(2));
    // Three rows and three requests: each track was asked for once, and the end of the list asks
    // for nothing more.
    QCOMPARE(m_engine->playableRequests().size(), 3);
    QCOMPARE(rows.size(), 1);
    // Only the last row has to be redrawn, as it stays current but no longer plays.
    QCOMPARE(rows.at(0).at(0).value<QList<int>>(), QList<int>{2});
}

// The setting is written out as false so that the test does not depend on the default. The track
// stays current, and its button offers to play it again.
void TestPlayerController::endOfTrackWithoutAutoPlay() {
    TBSettings::setValue(TBSettings::AutoPlayNextTrack, false);
    makeResults(3);
    startRow(0);
    m_engine->finishCurrentItem();
    QVERIFY(!m_controller->isPlaying());
    QCOMPARE(m_controller->currentAudioRow(), 0);
    QCOMPARE(m_controller->state().playPauseGrayImage, QStringLiteral("play@gray"));
    QCOMPARE(m_engine->playableRequests().size(), 1);
}

void TestPlayerController::timersRestWhileNothingPlays() {
    // Looks at every QTimer below the controller, nested ones included, so a timer added to it
    // later is covered without naming it.
    const auto timerRuns = [this] {
        const QList<QTimer *> timers = m_controller->findChildren<QTimer *>();
        return std::any_of(timers.cbegin(), timers.cend(),
                           [](const QTimer *timer) { return timer->isActive(); });
    };
    TBSettings::setValue(TBSettings::AutoPlayNextTrack, false);
    m_controller->updatePlayerUI();
    // The player exists by now, so the quiet timers are not just the result of nothing having been
    // created.
    QVERIFY(m_controller->player());
    QVERIFY(!timerRuns());

    makeResults(1);
    startRow(0);
    QVERIFY(timerRuns());
    // Paused half-way, the buffer still fills and is followed until it is full.
    m_engine->setDurations(180.0, 180.0);
    m_engine->setLoadedRange(TBTimeRange{0.0, 90.0});
    m_controller->stopMusic();
    QVERIFY(m_controller->isBuffering());
    m_engine->setLoadedRange(TBTimeRange{0.0, 180.0});
    // The running timer has to notice the full buffer itself, hence the wait.
    QTRY_VERIFY(!timerRuns());

    m_controller->clickPlayerPlayPause();
    QVERIFY(m_controller->isPlaying());
    m_controller->clickPlayerPlayPause();
    QVERIFY(!m_controller->isPlaying());
    // With the buffer full, a pause has nothing left to follow, so the timers must stop at once
    // and not at some later turn.
    QVERIFY(!timerRuns());
    m_controller->clickPlayerPlayPause();
    m_engine->finishCurrentItem();
    QVERIFY(!m_controller->isPlaying());
    QVERIFY(!timerRuns());
}

void TestPlayerController::timeFields() {
    makeResults(1);
    startRow(0);
    m_engine->setDurations(200.0, 200.0);
    m_engine->setCurrentTime(65.7);
    m_engine->tick();
    // 65.7 s is cut to 65, or 01:05. The rest is taken from the exact time, 200 - 65.7 = 134.3,
    // cut to 134, or -02:14; subtracting the shown 65 would give 02:15.
    QCOMPARE(m_controller->state().positionValue, 65);
    QCOMPARE(m_controller->state().time1, QStringLiteral("01:05"));
    QCOMPARE(m_controller->state().time2, QStringLiteral("-02:14"));
}

void TestPlayerController::seek_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("buffered");
    QTest::addColumn<int>("target");
    // 120 lies past the 60.5 s buffered, so the target is 60.5 - 10 = 50.5, cut to 50.
    QTest::newRow("past the buffer lands 10 s before its end") << 120 << 60.5 << 50;
    QTest::newRow("inside the buffer") << 30 << 60.5 << 30;
    // 8 lies past the 5 s buffered, and 5 - 10 is below zero, so the target is held at 0.
    QTest::newRow("less than 10 s buffered goes to 0") << 8 << 5.0 << 0;
    QTest::newRow("still loading") << 100 << 0.0 << 0;
}

void TestPlayerController::seek() {
    QFETCH(int, value);
    QFETCH(double, buffered);
    QFETCH(int, target);
    makeResults(1);
    startRow(0);
    m_engine->setDurations(180.0, 180.0);
    // For the case of still loading no range is set at all, which is not the same as an empty one.
    if (buffered > 0)
        m_engine->setLoadedRange(TBTimeRange{0.0, buffered});
    m_controller->sliderChanged(value);
    // One slider move must give exactly one seek.
    QCOMPARE(m_engine->seeks(), QList<double>{double(target)});
    // The panel shows the corrected target at once, without waiting for a tick, so the knob jumps
    // back from 120 to 50 and the rest reads 180 - 50 = 130 s.
    QCOMPARE(m_controller->state().positionValue, target);
    QCOMPARE(m_controller->state().time1, TBPlaybackMath::stringFromDuration(target));
    QCOMPARE(m_controller->state().time2,
             QStringLiteral("-") + TBPlaybackMath::stringFromDuration(180 - target));
}

void TestPlayerController::bufferingDisplay() {
    makeResults(1);
    startRow(0);
    QVERIFY(m_controller->isBuffering());
    // A duration of 0 gives no share and keeps following.
    m_engine->setDurations(0.0, 0.0);
    m_engine->setLoadedRange(TBTimeRange{0.0, 5.0});
    // Called directly, because waiting could not prove that the value stays at 0.
    m_controller->updateCachedProgress();
    QCOMPARE(m_controller->state().cacheProgress, 0.0f);
    QVERIFY(m_controller->isBuffering());

    m_engine->setDurations(180.6, 180.6);
    m_engine->setLoadedRange(TBTimeRange{0.0, 179.4});
    // Both sides are rounded to whole seconds first: 179.4 gives 179 and 180.6 gives 181, a share
    // just below 1, so following goes on.
    QTRY_COMPARE(m_controller->state().cacheProgress, 179.0f / 181.0f);
    QVERIFY(m_controller->isBuffering());
    m_engine->setDurations(180.3, 180.3);
    m_engine->setLoadedRange(TBTimeRange{0.0, 180.4});
    // 180.4 and 180.3 both round to 180, so the share is exactly 1 and following ends.
    QTRY_COMPARE(m_controller->state().cacheProgress, 1.0f);
    QTRY_VERIFY(!m_controller->isBuffering());
}

// The slider works with int, while durations arrive as 64-bit numbers or doubles. Too large a
// value is held at INT_MAX and a negative one at 0.
void TestPlayerController::absurdDuration() {
    makeResults(2);
    m_results[0]->setDuration(LLONG_MAX);
    m_results[1]->setDuration(-5);
    startRow(0);
    QCOMPARE(m_controller->state().positionMaximum, INT_MAX);
    m_engine->setDurations(1e300, 1e300);
    // Converting such a double to int is undefined in C++, so the limit has to be applied before
    // the conversion.
    m_engine->setCurrentTime(1e200);
    m_engine->tick();
    QCOMPARE(m_controller->state().positionValue, INT_MAX);
    startRow(1);
    QCOMPARE(m_controller->state().positionMaximum, 0);
}

void TestPlayerController::failedTrackThenNextPlays() {
    makeResults(3);
    // startRow() would wait until the track plays, but this item has to fail before it is ever
    // ready.
    m_controller->playFromActionsCell(cell(0));
    QTRY_COMPARE(m_engine->currentItem(), m_controller->playerItem());
    // Must be announced before the message is logged; the test also fails if the message never
    // comes.
    QTest::ignoreMessage(QtInfoMsg, "AVPlayerItem = Failed: Request failed: Not Found (404)");
    m_engine->failCurrentItem(QStringLiteral("Request failed: Not Found (404)"));
    QVERIFY(!m_controller->isPlaying());
    // The banner says why, as for a certificate the player refused.
    QCOMPARE(m_player->alertView()->text(),
             tbFormat("PLAYBACK_FAILED", QStringLiteral("Request failed: Not Found (404)")));
    QCOMPARE(m_player->alertView()->color(), QColor(0xE8, 0x34, 0x25));
    // A failed item will load no more, so following its buffer has to end too.
    QVERIFY(!m_controller->isBuffering());
    // The panel is not refreshed by the failure; the user goes on.
    m_controller->clickPlayerNext();
    QCOMPARE(m_controller->currentAudioRow(), 1);
    QTRY_COMPARE(m_engine->currentItem(), m_controller->playerItem());
    m_engine->makeCurrentItemReady();
    QVERIFY(m_controller->isPlaying());

    // The player has a status of its own, apart from the item's, and each change to these two
    // values is expected in the log.
    QTest::ignoreMessage(QtInfoMsg, "AVPlayer = Failed: no audio device");
    m_engine->setPlayerStatus(TBPlaybackItem::Status::Failed, QStringLiteral("no audio device"));
    QTest::ignoreMessage(QtInfoMsg, "AVPlayer = UnknownStatus");
    m_engine->setPlayerStatus(TBPlaybackItem::Status::Unknown);
}

// Ten loads are left open and then completed together, so that late answers for abandoned tracks
// arrive after the last choice. Only the latest item may end up in the player.
void TestPlayerController::nextTenTimesQuickly() {
    // Twelve tracks leave a row after the tenth step, which the automatic advance at the end
    // needs.
    makeResults(12);
    startRow(0);
    m_engine->setAutoCompletePlayable(false);
    // Eleven pointers in the end: the first item and one for each click.
    QList<QPointer<TBPlaybackItem>> items{m_controller->playerItem()};
    for (int i = 0; i < 10; ++i) {
        m_controller->clickPlayerNext();
        items.append(m_controller->playerItem());
    }
    QCOMPARE(m_controller->currentAudioRow(), 10);
    QCOMPARE(m_engine->completePlayableLoads(), 10);
    // Every completion installs the latest item, once.
    QCOMPARE(m_engine->currentItem(), m_controller->playerItem());
    QCOMPARE(m_engine->replacedItems().constLast().data(), m_controller->playerItem());
    // Every item but the latest must be released, hence end() - 1.
    QTRY_VERIFY(std::all_of(items.begin(), items.end() - 1, [](const auto &item) { return item.isNull(); }));
    m_engine->makeCurrentItemReady();
    QVERIFY(m_controller->isPlaying());
    // One end-of-item subscription: the end advances by one row.
    TBSettings::setValue(TBSettings::AutoPlayNextTrack, true);
    m_engine->finishCurrentItem();
    QCOMPARE(m_controller->currentAudioRow(), 11);
}

// Only switching shuffle on asks for a new list; switching it off leaves the count at 1. The lists
// are empty here, which must do no harm.
void TestPlayerController::shuffleToggle() {
    m_controller->clickShuffle(true);
    QCOMPARE(m_remakes, 1);
    QVERIFY(m_controller->shuffle());
    m_controller->clickShuffle(false);
    QCOMPARE(m_remakes, 1);
    QCOMPARE(m_controller->state().shuffleImage, QStringLiteral("shuffle@gray"));
    m_controller->clickShuffle(true);
    QCOMPARE(m_remakes, 2);
}

void TestPlayerController::addWithoutSessionSendsNothing() {
    makeResults(1);
    startRow(0);
    // The provider reads this member at each call, so the controller finds the user signed out at
    // its next question.
    m_session = {};
    m_controller->clickPlayerAddToVK();
    QCOMPARE(m_player->alertView()->text(), tbText("ALERT_ADDTOVK_FAILURE"));
    QCOMPARE(m_player->alertView()->color(), QColor(0xFF, 0x99, 0x00));
    // The track must not be marked as added when nothing was sent.
    QVERIFY(!m_results.at(0)->addedToVK());
    QCOMPARE(m_player->networkManager()->operationCount(), 0);
}

void TestPlayerController::restoreAndStoreSettings() {
    TBSettings::setValue(TBSettings::VolumeDefaultLevel, 0.3);
    TBSettings::setValue(TBSettings::Shuffle, true);
    TBSettings::setValue(TBSettings::Broadcast, true);
    m_session = {}; // not signed in yet: the flag is restored, nothing is sent
    m_controller->restoreFromSettings();
    // The stored level runs from 0 to 1 and the slider in hundredths, so 0.3 shows as 30.
    QCOMPARE(m_controller->volumeValue(), 30);
    QCOMPARE(m_engine->volume(), 0.3f);
    QVERIFY(m_controller->shuffle());
    QVERIFY(m_controller->broadcast());
    QCOMPARE(m_controller->state().broadcastImage, QStringLiteral("broadcast@blue"));
    QCOMPARE(m_player->networkManager()->operationCount(), 0);

    m_controller->volumeSliderChanged(55);
    m_controller->clickShuffle(false);
    m_controller->storeToSettings();
    // The level passes through a float before it is stored, so the expected double is that of
    // 0.55f, which differs slightly from 0.55.
    QCOMPARE(TBSettings::doubleValue(TBSettings::VolumeDefaultLevel), double(0.55f));
    QCOMPARE(TBSettings::boolValue(TBSettings::Shuffle), false);
    // Broadcast was not touched after the restore, so it is written back as it was read.
    QCOMPARE(TBSettings::boolValue(TBSettings::Broadcast), true);
    for (const QString &key : {TBSettings::VolumeDefaultLevel, TBSettings::Shuffle, TBSettings::Broadcast})
        TBSettings::remove(key);
}

void TestPlayerController::nextTrackIsPreparedAhead_data() {
    QTest::addColumn<bool>("autoPlay");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("prepared"); // the row whose track is prepared, or -1

    QTest::newRow("first of three") << true << 3 << 0 << 1;
    QTest::newRow("last row") << true << 3 << 2 << -1;
    QTest::newRow("automatic advance off") << false << 3 << 0 << -1;
}

// The following track is handed to the engine early only if the automatic advance is on and a next
// row exists.
void TestPlayerController::nextTrackIsPreparedAhead() {
    QFETCH(bool, autoPlay);
    QFETCH(int, rows);
    QFETCH(int, row);
    QFETCH(int, prepared);
    TBSettings::setValue(TBSettings::AutoPlayNextTrack, autoPlay);
    makeResults(rows);
    // Started step by step, since startRow() would pass over the moment before the track is ready.
    m_controller->playFromActionsCell(cell(row));
    QTRY_COMPARE(m_engine->currentItem(), m_controller->playerItem());
    // Nothing is prepared before the current track is ready.
    QVERIFY(!m_engine->nextItem());
    m_engine->makeCurrentItemReady();
    if (prepared < 0) {
        QVERIFY(!m_engine->nextItem());
        QVERIFY(!m_controller->nextPlayerItem());
    } else {
        QVERIFY(m_engine->nextItem());
        QCOMPARE(m_engine->nextItem(), m_controller->nextPlayerItem());
        QCOMPARE(m_engine->nextItem()->url(), QUrl(m_results.at(prepared)->url()));
    }
    // Switching the advance off takes the prepared track back.
    TBSettings::setValue(TBSettings::AutoPlayNextTrack, false);
    // No controller call comes between the change and this check: writing the setting alone has to
    // take effect, and at once.
    QVERIFY(!m_engine->nextItem());
    TBSettings::remove(TBSettings::AutoPlayNextTrack);
}

void TestPlayerController::advanceTakesThePreparedItem() {
    TBSettings::setValue(TBSettings::AutoPlayNextTrack, true);
    makeResults(3);
    startRow(0);
    // The same object is looked for after the advance, so a new item with the same URL would not
    // pass.
    QPointer<TBPlaybackItem> prepared = m_engine->nextItem();
    QVERIFY(prepared);
    const int pauses = m_engine->pauseCount();
    const int loads = m_engine->replacedItems().size();

    m_engine->finishCurrentItem();
    QCOMPARE(m_controller->currentAudioRow(), 1);
    QCOMPARE(m_controller->playerItem(), prepared.data());
    QTRY_COMPARE(m_engine->currentItem(), prepared.data());
    // The engine carries on with it: the player was not paused for the change.
    QCOMPARE(m_engine->pauseCount(), pauses);
    // The change of track is one replacement, with no further item put in between.
    QCOMPARE(m_engine->replacedItems().size(), loads + 1);
    m_engine->makeCurrentItemReady();
    QVERIFY(m_controller->isPlaying());
    // Once row 1 is ready, the track after it is prepared in turn.
    QCOMPARE(m_engine->nextItem()->url(), QUrl(m_results.at(2)->url()));

    // Another track chosen by hand: the prepared one goes.
    QPointer<TBPlaybackItem> unused = m_engine->nextItem();
    m_controller->playFromActionsCell(cell(0));
    QVERIFY(!m_controller->nextPlayerItem());
    // An item prepared in vain is released and not kept for later.
    QTRY_VERIFY(unused.isNull());
    TBSettings::remove(TBSettings::AutoPlayNextTrack);
}

void TestPlayerController::preparedItemFollowsTheOrder() {
    TBSettings::setValue(TBSettings::AutoPlayNextTrack, true);
    makeResults(4);
    // After row 0 comes row 1 in the table but row 3 in the shuffle list, so the prepared URL
    // tells which order was used.
    m_shuffleResults = {m_results.at(0), m_results.at(3), m_results.at(1), m_results.at(2)};
    startRow(0);
    QCOMPARE(m_engine->nextItem()->url(), QUrl(m_results.at(1)->url()));
    m_controller->clickShuffle(true);
    QCOMPARE(m_engine->nextItem()->url(), QUrl(m_results.at(3)->url()));
    // A new list without the following track.
    m_results = {m_results.at(0)};
    // The shuffle list still holds four tracks, yet with the table down to one row nothing may
    // stay prepared.
    m_controller->updatePlayerUI();
    QVERIFY(!m_engine->nextItem());
    TBSettings::remove(TBSettings::AutoPlayNextTrack);
}

void TestPlayerController::soundFiltersReachTheEngineAndTheSettings() {
    TBSoundFilters stored;
    stored.loudnessOn = true;
    stored.loudnessTarget = -14.0;
    stored.equalizerOn = true;
    stored.gains[0] = 4.0;
    // Written to the settings first, so that the engine can have these values only through the
    // restore.
    stored.store();
    m_controller->restoreFromSettings();
    QCOMPARE(m_engine->soundFilters(), stored);

    TBSoundFilters changed = stored;
    changed.gains[9] = -30.0; // beyond the limit
    m_controller->setSoundFilters(changed);
    // The gain of -30 is held at the lower limit before it reaches the engine.
    QCOMPARE(m_engine->soundFilters().gains[9], -TBSoundFilters::gainLimit);
    // A change is stored straight away, already limited, without a call of storeToSettings().
    QCOMPARE(TBSoundFilters::fromSettings(), m_engine->soundFilters());
    for (const QString &key : {TBSettings::EvenLoudness, TBSettings::LoudnessTarget, TBSettings::Equalizer,
                               TBSettings::EqualizerPreamp, TBSettings::EqualizerGains})
        TBSettings::remove(key);
}

// A stream buffered whole is written to the cache's partial file and becomes
// the entry; the replay plays that file, also with the network gone.
void TestPlayerController::wholeStreamIsKeptAndReplaysOffline() {
    QTemporaryDir dir;
    TBTrackCache cache(dir.path());
    // The controller only gets a pointer to this local cache, so it is taken away again at the
    // end, before cleanup() destroys the controller.
    m_controller->setTrackCache(&cache);
    makeResults(2);
    const QString key = TBTrackCache::keyOf(*m_results.at(0));
    startRow(0);
    m_engine->setStreamBytes(QByteArrayLiteral("mp3 frames"));
    m_engine->setDurations(180, 180);
    m_engine->setLoadedRange(TBTimeRange{0, 90}); // half: nothing is written
    // The direct call makes the check at half the buffer happen now, so the empty list below means
    // something.
    m_controller->updateCachedProgress();
    QVERIFY(m_engine->savedFiles().isEmpty());
    m_engine->setLoadedRange(TBTimeRange{0, 180});
    // The entry appears once the timer has seen the full buffer and the saved file has been taken
    // over.
    QTRY_VERIFY(!cache.entryFile(key).isEmpty());
    // The engine writes once, and to the partial path, so an unfinished file is never found under
    // the entry's name.
    QCOMPARE(m_engine->savedFiles(), QStringList{cache.partialFile(key)});
    QFile entry(cache.entryFile(key));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QCOMPARE(entry.readAll(), QByteArrayLiteral("mp3 frames"));

    // Moves to another track while still online, so that going back to row 0 is a real start and
    // not a resume.
    startRow(1);
    m_player->setInternetAvailable(false);
    m_controller->playFromActionsCell(cell(0));
    QCOMPARE(m_controller->currentAudioRow(), 0);
    QCOMPARE(m_controller->playerItem()->url(), QUrl::fromLocalFile(cache.entryFile(key)));
    // A kept track passes the reachability test without an error.
    QVERIFY(m_player->errors.isEmpty());
    // A track not kept still needs the network.
    m_controller->playFromActionsCell(cell(1));
    // The refused start leaves the kept track current, and its error is the only one.
    QCOMPARE(m_controller->currentAudioRow(), 0);
    QCOMPARE(m_player->errors.size(), 1);
    m_controller->setTrackCache(nullptr);
}

// Makes an application object, which the timers and the waiting macros need for their event loop.
QTEST_MAIN(TestPlayerController)
#include "tst_playercontroller.moc"
