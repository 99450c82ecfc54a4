/*
 * Builds a playlist record from one JSON object. The two ids come first, brought to plain decimal
 * text, and without either there is no record. The remaining fields fall back to empty, zero or
 * false when absent or of the wrong kind, and the cover is one address picked from the sizes on
 * offer.
 */
#include "search/TBPlaylist.h"

#include <QJsonArray>

#include <algorithm>
#include <climits>

namespace {

// The smallest picture of at least 68 pixels among the "photo_N" keys, else the largest.
QUrl smallPicture(const QJsonObject &photo) {
    QString best;
    int bestSize = 0;
    for (auto it = photo.begin(); it != photo.end(); ++it) {
        if (!it.key().startsWith(QLatin1String("photo_")) || !it.value().isString())
            continue;
        bool ok = false;
        // What follows the six characters of "photo_" must be a positive number; 0 is left to
        // bestSize, where it means that nothing is chosen yet.
        const int size = it.key().mid(6).toInt(&ok);
        if (!ok || size <= 0)
            continue;
        // With the sizes 135, 34 and 68 in that order, 135 is taken first, 34 is too small to
        // replace it, and 68 wins as the smaller one that still suffices. With 34 and 50 alone, 50
        // wins.
        const bool better = bestSize == 0 || (size >= 68 && (bestSize < 68 || size < bestSize)) ||
                            (size < 68 && bestSize < 68 && size > bestSize);
        if (better) {
            best = it.value().toString();
            bestSize = size;
        }
    }
    const QUrl url(best);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
               ? url
               : QUrl();
}

// An id as VK gives it, a number (or, leniently, digits as text); empty when it is neither.
QString idText(const QJsonValue &value) {
    if (value.isDouble()) {
        // toInteger gives 0 for a fraction, so 1.5 fails the comparison; an id of 0 is refused as
        // well. Negative ids pass.
        const double d = value.toDouble();
        if (d == double(value.toInteger()) && value.toInteger() != 0)
            return QString::number(value.toInteger());
        return {};
    }
    bool ok = false;
    // Converting to a number and back gives one spelling ("007" becomes "7"), so ids can be
    // compared as text. A value that is not a string reads as empty text and fails.
    const qint64 n = value.toString().toLongLong(&ok);
    return ok && n != 0 ? QString::number(n) : QString();
}

} // namespace

std::optional<TBPlaylist> TBPlaylist::fromJson(const QJsonObject &object) {
    TBPlaylist playlist;
    playlist.ownerId = idText(object.value(QStringLiteral("owner_id")));
    playlist.id = idText(object.value(QStringLiteral("id")));
    if (playlist.ownerId.isEmpty() || playlist.id.isEmpty())
        return std::nullopt;
    playlist.accessKey = object.value(QStringLiteral("access_key")).toString();
    playlist.title = object.value(QStringLiteral("title")).toString();
    playlist.description = object.value(QStringLiteral("description")).toString();
    // Clamped while still 64 bits wide: a negative count becomes 0 and a huge one INT_MAX instead
    // of wrapping.
    playlist.count = int(std::clamp<qint64>(object.value(QStringLiteral("count")).toInteger(), 0, INT_MAX));
    playlist.album = object.value(QStringLiteral("type")).toInt() == 1;
    playlist.following = object.value(QStringLiteral("is_following")).toBool();
    // A photo object wins even if no address can be read from it. Otherwise the first of "thumbs"
    // is used; an absent or empty list gives an empty object and so an empty address.
    if (object.value(QStringLiteral("photo")).isObject())
        playlist.cover = smallPicture(object.value(QStringLiteral("photo")).toObject());
    else
        playlist.cover = smallPicture(object.value(QStringLiteral("thumbs")).toArray().at(0).toObject());
    return playlist;
}
