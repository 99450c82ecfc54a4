/*
 * Lets a test check both that an operation was requested and what the queue then does with it. The
 * queue is built from the player, so its pointer can only be set afterwards; until then, and again
 * once the queue is destroyed, the QPointer is null and calls reach the base class alone.
 */
#pragma once

#include "TBTestPlayer.h"

#include "downloads/TBDownloadQueue.h"

#include <QPointer>

// A TBTestPlayer that, like the main window, forwards the download operations
// to a download queue (after recording them).
class TBDownloadsTestPlayer : public TBTestPlayer {
    Q_OBJECT
public:
    using TBTestPlayer::TBTestPlayer;

    QPointer<TBDownloadQueue> queue;

    void addDownloadFromAudioItem(const TBAudioItemPtr &audioItem) override {
        TBTestPlayer::addDownloadFromAudioItem(audioItem);
        if (queue) {
            queue->addDownloadFromAudioItem(audioItem);
        }
    }
    void updateDownloadItem(TBDownloadItem *item) override {
        TBTestPlayer::updateDownloadItem(item);
        if (queue) {
            queue->updateDownloadItem(item);
        }
    }
    bool readyForStartDownload() override {
        const bool answer = TBTestPlayer::readyForStartDownload();
        // The base is asked even though its answer is dropped when there is a queue.
        return queue ? queue->readyForStartDownload() : answer;
    }
    void downloadCompleted() override {
        TBTestPlayer::downloadCompleted();
        if (queue) {
            queue->downloadCompleted();
        }
    }
    void updateDownloadsButtons() override {
        TBTestPlayer::updateDownloadsButtons();
        if (queue) {
            queue->updateDownloadsButtons();
        }
    }
};
