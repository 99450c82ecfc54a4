/*
 * Stores what is needed to continue a partial file as JSON, reads it back, and picks the validator
 * for a range request.
 */
#include "downloads/TBResumeState.h"

#include <QString>

namespace {

const QString kKeyEtag = QStringLiteral("etag");
const QString kKeyLastModified = QStringLiteral("lastModified");
const QString kKeyComplete = QStringLiteral("complete");

} // namespace

QByteArray TBResumeState::ifRange() const {
    const QByteArray tag = etag.trimmed();
    if (!tag.isEmpty() && !tag.startsWith("W/")) {
        return tag;
    }
    return lastModified.trimmed();
}

QJsonObject TBResumeState::toJson() const {
    // Latin-1 maps each byte to one character, so header values come back unchanged.
    return QJsonObject{{kKeyEtag, QString::fromLatin1(etag)},
                       {kKeyLastModified, QString::fromLatin1(lastModified)},
                       {kKeyComplete, complete}};
}

TBResumeState TBResumeState::fromJson(const QJsonObject &object, qint64 bytes) {
    TBResumeState state;
    // The count comes from the caller, not from the JSON; a negative one such as -1 becomes 0.
    state.bytes = bytes > 0 ? bytes : 0;
    state.etag = object.value(kKeyEtag).toString().toLatin1();
    state.lastModified = object.value(kKeyLastModified).toString().toLatin1();
    state.complete = object.value(kKeyComplete).toBool(false);
    return state;
}
