#include "TBSandbox.h"
#include "TBTestPlayer.h"

#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "downloads/TBTrackCache.h"
#include "player/TBMpvEngine.h"
#include "player/TBPlayerController.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int timeoutMs = 30000;

double soundSeconds(const QString &file) {
    QProcess soxi;
    soxi.start(QStringLiteral("soxi"), {QStringLiteral("-D"), file});
    if (!soxi.waitForFinished(30000) || soxi.exitCode() != 0)
        return -1;
    return QString::fromUtf8(soxi.readAllStandardOutput()).trimmed().toDouble();
}

} // namespace

// The cache of played tracks with the real player against the sandbox: a
// track streamed whole is kept as mp3 (HLS too), survives a restart, plays
// again without a request and without the server, and the cache keeps to
// its limit; a stream cut short leaves nothing.
class TestOfflineCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void playedTrackIsKeptAndReplaysWithoutTheServer_data();
    void playedTrackIsKeptAndReplaysWithoutTheServer();
    void cutStreamLeavesNoEntry();
    void cacheKeepsToItsLimit();
    void downloadOfAKeptTrackIsACopy();

private:
    TBAudioItemPtr mp3Track(qint64 id, qint64 duration) const;
    TBAudioItemPtr hlsTrack(qint64 id, qint64 duration);
    // A player as the window makes it, over the cache in m_dir (made anew: a restart).
    void makePlayer(qint64 limitBytes = TBTrackCache::defaultLimitBytes);
    // Plays the track until the cache holds it (or the timeout).
    bool playUntilKept(const TBAudioItemPtr &track);

    TBSandbox m_sandbox;
    TBSandbox m_hlsSandbox; // --delivery hls
    QTemporaryDir m_dir;
    std::unique_ptr<TBTestPlayer> m_player;
    std::unique_ptr<TBTrackCache> m_cache;
    std::unique_ptr<TBPlayerController> m_controller;
    QList<TBAudioItemPtr> m_results;
};

void TestOfflineCache::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    TBSettings::registerDefaults();
    TBTranslations::install(QLocale(QLocale::English));
    QVERIFY(m_sandbox.start());
    QVERIFY(m_hlsSandbox.start({"--delivery", "hls"}));
}

void TestOfflineCache::init() {
    TBSettings::setValue(TBSettings::AutoPlayNextTrack, false);
    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    m_sandbox.clearLog();
    m_hlsSandbox.clearLog();
    m_results.clear();
    TBTrackCache(m_dir.path()).clear();
}

void TestOfflineCache::cleanup() {
    m_controller.reset();
    m_cache.reset();
    m_player.reset();
    TBSettings::remove(TBSettings::AutoPlayNextTrack);
}

TBAudioItemPtr TestOfflineCache::mp3Track(qint64 id, qint64 duration) const {
    return std::make_shared<TBAudioItem>(
        QStringLiteral("Artist %1").arg(id), QStringLiteral("Title %1").arg(id), duration, 128, 0,
        m_sandbox.url(QStringLiteral("/audio/1001_%1.mp3").arg(id)).toString(), QString::number(id), "1001",
        false);
}

TBAudioItemPtr TestOfflineCache::hlsTrack(qint64 id, qint64 duration) {
    const QString url = m_hlsSandbox.demoTrackUrl(id);
    return std::make_shared<TBAudioItem>(QStringLiteral("Artist %1").arg(id),
                                         QStringLiteral("Title %1").arg(id), duration, 0, 0, url,
                                         QString::number(id), "1001", false);
}

void TestOfflineCache::makePlayer(qint64 limitBytes) {
    m_controller.reset();
    m_cache = std::make_unique<TBTrackCache>(m_dir.path(), limitBytes);
    m_player = std::make_unique<TBTestPlayer>(m_sandbox.baseUrl());
    auto *engine = new TBMpvEngine;
    engine->setAudioOutput(QStringLiteral("null"));
    engine->setNetworkTimeout(5.0);
    m_controller = std::make_unique<TBPlayerController>(m_player.get(), engine);
    m_controller->setLists({[this] { return m_results; }, [] { return QList<TBAudioItemPtr>(); }, [] {}});
    m_controller->setCacheUpdateInterval(std::chrono::milliseconds(20));
    m_controller->setTrackCache(m_cache.get());
}

bool TestOfflineCache::playUntilKept(const TBAudioItemPtr &track) {
    m_controller->playFromActionsCell({int(m_results.indexOf(track)), track});
    const QString key = TBTrackCache::keyOf(*track);
    return QTest::qWaitFor([&] { return !m_cache->entryFile(key).isEmpty(); }, timeoutMs);
}

void TestOfflineCache::playedTrackIsKeptAndReplaysWithoutTheServer_data() {
    QTest::addColumn<bool>("hls");
    QTest::newRow("mp3") << false;
    QTest::newRow("hls") << true;
}

void TestOfflineCache::playedTrackIsKeptAndReplaysWithoutTheServer() {
    QFETCH(bool, hls);
    makePlayer();
    const TBAudioItemPtr track = hls ? hlsTrack(10005, 19) : mp3Track(10005, 19);
    m_results = {track};
    TBSandbox &server = hls ? m_hlsSandbox : m_sandbox;
    const QString folder = QUrl(track->url()).path().section('/', 0, -2);
    const auto trackRequests = [&] {
        int count = 0;
        for (const QJsonObject &request : server.requests())
            count += request.value("path").toString().startsWith(hls ? folder : QUrl(track->url()).path());
        return count;
    };
    QVERIFY(playUntilKept(track));
    const int streamed = trackRequests();
    QVERIFY(streamed > 0);

    // The entry is the track's mp3 frames, whole.
    const QString entry = m_cache->entryFile(TBTrackCache::keyOf(*track));
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(4);
    const bool mp3 =
        head.startsWith("ID3") || (quint8(head.at(0)) == 0xFF && (quint8(head.at(1)) & 0xE0) == 0xE0);
    QVERIFY2(mp3, head.toHex().constData());
    const double seconds = soundSeconds(entry);
    QVERIFY2(qAbs(seconds - 19.0) < 0.2, qPrintable(QString::number(seconds)));

    // A restart: a new cache and player over the same folder. The replay is the cached file.
    makePlayer();
    m_controller->playFromActionsCell({0, track});
    QVERIFY(m_controller->playerItem()->url().isLocalFile());
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->isPlaying(), timeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->state().positionValue >= 1, timeoutMs);
    QCOMPARE(trackRequests(), streamed);

    // And with the server gone and no network at all.
    m_controller.reset();
    server.stop();
    makePlayer();
    m_player->setInternetAvailable(false);
    m_controller->playFromActionsCell({0, track});
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->isPlaying(), timeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->state().positionValue >= 1, timeoutMs);
    QVERIFY(m_player->errors.isEmpty());
    m_controller.reset();
    QVERIFY(hls ? server.start({"--delivery", "hls"}) : server.start());
}

// The server drops every connection 40 kB in and ignores ranges, so the stream
// ends early, before the length it announced: what was buffered is not kept.
void TestOfflineCache::cutStreamLeavesNoEntry() {
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{QJsonObject{{"path", "/audio/1001_10007.mp3"},
                                                                 {"drop_after", 40000},
                                                                 {"ignore_range", true}}}}}));
    makePlayer();
    const TBAudioItemPtr track = mp3Track(10007, 95);
    m_results = {track};
    m_controller->playFromActionsCell({0, track});
    // The buffered part reaches the early end (the display counts it as the rest).
    QTRY_VERIFY_WITH_TIMEOUT(!m_controller->isBuffering() &&
                                 m_controller->playerItem()->status() != TBPlaybackItem::Status::Unknown,
                             timeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(m_cache->partialFile(TBTrackCache::keyOf(*track))), timeoutMs);
    QVERIFY(m_cache->entryFile(TBTrackCache::keyOf(*track)).isEmpty());
    QCOMPARE(m_cache->sizeBytes(), 0);
}

// Two whole entries; a limit with room for one keeps the one used last, and a
// replay of the other streams and keeps it again in its place.
void TestOfflineCache::cacheKeepsToItsLimit() {
    makePlayer();
    const TBAudioItemPtr first = mp3Track(10005, 19);
    const TBAudioItemPtr second = mp3Track(10010, 19);
    m_results = {first, second};
    QVERIFY(playUntilKept(first));
    QVERIFY(playUntilKept(second));
    const qint64 largest = std::max(QFileInfo(m_cache->entryFile(TBTrackCache::keyOf(*first))).size(),
                                    QFileInfo(m_cache->entryFile(TBTrackCache::keyOf(*second))).size());
    m_cache->setLimitBytes(largest + 1024);
    QVERIFY(m_cache->entryFile(TBTrackCache::keyOf(*first)).isEmpty());
    QVERIFY(!m_cache->entryFile(TBTrackCache::keyOf(*second)).isEmpty());
    QVERIFY(playUntilKept(first));
    QVERIFY(m_cache->entryFile(TBTrackCache::keyOf(*second)).isEmpty());
    QVERIFY(m_cache->sizeBytes() <= largest + 1024);
}

void TestOfflineCache::downloadOfAKeptTrackIsACopy() {
    makePlayer();
    const TBAudioItemPtr track = mp3Track(10005, 19);
    m_results = {track};
    QVERIFY(playUntilKept(track));
    m_controller.reset();
    m_sandbox.clearLog();

    QTemporaryDir folder;
    TBDownloadQueue queue(m_player.get());
    queue.setDownloadsDirectory([&folder] { return folder.path(); });
    queue.setTrackCache(m_cache.get());
    queue.addDownloadFromAudioItem(track);
    QCOMPARE(queue.downloads().size(), 1);
    TBDownloadItem *item = queue.downloads().first();
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, timeoutMs);
    QVERIFY(m_sandbox.requests(QUrl(track->url()).path()).isEmpty());
    const double seconds = soundSeconds(item->localPath());
    QVERIFY2(qAbs(seconds - 19.0) < 0.2, qPrintable(QString::number(seconds)));
}

QTEST_MAIN(TestOfflineCache)
#include "tst_offlinecache.moc"
