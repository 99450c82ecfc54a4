/*
 * Presents the download queue as a table without keeping a copy: row counts and cell values are
 * read from the queue's list whenever a view asks. The queue's signals before and after a change
 * become the begin and end calls that Qt's models require, so they must arrive in pairs around the
 * change. A changed entry refreshes its progress cell at once, while a repeating timer refreshes
 * the speed shown in the File cells of running entries. The static functions turn one entry or
 * number into text or colour and need no model.
 */
#include "ui/TBDownloadsModel.h"

#include "core/TBSettingValue.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "player/TBPlaybackMath.h"
#include "ui/TBColor.h"
#include "ui/TBTextCellDelegate.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace {

// Must follow the order of the Column enum, because the column number is the index here.
const char *const kIdentifiers[TBDownloadsModel::ColumnCount] = {"DownloadBar", "File", "Duration", "Kbps",
                                                                 "Size"};

// Counts 1024 * 1024 bytes to the megabyte: 1572864 bytes give 1.5.
float megabytes(qint64 bytes) {
    return static_cast<float>(bytes) / 1024.0f / 1024.0f;
}

} // namespace

TBDownloadsModel::TBDownloadsModel(TBDownloadQueue *queue, QObject *parent)
    : QAbstractTableModel(parent), m_queue(queue) {
    connect(new TBSettingValue<bool>(TBSettings::UseFullPaths, this), &TBLiveSetting::changed, this,
            &TBDownloadsModel::reloadFileColumn);
    // The begin call has to come while the list is still unchanged, and the end call after it,
    // because rowCount reads the queue's list directly.
    connect(queue, &TBDownloadQueue::rowAboutToBeInserted, this,
            [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connect(queue, &TBDownloadQueue::rowInserted, this, [this](int) { endInsertRows(); });
    connect(queue, &TBDownloadQueue::rowAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
    connect(queue, &TBDownloadQueue::rowRemoved, this, [this](int) { endRemoveRows(); });
    connect(queue, &TBDownloadQueue::listAboutToBeReset, this, [this] { beginResetModel(); });
    connect(queue, &TBDownloadQueue::listReset, this, [this] { endResetModel(); });
    // The timer is started only when idle: restarting it on every change would keep pushing the
    // tick back, and changes arriving faster than the interval would hold it off altogether.
    connect(queue, &TBDownloadQueue::entryChanged, this, [this](TBDownloadItem *entry) {
        const QModelIndex cell = index(m_queue->rowOfItem(entry), DownloadBarColumn);
        Q_EMIT dataChanged(cell, cell);
        // Its speed is told on the next tick.
        if (!m_refresh.isActive())
            m_refresh.start();
    });
    m_refresh.setInterval(1000);
    connect(&m_refresh, &QTimer::timeout, this, &TBDownloadsModel::refreshRunningRows);
}

void TBDownloadsModel::refreshRunningRows() {
    bool running = false;
    for (int row = 0; row < rowCount(); ++row) {
        if (itemAt(row)->status() != DownloadStatusDownloading)
            continue;
        running = true;
        // Naming the one role tells views that the file name itself has not changed.
        Q_EMIT dataChanged(index(row, FileColumn), index(row, FileColumn), {TBTextCellDelegate::AsideRole});
    }
    // With nothing running the timer rests until the next entryChanged starts it again.
    if (!running)
        m_refresh.stop();
}

QString TBDownloadsModel::columnIdentifier(int column) {
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kIdentifiers[column]) : QString();
}

int TBDownloadsModel::columnForIdentifier(const QString &identifier) {
    for (int column = 0; column < ColumnCount; ++column) {
        if (identifier == QLatin1String(kIdentifiers[column])) {
            return column;
        }
    }
    return -1;
}

float TBDownloadsModel::progress(const TBDownloadItem &item) {
    // A size of 0 means it is not known yet; this also keeps the division below from dividing by
    // zero.
    if (item.size() == 0) {
        return 0.0f;
    }
    return static_cast<float>(item.sizeDownloaded()) / static_cast<float>(item.size());
}

QString TBDownloadsModel::statusText(const TBDownloadItem &item) {
    switch (item.status()) {
    case DownloadStatusInQueue:
        return tbFormat("In queue");
    case DownloadStatusConnecting:
        return tbText("Connecting...");
    case DownloadStatusDownloading:
        // With 1572864 of 6291456 bytes loaded, the numbers are 1.50 and 25. The percentage is
        // rounded to a whole number, so it can read 100 shortly before the end.
        return tbFormat("%.2f Mb [%.0f%%]", megabytes(item.sizeDownloaded()), progress(item) * 100.0f);
    case DownloadStatusPaused:
        return tbFormat("Pause %.2f Mb [%.0f%%]", megabytes(item.sizeDownloaded()), progress(item) * 100.0f);
    case DownloadStatusCompleted:
        return tbFormat("%.2f Mb", megabytes(item.size()));
    case DownloadStatusFileNotFound:
        return tbText("File not found");
    }
    // Reached only by a status value outside the cases above.
    return tbText("In queue");
}

QColor TBDownloadsModel::emptyColor(const TBDownloadItem &item) {
    return pxColorWithHexValue(item.status() == DownloadStatusFileNotFound ? QStringLiteral("D1868F")
                                                                           : QStringLiteral("CDD5DA"));
}

QColor TBDownloadsModel::barColor(const TBDownloadItem &item) {
    switch (item.status()) {
    case DownloadStatusDownloading:
        return pxColorWithHexValue(QStringLiteral("0099DC"));
    case DownloadStatusPaused:
        return pxColorWithHexValue(QStringLiteral("CEDC00"));
    case DownloadStatusCompleted:
        return pxColorWithHexValue(QStringLiteral("4CDC00"));
    // Queued, connecting and not-found entries get an invalid colour, which the progress cell
    // takes as nothing to fill.
    default:
        return QColor();
    }
}

QString TBDownloadsModel::fileText(const TBDownloadItem &item) {
    const QString path = item.localPath();
    if (TBSettings::integerValue(TBSettings::UseFullPaths) != 0) {
        return path;
    }
    return QFileInfo(path).fileName();
}

QString TBDownloadsModel::durationText(qint64 duration) {
    // Taken as a 32-bit number, as the column always has; never negative.
    const qint32 seconds = static_cast<qint32>(duration);
    // The cut to 32 bits can turn a huge value negative: 3000000000 becomes -1294967296 and is
    // shown as 0.
    return TBPlaybackMath::stringFromDuration(seconds < 0 ? 0 : seconds);
}

QString TBDownloadsModel::kbpsText(qint64 kbps) {
    return QStringLiteral("%1 kbps").arg(kbps);
}

QString TBDownloadsModel::sizeText(qint64 size) {
    return tbFormat("%.2f Mb", megabytes(size));
}

QString TBDownloadsModel::speedText(double bytesPerSecond) {
    const QLocale locale(TBTranslations::installedLanguage());
    const double kilobytes = bytesPerSecond / 1024.0;
    // The unit is chosen before rounding: 215040 bytes per second are 210 KB, while 1468006 are
    // 1433.6 KB and so shown as 1.4 MB.
    if (kilobytes < 1024.0)
        //% "%@ KB/s"
        return tbFormat("SPEED_KB", locale.toString(qRound64(kilobytes)));
    //% "%@ MB/s"
    return tbFormat("SPEED_MB", locale.toString(kilobytes / 1024.0, 'f', 1));
}

QString TBDownloadsModel::timeLeftText(qint64 seconds) {
    // 3725 seconds split into 1, 2 and 5 and give "1:02:05". Below an hour the minutes are not
    // padded, so 42 seconds give "0:42".
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const QString clock =
        hours > 0 ? QStringLiteral("%1:%2:%3")
                        .arg(hours)
                        .arg(minutes, 2, 10, QLatin1Char('0'))
                        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                  : QStringLiteral("%1:%2").arg(minutes).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    //% "%@ left"
    return tbFormat("TIME_LEFT", clock);
}

QString TBDownloadsModel::transferText(const TBDownloadItem &item) {
    if (item.status() != DownloadStatusDownloading)
        return QString();
    // The -1 stands for an unknown size, which leaves the speed without a time left.
    return transferText(item.rate().bytesPerSecond(),
                        item.size() > 0 ? item.size() - item.sizeDownloaded() : -1);
}

QString TBDownloadsModel::transferText(std::optional<double> bytesPerSecond, qint64 bytesLeft) {
    // No value means the speed is not known yet and gives no text, whereas a known speed of 0 is
    // still shown, without a time.
    if (!bytesPerSecond)
        return QString();
    QString text = speedText(*bytesPerSecond);
    // A speed of 0 would make the division meaningless. Rounding up keeps "0:00" for when nothing
    // is left: 1000 bytes at 300 per second take 3.33 seconds and are shown as 4.
    if (*bytesPerSecond > 0 && bytesLeft >= 0)
        text += QStringLiteral(" · ") + timeLeftText(qint64(std::ceil(double(bytesLeft) / *bytesPerSecond)));
    return text;
}

TBDownloadItem *TBDownloadsModel::itemAt(int row) const {
    const QList<TBDownloadItem *> &downloads = m_queue->downloads();
    // A row outside the list gives null, which data() turns into an empty value.
    return row >= 0 && row < downloads.size() ? downloads.at(row) : nullptr;
}

int TBDownloadsModel::rowCount(const QModelIndex &parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_queue->downloads().size());
}

int TBDownloadsModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TBDownloadsModel::data(const QModelIndex &index, int role) const {
    const TBDownloadItem *item = index.isValid() ? itemAt(index.row()) : nullptr;
    if (!item) {
        return QVariant();
    }
    const int column = index.column();
    // Answered before the columns are told apart, as it holds for all of them: white on the bar,
    // black elsewhere.
    if (role == Qt::ForegroundRole) {
        return QColor(column == DownloadBarColumn ? Qt::white : Qt::black);
    }
    if (column == DownloadBarColumn) {
        switch (role) {
        case Qt::DisplayRole:
            return statusText(*item);
        case ProgressRole:
            return progress(*item);
        case EmptyColorRole:
            return emptyColor(*item);
        case BarColorRole:
            return barColor(*item);
        case StatusRole:
            return static_cast<quint64>(item->status());
        default:
            return QVariant();
        }
    }
    // Has to come before the check below, which turns away every role but the display text.
    if (column == FileColumn && role == TBTextCellDelegate::AsideRole) {
        return transferText(*item);
    }
    if (role != Qt::DisplayRole) {
        return QVariant();
    }
    switch (column) {
    case FileColumn:
        return fileText(*item);
    case DurationColumn:
        return durationText(item->duration());
    case KbpsColumn:
        return kbpsText(item->kbps());
    case SizeColumn:
        return sizeText(item->size());
    default:
        return QVariant();
    }
}

QVariant TBDownloadsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The vertical header gets no text from here either.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) {
        return QVariant();
    }
    // In the order of the Column enum, like kIdentifiers.
    static const char *const kTitles[ColumnCount] = {"COLUMN_PROGRESS", "COLUMN_FILE", "COLUMN_DURATION",
                                                     "COLUMN_KBPS", "COLUMN_SIZE"};
    return tbText(kTitles[section]);
}

void TBDownloadsModel::reloadFileColumn() {
    // An empty table has no last row to name in the signal.
    if (rowCount() > 0) {
        Q_EMIT dataChanged(index(0, FileColumn), index(rowCount() - 1, FileColumn));
    }
}
