// What comes out of the player, written by mpv's pcm output and measured with
// sox and ffmpeg:
//
// - gapless_gap_ms_mp3, gapless_gap_ms_hls: the longest silence between two
//   tracks of the sandbox played one after the other by the automatic
//   advance. The sandbox's tracks are sine tones (sox) that sound up to
//   their last sample, so any silence is the player's.
// - loudness_spread_lu_on, loudness_spread_lu_off: the difference of the
//   integrated loudness (ffmpeg's ebur128) of two tracks of pink noise made
//   12 dB apart, with even loudness on and off.
// - eq_band_error_db: the largest difference between the gain set on a band
//   (+6 and -6 dB in turn) and the change of a sine at its centre.
// - cached_replay_track_requests, cached_replay_start_ms: a track streamed once
//   and kept in the cache of played tracks, played again by a new player (a
//   restart): the requests for it that reach the sandbox, and the time from
//   the play call to the position moving (streamed_start_ms: the same for the
//   first, streamed play).
#include "BenchHarness.h"
#include "BenchPlayer.h"

#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "downloads/TBTrackCache.h"
#include "player/TBMpvEngine.h"
#include "player/TBPlayerController.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Bench::fail;

constexpr int kRate = 48000;
constexpr int kWaitMs = 60000;

QByteArray run(const QString &program, const QStringList &arguments, QByteArray *errors = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        fail(QStringLiteral("%1 failed: %2").arg(program, QString::fromUtf8(process.readAllStandardError())));
    if (errors)
        *errors = process.readAllStandardError();
    return process.readAllStandardOutput();
}

// Runs the event loop until done() holds; fails after kWaitMs.
void waitFor(const std::function<bool()> &done, const char *what) {
    QEventLoop loop;
    QTimer poll;
    poll.start(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(kWaitMs, &loop, [&] { fail(QStringLiteral("timed out: %1").arg(what)); });
    if (!done())
        loop.exec();
}

// The sound file's samples, mixed to one channel at kRate.
std::vector<float> samples(const QString &wav) {
    const QByteArray raw = run(QStringLiteral("sox"), {wav, "-t", "raw", "-e", "floating-point", "-b", "32",
                                                       "-c", "1", "-r", QString::number(kRate), "-"});
    std::vector<float> values(static_cast<size_t>(raw.size()) / sizeof(float));
    std::memcpy(values.data(), raw.constData(), values.size() * sizeof(float));
    return values;
}

// The longest stretch below -40 dBFS, leaving out the file's first and last 0.3 s.
double longestSilenceMs(const std::vector<float> &values) {
    const size_t edge = kRate * 3 / 10;
    size_t longest = 0;
    size_t run = 0;
    for (size_t i = edge; i + edge < values.size(); ++i) {
        run = std::fabs(values[i]) < 0.01f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest * 1000.0 / kRate;
}

double integratedLufs(const QString &wav) {
    QByteArray report;
    run(QStringLiteral("ffmpeg"),
        {"-nostats", "-hide_banner", "-i", wav, "-af", "ebur128", "-f", "null", "-"}, &report);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Integrated loudness:\\s+I:\\s+(-?[0-9.]+) LUFS"))
            .match(QString::fromUtf8(report));
    if (!match.hasMatch())
        fail("ebur128 gave no integrated loudness");
    return match.captured(1).toDouble();
}

// RMS level in dB of the second to the fourth second.
double levelDb(const QString &wav) {
    const std::vector<float> values = samples(wav);
    if (values.size() < size_t(4 * kRate))
        fail("the output is too short");
    double sum = 0;
    for (size_t i = kRate; i < size_t(4 * kRate); ++i)
        sum += double(values[i]) * values[i];
    return 10.0 * std::log10(sum / (3.0 * kRate));
}

// Plays a local file to its end through the engine with the filters; the output is in out.
void playFile(const QString &file, const TBSoundFilters &filters, const QString &out) {
    auto engine = std::make_unique<TBMpvEngine>();
    engine->setAudioOutput(QStringLiteral("pcm"), out);
    engine->setSoundFilters(filters);
    TBPlaybackItem item(QUrl::fromLocalFile(file));
    bool ended = false;
    QObject::connect(&item, &TBPlaybackItem::didPlayToEnd, [&ended] { ended = true; });
    engine->replaceCurrentItem(&item);
    waitFor([&] { return item.status() != TBPlaybackItem::Status::Unknown; }, "the file loads");
    if (item.status() != TBPlaybackItem::Status::ReadyToPlay)
        fail(QStringLiteral("cannot play %1").arg(file));
    engine->play();
    waitFor([&] { return ended; }, "the file plays to its end");
    engine.reset(); // closes the output file
}

// Two tracks of the sandbox through the player with automatic advance; the longest silence.
double gapBetween(const TBAudioItemPtr &first, const TBAudioItemPtr &second, const QString &out) {
    BenchPlayer player;
    auto *engine = new TBMpvEngine;
    engine->setAudioOutput(QStringLiteral("pcm"), out);
    auto controller = std::make_unique<TBPlayerController>(&player, engine);
    const QList<TBAudioItemPtr> list{first, second};
    controller->setLists({[list] { return list; }, [] { return QList<TBAudioItemPtr>(); }, [] {}});
    controller->playAudioItem(0, first);
    waitFor([&] { return controller->currentAudioRow() == 1 && controller->playerItem(); }, "the advance");
    QPointer<TBPlaybackItem> item = controller->playerItem();
    bool ended = false;
    QObject::connect(item, &TBPlaybackItem::didPlayToEnd, [&ended] { ended = true; });
    waitFor(
        [&] {
            return ended || (item && item->status() == TBPlaybackItem::Status::ReadyToPlay &&
                             !controller->isPlaying());
        },
        "the second track ends");
    controller.reset();
    const std::vector<float> values = samples(out);
    const double seconds = double(values.size()) / kRate;
    const double expected = double(first->duration() + second->duration());
    if (std::fabs(seconds - expected) > 1.0)
        fail(QStringLiteral("%1 s of sound, %2 expected").arg(seconds).arg(expected));
    return longestSilenceMs(values);
}

int requestsFor(const QString &log, const QString &path) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        fail("no request log");
    int count = 0;
    while (!file.atEnd())
        count += QJsonDocument::fromJson(file.readLine()).object().value("path").toString() == path;
    return count;
}

// Plays the track with a new player over the cache folder until the position
// moves; the milliseconds from the play call. With keep, goes on until the
// cache holds the track.
double playFromCache(const TBAudioItemPtr &track, const QString &folder, bool keep) {
    BenchPlayer player;
    TBTrackCache cache(folder);
    auto *engine = new TBMpvEngine;
    engine->setAudioOutput(QStringLiteral("null"));
    TBPlayerController controller(&player, engine);
    controller.setTrackCache(&cache);
    controller.setCacheUpdateInterval(std::chrono::milliseconds(10));
    controller.setLists(
        {[track] { return QList<TBAudioItemPtr>{track}; }, [] { return QList<TBAudioItemPtr>(); }, [] {}});
    controller.updatePlayerUI(); // the player is made, as at the window's start
    QElapsedTimer clock;
    clock.start();
    controller.playAudioItem(0, track);
    waitFor([&] { return controller.isPlaying() && engine->currentTime() > 0.0; }, "the position moves");
    const double ms = clock.nsecsElapsed() / 1e6;
    if (keep)
        waitFor([&] { return !cache.entryFile(TBTrackCache::keyOf(*track)).isEmpty(); }, "the track is kept");
    return ms;
}

bool writeTwoTrackCatalog(const QString &path) {
    QJsonArray tracks;
    for (int id : {1, 2})
        tracks.append(QJsonObject{{"id", id},
                                  {"artist", "Bench"},
                                  {"title", QStringLiteral("Tone %1").arg(id)},
                                  {"duration", 4 + id},
                                  {"kbps", 128},
                                  {"date", 1717000000}});
    const QJsonObject user{{"id", 1},          {"first_name", "Bench"}, {"last_name", "User"},
                           {"login", "bench"}, {"password", "bench"},   {"tracks", tracks}};
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(QJsonDocument(QJsonObject{{"app_id", 1}, {"users", QJsonArray{user}}}).toJson()) > 0;
}

QString startSandbox(QProcess &sandbox, const QString &work, const QString &delivery) {
    const QString catalog = QDir(work).filePath("catalog.json");
    if (!writeTwoTrackCatalog(catalog))
        fail("cannot write the catalogue");
    const QString cacheDir = QDir(QCoreApplication::applicationDirPath()).filePath("bench-audio-cache");
    sandbox.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sandbox.start(TB_SANDBOX_BIN, {"--port", "0", "--data", QDir(work).filePath("data-" + delivery),
                                   "--catalog", catalog, "--audio-cache", cacheDir, "--delivery", delivery,
                                   "--log", QDir(work).filePath("requests-" + delivery + ".log")});
    if (!sandbox.waitForStarted() || !sandbox.waitForReadyRead(300000))
        fail("the sandbox did not start");
    return QString::fromUtf8(sandbox.readLine()).trimmed();
}

TBAudioItemPtr sandboxTrack(const QString &base, int id, bool hls) {
    QString url = QStringLiteral("%1/audio/1_%2.mp3").arg(base).arg(id);
    if (hls) {
        // The sandbox's token of track 1_<id> of app 1.
        const QString extra = QString::fromLatin1(
            QCryptographicHash::hash(QStringLiteral("1_%1/1").arg(id).toUtf8(), QCryptographicHash::Sha1)
                .toHex()
                .left(18));
        url = QStringLiteral("%1/hls/1_%2/index.m3u8?extra=%3").arg(base).arg(id).arg(extra);
    }
    return std::make_shared<TBAudioItem>("Bench", QStringLiteral("Tone %1").arg(id), 4 + id, 128, 0, url,
                                         QString::number(id), "1", false);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    TBSettings::registerDefaults();
    TBSettings::setValue(TBSettings::AutoPlayNextTrack, true);

    QTemporaryDir work(QDir(QCoreApplication::applicationDirPath()).filePath("bench-listening-XXXXXX"));
    const auto path = [&work](const QString &name) { return work.filePath(name); };

    // Gapless advance, mp3 and HLS.
    for (const QString &delivery : {QStringLiteral("mp3"), QStringLiteral("hls")}) {
        QProcess sandbox;
        const QString base = startSandbox(sandbox, work.path(), delivery);
        const bool hls = delivery == QLatin1String("hls");
        const double gap = gapBetween(sandboxTrack(base, 1, hls), sandboxTrack(base, 2, hls),
                                      path("gap-" + delivery + ".wav"));
        if (!hls) {
            const TBAudioItemPtr track = sandboxTrack(base, 2, false);
            const QString log = path("requests-mp3.log");
            const QString folder = path("tracks");
            Bench::report("streamed_start_ms", playFromCache(track, folder, true));
            const int before = requestsFor(log, "/audio/1_2.mp3");
            if (before == 0)
                fail("the first play sent no request for the track");
            Bench::report("cached_replay_start_ms", playFromCache(track, folder, false));
            Bench::report("cached_replay_track_requests", requestsFor(log, "/audio/1_2.mp3") - before);
        }
        sandbox.terminate();
        sandbox.waitForFinished();
        Bench::report(hls ? "gapless_gap_ms_hls" : "gapless_gap_ms_mp3", gap);
    }

    // Even loudness: pink noise 12 dB apart.
    run("sox", {"-n", "-r", "44100", "-c", "2", path("loud.wav"), "synth", "20", "pinknoise", "vol", "0.5"});
    run("sox",
        {"-n", "-r", "44100", "-c", "2", path("quiet.wav"), "synth", "20", "pinknoise", "vol", "0.125"});
    for (const bool on : {false, true}) {
        TBSoundFilters filters;
        filters.loudnessOn = on;
        playFile(path("loud.wav"), filters, path("loud-out.wav"));
        playFile(path("quiet.wav"), filters, path("quiet-out.wav"));
        const double loud = integratedLufs(path("loud-out.wav"));
        const double quiet = integratedLufs(path("quiet-out.wav"));
        Bench::err() << "loudness " << (on ? "on" : "off") << ": " << loud << " and " << quiet << " LUFS"
                     << Qt::endl;
        Bench::report(on ? "loudness_spread_lu_on" : "loudness_spread_lu_off", std::fabs(loud - quiet));
    }

    // The equalizer: each band's centre, raised and lowered by 6 dB.
    double worst = 0;
    for (int band = 0; band < TBSoundFilters::bandCount; ++band) {
        const QString tone = path(QStringLiteral("band%1.wav").arg(band));
        run("sox", {"-n", "-r", "44100", "-c", "2", tone, "synth", "5", "sine",
                    QString::number(TBSoundFilters::bandFrequencies[band]), "vol", "0.1"});
        playFile(tone, TBSoundFilters{}, path("flat-out.wav"));
        const double flat = levelDb(path("flat-out.wav"));
        for (const double gain : {6.0, -6.0}) {
            TBSoundFilters filters;
            filters.equalizerOn = true;
            filters.gains[band] = gain;
            playFile(tone, filters, path("eq-out.wav"));
            const double error = std::fabs(levelDb(path("eq-out.wav")) - flat - gain);
            Bench::err() << TBSoundFilters::bandFrequencies[band] << " Hz " << gain << " dB: off by " << error
                         << " dB" << Qt::endl;
            worst = std::max(worst, error);
        }
    }
    Bench::report("eq_band_error_db", worst);
    return 0;
}
