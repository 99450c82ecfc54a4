#pragma once

#include "core/TBAudioItemFwd.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <string_view>

namespace simdjson::dom {
class element;
}

// Turns VK's parsed answers into track records: audio lists, wall posts with
// their audio attachments and the posts they share, a list's total count and
// the owner id behind a screen name. Decoding is JSON in, tracks and counts
// out: it reports nothing, looks at no download and starts nothing. VK's JSON
// names ("owner_id", "album", ...) stop here.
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
    // An audio or wall answer in, new records out (possibly none), at most
    // maximumItems of them (the first ones; -1: all): an answer holding more
    // tracks than were asked for is cut there. An answer that carries an
    // "error" is the caller's to check first. `listed`, when given, tells
    // whether the answer held a list of items at all (it may be empty).
    static QList<TBAudioItemPtr> audioItemsFromJSON(const QJsonObject &response, qsizetype maximumItems = -1,
                                                    bool *listed = nullptr);
    // The same from the answer's bytes, with its total count (see
    // audioItemsTotalCountFromJSON). False, and nothing done, for an answer
    // that simdjson does not take as a JSON object or that has an "error":
    // parse it then, and take audioItemsFromJSON.
    static bool audioItemsFromAnswer(const QByteArray &answer, QList<TBAudioItemPtr> *items,
                                     qint32 *totalCount, qsizetype maximumItems = -1, bool *listed = nullptr);
    // One VK audio object in, one new record out.
    static TBAudioItemPtr audioItemFromJSONItem(const QJsonObject &item);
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
        bool vkIDIsNumber = false; // then vkNumber is the vkID
        qint64 vkNumber = 0;
        QString ownerId;
        bool hasAlbum = false;
        QString coverUrl;
        // Read from the bytes: the artist, owner and cover are shared texts
        // already, and the address is cut as makeItem would cut it.
        bool prepared = false;
    };

private:
    // One copy of each text that the tracks of an answer share: an artist, an
    // owner, an album's cover.
    class SharedTexts;

    static Fields fieldsOf(const QJsonObject &item);
    static TBAudioItemPtr decodeItem(const QJsonObject &item, SharedTexts &texts);
    static TBAudioItemPtr makeItem(Fields fields, SharedTexts &texts);
    // Cuts a decoded list to maximumItems (-1: no limit): a post's
    // attachments may have gone past it.
    static void cutList(QList<TBAudioItemPtr> &items, qsizetype maximumItems);
    static bool full(const QList<TBAudioItemPtr> &items, qsizetype maximumItems);
    static void appendAudioAttachments(const QJsonValue &attachments, SharedTexts &texts,
                                       QList<TBAudioItemPtr> &out);
    class FastPath;
    static void appendAudioAttachments(simdjson::dom::element attachments, SharedTexts &texts,
                                       QList<TBAudioItemPtr> &out);
};
