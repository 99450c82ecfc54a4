/*
 * Writes a listen as a JSON object and reads it back under the same names, so that toJson()
 * followed by fromJson() gives an equal listen.
 */
#include "scrobble/TBListen.h"

#include <QJsonValue>

QJsonObject TBListen::toJson() const {
    QJsonObject object{{QStringLiteral("artist"), artist},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("duration"), durationSeconds},
                       {QStringLiteral("started"), startedAt}};
    // Left out when empty; fromJson() reads the missing name as an empty text again.
    if (!album.isEmpty())
        object.insert(QStringLiteral("album"), album);
    return object;
}

TBListen TBListen::fromJson(const QJsonObject &object) {
    TBListen listen;
    listen.artist = object.value(QStringLiteral("artist")).toString();
    listen.title = object.value(QStringLiteral("title")).toString();
    listen.album = object.value(QStringLiteral("album")).toString();
    // A missing number reads as 0, here an unknown length.
    listen.durationSeconds = object.value(QStringLiteral("duration")).toInteger();
    listen.startedAt = object.value(QStringLiteral("started")).toInteger();
    return listen;
}
