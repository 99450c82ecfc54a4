#pragma once

#include "core/TBAudioItemFwd.h"

#include <QObject>
#include <QPointer>
#include <QString>

class TBDownloadItem;

// One VK track as the program knows it: what the results table shows, what
// the player plays and what a download is made from. Result lists own the
// records through TBAudioItemPtr; the link to the download made from the
// track is non-owning and reads as absent once that download is released.
// Downloads are a higher layer than the record, so the link is held as a
// QObject and typed where it is read (callers include TBDownloadItem.h).
class TBAudioItem {
public:
    TBAudioItem() = default;

    // Makes a new record filled from the arguments (texts given as
    // temporaries are moved in, not copied).
    static TBAudioItemPtr initWithArtist(QString artist, QString title, qint64 duration, qint64 kbps,
                                         qint64 size, QString url, QString vkID, QString owner_id,
                                         bool addedToVK);

    const QString &artist() const { return m_artist; }
    void setArtist(const QString &artist) { m_artist = artist; }
    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    qint64 duration() const { return m_duration; }
    void setDuration(qint64 duration) { m_duration = duration; }
    // File size in bytes; 0 until known.
    qint64 size() const { return m_size; }
    void setSize(qint64 size) { m_size = size; }
    // Bitrate in kbit/s; 0 until known.
    qint64 kbps() const { return m_kbps; }
    void setKbps(qint64 kbps) { m_kbps = kbps; }
    // Address of the track's file without its query part (an HLS playlist's
    // address keeps it).
    const QString &url() const { return m_url; }
    void setUrl(const QString &url) { m_url = url; }
    // VK's own number of the track, as decimal text (without the owner).
    const QString &vkID() const { return m_vkID; }
    void setVkID(const QString &vkID) { m_vkID = vkID; }
    // Owner's id as decimal text; negative for a community.
    const QString &owner_id() const { return m_owner_id; }
    void setOwner_id(const QString &owner_id) { m_owner_id = owner_id; }
    // Address of the album's cover picture (from album.thumb, in the size the
    // decoder chose), or empty when the track has none.
    const QString &coverUrl() const { return m_coverUrl; }
    void setCoverUrl(const QString &url) { m_coverUrl = url; }
    // Added to the signed-in user's own list during this run.
    bool addedToVK() const { return m_addedToVK; }
    void setAddedToVK(bool added) { m_addedToVK = added; }
    // The download made from this track, or null.
    template <typename Download = TBDownloadItem> Download *downloadItem() const {
        return qobject_cast<Download *>(m_downloadItem.data());
    }
    bool hasDownloadItem() const { return !m_downloadItem.isNull(); }
    void setDownloadItem(QObject *item) { m_downloadItem = item; }

private:
    QString m_artist;
    QString m_title;
    qint64 m_duration = 0;
    qint64 m_size = 0;
    qint64 m_kbps = 0;
    QString m_url;
    QString m_vkID;
    QString m_owner_id;
    QString m_coverUrl;
    bool m_addedToVK = false;
    QPointer<QObject> m_downloadItem;
};
