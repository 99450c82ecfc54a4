#pragma once

#include "TBTestPlayer.h"

#include "core/TBNetworkManager.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "ui/TBDownloadsModel.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>

// A queue on a temporary download folder, talking to the sandbox, and what
// the queue and its entries reported.
struct Downloads {
    TBTestPlayer player;
    TBDownloadQueue queue{&player};
    TBDownloadsModel model{&queue};
    QItemSelectionModel selection{&model};
    QTemporaryDir dir;
    QString folder;
    // The queue's entryChanged, completed and trackDownloadChanged, in order.
    QList<QPointer<TBDownloadItem>> changedEntries;
    int completions = 0;
    QList<TBAudioItemPtr> changedTracks;
    // The runningChanged reports of the entries added.
    int runningReports = 0;

    explicit Downloads(const QUrl &apiBase) : player(apiBase) {
        QObject::connect(&queue, &TBDownloadQueue::entryChanged, &queue,
                         [this](TBDownloadItem *entry) { changedEntries.append(entry); });
        QObject::connect(&queue, &TBDownloadQueue::completed, &queue, [this] { ++completions; });
        QObject::connect(&queue, &TBDownloadQueue::trackDownloadChanged, &queue,
                         [this](const TBAudioItemPtr &track) { changedTracks.append(track); });
        QObject::connect(&queue, &TBDownloadQueue::entryAdded, &queue, [this](TBDownloadItem *entry) {
            QObject::connect(entry, &TBDownloadItem::runningChanged, &queue, [this] { ++runningReports; });
        });
        folder = dir.path();
        queue.setDownloadsDirectory([this] { return folder; });
        queue.setSelectionModel(&selection);
        // What the search code does with the answer of a size probe.
        queue.setSizeProbeHandler([](const TBHeadResponse &, const QString &) {});
    }

    void selectItems(const QList<TBDownloadItem *> &items) {
        QItemSelection chosen;
        for (TBDownloadItem *item : items) {
            const int row = queue.rowOfItem(item);
            chosen.select(model.index(row, 0), model.index(row, TBDownloadsModel::ColumnCount - 1));
        }
        selection.select(chosen, QItemSelectionModel::ClearAndSelect);
    }

    QString statusTextOf(const TBDownloadItem *item) const {
        return model.index(queue.rowOfItem(item), TBDownloadsModel::DownloadBarColumn).data().toString();
    }
};
