#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <optional>

// One of VK's playlists as audio.getPlaylists lists it: the user's own, one they follow, or an album.
// Fields that mirror VK's keys are named like them.
struct TBPlaylist {
    QString owner_id;
    QString id;
    QString access_key; // empty when the playlist needs none
    QString title;
    QString description;
    int count = 0;          // tracks, withheld ones included
    bool album = false;     // VK's type 1
    bool following = false; // someone else's, followed by the user
    QUrl cover;             // a small picture, when VK gives one

    // From an item of audio.getPlaylists or the answer of audio.createPlaylist; nullopt without ids.
    static std::optional<TBPlaylist> fromJson(const QJsonObject &object);
    // "OWNER_ID_ID".
    QString name() const { return owner_id + QLatin1Char('_') + id; }
    bool isOwnedBy(const QString &userId) const { return !userId.isEmpty() && owner_id == userId; }
    bool operator==(const TBPlaylist &other) const = default;
};

Q_DECLARE_METATYPE(TBPlaylist)
