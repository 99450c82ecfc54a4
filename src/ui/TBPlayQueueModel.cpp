/*
 * Presents a play queue to Qt views as a flat table and keeps no copy of its tracks: each answer
 * is read from the queue at the moment of the call. A row differs from a waiting index by one
 * while a queued track is playing, so calls from the view translate rows to indexes, let the queue
 * do the work, and translate the result back. The queue's changed signal resets the table, which
 * drops the view's selection; the rows returned or signalled after a move let the view select the
 * tracks again.
 */
#include "ui/TBPlayQueueModel.h"

#include "core/TBAudioItem.h"
#include "core/TBTextCleaner.h"
#include "player/TBPlayQueue.h"
#include "player/TBPlaybackMath.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include <algorithm>

TBPlayQueueModel::TBPlayQueueModel(TBPlayQueue *queue, QObject *parent)
    : QAbstractTableModel(parent), m_queue(queue) {
    // The queue is short: every change redraws it whole.
    if (m_queue)
        connect(m_queue, &TBPlayQueue::changed, this, [this] {
            beginResetModel();
            endResetModel();
        });
}

// The offset between rows and waiting indexes: 1 while a queued track is playing, otherwise 0. It
// may change with every change of the queue, so take it afresh and never keep it across one.
int TBPlayQueueModel::playingRows() const {
    return m_queue && m_queue->playing() ? 1 : 0;
}

bool TBPlayQueueModel::isPlayingRow(int row) const {
    return row == 0 && playingRows() == 1;
}

// While a track is playing, row 3 is index 2 and row 0 gives -1; with none playing, row 3 is index
// 3. A queue that is gone gives -1 too.
qsizetype TBPlayQueueModel::waitingIndex(int row) const {
    const qsizetype index = qsizetype(row) - playingRows();
    return m_queue && index >= 0 && index < m_queue->size() ? index : -1;
}

// Rows without a waiting track are skipped, so the result can be shorter than the input; a
// selection that includes the playing row acts on the other rows only.
QList<qsizetype> TBPlayQueueModel::waitingIndexes(const QList<int> &rows) const {
    QList<qsizetype> indexes;
    for (int row : rows) {
        if (const qsizetype index = waitingIndex(row); index >= 0)
            indexes.append(index);
    }
    return indexes;
}

QList<int> TBPlayQueueModel::rowsOf(const QList<qsizetype> &indexes) const {
    QList<int> rows;
    for (qsizetype index : indexes)
        rows.append(int(index) + playingRows());
    return rows;
}

// The rows are turned into indexes before the shift and the answer back into rows after it, each
// with the offset valid at that time.
QList<int> TBPlayQueueModel::shiftRows(const QList<int> &rows, int step) {
    return m_queue ? rowsOf(m_queue->shift(waitingIndexes(rows), step)) : QList<int>();
}

void TBPlayQueueModel::removeTrackRows(const QList<int> &rows) {
    if (m_queue)
        m_queue->remove(waitingIndexes(rows));
}

// A valid parent has no children, as the table is flat.
int TBPlayQueueModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid() || !m_queue)
        return 0;
    return int(m_queue->size()) + playingRows();
}

int TBPlayQueueModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TBPlayQueueModel::data(const QModelIndex &index, int role) const {
    // The row check matters: past it, any row but the playing one has a waiting index within the
    // queue, so at() below is never given -1.
    if (!index.isValid() || !m_queue || index.row() >= rowCount())
        return {};
    const bool playing = isPlayingRow(index.row());
    const TBAudioItemPtr track =
        playing ? m_queue->playing() : m_queue->tracks().at(waitingIndex(index.row()));
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == DurationColumn)
            return TBPlaybackMath::stringFromDuration(std::max<qint64>(0, track->duration()));
        return (playing ? QStringLiteral("▶ ") : QString()) +
               TBTextCleaner::clearForDesktop(track->artist()) + QStringLiteral(" – ") +
               TBTextCleaner::clearForDesktop(track->title());
    case Qt::ToolTipRole:
        //% "Playing now"
        return playing ? qtTrId("QUEUE_PLAYING") : QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() == DurationColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant TBPlayQueueModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    //% "Play queue"
    if (section == TrackColumn)
        return qtTrId("QUEUE_HEADER_TRACK");
    //% "Time"
    if (section == DurationColumn)
        return qtTrId("QUEUE_HEADER_TIME");
    return {};
}

Qt::ItemFlags TBPlayQueueModel::flags(const QModelIndex &index) const {
    // The invalid index stands for the area outside the rows; allowing drops there lets tracks be
    // dragged to the end.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (!isPlayingRow(index.row()))
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

Qt::DropActions TBPlayQueueModel::supportedDropActions() const {
    return Qt::MoveAction;
}

QStringList TBPlayQueueModel::mimeTypes() const {
    return {rowsMimeType};
}

QMimeData *TBPlayQueueModel::mimeData(const QModelIndexList &indexes) const {
    QList<int> rows;
    for (const QModelIndex &index : indexes)
        rows.append(index.row());
    // Written as qint64, since the width of qsizetype depends on the platform; dropMimeData must
    // read the same list type.
    QList<qint64> dragged;
    for (qsizetype index : waitingIndexes(rows))
        dragged.append(index);
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << dragged;
    auto *data = new QMimeData;
    data->setData(rowsMimeType, bytes);
    return data;
}

bool TBPlayQueueModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int, int,
                                       const QModelIndex &) const {
    return data && data->hasFormat(rowsMimeType) && action == Qt::MoveAction;
}

bool TBPlayQueueModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                    const QModelIndex &parent) {
    if (!m_queue || !canDropMimeData(data, action, row, column, parent))
        return false;
    QList<qint64> dragged;
    QDataStream stream(data->data(rowsMimeType));
    stream >> dragged;
    const QList<qsizetype> indexes(dragged.cbegin(), dragged.cend());
    // A drop on a row goes before it; below the last row, to the end.
    const int target = row >= 0 ? row : parent.isValid() ? parent.row() : rowCount();
    // With a track playing, a drop before row 4 goes before index 3. A drop above or on the
    // playing row gives -1, raised to 0, the front of the waiting tracks.
    const qsizetype before = std::max<qsizetype>(0, qsizetype(target) - playingRows());
    const QList<int> moved = rowsOf(m_queue->move(indexes, before));
    // Sent once the move has returned, so a reset it caused does not wipe the selection made from
    // these rows.
    Q_EMIT rowsMoved(moved);
    // Done here: the view must not remove the dragged rows afterwards.
    return false;
}
