#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QTimer>

#include <optional>

class TBDownloadItem;
class TBDownloadQueue;

// The download table's data: one row per entry of the queue's list (newest
// first) and the columns "DownloadBar", "File", "Duration", "Kbps", "Size".
// The progress column carries, besides its status text, the bar's filled
// fraction and colours for the delegate that paints it. A running entry's
// File cell also tells its speed and time left (TBTextCellDelegate::AsideRole),
// refreshed every second while entries run, so a stalled one is seen to slow.
class TBDownloadsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DownloadBarColumn, FileColumn, DurationColumn, KbpsColumn, SizeColumn, ColumnCount };
    enum Role {
        // float: the filled fraction of the bar, 0 to 1 (0 when the size is unknown).
        ProgressRole = Qt::UserRole + 1,
        // QColor: the whole bar.
        EmptyColorRole,
        // QColor: the filled part; invalid when no bar is drawn.
        BarColorRole,
        // quint64: the entry's DownloadStatus.
        StatusRole,
    };

    explicit TBDownloadsModel(TBDownloadQueue *queue, QObject *parent = nullptr);

    // The identifier of a column ("DownloadBar", "File", ...) and back (-1).
    static QString columnIdentifier(int column);
    static int columnForIdentifier(const QString &identifier);

    // The cell texts of one entry.
    static QString statusText(const TBDownloadItem &item);
    static float progress(const TBDownloadItem &item);
    static QColor emptyColor(const TBDownloadItem &item);
    static QColor barColor(const TBDownloadItem &item);
    // The full path with "Use Full Paths" on, else the file name.
    static QString fileText(const TBDownloadItem &item);
    static QString durationText(qint64 duration);
    static QString kbpsText(qint64 kbps);
    static QString sizeText(qint64 size);
    // "210 KB/s", "1.4 MB/s" and "0:42 left", "1:02:05 left", numbers and
    // units in the window's language.
    static QString speedText(double bytesPerSecond);
    static QString timeLeftText(qint64 seconds);
    // A running entry's speed and time left ("210 KB/s · 0:42 left"); empty
    // for one that does not run or whose speed is not known yet.
    static QString transferText(const TBDownloadItem &item);
    // Both for a whole set of transfers going at once: their speeds added up,
    // and the time until the last one ends at that speed.
    static QString transferText(std::optional<double> bytesPerSecond, qint64 bytesLeft);

    // How often the running entries' speeds are told again.
    void setRefreshInterval(int ms) { m_refresh.setInterval(ms); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    TBDownloadItem *itemAt(int row) const;

private:
    // Redraws the File column of every row ("Use Full Paths" changed).
    void reloadFileColumn();
    // Tells the running entries' speeds again; stops once none runs.
    void refreshRunningRows();

    TBDownloadQueue *m_queue;
    QTimer m_refresh;
};
