#pragma once

#include "BenchHarness.h"

#include "core/TBNetworkManager.h"
#include "core/TBServices.h"
#include "downloads/TBDownloadQueue.h"

#include <QTextStream>
#include <QUrl>

#include <functional>

namespace Bench {
inline QTextStream &err() {
    static QTextStream stream(stderr);
    return stream;
}
} // namespace Bench

// The window side of the benchmarks, reduced to what they use: the shared
// services (a client of its own, or one set by the benchmark).
class BenchPlayer : public TBServices {
public:
    explicit BenchPlayer(const QUrl &apiBase = QUrl()) : TBServices(apiBase) {
        QObject::connect(this, &TBServices::errorReported, this, [this](const TBError &error) {
            ++errors;
            if (onError)
                onError(error);
        });
    }

    // Called for every reported error.
    std::function<void(const TBError &)> onError;
    int errors = 0;
};

// A download queue as the window runs it, writing into folder; any reported
// failure ends the benchmark.
struct BenchQueue {
    explicit BenchQueue(const QString &folder) : queue(&player) {
        player.onError = [](const TBError &error) {
            Bench::fail(QStringLiteral("download failed: %1 %2").arg(error.code()).arg(error.description));
        };
        queue.setDownloadsDirectory([folder] { return folder; });
    }

    BenchPlayer player;
    TBDownloadQueue queue;
};
