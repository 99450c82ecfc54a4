#pragma once

#include <QJsonObject>
#include <QString>

// One listen of a track: what was played and when it started. The journal
// keeps it as a JSON object; both services are sent the same fields.
class TBListen {
public:
    QString artist;
    QString title;
    QString album;
    // The track's length in whole seconds (0 when unknown).
    qint64 durationSeconds = 0;
    // When the track started playing, in seconds since 1970 (UTC).
    qint64 startedAt = 0;

    // Artist and title are both needed; a listen without them is never sent.
    bool isComplete() const { return !artist.trimmed().isEmpty() && !title.trimmed().isEmpty(); }

    QJsonObject toJson() const;
    // A listen from its JSON object; an incomplete one when the object is not one.
    static TBListen fromJson(const QJsonObject &object);

    bool operator==(const TBListen &other) const = default;
};
