/*
 * Turns JSON answers into lists of audio items along two paths that read tracks by the same rules:
 * audioItemsFromJSON() over Qt's QJsonObject, and audioItemsFromAnswer() over the raw bytes with
 * simdjson. Both collect a track's values in a Fields, from which makeItem() builds the item; its
 * prepared flag tells whether the address is already cut and the texts already shared. A list
 * takes bare tracks as well as the audio attached to posts and to the posts they copy, up to a
 * maximum. A rule changed on one path has to be changed on the other, or the same answer gives
 * different items.
 */
#include "search/TBAudioDecoder.h"

#include "core/TBAudioItem.h"

#include <QJsonArray>

#include <QSet>

#include <simdjson.h>
#include <tsl/robin_map.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Keys for the QJsonObject path. The simdjson path spells its keys out as literals, so a change
// here needs the same change there.
const QLatin1String kResponse("response");
const QLatin1String kItems("items");
const QLatin1String kCount("count");
const QLatin1String kDuration("duration");
const QLatin1String kPostType("post_type");
const QLatin1String kAttachments("attachments");
const QLatin1String kCopyHistory("copy_history");
const QLatin1String kType("type");
const QLatin1String kAudio("audio");
const QLatin1String kId("id");
const QLatin1String kOwnerId("owner_id");
const QLatin1String kUrl("url");
const QLatin1String kArtist("artist");
const QLatin1String kTitle("title");
const QLatin1String kObjectId("object_id");
const QLatin1String kAlbum("album");
const QLatin1String kThumb("thumb");
const QLatin1String kPhotoPrefix("photo_");

// An optional minus and at least one ASCII digit: "-45" and "007" pass, while "", "-", "+5" and "
// 5" do not. The range is not checked, so a text of thirty digits passes too.
bool isDecimalText(const QString &text) {
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The readings of Qt's JSON values (toString, toDouble, toInteger, toObject,
// toArray) on simdjson's, and for each key the last of its entries, as a
// parsed QJsonObject keeps it.
using Element = simdjson::dom::element;
using ElementType = simdjson::dom::element_type;

// A text from its UTF-8 bytes, in a string as long as it. QString::fromUtf8
// makes room for one UTF-16 unit a byte: a text beyond ASCII (Cyrillic takes
// two bytes a letter) would keep up to twice the room it needs, for as long
// as its list lives. Shrinking in place costs no copy.
QString utf8Text(std::string_view bytes) {
    QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // Equal sizes mean one unit a byte and no room to give back. Three Cyrillic letters are 6
    // bytes but 3 units, so they are squeezed.
    if (text.size() < qsizetype(bytes.size()))
        text.squeeze();
    return text;
}

QString textOf(Element value) {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS)
        return {};
    return utf8Text(text);
}

bool numberOf(Element value, double *number) {
    switch (value.type()) {
    case ElementType::INT64:
        *number = double(value.get_int64().value_unsafe());
        return true;
    case ElementType::UINT64:
        *number = double(value.get_uint64().value_unsafe());
        return true;
    case ElementType::DOUBLE:
        *number = value.get_double().value_unsafe();
        return true;
    default:
        return false;
    }
}

qint32 int32Of(Element value) {
    double number = 0;
    // The open bounds lie one beyond the range of qint32, since the cast drops the fraction:
    // 2147483647.9 still gives 2147483647, while 2147483648 gives 0. Casting a double outside the
    // range would be undefined, and the negated form turns NaN away as well.
    if (!numberOf(value, &number) || !(number > -2147483649.0 && number < 2147483648.0))
        return 0;
    return static_cast<qint32>(number);
}

// The counterpart of idText(): 12, 12.0 and "12" all give "12", while 12.5, "12a" and null give an
// empty text.
QString idOf(Element value) {
    switch (value.type()) {
    case ElementType::INT64:
        return QString::number(value.get_int64().value_unsafe());
    case ElementType::UINT64:
        // Beyond the 64-bit signed range.
        return {};
    case ElementType::DOUBLE: {
        const double number = value.get_double().value_unsafe();
        // Tested before the cast, which is undefined outside the range. The lower bound, -2^63, is
        // a valid qint64 and a double holds it exactly; 2^63 is the first value too large, hence <
        // on one side and >= on the other.
        if (std::trunc(number) != number || number < -9223372036854775808.0 ||
            number >= 9223372036854775808.0)
            return {};
        return QString::number(static_cast<qint64>(number));
    }
    case ElementType::STRING: {
        const QString text = textOf(value);
        return isDecimalText(text) ? text : QString();
    }
    default:
        return {};
    }
}

// The last entry of a key in an object; false when there is none or the
// value is not an object.
bool lastEntry(simdjson::dom::object object, std::string_view key, Element *value) {
    bool found = false;
    // Goes on to the end instead of stopping at the first match: {"a":1,"a":2} has to give 2.
    for (const auto field : object) {
        if (field.key == key) {
            *value = field.value;
            found = true;
        }
    }
    return found;
}

bool objectOf(Element value, simdjson::dom::object *object) {
    return value.get_object().get(*object) == simdjson::SUCCESS;
}

} // namespace

// Hands out one QString for equal texts; Qt's implicit sharing then lets many tracks use one
// buffer, which stays alive through its reference count after the tables are gone. The simdjson
// path looks texts up by bytes or number, so a repeated one costs no conversion.
class TBAudioDecoder::SharedTexts {
public:
    QString take(QString text);
    // The same for a text as UTF-8 bytes (kept by the caller while this
    // lives) and for the decimal text of a number.
    QString takeUtf8(std::string_view text);
    QString takeNumber(qint64 number);
    // Room for the texts of this many tracks: the table of texts by their
    // bytes is made once, not grown (and its old tables freed) as it fills.
    void reserve(qsizetype tracks) { m_byBytes.reserve(size_t(tracks)); }

private:
    // Texts that exist as a QString already: those of the QJsonObject path, and owner ids that
    // simdjson does not give as a signed 64-bit number.
    QSet<QString> m_texts;
    // Open addressing in one block: a lookup for each track of an answer
    // costs a fraction of QHash's, whose spans grow their nodes as they fill.
    tsl::robin_map<std::string_view, QString> m_byBytes;
    // Keyed by the number itself, so its decimal text is made once per owner and not once per
    // track.
    tsl::robin_map<qint64, QString> m_byNumber;
};

// Decoding from simdjson's elements, as the QJsonObject path reads the same
// answer. The texts shared between tracks are looked up by their bytes, and
// an address is cut before it becomes a QString.
class TBAudioDecoder::FastPath {
public:
    // One pass over the item, in which a repeated key overwrites the earlier value, so the last
    // one counts. Setting prepared is a promise to makeItem() that the address is cut and the
    // texts are shared here.
    static Fields fieldsOf(simdjson::dom::object item, SharedTexts &texts) {
        Fields fields;
        fields.prepared = true;
        Element album;
        for (const auto field : item) {
            // By the key's length first: most keys of an item are none of these.
            const std::string_view key = field.key;
            switch (key.size()) {
            case 2:
                if (key == "id") {
                    int64_t number = 0;
                    // Set again for each id entry, so the last decides: 5 followed by "7" leaves
                    // the flag false and vkID "7". For a plain integer no text is made; 5.0 is not
                    // one to simdjson and goes through idOf().
                    fields.vkIDIsNumber = field.value.get_int64().get(number) == simdjson::SUCCESS;
                    if (fields.vkIDIsNumber)
                        fields.vkNumber = number;
                    else
                        fields.vkID = idOf(field.value);
                }
                break;
            case 3:
                if (key == "url")
                    fields.url = addressOf(field.value);
                break;
            case 5:
                if (key == "title") {
                    fields.title = textOf(field.value);
                } else if (key == "album") {
                    fields.hasAlbum = true;
                    // Only remembered here and read after the loop, so an album that a later entry
                    // replaces costs no cover search and adds nothing to the shared texts.
                    album = field.value;
                }
                break;
            case 6:
                if (key == "artist")
                    fields.artist = texts.takeUtf8(viewOf(field.value));
                break;
            case 8:
                if (key == "duration") {
                    fields.duration = int32Of(field.value);
                } else if (key == "owner_id") {
                    int64_t owner = 0;
                    fields.ownerId = field.value.get_int64().get(owner) == simdjson::SUCCESS
                                         ? texts.takeNumber(owner)
                                         : texts.take(idOf(field.value));
                }
                break;
            default:
                break;
            }
        }
        if (fields.hasAlbum)
            fields.coverUrl = coverOf(album, texts);
        return fields;
    }

private:
    static std::string_view viewOf(Element value) {
        std::string_view text;
        return value.get_string().get(text) == simdjson::SUCCESS ? text : std::string_view();
    }

    // The address without its query, unless it is an HLS playlist's (as makeItem cuts it).
    static QString addressOf(Element value) {
        // Cut while still a view, so the query is never converted: "a.mp3?x=1" becomes "a.mp3",
        // while "a.m3u8?x=1" stays whole.
        std::string_view url = viewOf(value);
        const size_t query = url.find('?');
        if (query != std::string_view::npos) {
            // Reading UTF-8 as Latin-1 does no harm here, because only the ASCII ending is
            // compared.
            const QLatin1StringView path(url.data(), qsizetype(query));
            if (!path.endsWith(QLatin1StringView(".m3u8"), Qt::CaseInsensitive))
                url = url.substr(0, query);
        }
        return utf8Text(url);
    }

    // The size a thumb's key names, as bestCover reads it; 0 for none.
    static int coverSize(std::string_view key) {
        constexpr std::string_view prefix = "photo_";
        if (key.substr(0, prefix.size()) != prefix)
            return 0;
        // "photo_300" gives 300; "photo_", "photo_big" and "photo_-5" give 0. As a real size is
        // positive, 0 is free to mean none.
        const std::string_view rest = key.substr(prefix.size());
        bool ok = false;
        int size = 0;
        if (std::all_of(rest.cbegin(), rest.cend(), [](char c) { return uchar(c) < 0x80; }))
            size = QByteArrayView(rest.data(), qsizetype(rest.size())).toInt(&ok);
        else // spaces beyond ASCII, as QString reads them
            size = QString::fromUtf8(rest.data(), qsizetype(rest.size())).toInt(&ok);
        return ok && size > 0 ? size : 0;
    }

    // Does on simdjson's values what coverUrlFromJSON() and bestCover() do on Qt's. A missing or
    // mistyped album or thumb gives an empty text.
    static QString coverOf(Element album, SharedTexts &texts) {
        simdjson::dom::object albumObject;
        Element thumb;
        simdjson::dom::object thumbObject;
        if (!objectOf(album, &albumObject) || !lastEntry(albumObject, "thumb", &thumb) ||
            !objectOf(thumb, &thumbObject))
            return {};
        struct Candidate {
            std::string_view key;
            Element value;
        };
        // In the order of their keys, one entry per key (the last), as in a QJsonObject.
        std::vector<Candidate> candidates;
        for (const auto field : thumbObject) {
            const auto same = std::find_if(candidates.begin(), candidates.end(),
                                           [&field](const Candidate &c) { return c.key == field.key; });
            // Replaced whatever the new value's type is: a later null under "photo_300" hides an
            // earlier address, as it would in a QJsonObject. This is why values are tested for
            // text only after the merging.
            if (same != candidates.end())
                same->value = field.value;
            else
                candidates.push_back({field.key, field.value});
        }
        // The order decides between keys that name the same size. "photo_0300" and "photo_300"
        // both read as 300; the first in order is kept, because an equal size does not count as
        // better.
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate &a, const Candidate &b) { return a.key < b.key; });
        std::string_view best;
        int bestSize = 0;
        for (const Candidate &candidate : candidates) {
            const int size = coverSize(candidate.key);
            std::string_view url;
            if (size == 0 || candidate.value.get_string().get(url) != simdjson::SUCCESS)
                continue;
            if (url.substr(0, 8) != "https://" && url.substr(0, 7) != "http://")
                continue;
            // The same test as in bestCover(), where the rule is explained. The two must agree, or
            // a track's cover would depend on the path that decoded it.
            if (bestSize == 0 ||
                (size >= coverPixels ? bestSize < coverPixels || size < bestSize : size > bestSize)) {
                best = url;
                bestSize = size;
            }
        }
        return texts.takeUtf8(best);
    }
};

// The counterpart of int32Of(). A number given as text, such as "215", is not parsed and gives 0.
qint32 TBAudioDecoder::int32Value(const QJsonValue &value) {
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // Also false for NaN.
    if (!(number > -2147483649.0 && number < 2147483648.0))
        return 0;
    return static_cast<qint32>(number);
}

QString TBAudioDecoder::idText(const QJsonValue &value) {
    if (value.isDouble()) {
        // toInteger() falls back to the default for fractions and for numbers
        // outside the 64-bit range; two defaults tell that apart from a real 0 or -1.
        const qint64 number = value.toInteger(0);
        // For 1.5 the two calls give 0 and -1, so there is no id. A real 0 gives 0 both times and
        // becomes "0"; a real -1 already fails the first comparison and becomes "-1".
        if (number == 0 && value.toInteger(-1) == -1)
            return {};
        return QString::number(number);
    }
    if (value.isString()) {
        QString text = value.toString();
        if (isDecimalText(text))
            return text;
    }
    return {};
}

// Needs no checks on the way down: toObject() turns a missing or mistyped value into an empty
// object, which leads to an empty list and an empty address.
QString TBAudioDecoder::coverUrlFromJSON(const QJsonValue &album) {
    const QJsonObject thumb = album.toObject().value(kThumb).toObject();
    QList<CoverCandidate> candidates;
    candidates.reserve(thumb.size());
    for (auto it = thumb.constBegin(); it != thumb.constEnd(); ++it)
        candidates.append({it.key(), it->isString(), it->toString()});
    return bestCover(candidates);
}

// Were coverPixels 300, the sizes 135, 600, 300 would go like this: 135 is taken as the first, 600
// replaces it as large enough, and 300 replaces 600 as the smaller of the large ones. With 68 and
// 135 alone, 135 would win. Ties go to the earlier candidate, so the order of the list matters.
QString TBAudioDecoder::bestCover(const QList<CoverCandidate> &candidates) {
    QString best;
    int bestSize = 0;
    for (const CoverCandidate &candidate : candidates) {
        if (!candidate.key.startsWith(kPhotoPrefix) || !candidate.isText)
            continue;
        bool ok = false;
        const int size = QStringView(candidate.key).mid(kPhotoPrefix.size()).toInt(&ok);
        if (!ok || size <= 0)
            continue;
        const QString &url = candidate.url;
        if (!url.startsWith(QLatin1String("https://")) && !url.startsWith(QLatin1String("http://")))
            continue;
        // Any size beats none; then one that is large enough beats one that is not, and among those the
        // smaller wins; among the ones too small, the larger.
        const bool better = bestSize == 0 || (size >= coverPixels ? bestSize < coverPixels || size < bestSize
                                                                  : size > bestSize);
        if (better) {
            best = url;
            bestSize = size;
        }
    }
    return best;
}

// Returns the stored string when an equal one is known, so the caller's own buffer can be freed.
// An empty text has no buffer worth sharing and is not stored.
QString TBAudioDecoder::SharedTexts::take(QString text) {
    if (text.isEmpty())
        return text;
    const auto known = m_texts.constFind(text);
    if (known != m_texts.cend())
        return *known;
    m_texts.insert(text);
    return text;
}

// Leaves the address and the texts as they were read; makeItem() cuts and shares them, since
// prepared is not set here.
TBAudioDecoder::Fields TBAudioDecoder::fieldsOf(const QJsonObject &item) {
    Fields fields;
    fields.artist = item.value(kArtist).toString();
    fields.title = item.value(kTitle).toString();
    fields.duration = int32Value(item.value(kDuration));
    fields.url = item.value(kUrl).toString();
    fields.vkID = idText(item.value(kId));
    fields.ownerId = idText(item.value(kOwnerId));
    const auto album = item.constFind(kAlbum);
    fields.hasAlbum = album != item.constEnd();
    if (fields.hasAlbum)
        fields.coverUrl = coverUrlFromJSON(*album);
    return fields;
}

QString TBAudioDecoder::SharedTexts::takeUtf8(std::string_view text) {
    if (text.empty())
        return {};
    // The table keeps the view, not the bytes, so these must stay in place as long as this object
    // is used. The entry starts with an empty QString, and the conversion is done only if the key
    // was new.
    const auto [entry, added] = m_byBytes.try_emplace(text);
    if (added)
        entry.value() = utf8Text(text);
    // Returned by value on purpose: robin_map moves its entries on later insertions, so a
    // reference would not last. The copy shares the buffer.
    return entry->second;
}

QString TBAudioDecoder::SharedTexts::takeNumber(qint64 number) {
    const auto [entry, added] = m_byNumber.try_emplace(number);
    if (added)
        entry.value() = QString::number(number);
    return entry->second;
}

TBAudioItemPtr TBAudioDecoder::decodeItem(const QJsonObject &item, SharedTexts &texts) {
    return makeItem(fieldsOf(item), texts);
}

// Where both paths meet. Takes the fields by value, because their texts are moved into the item.
TBAudioItemPtr TBAudioDecoder::makeItem(Fields fields, SharedTexts &texts) {
    QString &url = fields.url;
    if (!fields.prepared) {
        const qsizetype query = url.indexOf(u'?');
        // An HLS playlist keeps its query: its "extra" is what lets the server hand out the playlist.
        const bool playlist =
            query >= 0 && QStringView(url).left(query).endsWith(u".m3u8", Qt::CaseInsensitive);
        // The playlist test looks only at what stands before the question mark: "a.mp3?f=b.m3u8"
        // is cut, "a.M3U8?x=1" is not.
        if (query >= 0 && !playlist) {
            // The query part is usually longer than the address: give its memory back.
            url.truncate(query);
            url.squeeze();
        }
        fields.artist = texts.take(std::move(fields.artist));
        fields.ownerId = texts.take(std::move(fields.ownerId));
        fields.coverUrl = texts.take(std::move(fields.coverUrl));
    }
    TBAudioItemPtr audio =
        std::make_shared<TBAudioItem>(std::move(fields.artist), std::move(fields.title), fields.duration, 0,
                                      0, std::move(url), fields.vkID, std::move(fields.ownerId), false);
    // For an integer id the simdjson path fills vkNumber instead of vkID, so the id reaches the
    // item here and not through the constructor.
    if (fields.vkIDIsNumber)
        audio->setVkNumber(fields.vkNumber);
    // An album without a usable cover still sets an empty address; without an album the setter is
    // not called at all.
    if (fields.hasAlbum)
        audio->setCoverUrl(fields.coverUrl);
    return audio;
}

TBAudioItemPtr TBAudioDecoder::audioItemFromJSONItem(const QJsonObject &item) {
    // Shares nothing for a single item, but decodeItem() needs a table to work with.
    SharedTexts texts;
    return decodeItem(item, texts);
}

void TBAudioDecoder::appendAudioAttachments(const QJsonValue &attachments, SharedTexts &texts,
                                            QList<TBAudioItemPtr> &out) {
    // Empty for a missing value or one that is not an array, so callers pass on what value()
    // returns without checking it.
    const QJsonArray list = attachments.toArray();
    for (const QJsonValue &entry : list) {
        const QJsonObject attachment = entry.toObject();
        if (attachment.value(kType).toString() != kAudio)
            continue;
        const QJsonValue audio = attachment.value(kAudio);
        if (audio.isObject())
            out.append(decodeItem(audio.toObject(), texts));
    }
}

// listed may be null. It tells an empty list from a missing one: {"response":{"items":[]}} sets it
// to true and {"response":{}} to false, with no items in either case. A negative maximumItems
// means no limit.
QList<TBAudioItemPtr> TBAudioDecoder::audioItemsFromJSON(const QJsonObject &response, qsizetype maximumItems,
                                                         bool *listed) {
    if (listed)
        *listed = false;
    const QJsonObject body = response.value(kResponse).toObject();
    const QJsonValue items = body.value(kItems);
    if (!items.isArray())
        return {};
    if (listed)
        *listed = true;

    const QJsonArray elements = items.toArray();
    QList<TBAudioItemPtr> result;
    result.reserve(maximumItems >= 0 ? qMin(elements.size(), maximumItems) : elements.size());
    SharedTexts texts;
    for (const QJsonValue &element : elements) {
        if (full(result, maximumItems))
            break;
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        // The key alone decides, whatever its value. It is tested first, so an element with both
        // keys counts as a track. A post gives its own attachments first, then those of the posts
        // it copies; an element with neither key is skipped.
        if (object.contains(kDuration)) {
            result.append(decodeItem(object, texts));
        } else if (object.contains(kPostType)) {
            appendAudioAttachments(object.value(kAttachments), texts, result);
            const QJsonArray shared = object.value(kCopyHistory).toArray();
            for (const QJsonValue &post : shared)
                appendAudioAttachments(post.toObject().value(kAttachments), texts, result);
        }
    }

    // The loop checks the limit only between elements, and a post is added whole. With a maximum
    // of 10 and 9 items so far, a post with 3 tracks makes 12, which is cut to 10 here.
    cutList(result, maximumItems);
    return result;
}

// A maximum of 0 is full from the start, a negative one never is.
bool TBAudioDecoder::full(const QList<TBAudioItemPtr> &items, qsizetype maximumItems) {
    return maximumItems >= 0 && items.size() >= maximumItems;
}

void TBAudioDecoder::cutList(QList<TBAudioItemPtr> &items, qsizetype maximumItems) {
    if (maximumItems >= 0 && items.size() > maximumItems)
        items.resize(maximumItems);
}

// Must skip the same entries, in the same order, as the QJsonValue version above.
void TBAudioDecoder::appendAudioAttachments(simdjson::dom::element attachments, SharedTexts &texts,
                                            QList<TBAudioItemPtr> &out) {
    simdjson::dom::array list;
    if (attachments.get_array().get(list) != simdjson::SUCCESS)
        return;
    for (const Element entry : list) {
        simdjson::dom::object attachment;
        if (!objectOf(entry, &attachment))
            continue;
        Element type;
        // A type that is not a text reads as empty here, and so is skipped like any other that is
        // not "audio".
        if (!lastEntry(attachment, "type", &type) || textOf(type) != kAudio)
            continue;
        Element audio;
        simdjson::dom::object audioObject;
        if (lastEntry(attachment, "audio", &audio) && objectOf(audio, &audioObject))
            out.append(makeItem(FastPath::fieldsOf(audioObject, texts), texts));
    }
}

// False means that the answer is not a JSON object or has an "error" entry. An answer without a
// response or without a list of items still gives true, with no items. items and totalCount must
// not be null; listed may be.
bool TBAudioDecoder::audioItemsFromAnswer(const QByteArray &answer, QList<TBAudioItemPtr> *items,
                                          qint32 *totalCount, qsizetype maximumItems, bool *listed) {
    // A parser of its own: its buffers, as large as the answer, go with it.
    simdjson::dom::parser parser;
    // Elements and the views taken from them point into the parser's memory, so none of them may
    // be kept beyond this function. What goes into the items is converted to QString first.
    Element root;
    simdjson::dom::object rootObject;
    if (parser.parse(answer.constData(), size_t(answer.size())).get(root) != simdjson::SUCCESS ||
        !objectOf(root, &rootObject))
        return false;
    Element response;
    bool hasResponse = false;
    for (const auto field : rootObject) {
        // Counts wherever it stands in the root, even after "response", and whatever its value.
        // The outputs have not been touched yet, so the caller keeps its old values on false.
        if (field.key == "error")
            return false;
        if (field.key == "response") {
            response = field.value;
            hasResponse = true;
        }
    }
    // From here on the return value is true, so the outputs are reset first and the early returns
    // below leave no values from an earlier answer.
    items->clear();
    *totalCount = 0;
    if (listed)
        *listed = false;
    simdjson::dom::object body;
    if (!hasResponse || !objectOf(response, &body))
        return true;
    Element count;
    // The count the answer itself states; maximumItems does not limit it, and it may differ from
    // the number of items returned.
    if (lastEntry(body, "count", &count))
        *totalCount = int32Of(count);
    Element list;
    simdjson::dom::array elements;
    if (!lastEntry(body, "items", &list) || list.get_array().get(elements) != simdjson::SUCCESS)
        return true;
    if (listed)
        *listed = true;

    QList<TBAudioItemPtr> result;
    // Only an estimate for the two reserves below, since a post may give several tracks or none.
    const qsizetype expected =
        maximumItems >= 0 ? qMin(qsizetype(elements.size()), maximumItems) : qsizetype(elements.size());
    result.reserve(expected);
    // Declared after the parser and so destroyed before it, as its table holds views into the
    // parser's strings.
    SharedTexts texts;
    texts.reserve(expected);
    for (const Element element : elements) {
        if (full(result, maximumItems))
            break;
        simdjson::dom::object object;
        if (!objectOf(element, &object))
            continue;
        bool isAudio = false;
        bool isPost = false;
        Element attachments;
        bool hasAttachments = false;
        Element shared;
        bool hasShared = false;
        // One pass notes all four keys, because each search in a simdjson object walks it from the
        // start. Nothing is decoded until the loop ends: "attachments" may stand before
        // "post_type", and a later entry may replace an earlier one.
        for (const auto field : object) {
            const std::string_view key = field.key;
            if (key == "duration") {
                isAudio = true;
            } else if (key == "post_type") {
                isPost = true;
            } else if (key == "attachments") {
                attachments = field.value;
                hasAttachments = true;
            } else if (key == "copy_history") {
                shared = field.value;
                hasShared = true;
            }
        }
        if (isAudio) {
            result.append(makeItem(FastPath::fieldsOf(object, texts), texts));
        } else if (isPost) {
            if (hasAttachments)
                appendAudioAttachments(attachments, texts, result);
            simdjson::dom::array posts;
            if (hasShared && shared.get_array().get(posts) == simdjson::SUCCESS) {
                for (const Element post : posts) {
                    simdjson::dom::object postObject;
                    Element postAttachments;
                    if (objectOf(post, &postObject) && lastEntry(postObject, "attachments", &postAttachments))
                        appendAudioAttachments(postAttachments, texts, result);
                }
            }
        }
    }
    cutList(result, maximumItems);
    *items = std::move(result);
    return true;
}

// 0 when the response or its count is missing, is no number or does not fit a qint32.
qint32 TBAudioDecoder::audioItemsTotalCountFromJSON(const QJsonObject &response) {
    return int32Value(response.value(kResponse).toObject().value(kCount));
}

// Without a "response" the result is "id1"; with one that is not an object, or has no readable
// object id, it is "1". Otherwise {"type":"user","object_id":22} gives "22".
QString TBAudioDecoder::vkIdFromJSON(const QJsonObject &response) {
    const auto found = response.constFind(kResponse);
    if (found == response.constEnd())
        return QStringLiteral("id1");
    if (!found->isObject())
        return QStringLiteral("1");
    const QJsonObject object = found->toObject();
    // An object id that is not a readable number counts as absent.
    const QString id = idText(object.value(kObjectId));
    if (id.isEmpty())
        return QStringLiteral("1");
    // A group's id gets a minus in front: 22 becomes "-22".
    if (object.value(kType).toString() == QLatin1String("group"))
        return QStringLiteral("-%1").arg(id);
    return id;
}
