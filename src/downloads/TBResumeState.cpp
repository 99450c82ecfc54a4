/*
 * Turns a transfer's resume state into JSON and back, and picks the validator for a range request;
 * fromJson() replaces unusable numbers with the struct's defaults, so its callers need no checks.
 */
#include "downloads/TBResumeState.h"

#include <QString>

#include <algorithm>

namespace {

const QString kKeyEtag = QStringLiteral("etag");
const QString kKeyLastModified = QStringLiteral("lastModified");
const QString kKeyComplete = QStringLiteral("complete");
const QString kKeySequence = QStringLiteral("sequence");
const QString kKeyPlaylist = QStringLiteral("playlist");
const QString kKeyTotal = QStringLiteral("total");

} // namespace

QByteArray TBResumeState::ifRange() const {
    const QByteArray tag = etag.trimmed();
    if (!tag.isEmpty() && !tag.startsWith("W/")) {
        return tag;
    }
    return lastModified.trimmed();
}

QJsonObject TBResumeState::toJson() const {
    QJsonObject object{{kKeyEtag, QString::fromLatin1(etag)},
                       {kKeyLastModified, QString::fromLatin1(lastModified)},
                       {kKeyComplete, complete}};
    if (total >= 0)
        object.insert(kKeyTotal, total);
    // Sequence 0 is a real first segment, so the test is against -1, and a file fetched whole
    // stores neither HLS key.
    if (nextSequence >= 0) {
        object.insert(kKeySequence, nextSequence);
        object.insert(kKeyPlaylist, QString::fromLatin1(playlistShape));
    }
    return object;
}

TBResumeState TBResumeState::fromJson(const QJsonObject &object, qint64 bytes) {
    TBResumeState state;
    // The byte count is not in the JSON: toJson() leaves it out, and the caller passes it in.
    state.bytes = bytes > 0 ? bytes : 0;
    state.etag = object.value(kKeyEtag).toString().toLatin1();
    state.lastModified = object.value(kKeyLastModified).toString().toLatin1();
    state.complete = object.value(kKeyComplete).toBool(false);
    // A stored -7 reads as -1, leaving one value for unknown.
    state.total = std::max<qint64>(-1, object.value(kKeyTotal).toInteger(-1));
    const qint64 sequence = object.value(kKeySequence).toInteger(-1);
    // Without a valid sequence the shape is dropped too, as the pair only has meaning together.
    if (sequence >= 0) {
        state.nextSequence = sequence;
        state.playlistShape = object.value(kKeyPlaylist).toString().toLatin1();
    }
    return state;
}
