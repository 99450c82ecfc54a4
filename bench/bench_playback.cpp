// CPU time of playing a five-minute mp3 stream from the sandbox through the
// player (controller, libmpv engine and the player panel, as in the window)
// against the mpv command line playing the same address.
//
// Both sides play through mpv's null audio output, which is paced in real
// time, so each measurement is a fixed stretch of wall time: after a warm-up
// in which the stream has started and is buffered, the CPU time (user and
// system, every thread) that the process spends in the next kWindowMs. The
// player's side is this process itself; mpv's is read from /proc.
//
// Then, with the track paused, the CPU time this process spends in a quiet
// stretch: nothing should wake it while nothing plays.
//
// Last, the same with everything on that shapes the sound (even loudness and
// the equalizer with a preset), against mpv given the same filter chain.
#include <QString>

#include "BenchHarness.h"
#include "BenchPlayer.h"

#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "player/TBMpvEngine.h"
#include "player/TBPlayerController.h"
#include "ui/TBPlayerPanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kDuration = 300; // a five-minute track
constexpr int kKbps = 320;
constexpr int kWarmUpMs = 3000;
constexpr int kWindowMs = 20000;
constexpr int kQuietMs = 5000;
constexpr int kRuns = 3;

using Bench::fail;

// Runs the event loop for the given wall time.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double ownCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// User and system time of a running process, all its threads; -1 if unknown.
double processCpuMs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name, in parentheses, may hold spaces: count fields after it.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // utime and stime are the 14th and 15th fields; the list starts at the 3rd.
    if (fields.size() < 13)
        return -1;
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The player as the window runs it, with the panel shown.
double playWithPlayer(const TBAudioItemPtr &track, double *quietMs = nullptr,
                      const TBSoundFilters &filters = TBSoundFilters()) {
    BenchPlayer player;
    auto *engine = new TBMpvEngine;
    engine->setAudioOutput(QStringLiteral("null"));
    TBPlayerController controller(&player, engine);
    controller.setSoundFilters(filters);
    controller.setLists(
        {[track] { return QList<TBAudioItemPtr>{track}; }, [] { return QList<TBAudioItemPtr>(); }, [] {}});
    TBPlayerPanel panel;
    panel.attach(&controller);
    panel.resize(panel.sizeHint());
    panel.show();
    controller.updatePlayerUI();

    controller.playAudioItem(0, track);
    runFor(kWarmUpMs);
    if (!controller.isPlaying())
        fail("the player does not play the stream");
    const double before = ownCpuMs();
    runFor(kWindowMs);
    const double cpu = ownCpuMs() - before;
    const int position = controller.state().positionValue;
    if (!controller.isPlaying() || position < (kWarmUpMs + kWindowMs) / 1000 - 2)
        fail(QStringLiteral("the player stalled at %1 s").arg(position));
    if (controller.isBuffering())
        fail("the stream is still buffering after the warm-up");

    if (quietMs) {
        controller.stopMusic();
        runFor(500); // mpv's notice of the pause
        const double paused = ownCpuMs();
        runFor(kQuietMs);
        *quietMs = ownCpuMs() - paused;
    }
    return cpu;
}

double playWithMpv(const QUrl &url, const QString &filters = QString()) {
    QProcess mpv;
    mpv.setStandardOutputFile(QProcess::nullDevice());
    mpv.setStandardErrorFile(QProcess::nullDevice());
    QStringList arguments{QStringLiteral("--no-video"), QStringLiteral("--ao=null"), url.toString()};
    if (!filters.isEmpty())
        arguments << QStringLiteral("--af=") + filters;
    mpv.start(QStringLiteral("mpv"), arguments);
    if (!mpv.waitForStarted())
        fail("mpv did not start");
    runFor(kWarmUpMs);
    const double before = processCpuMs(mpv.processId());
    runFor(kWindowMs);
    const double after = processCpuMs(mpv.processId());
    if (mpv.state() != QProcess::Running || before < 0 || after < 0)
        fail("mpv stopped before the end of the measurement");
    mpv.terminate();
    if (!mpv.waitForFinished(10000)) {
        mpv.kill();
        mpv.waitForFinished();
    }
    return after - before;
}

using Bench::median;

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // setSoundFilters stores what it is given: keep the user's settings out of it.
    QStandardPaths::setTestModeEnabled(true);

    QTemporaryDir work(QDir(QCoreApplication::applicationDirPath()).filePath("bench-playback-XXXXXX"));
    QProcess sandbox;
    const QUrl url = Bench::startOneTrackSandbox(sandbox, work.path(), "Stream", kDuration, kKbps);
    if (url.isEmpty())
        fail("the sandbox did not start");
    const TBAudioItemPtr track = std::make_shared<TBAudioItem>("Bench", "Stream", kDuration, kKbps, 0,
                                                               url.toString(), "1", "1", false);

    std::vector<double> mpvMs;
    std::vector<double> ourMs;
    std::vector<double> ratios;
    double quietMs = 0;
    for (int i = 0; i < kRuns; ++i) {
        mpvMs.push_back(playWithMpv(url));
        ourMs.push_back(playWithPlayer(track, i == kRuns - 1 ? &quietMs : nullptr));
        ratios.push_back(ourMs.back() / mpvMs.back());
        Bench::err() << "run " << i + 1 << ": player " << ourMs.back() << " ms, mpv " << mpvMs.back() << " ms"
                     << Qt::endl;
    }

    // Everything on: even loudness and the equalizer's rock preset.
    TBSoundFilters filters;
    filters.loudnessOn = true;
    filters.equalizerOn = true;
    filters.gains = TBSoundFilters::presets().at(4).gains;
    std::vector<double> filteredRatios;
    std::vector<double> filteredOurMs;
    std::vector<double> filteredMpvMs;
    for (int i = 0; i < kRuns; ++i) {
        filteredMpvMs.push_back(playWithMpv(url, filters.chain()));
        filteredOurMs.push_back(playWithPlayer(track, nullptr, filters));
        filteredRatios.push_back(filteredOurMs.back() / filteredMpvMs.back());
        Bench::err() << "filtered run " << i + 1 << ": player " << filteredOurMs.back() << " ms, mpv "
                     << filteredMpvMs.back() << " ms" << Qt::endl;
    }
    // The settings of this process are a test's own (see main), but leave nothing behind.
    TBSettings::remove(TBSettings::EvenLoudness);
    TBSettings::remove(TBSettings::Equalizer);
    TBSettings::remove(TBSettings::EqualizerGains);

    sandbox.terminate();
    sandbox.waitForFinished();

    Bench::report("playback_window_ms", kWindowMs);
    Bench::report("playback_cpu_ms", median(ourMs));
    Bench::report("mpv_cpu_ms", median(mpvMs));
    // The player's CPU time over mpv's on the same stream: at most 1.2 is the aim.
    Bench::report("playback_cpu_vs_mpv_ratio", median(ratios));
    Bench::report("playback_paused_cpu_ms", quietMs);
    Bench::report("filtered_playback_cpu_ms", median(filteredOurMs));
    Bench::report("filtered_mpv_cpu_ms", median(filteredMpvMs));
    // With even loudness and the equalizer on: at most 1.5 is the aim.
    Bench::report("filtered_playback_cpu_vs_mpv_ratio", median(filteredRatios));
    return 0;
}
