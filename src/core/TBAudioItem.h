#pragma once

#include "core/TBAudioItemFwd.h"

#include <QString>
#include <QStringView>

#include <compare>
#include <utility>

// One VK track as the program knows it: what the results table shows, what
// the player plays and what a download is made from. Result lists share the
// records through TBAudioItemPtr. A record knows nothing of its download: the
// download queue answers which entry is a track's (TBDownloadQueue::entryFor).
//
// The vkID is kept as the number it is the decimal text of (as VK's are),
// not as a text of its own; only another text (a leading zero, a number
// beyond 64 bits) is kept as given.
class TBAudioItem {
public:
    TBAudioItem() = default;
    // Texts given as temporaries are moved in, not copied.
    TBAudioItem(QString artist, QString title, qint64 duration, qint64 kbps, qint64 size, QString url,
                const QString &vkID, QString ownerId, bool addedToVK)
        : m_artist(std::move(artist)), m_title(std::move(title)), m_duration(duration), m_size(size),
          m_kbps(kbps), m_url(std::move(url)), m_ownerId(std::move(ownerId)), m_addedToVK(addedToVK) {
        setVkID(vkID);
    }

    // A vkID in the form that compares fast: its number, or the text of one
    // that is none (a view into the text it was made of). Equal keys are of
    // equal vkIDs; numbers stand before texts.
    struct VkIDKey {
        bool isNumber = false;
        qint64 number = 0;
        QStringView text;

        bool isEmpty() const { return !isNumber && text.isEmpty(); }
        friend bool operator==(const VkIDKey &a, const VkIDKey &b) {
            return a.isNumber == b.isNumber && (a.isNumber ? a.number == b.number : a.text == b.text);
        }
        friend std::strong_ordering operator<=>(const VkIDKey &a, const VkIDKey &b) {
            if (a.isNumber != b.isNumber)
                return a.isNumber ? std::strong_ordering::less : std::strong_ordering::greater;
            if (a.isNumber)
                return a.number <=> b.number;
            const int order = a.text.compare(b.text);
            return order < 0 ? std::strong_ordering::less
                             : (order > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
        }
    };
    // The key of a vkID's text, which must outlive it.
    static VkIDKey vkIDKeyOf(QStringView vkID);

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
    QString vkID() const;
    void setVkID(const QString &vkID);
    // The same from the number.
    void setVkNumber(qint64 number) {
        m_vkNumber = number;
        m_vkIDText = QString();
        m_vkIDIsNumber = true;
    }
    bool hasVkID() const { return m_vkIDIsNumber || !m_vkIDText.isEmpty(); }
    // The key of this track's vkID, valid while the track keeps it.
    VkIDKey vkIDKey() const { return {m_vkIDIsNumber, m_vkNumber, m_vkIDText}; }
    // Owner's id as decimal text; negative for a community.
    const QString &ownerId() const { return m_ownerId; }
    void setOwnerId(const QString &ownerId) { m_ownerId = ownerId; }
    // Address of the album's cover picture (from album.thumb, in the size the
    // decoder chose), or empty when the track has none.
    const QString &coverUrl() const { return m_coverUrl; }
    void setCoverUrl(const QString &url) { m_coverUrl = url; }
    // Added to the signed-in user's own list during this run.
    bool addedToVK() const { return m_addedToVK; }
    void setAddedToVK(bool added) { m_addedToVK = added; }

private:
    QString m_artist;
    QString m_title;
    qint64 m_duration = 0;
    qint64 m_size = 0;
    qint64 m_kbps = 0;
    QString m_url;
    // The vkID: m_vkNumber's decimal text when m_vkIDIsNumber, else m_vkIDText.
    qint64 m_vkNumber = 0;
    QString m_vkIDText;
    QString m_ownerId;
    QString m_coverUrl;
    bool m_vkIDIsNumber = false;
    bool m_addedToVK = false;
};
