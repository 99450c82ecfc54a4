/*
 * Builds track records from parsed JSON answers. audioItemsFromJSON() walks the elements and sends
 * each audio object, listed directly or attached to a post, through decodeItem(), which reads the
 * fields and links a matching download. Sizes follow in a second pass, from the download or
 * through the probe, once the queue has been narrowed. One download list and one SharedTexts serve
 * a whole answer; between calls the decoder keeps nothing but its callables.
 */
#include "search/TBAudioDecoder.h"

#include "core/TBAudioItem.h"
#include "downloads/TBDownloadItem.h"

#include <QJsonArray>

namespace {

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

// Tests the characters instead of converting them, so the length of an id is not bound by an
// integer type. An empty text and a lone "-" fail because no digit follows.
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

} // namespace

TBAudioDecoder::TBAudioDecoder(ErrorCheck errorCheck, DownloadList downloads, QueueNarrowing narrowQueue,
                               SizeProbe sizeProbe)
    : m_errorCheck(std::move(errorCheck)), m_downloads(std::move(downloads)),
      m_narrowQueue(std::move(narrowQueue)), m_sizeProbe(std::move(sizeProbe)) {}

qint32 TBAudioDecoder::int32Value(const QJsonValue &value) {
    if (!value.isDouble())
        return 0;
    // The limits lie one beyond the 32-bit range and are themselves excluded: 2147483647.9 passes
    // and is cut to 2147483647, while 2147483648 gives 0. The test has to come before the cast,
    // which is undefined for a value that does not fit.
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
        // For 1.5 the two calls give 0 and -1, so the id counts as absent; for a real 0 both give
        // 0 and the text is "0".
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

QString TBAudioDecoder::coverUrlFromJSON(const QJsonValue &album) {
    const QJsonObject thumb = album.toObject().value(kThumb).toObject();
    QString best;
    int bestSize = 0;
    // Sizes 135, 300, 34 and 600 in that order: 135 is taken as the first, 300 replaces it as
    // large enough, 34 is too small and 600 is larger than needed, so 300 stays.
    for (auto it = thumb.constBegin(); it != thumb.constEnd(); ++it) {
        const QString key = it.key();
        if (!key.startsWith(kPhotoPrefix) || !it->isString())
            continue;
        bool ok = false;
        const int size = QStringView(key).mid(kPhotoPrefix.size()).toInt(&ok);
        // A size of 0 has to be refused as well, because bestSize 0 stands for "nothing found yet"
        // in the comparison below.
        if (!ok || size <= 0)
            continue;
        const QString url = it->toString();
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

// Hands back the stored equal string in place of the new one. Copies of a QString share one
// buffer, so the duplicate's memory is released with the argument.
QString TBAudioDecoder::SharedTexts::take(QString text) {
    if (text.isEmpty())
        return text;
    const auto known = m_texts.constFind(text);
    if (known != m_texts.cend())
        return *known;
    m_texts.insert(text);
    return text;
}

TBAudioItemPtr TBAudioDecoder::decodeItem(const QJsonObject &item, const QList<TBDownloadItem *> &downloads,
                                          SharedTexts &texts) const {
    QString url = item.value(kUrl).toString();
    const qsizetype query = url.indexOf(u'?');
    // An HLS playlist keeps its query: its "extra" is what lets the server hand out the playlist.
    const bool playlist = query >= 0 && QStringView(url).left(query).endsWith(u".m3u8", Qt::CaseInsensitive);
    if (query >= 0 && !playlist) {
        // The query part is usually longer than the address: give its memory back.
        url.truncate(query);
        url.squeeze();
    }

    TBAudioItemPtr audio =
        TBAudioItem::initWithArtist(texts.take(item.value(kArtist).toString()), item.value(kTitle).toString(),
                                    int32Value(item.value(kDuration)), 0, 0, url, idText(item.value(kId)),
                                    texts.take(idText(item.value(kOwnerId))), false);
    const auto album = item.constFind(kAlbum);
    if (album != item.constEnd())
        audio->setCoverUrl(texts.take(coverUrlFromJSON(*album)));

    // Records without an id are never linked: an absent id names no track.
    if (!audio->vkID().isEmpty()) {
        for (TBDownloadItem *download : downloads) {
            if (download && download->vkID() == audio->vkID()) {
                // Both directions are set together. When an answer holds the same track twice,
                // both records point to the download and its back-link ends at the later one.
                audio->setDownloadItem(download);
                download->setAudioItem(audio);
                break;
            }
        }
    }
    return audio;
}

// Decodes and links only: copying a download's size and bitrate, and starting the probe, are left
// to audioItemsFromJSON(). Texts are shared within this one record, not with earlier ones.
TBAudioItemPtr TBAudioDecoder::audioItemFromJSONItem(const QJsonObject &item) const {
    SharedTexts texts;
    return decodeItem(item, m_downloads ? m_downloads() : QList<TBDownloadItem *>(), texts);
}

void TBAudioDecoder::appendAudioAttachments(const QJsonValue &attachments,
                                            const QList<TBDownloadItem *> &downloads, SharedTexts &texts,
                                            QList<TBAudioItemPtr> &out) const {
    const QJsonArray list = attachments.toArray();
    for (const QJsonValue &entry : list) {
        const QJsonObject attachment = entry.toObject();
        if (attachment.value(kType).toString() != kAudio)
            continue;
        const QJsonValue audio = attachment.value(kAudio);
        if (audio.isObject())
            out.append(decodeItem(audio.toObject(), downloads, texts));
    }
}

QList<TBAudioItemPtr> TBAudioDecoder::audioItemsFromJSON(const QJsonObject &response) const {
    // A reported error ends the decoding before the downloads are read or the queue is narrowed.
    if (m_errorCheck && m_errorCheck(response))
        return {};

    const QJsonObject body = response.value(kResponse).toObject();
    const QJsonValue items = body.value(kItems);
    if (!items.isArray())
        return {};

    const QList<TBDownloadItem *> downloads = m_downloads ? m_downloads() : QList<TBDownloadItem *>();
    const QJsonArray elements = items.toArray();
    QList<TBAudioItemPtr> result;
    result.reserve(elements.size());
    SharedTexts texts;
    for (const QJsonValue &element : elements) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        // The duration key marks a plain audio object and is tested first. A post adds its own
        // attachments and then those of the posts in its copy_history, so the records keep the
        // order of the answer. An element with neither key adds nothing.
        if (object.contains(kDuration)) {
            result.append(decodeItem(object, downloads, texts));
        } else if (object.contains(kPostType)) {
            appendAudioAttachments(object.value(kAttachments), downloads, texts, result);
            const QJsonArray shared = object.value(kCopyHistory).toArray();
            for (const QJsonValue &post : shared)
                appendAudioAttachments(post.toObject().value(kAttachments), downloads, texts, result);
        }
    }

    // Has to run before the loop below, so that the probes start with the queue already narrowed.
    // It runs even when no track was found.
    if (m_narrowQueue)
        m_narrowQueue();

    for (const TBAudioItemPtr &item : std::as_const(result)) {
        if (TBDownloadItem *download = item->downloadItem()) {
            item->setSize(download->size());
            item->setKbps(download->kbps());
        } else if (m_sizeProbe) {
            m_sizeProbe(item);
        }
    }
    return result;
}

qint32 TBAudioDecoder::audioItemsTotalCountFromJSON(const QJsonObject &response) {
    return int32Value(response.value(kResponse).toObject().value(kCount));
}

QString TBAudioDecoder::vkIdFromJSON(const QJsonObject &response) {
    const auto found = response.constFind(kResponse);
    if (found == response.constEnd())
        return QStringLiteral("id1");
    // An empty array as "response" ends here with "1", the same result as an object without a
    // usable object_id.
    if (!found->isObject())
        return QStringLiteral("1");
    const QJsonObject object = found->toObject();
    // An object id that is not a readable number counts as absent.
    const QString id = idText(object.value(kObjectId));
    if (id.isEmpty())
        return QStringLiteral("1");
    // For object_id 5 the result is "-5" with type "group" and "5" with any other type.
    if (object.value(kType).toString() == QLatin1String("group"))
        return QStringLiteral("-%1").arg(id);
    return id;
}
