// What a kill -9 at a random moment of a long HLS download costs the next run: the download queue runs
// in a process of its own (the tests' tb_queue_runner), with the list kept between runs, segments
// dripping from the sandbox; it is killed at a random moment and started again, and goes on until
// the file is complete. The segments that both runs asked for were fetched again; their bytes are set
// against the bytes that the transfer keeps on the wire at once (ParallelSegments segments of the
// track's mean size), the "segments in flight" at the kill. Several kills, the median and the worst.
#include "BenchHarness.h"

#include "downloads/TBHlsDownloadOperation.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// 900 s at 320 kbps: 90 segments of some 400 KB.
constexpr int kDuration = 900;
constexpr int kKbps = 320;
constexpr int kKills = 7;
// Per connection: with four at once some 2 MB/s, a good home connection.
constexpr int kDripBytesPerSecond = 500000;

using Bench::fail;

QByteArray request(QNetworkAccessManager &network, const QByteArray &verb, const QUrl &url,
                   const QByteArray &body = {}, qint64 *length = nullptr) {
    QNetworkRequest r(url);
    r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = verb == "HEAD"  ? network.head(r)
                           : verb == "GET" ? network.get(r)
                                           : network.post(r, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (length)
        *length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

// How many times each segment (by media sequence number) was asked for, from the sandbox's log, read
// from offset on.
QHash<int, int> segmentRequests(const QString &log, qint64 *offset) {
    QHash<int, int> counts;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return counts;
    file.seek(*offset);
    static const QRegularExpression segment(QStringLiteral("/seg-(\\d+)\\.ts$"));
    while (!file.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        const QRegularExpressionMatch m = segment.match(line.value("path").toString());
        if (m.hasMatch() && line.value("method").toString() == QLatin1String("GET"))
            ++counts[m.captured(1).toInt()];
    }
    *offset = file.pos();
    return counts;
}

#ifndef TB_QUEUE_RUNNER_BIN
#define TB_QUEUE_RUNNER_BIN ""
#endif

QProcess *runner(const QString &settings, const QString &folder, const QUrl &api, const QStringList &extra) {
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(
        QStringLiteral(TB_QUEUE_RUNNER_BIN),
        QStringList{"--settings", settings, "--folder", folder, "--api", api.toString(), "--keep-list"} +
            extra);
    if (!process->waitForStarted())
        fail("tb_queue_runner did not start");
    return process;
}

} // namespace

int main(int argc, char *argv[]) {
    // The runner makes a window-less QApplication.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    if (QString(QStringLiteral(TB_QUEUE_RUNNER_BIN)).isEmpty())
        fail("built without the tests, whose tb_queue_runner it drives");
    QTemporaryDir work;
    if (!work.isValid())
        fail("no temporary folder");
    const QString log = work.filePath("requests.log");
    static QProcess sandbox;
    // A failure ends the bench with exit(), which runs no destructor: the sandbox goes all the same.
    std::atexit([] { sandbox.kill(); });
    const QUrl mp3 = Bench::startOneTrackSandbox(sandbox, work.path(), "Kill", kDuration, kKbps,
                                                 {"--delivery", "hls", "--log", log});
    if (mp3.isEmpty())
        fail("the sandbox did not start");
    const QUrl base = mp3.resolved(QUrl("/"));
    // The one-track catalogue's track 1_1 of app 1: its "extra" is the sandbox's token for it.
    const QString extra =
        QString::fromLatin1(QCryptographicHash::hash("1_1/1", QCryptographicHash::Sha1).toHex().left(18));
    const QUrl playlist = mp3.resolved(QUrl("/hls/1_1/index.m3u8?extra=" + extra));

    QNetworkAccessManager network;
    // The segments' sizes, from the playlist.
    QHash<int, qint64> sizes;
    const QList<QByteArray> lines = request(network, "GET", playlist).split('\n');
    static const QRegularExpression segmentName(QStringLiteral("seg-(\\d+)\\.ts"));
    for (const QByteArray &line : lines) {
        if (line.startsWith('#') || line.trimmed().isEmpty())
            continue;
        const QRegularExpressionMatch m = segmentName.match(QString::fromLatin1(line));
        qint64 length = 0;
        request(network, "HEAD", playlist.resolved(QUrl::fromEncoded(line.trimmed())), {}, &length);
        if (m.hasMatch())
            sizes.insert(m.captured(1).toInt(), length);
    }
    if (sizes.size() < 20)
        fail(QStringLiteral("the playlist has %1 segments").arg(sizes.size()));
    qint64 trackBytes = 0;
    for (const qint64 size : std::as_const(sizes))
        trackBytes += size;
    const double meanSegment = double(trackBytes) / double(sizes.size());
    const double inFlight = TBHlsDownloadOperation::ParallelSegments * meanSegment;
    // Long enough for the whole track to drip through the segments fetched at once.
    const int downloadMs =
        int(1000.0 * double(trackBytes) / (kDripBytesPerSecond * TBHlsDownloadOperation::ParallelSegments));

    std::vector<double> ratios;
    std::vector<double> refetchedBytes;
    qint64 offset = 0;
    QRandomGenerator random(25);
    for (int kill = 0; kill < kKills; ++kill) {
        const QJsonObject drip{{"path", "/hls/*.ts"}, {"method", "GET"}, {"drip_bps", kDripBytesPerSecond}};
        request(network, "POST", base.resolved(QUrl("/__control")),
                QJsonDocument(QJsonObject{{"faults", QJsonArray{drip}}}).toJson());
        QTemporaryDir settings;
        QTemporaryDir folder;
        segmentRequests(log, &offset);
        // A random moment between a tenth and nine tenths of the download.
        const int at = int(downloadMs * (0.1 + 0.8 * random.generateDouble()));
        QProcess *first =
            runner(settings.path(), folder.path(), base,
                   {"--add", QStringLiteral("%1;Kill;Nine;%2").arg(playlist.toString()).arg(trackBytes)});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < at && first->state() == QProcess::Running)
            first->waitForFinished(std::max<int>(1, at - int(clock.elapsed())));
        if (first->state() != QProcess::Running)
            fail("the first run ended before the kill");
        first->kill();
        first->waitForFinished();
        delete first;
        const QHash<int, int> before = segmentRequests(log, &offset);

        request(network, "POST", base.resolved(QUrl("/__control")),
                QJsonDocument(QJsonObject{{"clear_faults", true}}).toJson());
        QProcess *second = runner(settings.path(), folder.path(), base, {"--start-all"});
        if (!second->waitForFinished(600000) || second->exitCode() != 0)
            fail("the second run did not complete the download");
        delete second;
        const QHash<int, int> after = segmentRequests(log, &offset);
        qint64 again = 0;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (before.contains(it.key()))
                again += sizes.value(it.key());
        }
        for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
            if (!before.contains(it.key()) && !after.contains(it.key()))
                fail(QStringLiteral("segment %1 was never fetched").arg(it.key()));
        }
        refetchedBytes.push_back(double(again));
        ratios.push_back(double(again) / inFlight);
    }
    Bench::report("hls_kill_track_bytes", double(trackBytes));
    Bench::report("hls_kill_segment_bytes", meanSegment);
    Bench::report("hls_refetched_after_kill_bytes", Bench::median(refetchedBytes));
    Bench::report("hls_refetched_after_kill_ratio", Bench::median(ratios));
    Bench::report("hls_refetched_after_kill_worst_ratio", *std::max_element(ratios.cbegin(), ratios.cend()));
    // The whole track over the same, which a download that starts again from its first segment pays.
    Bench::report("hls_refetched_from_start_ratio", double(trackBytes) / inFlight);
    return 0;
}
