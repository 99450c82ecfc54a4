#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

// Small side-by-side benchmark harness: runs a body several times and reports
// the median wall time; figures are printed as "name: value" lines.
namespace Bench {

// Writes a sandbox catalogue whose only user ("bench" / "bench") has one
// track of the given title, length and bitrate; false when it cannot be written.
inline bool writeOneTrackCatalog(const QString &path, const QString &title, int duration, int kbps) {
    const QJsonObject track{{"id", 1},      {"artist", "Bench"}, {"title", title}, {"duration", duration},
                            {"kbps", kbps}, {"date", 1717000000}};
    const QJsonObject user{{"id", 1},          {"first_name", "Bench"}, {"last_name", "User"},
                           {"login", "bench"}, {"password", "bench"},   {"tracks", QJsonArray{track}}};
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(QJsonDocument(QJsonObject{{"app_id", 1}, {"users", QJsonArray{user}}}).toJson()) > 0;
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
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline void report(const char *name, double value) {
    QTextStream out(stdout);
    out << name << ": " << QString::number(value, 'f', 3) << Qt::endl;
}

} // namespace Bench
