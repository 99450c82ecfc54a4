#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <optional>

// One of VK's playlists as audio.getPlaylists lists it: the user's own, one they follow, or an album.
// VK's keys ("owner_id", "access_key", ...) are read in fromJson and go no further.
struct TBPlaylist {
    QString ownerId;
    QString id;
    QString accessKey; // empty when the playlist needs none
    QString title;
    QString description;
    int count = 0;          // tracks, withheld ones included
    bool album = false;     // VK's type 1
    bool following = false; // someone else's, followed by the user
    QUrl cover;             // a small picture, when VK gives one

    // From an item of audio.getPlaylists or the answer of audio.createPlaylist; nullopt without ids.
    static std::optional<TBPlaylist> fromJson(const QJsonObject &object);
    // "OWNER_ID_ID".
    QString name() const { return ownerId + QLatin1Char('_') + id; }
    bool isOwnedBy(const QString &userId) const { return !userId.isEmpty() && ownerId == userId; }
    bool operator==(const TBPlaylist &other) const = default;
};

Q_DECLARE_METATYPE(TBPlaylist)
