#pragma once

#include "core/TBAudioItemFwd.h"

#include <QByteArrayView>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <string_view>

class TBDownloadItem;
namespace simdjson::dom {
class element;
}

// Turns VK's parsed answers into track records: audio lists, wall posts with
// their audio attachments and the posts they share, a list's total count and
// the owner id behind a screen name. It links each new record to a download
// of the same track and asks for a size probe for every other record.
//
// Its collaborators are given as callables, so it needs no window:
// - the error check reports (and shows) an error carried by the answer;
// - the download list is read on every decoding, in its order;
// - the queue narrowing sets the shared HTTP client to one request at a time;
// - the size probe is started for every new record that has no download.
// Any of them may be left unset: no error, no downloads, nothing done.
//
// Values that are absent or of the wrong kind never fail the decoding:
// - a whole number (duration, count) must be a JSON number within the 32-bit
//   range; fractions are cut toward zero; anything else reads as 0;
// - an id ("id", "owner_id", "object_id") is a whole JSON number within the
//   64-bit range, written in decimal, or a text of decimal digits with an
//   optional leading "-", taken as is; anything else reads as absent (empty);
// - texts ("artist", "title", "url") that are not JSON strings read as empty;
// - the album's cover (album.thumb, one "photo_<edge length>" address per
//   size) is kept as one address, see coverUrlFromJSON; a cover that is
//   absent or unreadable leaves the track without one;
// - an element, attachment or shared post that is not an object is skipped,
//   and so is an audio attachment without an audio object.
//
// The tracks of one answer share one copy of each artist, owner id and cover
// address: a list of thousands holds each of them once.
//
// An answer can also be decoded from its bytes (audioItemsFromAnswer), with
// simdjson instead of Qt's JSON classes and with the same records out. Where
// simdjson reads the bytes otherwise than Qt would (it refuses some texts Qt
// takes) or the answer carries an error, it leaves the answer to the caller,
// who then parses it the usual way.
class TBAudioDecoder {
public:
    using ErrorCheck = std::function<bool(const QJsonObject &response)>;
    using DownloadList = std::function<QList<TBDownloadItem *>()>;
    using QueueNarrowing = std::function<void()>;
    using SizeProbe = std::function<void(const TBAudioItemPtr &item)>;

    TBAudioDecoder() = default;
    TBAudioDecoder(ErrorCheck errorCheck, DownloadList downloads, QueueNarrowing narrowQueue,
                   SizeProbe sizeProbe);

    void setErrorCheck(ErrorCheck errorCheck) { m_errorCheck = std::move(errorCheck); }
    void setDownloadList(DownloadList downloads) { m_downloads = std::move(downloads); }
    void setQueueNarrowing(QueueNarrowing narrowQueue) { m_narrowQueue = std::move(narrowQueue); }
    void setSizeProbe(SizeProbe sizeProbe) { m_sizeProbe = std::move(sizeProbe); }

    // An audio or wall answer in, new records out (possibly none), at most
    // maximumItems of them (the first ones; -1: all): an answer holding more
    // tracks than were asked for is cut there before anything is probed.
    // Records linked to a download take its size and bitrate; the others are
    // probed.
    QList<TBAudioItemPtr> audioItemsFromJSON(const QJsonObject &response, qsizetype maximumItems = -1) const;
    // The same from the answer's bytes, with its total count (see
    // audioItemsTotalCountFromJSON). False, and nothing done, for an answer
    // that simdjson does not take as a JSON object or that has an "error":
    // parse it then, and take audioItemsFromJSON.
    bool audioItemsFromAnswer(const QByteArray &answer, QList<TBAudioItemPtr> *items, qint32 *totalCount,
                              qsizetype maximumItems = -1) const;
    // One VK audio object in, one new record out, linked to the first download
    // of the list with the same vkID (that download's back-link moves to it).
    TBAudioItemPtr audioItemFromJSONItem(const QJsonObject &item) const;
    // The total count VK reports for the requested list; 0 when absent.
    static qint32 audioItemsTotalCountFromJSON(const QJsonObject &response);
    // The owner id behind a "utils.resolveScreenName" answer: the user's
    // number, the community's number with a leading "-", "1" when nothing was
    // found and "id1" when the answer has no "response" at all.
    static QString vkIdFromJSON(const QJsonObject &response);

    // Edge length in pixels of the cover picture a track keeps: large enough
    // for the desktop's notifications and media controls, which the player
    // panel scales down.
    static constexpr int coverPixels = 300;
    // The address of the cover in an album object: of the smallest size of at
    // least coverPixels, else of the largest size there is. Only http and
    // https addresses count; empty when there is none.
    static QString coverUrlFromJSON(const QJsonValue &album);

    // The readings described above, for callers decoding other answers.
    static qint32 int32Value(const QJsonValue &value);
    static QString idText(const QJsonValue &value);

    // A cover candidate of an album's thumb: its key and, when the value is a
    // text, the address.
    struct CoverCandidate {
        QString key;
        bool isText = false;
        QString url;
    };
    // The cover of coverUrlFromJSON among the thumb's entries, in the order of their keys.
    static QString bestCover(const QList<CoverCandidate> &candidates);

    // What a record is made of, read from one VK audio object.
    struct Fields {
        QString artist;
        QString title;
        qint32 duration = 0;
        QString url;
        QString vkID;
        QString ownerId;
        bool hasAlbum = false;
        QString coverUrl;
        bool shared = false; // the artist, owner and cover are already shared texts
    };

private:
    // One copy of each text that the tracks of an answer share: an artist, an
    // owner, an album's cover.
    class SharedTexts {
    public:
        QString take(QString text);
        // The same for a text as UTF-8 bytes (kept by the caller while this
        // lives) and for the decimal text of a number.
        QString takeUtf8(std::string_view text);
        QString takeNumber(qint64 number);
        // Room for the texts of this many tracks.
        void reserve(qsizetype tracks) { m_byBytes.reserve(tracks); }

    private:
        QSet<QString> m_texts;
        QHash<QByteArrayView, QString> m_byBytes;
        QHash<qint64, QString> m_byNumber;
    };

    static Fields fieldsOf(const QJsonObject &item);
    TBAudioItemPtr decodeItem(const QJsonObject &item, const QList<TBDownloadItem *> &downloads,
                              SharedTexts &texts) const;
    TBAudioItemPtr makeItem(Fields fields, const QList<TBDownloadItem *> &downloads,
                            SharedTexts &texts) const;
    // The queue narrowing and the downloads' sizes or the probes of a decoded list.
    // Cuts the list to maximumItems (-1: no limit), narrows the queue and
    // starts the probes.
    void finishList(QList<TBAudioItemPtr> &items, qsizetype maximumItems) const;
    static bool full(const QList<TBAudioItemPtr> &items, qsizetype maximumItems);
    void appendAudioAttachments(const QJsonValue &attachments, const QList<TBDownloadItem *> &downloads,
                                SharedTexts &texts, QList<TBAudioItemPtr> &out) const;
    class FastPath;
    void appendAudioAttachments(simdjson::dom::element attachments, const QList<TBDownloadItem *> &downloads,
                                SharedTexts &texts, QList<TBAudioItemPtr> &out) const;

    ErrorCheck m_errorCheck;
    DownloadList m_downloads;
    QueueNarrowing m_narrowQueue;
    SizeProbe m_sizeProbe;
};
