#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include "TBOneTrackCatalog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

// Small side-by-side benchmark harness: runs a body several times and reports
// the median wall time; figures are printed as "name: value" lines.
namespace Bench {

// Ends the benchmark with the reason, named by the program, and exit code 1.
[[noreturn]] inline void fail(const QString &message) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(message));
    std::exit(1);
}

#ifdef TB_SANDBOX_BIN
// Starts tunebox-sandbox in the folder work with a one-track catalogue (see
// above) and the mp3 cache shared by the benchmarks next to them; the first
// start makes the mp3 file. The track's mp3 address, or empty on failure.
inline QUrl startOneTrackSandbox(QProcess &sandbox, const QString &work, const QString &title, int duration,
                                 int kbps, const QStringList &extraArgs = {}) {
    const QString catalog = QDir(work).filePath("catalog.json");
    if (!writeOneTrackCatalog(catalog, title, duration, kbps))
        return {};
    const QString cacheDir = QDir(QCoreApplication::applicationDirPath()).filePath("bench-audio-cache");
    sandbox.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList arguments{"--port",    "0",     "--data",        QDir(work).filePath("data"),
                                "--catalog", catalog, "--audio-cache", cacheDir};
    sandbox.start(TB_SANDBOX_BIN, arguments + extraArgs);
    if (!sandbox.waitForStarted() || !sandbox.waitForReadyRead(300000))
        return {};
    return QUrl(QString::fromUtf8(sandbox.readLine()).trimmed() + "/audio/1_1.mp3");
}
#endif

// The middle value (the upper one of an even count).
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double medianMs(int runs, const std::function<void()> &body) {
    std::vector<double> times;
    times.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        body();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(std::move(times));
}

// Wall time since start(), and the longest gap between the ticks of a 10 ms timer on the GUI thread
// meanwhile: how long the window would have been unresponsive.
class StallMeter {
public:
    StallMeter() {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(10);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestGap = std::max(m_longestGap, now - m_lastTick);
            m_lastTick = now;
        });
    }
    void start() {
        m_lastTick = 0;
        m_longestGap = 0;
        m_clock.start();
        m_ticker.start();
    }
    double elapsedMs() const { return m_clock.nsecsElapsed() / 1e6; }
    double longestGapMs() const { return m_longestGap / 1e6; }

private:
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    qint64 m_longestGap = 0;
};

// One core kept busy by a child process while the object lives: a machine doing other work.
class CpuLoad {
public:
    CpuLoad() {
        m_process.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        if (!m_process.waitForStarted())
            fail(QStringLiteral("the CPU load did not start"));
    }
    ~CpuLoad() {
        m_process.kill();
        m_process.waitForFinished();
    }
    CpuLoad(const CpuLoad &) = delete;
    CpuLoad &operator=(const CpuLoad &) = delete;

private:
    QProcess m_process;
};

// The process and all its descendants, from /proc.
inline QList<qint64> processTree(qint64 root) {
    QHash<qint64, qint64> parentOf;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("PPid:"))
                parentOf.insert(pid, line.mid(5).trimmed().toLongLong());
        }
    }
    QList<qint64> tree;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        for (qint64 pid = it.key(); pid > 1; pid = parentOf.value(pid, 0)) {
            if (pid == root) {
                tree.append(it.key());
                break;
            }
        }
    }
    return tree;
}

// The sum of the lines "field N kB" of /proc/PID/file over every line of the
// file and every process of the tree: "status" and "VmRSS:" for the resident
// memory, "smaps_rollup" and "Pss:" for the proportional share.
inline qint64 treeMemoryKb(qint64 root, const char *file, const QByteArray &field) {
    qint64 total = 0;
    for (const qint64 pid : processTree(root)) {
        QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith(field))
                total += line.mid(field.size()).trimmed().split(' ').first().toLongLong();
        }
    }
    return total;
}

inline void report(const char *name, double value) {
    QTextStream out(stdout);
    out << name << ": " << QString::number(value, 'f', 3) << Qt::endl;
}

} // namespace Bench
