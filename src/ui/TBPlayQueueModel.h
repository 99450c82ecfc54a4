#pragma once

#include "player/TBPlayQueue.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

// The play queue as a table: the queued track now playing first (marked
// with "▶", isPlayingRow), then the waiting tracks in the order they will play, each
// with "artist – title" and its length. Rows of waiting tracks can be dragged
// to another place (moved within the queue, never copied) and moved or
// removed by their rows; the playing row stays where it is.
class TBPlayQueueModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TrackColumn, DurationColumn, ColumnCount };
    // What a drag of rows carries: their waiting indexes.
    static inline const QString rowsMimeType = QStringLiteral("application/x-tunebox-queue-rows");

    explicit TBPlayQueueModel(TBPlayQueue *queue, QObject *parent = nullptr);

    TBPlayQueue *queue() const { return m_queue; }
    bool isPlayingRow(int row) const;
    // The waiting index of a row, or -1 for the playing row and rows outside.
    qsizetype waitingIndex(int row) const;

    // Moves the waiting tracks of these rows one place up (step -1) or down
    // (+1) as a block, or removes them. Moves return the rows afterwards.
    QList<int> shiftRows(const QList<int> &rows, int step);
    void removeTrackRows(const QList<int> &rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    // Moves the dragged tracks before the drop row and reports them with
    // rowsMoved; the view has nothing left to remove.
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

Q_SIGNALS:
    // Tracks were dragged to these rows.
    void rowsMoved(const QList<int> &rows);

private:
    QList<qsizetype> waitingIndexes(const QList<int> &rows) const;
    QList<int> rowsOf(const QList<qsizetype> &indexes) const;
    int playingRows() const;

    QPointer<TBPlayQueue> m_queue;
};
