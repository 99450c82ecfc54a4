#pragma once

#include "search/TBAudioItemFwd.h"

#include <QObject>
#include <QString>
#include <QUrl>

class TBPlayer;

enum DownloadStatus : quint64 {
    DownloadStatusConnecting = 0,
    DownloadStatusInQueue = 1,
    DownloadStatusDownloading = 2,
    DownloadStatusPaused = 3,
    DownloadStatusCompleted = 4,
    DownloadStatusFileNotFound = 5,
};

// One entry of the download list: the transfer of one track's file into the
// download folder. The list owns the items; links to tracks are weak.
class TBDownloadItem : public QObject {
    Q_OBJECT
public:
    explicit TBDownloadItem(QObject *parent = nullptr);
    ~TBDownloadItem() override;

    QUrl path() const { return m_path; }
    void setPath(const QUrl &path) { m_path = path; }
    qint64 duration() const { return m_duration; }
    void setDuration(qint64 duration) { m_duration = duration; }
    qint64 sizeDownloaded() const { return m_sizeDownloaded; }
    void setSizeDownloaded(qint64 size) { m_sizeDownloaded = size; }
    qint64 size() const { return m_size; }
    void setSize(qint64 size) { m_size = size; }
    qint64 kbps() const { return m_kbps; }
    void setKbps(qint64 kbps) { m_kbps = kbps; }
    QString url() const { return m_url; }
    void setUrl(const QString &url) { m_url = url; }
    DownloadStatus status() const { return m_status; }
    void setStatus(DownloadStatus status) { m_status = status; }
    TBPlayer *delegate() const { return m_delegate; }
    void setDelegate(TBPlayer *delegate) { m_delegate = delegate; }
    TBAudioItemPtr audioItem() const { return m_audioItem.lock(); }
    void setAudioItem(const TBAudioItemPtr &item) { m_audioItem = item; }
    QString vkID() const { return m_vkID; }
    void setVkID(const QString &vkID) { m_vkID = vkID; }

private:
    QUrl m_path;
    qint64 m_duration = 0;
    qint64 m_sizeDownloaded = 0;
    qint64 m_size = 0;
    qint64 m_kbps = 0;
    QString m_url;
    DownloadStatus m_status = DownloadStatusConnecting;
    TBPlayer *m_delegate = nullptr;
    TBAudioItemWeak m_audioItem;
    QString m_vkID;
};
