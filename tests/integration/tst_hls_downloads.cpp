#include "TBDownloadsFixture.h"
#include "TBHlsReference.h"
#include "TBSandbox.h"
#include "TBTagProbe.h"

#include "core/TBAudioItem.h"
#include "core/TBErrorCatalogue.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBHlsDownloadOperation.h"
#include "hls/TBHlsProbe.h"
#include "search/TBBitrate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>

namespace {

constexpr int kTimeoutMs = 60000;

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fault of the HLS addresses matching the glob; times 0: every request.
QJsonObject hlsRule(const QString &glob, const QJsonObject &effect, int times = 1) {
    QJsonObject r = effect;
    r.insert("path", "/hls/" + glob);
    r.insert("method", "GET");
    if (times > 0)
        r.insert("times", times);
    return r;
}

} // namespace

// Tracks delivered as HLS against the sandbox: the size probe, and downloads into plain mp3 files that
// hold exactly the frames ffmpeg's stream copy gives, through pauses and failures.
class TestHlsDownloads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void probeGivesBitrateAndSize_data();
    void probeGivesBitrateAndSize();
    void probeFailures_data();
    void probeFailures();
    void downloadEqualsFfmpegCopy_data();
    void downloadEqualsFfmpegCopy();
    void pauseAndResumeAcrossSegments();
    void expiredAddressesAreFetchedAgain_data();
    void expiredAddressesAreFetchedAgain();
    void droppedSegmentIsFetchedAgainByItself();
    void failures_data();
    void failures();
    void missingFolderShowsThePathBanner();
    void mixedListDownloadsBoth();

private:
    // Track 1001_ID of the demo user as the API hands it out.
    TBAudioItemPtr track(qint64 id, const QString &artist, const QString &title);
    QString segmentGlob(int sequence) const { return QStringLiteral("*/seg-%1.ts").arg(sequence); }
    // Downloads the track (19 segments) with its segments dripping, once two are in the file; null
    // when it did not get there.
    TBHlsDownloadOperation *startDrippingPastTwoSegments(Downloads &d, const TBAudioItemPtr &t);

    TBSandbox m_sandbox;   // --delivery mixed: even track ids are HLS
    int m_expirations = 0; // of the segment and key addresses, told to the sandbox
    QHash<qint64, QJsonObject> m_items;
};

void TestHlsDownloads::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    TBTranslations::install(QLocale(QLocale::English));
    QVERIFY(m_sandbox.start({"--delivery", "mixed"}));
    TBDownloadItem::setRetryDelays({50, 100, 200});
    const QString token = m_sandbox.tokenFor("demo", "demo");
    const QJsonArray items =
        m_sandbox
            .api("audio.get", {{"owner_id", "1001"}, {"count", "20"}, {"v", "5.24"}, {"access_token", token}})
            .value("response")
            .toObject()
            .value("items")
            .toArray();
    for (const QJsonValue &v : items)
        m_items.insert(v.toObject().value("id").toInteger(), v.toObject());
    QVERIFY(m_items.value(10002).value("url").toString().contains("/index.m3u8?extra="));
    QVERIFY(m_items.value(10001).value("url").toString().contains(".mp3?extra="));
}

void TestHlsDownloads::init() {
    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    m_sandbox.clearLog();
    TBSettings::remove(TBSettings::StreamLimit);
}

void TestHlsDownloads::cleanup() {
    TBSettings::remove(TBSettings::StreamLimit);
    TBSettings::remove(TBSettings::DownloadsHistory);
}

TBAudioItemPtr TestHlsDownloads::track(qint64 id, const QString &artist, const QString &title) {
    const QJsonObject item = m_items.value(id);
    QString url = item.value("url").toString();
    // The address as the decoder keeps it: a file's without its query, a playlist's with it.
    if (!url.contains(".m3u8"))
        url = url.left(url.indexOf('?'));
    return std::make_shared<TBAudioItem>(artist, title, item.value("duration").toInt(), 0, 0, url,
                                         QString::number(id), "1001", false);
}

TBHlsDownloadOperation *TestHlsDownloads::startDrippingPastTwoSegments(Downloads &d,
                                                                       const TBAudioItemPtr &t) {
    t->setSize(2244000);
    if (!m_sandbox.control({{"faults", QJsonArray{hlsRule("*.ts", {{"drip_bps", 100000}}, 0)}}}))
        return nullptr;
    m_sandbox.clearLog();
    d.queue.addDownloadFromAudioItem(t);
    TBDownloadItem *item = d.queue.entryFor(*t);
    if (!item ||
        !QTest::qWaitFor([item] { return item->operation() && item->operation()->isRunning(); }, kTimeoutMs))
        return nullptr;
    auto *operation = qobject_cast<TBHlsDownloadOperation *>(item->operation());
    if (!operation || !QTest::qWaitFor([operation] { return operation->segmentsWritten() >= 2; }, kTimeoutMs))
        return nullptr;
    return operation;
}

void TestHlsDownloads::probeGivesBitrateAndSize_data() {
    QTest::addColumn<qint64>("id");
    QTest::addColumn<int>("kbps");
    QTest::addColumn<int>("segmentRead"); // media sequence number; 0 for an mp3 track
    // The sandbox's fourth segments are clear, the others encrypted.
    QTest::newRow("hls 320") << qint64(10006) << 320 << 4; // 44 s
    QTest::newRow("hls 96") << qint64(10002) << 96 << 4;   // 44 s
    QTest::newRow("hls 192") << qint64(10004) << 192 << 4; // 31 s: a last segment of 1 s
    QTest::newRow("hls 96, 187 s") << qint64(10012) << 96 << 4;
    QTest::newRow("hls 192, 122 s") << qint64(10014) << 192 << 4;
    QTest::newRow("hls 320, 19 s, every segment encrypted") << qint64(10010) << 320 << 1;
    QTest::newRow("mp3 320") << qint64(10001) << 320 << 0;
    QTest::newRow("mp3 128") << qint64(10003) << 128 << 0;
}

// Mixed delivery: HLS tracks get the bitrate of their first frame and a size the bitrate formula turns
// back into it, within a frame or two of what the download writes; mp3 tracks keep their HEAD.
void TestHlsDownloads::probeGivesBitrateAndSize() {
    QFETCH(qint64, id);
    QFETCH(int, kbps);
    QFETCH(int, segmentRead);
    const TBAudioItemPtr t = track(id, "Probe", "Me");
    TBNetworkManager network(m_sandbox.baseUrl());
    qint64 size = -2;
    TBHlsProbe::probeTrack(
        &network, QUrl(t->url()), t->duration(), &network,
        [&size](const TBHeadResponse &response) { size = response.expectedContentLength; },
        [&size](const TBError &error) {
            qWarning("%s", qPrintable(error.description));
            size = -3;
        });
    QTRY_VERIFY_WITH_TIMEOUT(size != -2, kTimeoutMs);
    QVERIFY(size > 0);
    QCOMPARE(TBBitrate::kbps(size, t->duration()), qint64(kbps));
    const bool hls = t->url().contains(".m3u8");
    QCOMPARE(hls, segmentRead > 0);
    if (hls) {
        // The playlist and the first bytes of its first clear segment; the key only when every segment
        // needs it.
        const bool keyNeeded = segmentRead == 1;
        const QString folder = QUrl(t->url()).path().section('/', 0, -2);
        QCOMPARE(m_sandbox.requests().size(), keyNeeded ? 3 : 2);
        QCOMPARE(m_sandbox.requests(folder + "/key.pub").size(), keyNeeded ? 1 : 0);
        const QList<QJsonObject> segments =
            m_sandbox.requests(folder + QStringLiteral("/seg-%1.ts").arg(segmentRead));
        QCOMPARE(segments.size(), 1);
        QCOMPARE(segments.at(0).value("headers").toObject().value("Range").toString(),
                 QString("bytes=0-%1").arg(TBHlsProbe::SegmentBytes - 1));
        const QByteArray frames = ffmpegMp3Copy(QUrl(t->url()));
        // The estimate is within 0.2 % of the frames the download will write.
        QVERIFY2(std::abs(double(size - frames.size())) / double(frames.size()) < 0.002,
                 qPrintable(QStringLiteral("%1 vs %2").arg(size).arg(frames.size())));
    }
}

void TestHlsDownloads::probeFailures_data() {
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("said");
    QTest::newRow("playlist answered as text")
        << qint64(10002) << hlsRule("*/index.m3u8", {{"status", 200}}) << "text instead of a playlist";
    // 19 s: both segments encrypted, so the probe needs the key.
    QTest::newRow("key 403") << qint64(10010) << hlsRule("*/key.pub", {{"status", 403}}) << "403";
    QTest::newRow("segment 404") << qint64(10002) << hlsRule(segmentGlob(4), {{"status", 404}}) << "404";
    QTest::newRow("encrypted segment 404")
        << qint64(10010) << hlsRule(segmentGlob(1), {{"status", 404}}) << "404";
}

void TestHlsDownloads::probeFailures() {
    QFETCH(qint64, id);
    QFETCH(QJsonObject, fault);
    QFETCH(QString, said);
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{fault}}}));
    const TBAudioItemPtr t = track(id, "Probe", "Fails");
    TBNetworkManager network(m_sandbox.baseUrl());
    bool answered = false;
    TBError failure;
    TBHlsProbe::probeTrack(
        &network, QUrl(t->url()), t->duration(), &network,
        [&answered](const TBHeadResponse &) { answered = true; },
        [&](const TBError &error) {
            failure = error;
            answered = true;
        });
    QTRY_VERIFY_WITH_TIMEOUT(answered, kTimeoutMs);
    QCOMPARE(failure.code(), -1011L);
    QVERIFY2(failure.description.contains(said), qPrintable(failure.description));
}

void TestHlsDownloads::downloadEqualsFfmpegCopy_data() {
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QJsonObject>("fault");
    QTest::newRow("44 s, 96 kbps") << qint64(10002) << QJsonObject();
    QTest::newRow("122 s, 192 kbps") << qint64(10014) << QJsonObject();
    QTest::newRow("segments dripping") << qint64(10002) << hlsRule("*.ts", {{"drip_bps", 2000000}}, 0);
    QTest::newRow("segments without length")
        << qint64(10004) << hlsRule("*.ts", {{"no_content_length", true}}, 0);
}

void TestHlsDownloads::downloadEqualsFfmpegCopy() {
    QFETCH(qint64, id);
    QFETCH(QJsonObject, fault);
    const TBAudioItemPtr t = track(id, "Hls/Artist", "Title?");
    const QByteArray reference = ffmpegMp3Copy(QUrl(t->url()));
    QVERIFY(reference.size() > 100000);
    if (!fault.isEmpty())
        QVERIFY(m_sandbox.control({{"faults", QJsonArray{fault}}}));
    m_sandbox.clearLog();
    Downloads d(m_sandbox.baseUrl());
    // Its size is not known yet: the queue probes it first.
    d.queue.addDownloadFromAudioItem(t);
    QTRY_VERIFY_WITH_TIMEOUT(d.queue.entryFor(*t), kTimeoutMs);
    TBDownloadItem *item = d.queue.entryFor(*t);
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
    QCOMPARE(item->localPath(), QDir(d.folder).filePath("Hls Artist - Title.mp3"));
    const QByteArray file = readFile(item->localPath());
    // The tags went on; what follows them is ffmpeg's copy, frame for frame.
    QCOMPARE(TBTagProbe::afterTag(file).size(), reference.size());
    QVERIFY(TBTagProbe::afterTag(file) == reference);
    QVERIFY(file.startsWith("ID3"));
    QCOMPARE(d.completions, 1);
    // Each segment was fetched once (besides the probe's first bytes of the first).
    int segmentGets = 0;
    for (const QJsonObject &request : m_sandbox.requests())
        segmentGets += request.value("path").toString().endsWith(".ts") &&
                       !request.value("headers").toObject().contains("Range");
    QCOMPARE(segmentGets, int(m_sandbox.fetch("GET", QUrl(t->url())).body.count("#EXTINF:")));
}

// Segments arrive slowly; the pause comes once two are in the file. The file then holds exactly those
// segments' frames, and the resumed run asks again only from the first one missing.
void TestHlsDownloads::pauseAndResumeAcrossSegments() {
    const TBAudioItemPtr t = track(10012, "Paused", "Hls"); // 187 s at 96 kbps: 19 segments
    const QByteArray reference = ffmpegMp3Copy(QUrl(t->url()));
    QVERIFY(!reference.isEmpty());
    Downloads d(m_sandbox.baseUrl());
    TBHlsDownloadOperation *operation = startDrippingPastTwoSegments(d, t);
    QVERIFY(operation);
    TBDownloadItem *item = d.queue.entryFor(*t);
    d.selectItems({item});
    d.queue.clickDownloadsPauseButton();
    QCOMPARE(item->status(), DownloadStatusPaused);
    const int kept = operation->segmentsWritten();
    QVERIFY(kept < operation->segmentCount());
    const qint64 keptBytes = item->sizeDownloaded();
    QVERIFY(keptBytes > 0);
    // Whole segments only: the file is a prefix of the reference that ends on a frame boundary.
    // They are in the partial file; the track's name holds nothing yet.
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(item->partialPath()).size() >= keptBytes, true, kTimeoutMs);
    QVERIFY(readFile(item->partialPath()).left(keptBytes) == reference.left(keptBytes));
    QVERIFY(!QFileInfo::exists(item->localPath()));
    const QString folder = QUrl(t->url()).path().section('/', 0, -2);

    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    m_sandbox.clearLog();
    d.queue.clickDownloadsStartButton();
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
    // Nothing before the first unfinished segment was asked for again, and that one was.
    for (int sequence = 1; sequence <= kept; ++sequence)
        QCOMPARE(m_sandbox.requests(folder + QStringLiteral("/seg-%1.ts").arg(sequence)).size(), 0);
    QCOMPARE(m_sandbox.requests(folder + QStringLiteral("/seg-%1.ts").arg(kept + 1)).size(), 1);
    // The playlist is asked for again: its segment addresses may have expired during the pause.
    QCOMPARE(m_sandbox.requests(folder + "/index.m3u8").size(), 1);
    const QByteArray after = TBTagProbe::afterTag(readFile(item->localPath()));
    QCOMPARE(after.size(), reference.size());
    QVERIFY(after == reference);
}

void TestHlsDownloads::expiredAddressesAreFetchedAgain_data() {
    QTest::addColumn<bool>("paused");
    QTest::newRow("while paused") << true;
    QTest::newRow("while downloading") << false;
}

// The segment and key addresses expire (403 from then on) once two segments are in the file, with the
// download paused or running: it fetches the playlist again and goes on with the new addresses from
// the first segment not in the file, asking for none of those before it again.
void TestHlsDownloads::expiredAddressesAreFetchedAgain() {
    QFETCH(bool, paused);
    const TBAudioItemPtr t = track(10012, "Expired", "Hls"); // 19 segments
    const QByteArray reference = ffmpegMp3Copy(QUrl(t->url()));
    QVERIFY(!reference.isEmpty());
    Downloads d(m_sandbox.baseUrl());
    TBHlsDownloadOperation *operation = startDrippingPastTwoSegments(d, t);
    QVERIFY(operation);
    TBDownloadItem *item = d.queue.entryFor(*t);
    d.selectItems({item});
    if (paused)
        d.queue.clickDownloadsPauseButton();
    const int kept = operation->segmentsWritten();
    QVERIFY(m_sandbox.control({{"expire_hls_addresses", true}, {"clear_faults", true}}));
    // Each expiry gives the addresses handed out from then on a new "t": 1, 2, ... in this sandbox's run.
    const QString renewed = QString::number(++m_expirations);
    if (paused)
        d.queue.clickDownloadsStartButton();
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
    QVERIFY(d.player.errors.isEmpty());
    QVERIFY(TBTagProbe::afterTag(readFile(item->localPath())) == reference);
    const QString folder = QUrl(t->url()).path().section('/', 0, -2);
    QCOMPARE(m_sandbox.requests(folder + "/index.m3u8").size(), 2);
    for (int sequence = 1; sequence <= kept; ++sequence)
        QCOMPARE(m_sandbox.requests(folder + QStringLiteral("/seg-%1.ts").arg(sequence)).size(), 1);
    // The segments after them came from the new addresses, except those asked for before the
    // addresses expired (the server checks an address when the request comes, and segments fetched
    // may not all be written yet when the test counts them).
    int firstRenewed = 0;
    for (int sequence = kept + 1; !firstRenewed; ++sequence) {
        const QList<QJsonObject> requests =
            m_sandbox.requests(folder + QStringLiteral("/seg-%1.ts").arg(sequence));
        QVERIFY2(!requests.isEmpty(),
                 qPrintable(QStringLiteral("seg-%1.ts was never asked for").arg(sequence)));
        if (requests.last().value("query").toObject().value("t").toString() == renewed)
            firstRenewed = sequence;
    }
}

// A segment whose connection drops half-way is fetched again by itself, after a short wait; the
// segments already in the file are not.
void TestHlsDownloads::droppedSegmentIsFetchedAgainByItself() {
    const TBAudioItemPtr t = track(10002, "Dropped", "Segment"); // 5 segments
    t->setSize(528000);
    const QByteArray reference = ffmpegMp3Copy(QUrl(t->url()));
    QVERIFY(!reference.isEmpty());
    // One segment at a time, so that the first two are in the file when the third drops.
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{hlsRule(segmentGlob(3), {{"drop_after", 50000}}),
                                                     hlsRule(segmentGlob(3), {{"delay_ms", 1000}}, 0)}}}));
    m_sandbox.clearLog();
    Downloads d(m_sandbox.baseUrl());
    d.queue.addDownloadFromAudioItem(t);
    TBDownloadItem *item = d.queue.entryFor(*t);
    QVERIFY(item);
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
    QVERIFY(d.player.errors.isEmpty());
    QVERIFY(TBTagProbe::afterTag(readFile(item->localPath())) == reference);
    const QString folder = QUrl(t->url()).path().section('/', 0, -2);
    QCOMPARE(m_sandbox.requests(folder + "/seg-1.ts").size(), 1);
    QCOMPARE(m_sandbox.requests(folder + "/seg-2.ts").size(), 1);
    QCOMPARE(m_sandbox.requests(folder + "/seg-3.ts").size(), 2);
}

void TestHlsDownloads::failures_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<long>("reportedCode"); // 0: a banner of its own
    QTest::addColumn<QString>("said");
    // Once would be an expired address, fetched again with a new playlist (see below); every time,
    // after the playlist was fetched again twice, is a failure.
    QTest::newRow("key answers 403") << hlsRule("*/key.pub", {{"status", 403}}, 0) << -1011L << "403";
    QTest::newRow("playlist as a web page")
        << hlsRule("*/index.m3u8", {{"content_type", "text/html"}}) << -1011L << "web page";
    QTest::newRow("playlist answered as text")
        << hlsRule("*/index.m3u8", {{"status", 200}}) << -1011L << "text instead of a playlist";
    QTest::newRow("segment as a web page")
        << hlsRule(segmentGlob(2), {{"content_type", "text/html"}}) << -1011L << "web page";
}

// A failure leaves the entry waiting honestly, never "Completed"; Start then downloads it whole.
void TestHlsDownloads::failures() {
    QFETCH(QJsonObject, fault);
    QFETCH(long, reportedCode);
    QFETCH(QString, said);
    const TBAudioItemPtr t = track(10002, "Fail", "Hls");
    t->setSize(528000); // probed before: the download starts at once
    const QByteArray reference = ffmpegMp3Copy(QUrl(t->url()));
    QVERIFY(!reference.isEmpty());
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{fault}}}));
    Downloads d(m_sandbox.baseUrl());
    const QString target = QDir(d.folder).filePath("Fail - Hls.mp3");
    d.queue.addDownloadFromAudioItem(t);
    TBDownloadItem *item = d.queue.entryFor(*t);
    QVERIFY(item);
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusInQueue, kTimeoutMs);
    QCOMPARE(item->sizeDownloaded(), 0);
    QCOMPARE(d.completions, 0);
    if (reportedCode != 0) {
        QCOMPARE(d.player.errors.size(), 1);
        QCOMPARE(d.player.errors.at(0).error.code(), reportedCode);
        QVERIFY2(d.player.errors.at(0).error.description.contains(said),
                 qPrintable(d.player.errors.at(0).error.description));
    } else {
        QVERIFY(d.player.errors.isEmpty());
        QCOMPARE(d.player.alertView()->text(), tbText(said.toUtf8().constData()));
    }
    if (fault.value("path").toString().contains("index.m3u8") ||
        fault.value("path").toString().contains("key"))
        QVERIFY(!QFileInfo::exists(target));
    // Whatever is there is audio of the track's first segments, nothing else.
    QVERIFY(reference.startsWith(readFile(target)));

    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    d.selectItems({item});
    d.queue.clickDownloadsStartButton();
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
    QVERIFY(TBTagProbe::afterTag(readFile(target)) == reference);
}

// The file, not the server, fails: the banner about the download folder, as for an mp3 file.
void TestHlsDownloads::missingFolderShowsThePathBanner() {
    Downloads d(m_sandbox.baseUrl());
    d.folder = QDir(d.dir.path()).filePath("gone");
    const TBAudioItemPtr t = track(10002, "No", "Folder");
    t->setSize(528000);
    d.queue.addDownloadFromAudioItem(t);
    TBDownloadItem *item = d.queue.entryFor(*t);
    QVERIFY(item);
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusInQueue, kTimeoutMs);
    // The folder and the cause, as for any download.
    QTRY_COMPARE_WITH_TIMEOUT(d.player.alertView()->text(),
                              TBErrorCatalogue::folderFailureText(d.folder, TBError::fileFailure(ENOENT, {})),
                              kTimeoutMs);
    QVERIFY(d.player.alertView()->text().contains(tbText("DOWNLOAD_CAUSE_NO_FOLDER")));
    QVERIFY(d.player.errors.isEmpty());
    QCOMPARE(d.completions, 0);
}

// One list, both deliveries, two streams at once.
void TestHlsDownloads::mixedListDownloadsBoth() {
    TBSettings::setValue(TBSettings::StreamLimit, 2);
    Downloads d(m_sandbox.baseUrl());
    const TBAudioItemPtr mp3 = track(10003, "Plain", "Mp3");
    const TBAudioItemPtr hls = track(10004, "Segmented", "Hls");
    d.queue.addDownloadFromAudioItem(mp3);
    d.queue.addDownloadFromAudioItem(hls);
    QTRY_COMPARE_WITH_TIMEOUT(d.queue.entryFor(*mp3) && d.queue.entryFor(*hls), true, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(d.queue.entryFor(*mp3)->status(), DownloadStatusCompleted, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(d.queue.entryFor(*hls)->status(), DownloadStatusCompleted, kTimeoutMs);
    QVERIFY(TBTagProbe::afterTag(readFile(d.queue.entryFor(*mp3)->localPath())) ==
            m_sandbox.fetch("GET", QUrl(mp3->url())).body);
    QVERIFY(TBTagProbe::afterTag(readFile(d.queue.entryFor(*hls)->localPath())) ==
            ffmpegMp3Copy(QUrl(hls->url())));
    // The history keeps the playlist's address, query and all, like any other download.
    const QJsonArray history = TBDownloadItem::encodeHistory(d.queue.downloads());
    QVERIFY(history.at(0).toObject().value("url").toString().contains("index.m3u8?extra=") ||
            history.at(1).toObject().value("url").toString().contains("index.m3u8?extra="));
}

QTEST_MAIN(TestHlsDownloads)
#include "tst_hls_downloads.moc"
