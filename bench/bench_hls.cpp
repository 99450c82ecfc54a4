// Tracks delivered as HLS.
//
// Downloading: one long track (the 1 GiB one, seven and a half hours at 320 kbps, about 2,700 AES-128
// segments) through the download queue against `ffmpeg -i PLAYLIST -c copy out.mp3` from the same
// sandbox, medians of several runs, and the longest stall of a 10 ms timer on the GUI thread meanwhile
// (also beside a process that keeps one core busy).
//
// Probing: 1,000 tracks probed as HLS (the playlist and the first bytes of a segment, with its key when
// it is encrypted) against the same 1,000 probed as mp3 files by HEAD, through the same shared client,
// from two sandboxes that differ only in --delivery. Each round is short (tens of milliseconds), so the
// medians are of seven rounds, HLS and mp3 in turn. Probing comes first: after the downloads the kernel
// is still busy with their gigabytes of page cache, which showed as noise in these short rounds.
// Then the same with 50 ms added to every track-file answer, as on a real network, the probes sent as
// the search sends them (six at a time to a host): three rounds of each.
//
// "--probes-only" skips the downloads.
#include <QString>

#include "BenchHarness.h"
#include "BenchPlayer.h"
#include "BenchSignIn.h"

#include "core/TBAudioItem.h"
#include "core/TBConfiguration.h"
#include "core/TBNetworkManager.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "hls/TBHlsProbe.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

constexpr int kDuration = 26844; // at 320 kbps: just over 2^30 bytes
constexpr int kKbps = 320;
constexpr int kDownloadRuns = 3;
constexpr int kProbeTracks = 1000;
constexpr int kProbeRuns = 7;

using Bench::fail;

struct QueueRun {
    double ms = 0;
    double longestGapMs = 0;
    qint64 bytes = 0;
};

QueueRun downloadWithQueue(const QUrl &playlist, const QString &folder) {
    BenchQueue bench(folder);
    TBDownloadQueue &queue = bench.queue;
    QEventLoop loop;
    Bench::StallMeter meter;
    const TBAudioItemPtr track =
        std::make_shared<TBAudioItem>("Bench", "Hls", kDuration, kKbps, qint64(kKbps) * 125 * kDuration,
                                      playlist.toString(), "1", "1", false);
    QObject::connect(&queue, &TBDownloadQueue::entryChanged, &loop, [&] {
        const TBDownloadItem *item = queue.entryFor(*track);
        if (item && item->status() == DownloadStatusCompleted)
            loop.quit();
    });
    meter.start();
    queue.addDownloadFromAudioItem(track);
    loop.exec();
    QueueRun result;
    result.ms = meter.elapsedMs();
    result.longestGapMs = meter.longestGapMs();
    const TBDownloadItem *item = queue.entryFor(*track);
    result.bytes = item->sizeDownloaded();
    // The frames and the tag in front of them.
    if (result.bytes < qint64(kKbps) * 125 * kDuration || QFileInfo(item->localPath()).size() <= result.bytes)
        fail("the download is not whole or has no tag");
    QFile::remove(item->localPath());
    return result;
}

double downloadWithFfmpeg(const QUrl &playlist, const QString &folder, qint64 *bytes) {
    const QString out = QDir(folder).filePath("ffmpeg.mp3");
    QElapsedTimer clock;
    clock.start();
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-y", "-i", playlist.toString(), "-c", "copy", out});
    if (!ffmpeg.waitForFinished(1800000) || ffmpeg.exitCode() != 0)
        fail("ffmpeg failed");
    const double ms = clock.nsecsElapsed() / 1e6;
    *bytes = QFileInfo(out).size();
    QFile::remove(out);
    return ms;
}

// Starts a sandbox of the demo catalogue with 1,000 tracks for the user, delivered as mode says.
QString startSandbox(QProcess &sandbox, const QString &data, const QString &mode) {
    const QString cacheDir = QDir(QCoreApplication::applicationDirPath()).filePath("bench-audio-cache");
    sandbox.setProcessChannelMode(QProcess::SeparateChannels);
    sandbox.start(TB_SANDBOX_BIN, {"--port", "0", "--data", data, "--audio-cache", cacheDir, "--tracks",
                                   QString::number(kProbeTracks), "--delivery", mode});
    QString base;
    while (base.isEmpty() && sandbox.waitForReadyRead(600000))
        base = QString::fromUtf8(sandbox.readLine()).trimmed();
    if (!base.startsWith("http"))
        fail("the sandbox did not start: " + QString::fromUtf8(sandbox.readAllStandardError()));
    return base;
}

// The track addresses of the demo user's list, as the decoder keeps them.
QList<QUrl> trackUrls(const QString &base, const QString &data) {
    if (!TBConfiguration::shared().load(QDir(data).filePath("vkapi.json")).isEmpty())
        fail("no configuration");
    QString userId;
    const QString token = Bench::signIn(base, TBConfiguration::shared().appId(), &userId);
    const QByteArray answer = Bench::curl({"-s", base + "/method/audio.get", "--data",
                                           "owner_id=1001&count=6000&v=5.24&access_token=" + token});
    QList<QUrl> urls;
    for (const QJsonValue &item :
         QJsonDocument::fromJson(answer).object().value("response").toObject().value("items").toArray()) {
        QString url = item.toObject().value("url").toString();
        if (!url.contains(".m3u8"))
            url.truncate(url.indexOf('?'));
        urls.append(QUrl(url));
    }
    return urls;
}

struct ProbeTarget {
    QUrl url;
    qint64 duration = 0;
};

double probeAll(const QList<ProbeTarget> &targets,
                TBNetworkManager::Lane lane = TBNetworkManager::Lane::Queue) {
    TBNetworkManager network;
    int answered = 0;
    int failures = 0;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    for (const ProbeTarget &target : targets) {
        TBHlsProbe::probeTrack(
            &network, target.url, target.duration, &loop,
            [&](const TBHeadResponse &response) {
                failures += response.expectedContentLength <= 0;
                if (++answered == targets.size())
                    loop.quit();
            },
            [&](const TBError &) {
                ++failures;
                if (++answered == targets.size())
                    loop.quit();
            },
            lane);
    }
    loop.exec();
    if (failures)
        fail(QStringLiteral("%1 probes failed").arg(failures));
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QTemporaryDir work(QDir(QCoreApplication::applicationDirPath()).filePath("bench-hls-XXXXXX"));

    // Probing.
    QProcess hlsSandbox;
    QProcess mp3Sandbox;
    const QString hlsData = work.filePath("hls");
    const QString mp3Data = work.filePath("mp3");
    const QString hlsBase = startSandbox(hlsSandbox, hlsData, "hls");
    const QList<QUrl> hlsUrls = trackUrls(hlsBase, hlsData);
    const QString mp3Base = startSandbox(mp3Sandbox, mp3Data, "mp3");
    const QList<QUrl> mp3Urls = trackUrls(mp3Base, mp3Data);
    if (hlsUrls.size() < kProbeTracks * 9 / 10 || hlsUrls.size() != mp3Urls.size())
        fail(QStringLiteral("%1 and %2 tracks").arg(hlsUrls.size()).arg(mp3Urls.size()));
    QList<ProbeTarget> hls;
    QList<ProbeTarget> mp3;
    for (qsizetype i = 0; i < hlsUrls.size(); ++i) {
        if (!hlsUrls.at(i).path().endsWith(".m3u8") || !mp3Urls.at(i).path().endsWith(".mp3"))
            fail("a track is not delivered as asked");
        hls.append({hlsUrls.at(i), 0});
        mp3.append({mp3Urls.at(i), 0});
    }
    probeAll(hls);
    probeAll(mp3);
    std::vector<double> hlsMs;
    std::vector<double> mp3Ms;
    for (int run = 0; run < kProbeRuns; ++run) {
        hlsMs.push_back(probeAll(hls));
        mp3Ms.push_back(probeAll(mp3));
    }
    // As on a real network: 50 ms more for every answer of the track files, the probes in the
    // track-file lane as the search sends them (each round some seconds).
    const auto delay = [](const QString &base, const char *path) {
        const QString command = QStringLiteral(R"({"faults": [{"path": "%1", "delay_ms": 50}]})").arg(path);
        if (Bench::curl({"-s", "-f", "-d", command, base + "/__control"}).isEmpty())
            fail("the sandbox took no fault");
    };
    delay(hlsBase, "/hls/*");
    delay(mp3Base, "/audio/*");
    std::vector<double> hlsDelayedMs;
    std::vector<double> mp3DelayedMs;
    for (int run = 0; run < 3; ++run) {
        hlsDelayedMs.push_back(probeAll(hls, TBNetworkManager::Lane::TrackFile));
        mp3DelayedMs.push_back(probeAll(mp3, TBNetworkManager::Lane::TrackFile));
    }
    hlsSandbox.terminate();
    mp3Sandbox.terminate();
    hlsSandbox.waitForFinished();
    mp3Sandbox.waitForFinished();
    Bench::report("hls_probe_count", double(hls.size()));
    Bench::report("hls_probe_ms", Bench::median(hlsMs));
    Bench::report("mp3_probe_ms", Bench::median(mp3Ms));
    Bench::report("hls_probe_vs_mp3_probe_ratio", Bench::median(hlsMs) / Bench::median(mp3Ms));
    Bench::report("hls_probes_1000_delay50_ms", Bench::median(hlsDelayedMs));
    Bench::report("mp3_probes_1000_delay50_ms", Bench::median(mp3DelayedMs));
    Bench::report("hls_probes_1000_delay50_vs_mp3_ratio",
                  Bench::median(hlsDelayedMs) / Bench::median(mp3DelayedMs));

    // Downloading.
    if (!app.arguments().contains(QStringLiteral("--probes-only"))) {
        QProcess sandbox;
        const QUrl mp3 =
            Bench::startOneTrackSandbox(sandbox, work.path(), "Big", kDuration, kKbps, {"--delivery", "hls"});
        if (mp3.isEmpty())
            fail("the sandbox did not start");
        // The one-track catalogue's track 1_1 of app 1: its "extra" is the sandbox's token for it.
        const QString extra =
            QString::fromLatin1(QCryptographicHash::hash("1_1/1", QCryptographicHash::Sha1).toHex().left(18));
        const QUrl playlist = mp3.resolved(QUrl("/hls/1_1/index.m3u8?extra=" + extra + "&long_chunk=1"));
        const QString folder = work.filePath("downloads");
        QDir().mkpath(folder);
        qint64 ffmpegBytes = 0;
        downloadWithFfmpeg(playlist, folder, &ffmpegBytes); // warms the page cache for both
        std::vector<double> ffmpegMs;
        std::vector<double> queueMs;
        double longestGap = 0;
        qint64 bytes = 0;
        for (int i = 0; i < kDownloadRuns; ++i) {
            ffmpegMs.push_back(downloadWithFfmpeg(playlist, folder, &ffmpegBytes));
            const QueueRun ours = downloadWithQueue(playlist, folder);
            queueMs.push_back(ours.ms);
            longestGap = std::max(longestGap, ours.longestGapMs);
            bytes = ours.bytes;
        }
        double longestBusyGap = 0;
        {
            const Bench::CpuLoad load;
            for (int i = 0; i < kDownloadRuns; ++i)
                longestBusyGap = std::max(longestBusyGap, downloadWithQueue(playlist, folder).longestGapMs);
        }
        sandbox.terminate();
        sandbox.waitForFinished();
        // ffmpeg's file also has its own tag and an Info frame (a frame's worth) in front of the same frames.
        if (bytes > ffmpegBytes || ffmpegBytes - bytes > 2048)
            fail(QStringLiteral("the queue wrote %1 bytes, ffmpeg %2").arg(bytes).arg(ffmpegBytes));
        Bench::report("hls_download_bytes", double(bytes));
        Bench::report("hls_download_ffmpeg_ms", Bench::median(ffmpegMs));
        Bench::report("hls_download_queue_ms", Bench::median(queueMs));
        // Throughput of the queue over ffmpeg's: above 1 the queue is faster.
        Bench::report("hls_download_vs_ffmpeg_ratio", Bench::median(ffmpegMs) / Bench::median(queueMs));
        Bench::report("hls_download_gui_stall_ms", longestGap);
        // The same beside a process that keeps one core busy.
        Bench::report("hls_download_gui_stall_busy_ms", longestBusyGap);
    }
    return 0;
}
