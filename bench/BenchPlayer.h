#pragma once

#include "core/TBErrorReporter.h"
#include "core/TBNetworkManager.h"
#include "core/TBPlayer.h"
#include "downloads/TBDownloadQueue.h"
#include "ui/TBAlertView.h"

#include <QTextStream>
#include <QUrl>

#include <functional>

namespace Bench {
inline QTextStream &err() {
    static QTextStream stream(stderr);
    return stream;
}
} // namespace Bench

// The window side of the benchmarks, reduced to what they use: a shared
// client (its own, or one set by the benchmark), a banner, and, when a queue
// is set, the download operations.
class BenchPlayer : public TBPlayer {
public:
    explicit BenchPlayer(const QUrl &apiBase = QUrl()) : m_own(apiBase), m_network(&m_own) {}

    TBDownloadQueue *queue = nullptr;
    // Called for every reported error; by default the banner shows it.
    std::function<void(const TBError &)> onError;
    int errors = 0;

    void playFromActionsCell(const TBActionsCellRef &) override {}
    void stopMusic() override {}
    void addDownloadFromAudioItem(const TBAudioItemPtr &audioItem) override {
        if (queue)
            queue->addDownloadFromAudioItem(audioItem);
    }
    void updateDownloadItem(TBDownloadItem *item) override {
        if (queue)
            queue->updateDownloadItem(item);
    }
    void updateAudioItem(const TBAudioItemPtr &) override {}
    bool readyForStartDownload() override { return queue && queue->readyForStartDownload(); }
    void downloadCompleted() override {
        if (queue)
            queue->downloadCompleted();
    }
    void updateDownloadsButtons() override {
        if (queue)
            queue->updateDownloadsButtons();
    }
    bool isCurrentAudioRow(int) const override { return false; }
    void showError(const TBError &error, TBErrorType type) override {
        ++errors;
        if (onError)
            onError(error);
        else
            TBErrorReporter::showError(error, type, &m_alert);
    }
    TBNetworkManager *networkManager() override { return m_network; }
    void setNetworkManager(TBNetworkManager *manager) override { m_network = manager ? manager : &m_own; }
    TBAlertView *alertView() const override { return const_cast<TBAlertView *>(&m_alert); }
    void setAlertView(TBAlertView *) override {}
    bool internetAvailable() const override { return true; }
    void setInternetAvailable(bool) override {}

private:
    TBAlertView m_alert;
    TBNetworkManager m_own;
    TBNetworkManager *m_network = nullptr;
};
