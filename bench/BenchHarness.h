#pragma once

#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

// Small side-by-side benchmark harness: runs a body several times and reports
// the median wall time; figures are printed as "name: value" lines.
namespace Bench {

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
