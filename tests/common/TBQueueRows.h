#pragma once

#include "downloads/TBDownloadQueue.h"

#include <QAbstractListModel>

// The rows of a download queue as a one-column model, for a selection over
// them without the download table's own model: row i is downloads()[i], and
// the model follows the queue's row reports as the table's does.
//
//     TBDownloadQueue queue(&services);
//     TBQueueRows rows(&queue);
//     QItemSelectionModel selection(&rows);
//     queue.setSelectionModel(&selection);
class TBQueueRows : public QAbstractListModel {
public:
    explicit TBQueueRows(TBDownloadQueue *queue) : m_queue(queue) {
        connect(queue, &TBDownloadQueue::rowAboutToBeInserted, this,
                [this](int row) { beginInsertRows(QModelIndex(), row, row); });
        connect(queue, &TBDownloadQueue::rowInserted, this, [this](int) { endInsertRows(); });
        connect(queue, &TBDownloadQueue::rowAboutToBeRemoved, this,
                [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
        connect(queue, &TBDownloadQueue::rowRemoved, this, [this](int) { endRemoveRows(); });
        connect(queue, &TBDownloadQueue::listAboutToBeReset, this, [this] { beginResetModel(); });
        connect(queue, &TBDownloadQueue::listReset, this, [this] { endResetModel(); });
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(m_queue->downloads().size());
    }
    QVariant data(const QModelIndex &, int) const override { return {}; }

private:
    TBDownloadQueue *m_queue;
};
