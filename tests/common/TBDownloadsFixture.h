/*
 * Wires a test player, a download queue, its model and a selection together, so a test can select
 * downloads and read their status without a window. Player and queue refer to each other: the
 * queue is built from the player, which gets its pointer back in the constructor body.
 */
#pragma once

#include "TBDownloadsTestPlayer.h"

#include "core/TBNetworkManager.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "ui/TBDownloadsModel.h"

#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QUrl>

// A queue on a temporary download folder, talking to the sandbox.
struct Downloads {
    // Each member is built from the ones above it and destroyed before them, so keep this order.
    TBDownloadsTestPlayer player;
    TBDownloadQueue queue{&player, &player};
    TBDownloadsModel model{&queue};
    QItemSelectionModel selection{&model};
    QTemporaryDir dir;
    QString folder;

    explicit Downloads(const QUrl &apiBase) : player(apiBase) {
        player.queue = &queue;
        folder = dir.path();
        // The folder is looked up at each call, so a test may change it later.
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
