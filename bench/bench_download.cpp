// Downloading a file of just over 1 GiB from the sandbox through the download
// queue against curl fetching the same file from the same server, and the
// longest stall of a 10 ms timer on the GUI thread while the queue downloads
// (the tag written at the end included), on a quiet machine and again beside a
// process that keeps one core busy. The sandbox's audio cache is kept
// next to the bench, so the file is made once.
#include <QString>

#include "BenchHarness.h"
#include "BenchPlayer.h"

#include "core/TBAudioItem.h"
#include "core/TBNetworkManager.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "ui/TBAlertView.h"

#include <QApplication>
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
#include <cstdio>
#include <vector>

namespace {

// 26,844 s at 320 kbps: just over 2^30 bytes.
constexpr int kDuration = 26844;
constexpr int kKbps = 320;
constexpr int kCopies = 1;
constexpr int kRuns = 5;

using Bench::fail;

bool run(const QString &program, const QStringList &arguments, int timeoutMs = 600000) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

struct QueueRun {
    double ms = 0;
    double longestGapMs = 0;
};

// kCopies downloads one after the other, each into a file of its own.
QueueRun downloadWithQueue(const QUrl &url, qint64 size, const QString &folder) {
    BenchQueue bench(folder);
    TBDownloadQueue &queue = bench.queue;

    QEventLoop loop;
    Bench::StallMeter meter;
    TBAudioItemPtr track;
    QObject::connect(&queue, &TBDownloadQueue::entryChanged, &loop, [&] {
        const TBDownloadItem *item = track ? queue.entryFor(*track) : nullptr;
        if (item && item->status() == DownloadStatusCompleted) {
            loop.quit();
        }
    });
    QObject::connect(&queue, &TBDownloadQueue::buttonsChanged, &loop, [&] {
        const TBDownloadItem *item = track ? queue.entryFor(*track) : nullptr;
        if (item && item->status() == DownloadStatusInQueue) {
            fail("the download went back to the queue");
        }
    });
    QList<TBAudioItemPtr> tracks;
    meter.start();
    for (int copy = 0; copy < kCopies; ++copy) {
        track = std::make_shared<TBAudioItem>("Bench", QStringLiteral("Copy %1").arg(copy), kDuration, kKbps,
                                              size, url.toString(), QString::number(copy), "1", false);
        tracks.append(track);
        queue.addDownloadFromAudioItem(track);
        loop.exec();
    }
    QueueRun result;
    result.ms = meter.elapsedMs();
    result.longestGapMs = meter.longestGapMs();
    for (const TBAudioItemPtr &t : tracks) {
        const TBDownloadItem *item = queue.entryFor(*t);
        // The whole transfer arrived; the file is longer by the tag it then got.
        if (!item || item->sizeDownloaded() != size || QFileInfo(item->localPath()).size() <= size) {
            fail("a download is not whole or has no tag");
        }
        QFile::remove(item->localPath());
    }
    return result;
}

// The same kCopies downloads with one curl, one after the other.
double downloadWithCurl(const QUrl &url, const QString &folder, qint64 *size = nullptr) {
    QStringList arguments{"--silent", "--show-error", "--fail", "--noproxy", "*"};
    QStringList files;
    for (int copy = 0; copy < kCopies; ++copy) {
        files << QDir(folder).filePath(QStringLiteral("curl-%1.mp3").arg(copy));
        arguments << "--output" << files.last() << url.toString();
    }
    QElapsedTimer clock;
    clock.start();
    if (!run("curl", arguments)) {
        fail("curl failed");
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    if (size) {
        *size = QFileInfo(files.first()).size();
    }
    for (const QString &file : files) {
        QFile::remove(file);
    }
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);

    QTemporaryDir work(QDir(QCoreApplication::applicationDirPath()).filePath("bench-download-XXXXXX"));
    QProcess sandbox;
    const QUrl url = Bench::startOneTrackSandbox(sandbox, work.path(), "Big", kDuration, kKbps);
    if (url.isEmpty())
        fail("the sandbox did not start");
    const QString folder = work.filePath("downloads");
    QDir().mkpath(folder);
    // Once each before measuring: the file is then in the page cache for both.
    qint64 size = 0;
    downloadWithCurl(url, folder, &size);
    downloadWithQueue(url, size, folder);

    std::vector<double> curlMs;
    std::vector<double> queueMs;
    double longestGap = 0;
    for (int i = 0; i < kRuns; ++i) {
        curlMs.push_back(downloadWithCurl(url, folder));
        const QueueRun ours = downloadWithQueue(url, size, folder);
        queueMs.push_back(ours.ms);
        longestGap = std::max(longestGap, ours.longestGapMs);
    }
    double longestBusyGap = 0;
    {
        const Bench::CpuLoad load;
        for (int i = 0; i < kRuns; ++i)
            longestBusyGap = std::max(longestBusyGap, downloadWithQueue(url, size, folder).longestGapMs);
    }
    const double curl = Bench::median(curlMs);
    const double ours = Bench::median(queueMs);

    sandbox.terminate();
    sandbox.waitForFinished();

    Bench::report("download_bytes", double(size) * kCopies);
    Bench::report("download_curl_ms", curl);
    Bench::report("download_queue_ms", ours);
    // Throughput of the queue over curl's: above 1 the queue is faster.
    Bench::report("download_vs_curl_ratio", curl / ours);
    Bench::report("download_gui_stall_ms", longestGap);
    // The same beside a process that keeps one core busy.
    Bench::report("download_gui_stall_busy_ms", longestBusyGap);
    return 0;
}
