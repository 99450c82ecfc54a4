/*
 * Runs the track notifier against real D-Bus traffic and real cover downloads, with only the audio
 * engine faked. init() builds a fresh chain of player, controller, cover cache, now-playing cover,
 * notification client and notifier over one sandbox and one bus that serve the whole run. A test
 * starts a row through startRow(), and the resulting notice crosses from the client connection to
 * the server object, which stores it in calls. expectCalls() then settles how many notices
 * arrived, so it has to come before a test reads calls.
 */
#include "TBFakePlaybackEngine.h"
#include "TBPlayerTestSupport.h"
#include "TBPrivateBus.h"
#include "TBSandbox.h"
#include "TBTestPlayer.h"
#include "TestEnv.h"

#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "platform/TBDesktopNotifications.h"
#include "platform/TBTrackNotifier.h"
#include "player/TBNowPlayingCover.h"
#include "player/TBPlayerController.h"
#include "search/TBCoverCache.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using TBPlayerTestSupport::makeTrack;

// Track notifications end to end on a private session bus: the player (over the fake engine) starts
// tracks whose covers come from the sandbox through the cover cache, and a stand-in notification
// server records what reaches it.
class TestTrackNotifier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void eachNewTrackIsAnnouncedReplacingThePrevious();
    void pauseResumeSeekAndRestartAnnounceNothing();
    void turnedOffAnnouncesNothing();
    void coverThatFailsDoesNotHoldTheNotice();
    void coverTooLateIsNotWaitedFor();
    void trackLeftWhileItsCoverComesIsNotAnnounced();
    void nowPlayingCoverFollowsTheTrack();
    void noticeHoldsNoControlCharacters();

private:
    // Gives the address the sandbox serves a cover at: "1001_501" with 300 becomes
    // /covers/1001_501_300.png, the path the tests later look up in the request log.
    QString coverUrl(const QString &album, int size) const {
        return m_sandbox.url(QStringLiteral("/covers/%1_%2.png").arg(album).arg(size)).toString();
    }
    // Starts the row's track and lets it play.
    void startRow(int row);
    // Waits until the server has n calls, then lets a standalone probe notice through the same bus and
    // checks that nothing else arrived before it.
    void expectCalls(int n);

    TBSandbox m_sandbox;
    TBPrivateBus m_bus;
    // QDBusConnection has no default constructor, so both members start from a name and
    // initTestCase() assigns the connections that are used.
    QDBusConnection m_serverBus{QString()};
    QDBusConnection m_clientBus{QString()};
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TBNotificationServer> m_server;
    std::unique_ptr<TBTestPlayer> m_player;
    // Created in init() and handed to the controller; the tests never delete it. cleanup() leaves
    // the old pointer value here, so use it only between init() and cleanup().
    TBFakePlaybackEngine *m_engine = nullptr;
    std::unique_ptr<TBPlayerController> m_controller;
    std::unique_ptr<TBCoverCache> m_cache;
    std::unique_ptr<TBNowPlayingCover> m_cover;
    std::unique_ptr<TBDesktopNotifications> m_notifications;
    std::unique_ptr<TBTrackNotifier> m_notifier;
    QList<TBAudioItemPtr> m_results;
};

void TestTrackNotifier::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    TBSettings::registerDefaults();
    QVERIFY(m_sandbox.start());
    QVERIFY2(m_bus.start(), "dbus-daemon could not be started");
    // Server and client get separate connections, so a notice really travels over the bus instead
    // of staying inside one connection.
    m_serverBus = m_bus.connect(QStringLiteral("tb-track-server"));
    m_clientBus = m_bus.connect(QStringLiteral("tb-track-client"));
    QVERIFY(m_serverBus.isConnected() && m_clientBus.isConnected());
}

void TestTrackNotifier::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    TestEnv::keepSettingsIn(m_dir->filePath("settings"));
    // turnedOffAnnouncesNothing() writes this setting; removing it lets a test begin from the
    // registered default whatever ran before.
    TBSettings::remove(TBSettings::TrackNotifications);
    m_server = std::make_unique<TBNotificationServer>();
    QVERIFY(m_server->registerOn(m_serverBus));

    m_player = std::make_unique<TBTestPlayer>(m_sandbox.baseUrl());
    m_engine = new TBFakePlaybackEngine;
    m_controller = std::make_unique<TBPlayerController>(m_player.get(), m_engine);
    // The lists are read through this when they are asked for, so a test may swap an entry of
    // m_results after init() and the controller still gets the new one.
    m_controller->setLists({[this] { return m_results; }, [this] { return m_results; }, [] {}});
    m_results = {makeTrack(0), makeTrack(1), makeTrack(2), makeTrack(3)};
    m_results[0]->setCoverUrl(coverUrl("1001_501", 300));
    m_results[1]->setCoverUrl(coverUrl("1001_502", 300));
    // Track 2 has no cover; track 3 shares track 0's album.
    m_results[3]->setCoverUrl(coverUrl("1001_501", 300));

    m_cache = std::make_unique<TBCoverCache>([this] { return m_player->networkManager(); },
                                             m_dir->filePath("covers"));
    m_cover = std::make_unique<TBNowPlayingCover>(m_controller.get(), m_cache.get());
    m_notifications = std::make_unique<TBDesktopNotifications>(m_clientBus);
    m_notifier = std::make_unique<TBTrackNotifier>(m_controller.get(), m_cover.get(), m_notifications.get());
    // Long enough for any cover from the sandbox: the tests of a late cover shorten it.
    m_notifier->setCoverWait(std::chrono::milliseconds(20000));
    // The sandbox outlives a single test, so the log is emptied for the request counts to cover
    // the current test only.
    m_sandbox.clearLog();
}

// Takes the chain down in the reverse of the order init() built it. The notifier holds plain
// pointers to the controller, cover and notifications, and the cache reaches into m_player for its
// network manager, so users must go before what they use.
void TestTrackNotifier::cleanup() {
    m_notifier.reset();
    m_notifications.reset();
    m_cover.reset();
    m_cache.reset();
    m_controller.reset();
    m_player.reset();
    m_server.reset();
    m_dir.reset();
    // Delays set by the late-cover tests live in the shared sandbox and would slow the covers of
    // the next test.
    m_sandbox.control({{"clear_faults", true}});
}

// Returns once the row plays, which says nothing yet about its cover or notice. A failed QVERIFY
// here leaves only this helper, not the calling test.
void TestTrackNotifier::startRow(int row) {
    m_controller->playAudioItem(row, m_results.at(row));
    QVERIFY(TBPlayerTestSupport::becomesPlaying(m_controller.get(), m_engine));
}

// The count is cumulative within a test. With n = 1 the list grows to 1, then to 2 with the probe,
// and drops back to 1 when the probe is removed, so the next call can ask for 2. A stray notice
// ahead of the probe would either be last at n + 1 or push the size past it, and both fail.
void TestTrackNotifier::expectCalls(int n) {
    QTRY_COMPARE_WITH_TIMEOUT(m_server->calls.size(), n, 20000);
    // Everything sent before the probe arrives before it.
    m_notifications->show({QStringLiteral("probe"), QString(), QString(), QString()});
    QTRY_COMPARE_WITH_TIMEOUT(m_server->calls.size(), n + 1, 20000);
    QCOMPARE(m_server->calls.last().summary, QStringLiteral("probe"));
    m_server->calls.removeLast();
}

void TestTrackNotifier::eachNewTrackIsAnnouncedReplacingThePrevious() {
    startRow(0);
    expectCalls(1);
    const TBNotificationServer::Call first = m_server->calls.at(0);
    QCOMPARE(first.summary, QStringLiteral("Title 0"));
    QCOMPARE(first.body, QStringLiteral("Artist 0"));
    // In the notification protocol 0 means that nothing is replaced; the later notices must carry
    // the id the server gave this one.
    QCOMPARE(first.replacesId, 0u);
    const QUrl image(first.hints.value(QStringLiteral("image-path")).toString());
    QVERIFY2(image.isLocalFile(), qPrintable(image.toString()));
    // The hint must point to the cache's own file for the cover, and the 300 by 300 size shows
    // that the file is a whole, readable picture.
    QCOMPARE(image.toLocalFile(), m_cache->cachedFile(m_results[0]->coverUrl()));
    QCOMPARE(QImage(image.toLocalFile()).size(), QSize(300, 300));

    startRow(1);
    expectCalls(2);
    startRow(2);
    expectCalls(3);
    const TBNotificationServer::Call second = m_server->calls.at(1);
    QCOMPARE(second.summary, QStringLiteral("Title 1"));
    QCOMPARE(second.replacesId, first.id);
    QVERIFY(QFileInfo::exists(QUrl(second.hints.value("image-path").toString()).toLocalFile()));
    QVERIFY(second.hints.value("image-path") != first.hints.value("image-path"));
    const TBNotificationServer::Call third = m_server->calls.at(2);
    QCOMPARE(third.summary, QStringLiteral("Title 2"));
    QCOMPARE(third.replacesId, first.id);
    QVERIFY(!third.hints.contains(QStringLiteral("image-path")));

    // The same album again: its cover is not fetched a second time.
    startRow(3);
    expectCalls(4);
    QCOMPARE(m_server->calls.at(3).hints.value("image-path"), first.hints.value("image-path"));
    // One request in total: row 0 fetched the file, and row 3 has the same cover address.
    QCOMPARE(m_sandbox.requests("/covers/1001_501_300.png").size(), 1);
}

void TestTrackNotifier::pauseResumeSeekAndRestartAnnounceNothing() {
    // Gives the engine a length and a loaded range of 0 to 180, so that the seek to 60 further
    // down falls inside what is loaded.
    m_engine->setDurations(180, 180);
    m_engine->setLoadedRange(TBTimeRange{0, 180});
    startRow(0);
    expectCalls(1);

    m_controller->clickPlayerPlayPause(); // pause
    QVERIFY(!m_controller->isPlaying());
    m_controller->clickPlayerPlayPause(); // resume
    QVERIFY(m_controller->isPlaying());
    m_controller->sliderChanged(60);
    // Proves that the slider move did reach the engine; otherwise the missing notice would say
    // nothing about seeking.
    QVERIFY(!m_engine->seeks().isEmpty());
    // Playing the current row again toggles it, as its button does.
    m_controller->playAudioItem(0, m_results[0]);
    // The first call pauses and the second resumes, so the track must be playing again afterwards.
    m_controller->playAudioItem(0, m_results[0]);
    QVERIFY(m_controller->isPlaying());
    expectCalls(1);

    // A track played again after another one is new again.
    startRow(1);
    expectCalls(2);
    startRow(0);
    expectCalls(3);
    QCOMPARE(m_server->calls.at(2).summary, QStringLiteral("Title 0"));
}

void TestTrackNotifier::turnedOffAnnouncesNothing() {
    TBSettings::setValue(TBSettings::TrackNotifications, false);
    startRow(0);
    startRow(1);
    // The probe still gets through, because expectCalls() sends it straight through
    // m_notifications: the setting holds back the notifier, not the notification client.
    expectCalls(0);

    // Turned on again, the next new track is announced; the playing one stays unannounced.
    TBSettings::setValue(TBSettings::TrackNotifications, true);
    // Pausing and resuming row 1 with the setting on again must not make up for the notice it
    // missed.
    m_controller->clickPlayerPlayPause();
    m_controller->clickPlayerPlayPause();
    expectCalls(0);
    startRow(2);
    expectCalls(1);
    QCOMPARE(m_server->calls.at(0).summary, QStringLiteral("Title 2"));
}

void TestTrackNotifier::coverThatFailsDoesNotHoldTheNotice() {
    m_results[0]->setCoverUrl(coverUrl("1002_503", 34)); // a size that album does not offer: 404
    startRow(0);
    expectCalls(1);
    QVERIFY(!m_server->calls.at(0).hints.contains(QStringLiteral("image-path")));
    // A single request shows that the failed cover was not tried again by the time the notice was
    // out.
    QCOMPARE(m_sandbox.requests("/covers/1002_503_34.png").size(), 1);
}

void TestTrackNotifier::trackLeftWhileItsCoverComesIsNotAnnounced() {
    // Only row 1's cover matches the pattern and is held for 1000 ms. Row 2 has no cover to wait
    // for, so its notice can go out while row 1's is still pending, and row 1's must then be
    // dropped.
    QVERIFY(m_sandbox.control(
        {{"faults", QJsonArray{QJsonObject{{"path", "/covers/1001_502_*"}, {"delay_ms", 1000}}}}}));
    startRow(1);
    startRow(2);
    expectCalls(1);
    QCOMPARE(m_server->calls.at(0).summary, QStringLiteral("Title 2"));
}

void TestTrackNotifier::coverTooLateIsNotWaitedFor() {
    // The notifier gives up after 300 ms while the cover takes 3000 ms, so the notice has to come
    // without a picture. That gap also leaves time to reach coverChanged.wait() below, which
    // counts only a signal emitted after it is called.
    m_notifier->setCoverWait(std::chrono::milliseconds(300));
    QVERIFY(
        m_sandbox.control({{"faults", QJsonArray{QJsonObject{{"path", "/covers/*"}, {"delay_ms", 3000}}}}}));
    QSignalSpy coverChanged(m_cover.get(), &TBNowPlayingCover::coverChanged);
    startRow(0);
    expectCalls(1);
    QVERIFY(!m_server->calls.at(0).hints.contains(QStringLiteral("image-path")));
    // The cover still comes for the panel and the media controls, without a second notice.
    QVERIFY(coverChanged.wait(20000));
    QVERIFY(QFileInfo::exists(m_cover->file()));
    expectCalls(1);
}

void TestTrackNotifier::nowPlayingCoverFollowsTheTrack() {
    QSignalSpy changed(m_cover.get(), &TBNowPlayingCover::coverChanged);
    QVERIFY(m_cover->file().isEmpty());
    startRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_cover->file().isEmpty(), 20000);
    QCOMPARE(m_cover->file(), m_cache->cachedFile(m_results[0]->coverUrl()));
    QVERIFY(!m_cover->isPending());
    startRow(2);
    // Checked without a retry: the old cover must be gone by the time startRow() returns, so row
    // 0's picture is not shown with row 2.
    QVERIFY(m_cover->file().isEmpty());
    QVERIFY(!m_cover->isPending());
    // Back to a cached cover: there at once, no fetch.
    startRow(3);
    QCOMPARE(m_cover->file(), m_cache->cachedFile(m_results[0]->coverUrl()));
    // Three changes: row 0's cover arriving, the cover cleared for row 2, and the cached one for
    // row 3. Starting row 0 with nothing to show yet must not add a fourth.
    QCOMPARE(changed.size(), 3);
    QCOMPARE(m_sandbox.requests("/covers/1001_501_300.png").size(), 1);
}

void TestTrackNotifier::noticeHoldsNoControlCharacters() {
    // The first text is the artist and the second the title. A run of control characters between
    // words becomes one space, so "\r\n" gives "Line break" and "\a\x1b" gives "Bell [5mArtist",
    // where "[5m" stays because it is printable. The one at the end of the title leaves no
    // trailing space.
    m_results[2] = std::make_shared<TBAudioItem>(
        QStringLiteral("Bell\a\x1b[5mArtist"), QStringLiteral("Line\r\nbreak\x7f"), 180, 320, 0,
        m_results[2]->url(), m_results[2]->vkID(), m_results[2]->ownerId(), false);
    startRow(2);
    expectCalls(1);
    QCOMPARE(m_server->calls.at(0).summary, QStringLiteral("Line break"));
    QCOMPARE(m_server->calls.at(0).body, QStringLiteral("Bell [5mArtist"));
}

QTEST_MAIN(TestTrackNotifier)
#include "tst_tracknotifier.moc"
