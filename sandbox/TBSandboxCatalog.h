#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

// The sandbox's world: users (with passwords), communities, their tracks, albums, friends, walls and
// recommendations, loaded from the catalogue JSON, plus what clients change at run time (tracks added
// with audio.add, broadcast statuses). Owner ids follow VK: users positive, communities negative.
class TBSandboxCatalog {
public:
    struct Track {
        qint64 id = 0;
        qint64 ownerId = 0;
        QString artist;
        QString title;
        int duration = 0; // seconds; the served file lasts exactly this long
        int kbps = 0;     // bitrate of the served file
        qint64 date = 0;
        qint64 albumId = 0;
        bool withheld = false;    // counted in totals, never delivered
        qint64 sourceOwnerId = 0; // for a track added with audio.add: the track it was added from
        qint64 sourceId = 0;
        QString delivery; // the catalogue's "delivery": "mp3", "hls" or empty
        bool hls = false; // served as an HLS playlist (see setDelivery)
    };
    struct Attachment {
        QString type; // "audio", "photo", "link"
        qint64 audioOwnerId = 0;
        qint64 audioId = 0;
        qint64 photoId = 0;
        QString file;  // picture file for a photo
        QString url;   // link address
        QString title; // link title
    };
    struct Post {
        qint64 id = 0;
        qint64 ownerId = 0;
        qint64 date = 0;
        QString text;
        QList<Attachment> attachments;
        qint64 copyOwnerId = 0; // the post this one shares, if any
        qint64 copyId = 0;
    };
    struct Album {
        qint64 id = 0;
        qint64 ownerId = 0;
        QString title;
        // Edge lengths in pixels of the cover pictures offered, from VK's seven (34, 68, 135, 270, 300,
        // 600, 1200); the catalogue's "cover_sizes" may offer fewer, or none.
        QList<int> coverSizes;
    };
    // A playlist lists tracks of any owner. One with an access key is shown only to its owner and to
    // whoever brings the key; one without follows its owner's privacy. An album is a playlist that its
    // owner publishes as one (VK's playlist type 1).
    struct Playlist {
        qint64 id = 0;
        QString title;
        QString description;
        QString accessKey;
        bool album = false;
        qint64 created = 0;
        qint64 updated = 0;
        QList<QPair<qint64, qint64>> tracks; // (owner id, track id)
    };
    // A playlist of someone else that a user follows: it shows in the user's list of playlists under
    // its own owner and id, and the user's copy has an id of the user's.
    struct Follow {
        qint64 ownerId = 0;
        qint64 playlistId = 0;
        qint64 ownId = 0;
    };
    struct Owner {
        qint64 id = 0; // negative for a community
        bool isGroup() const { return id < 0; }
        QString firstName; // users
        QString lastName;
        QString name;      // communities
        QString groupType; // "page" or "group"
        QString login;
        QString password;
        QString screenName;
        QString photo; // picture file name
        QList<qint64> friends;
        bool audioPrivate = false; // only the owner and friends may list the tracks
        QList<Track> tracks;
        QList<Album> albums;
        QList<Playlist> playlists; // newest first
        QList<Follow> follows;     // newest first
        QList<Post> wall;          // in the catalogue's order; walls are served newest (highest id) first
        QList<QPair<qint64, qint64>> recommendations; // (owner id, track id)
    };

    bool load(const QString &path, QString *error);
    // Gives the first user exactly n tracks: the catalogue's own first, then generated ones.
    void setFirstUserTrackCount(int n);
    // How tracks are served: "mp3" or "hls" for every track; "mixed" as each track's "delivery" says and
    // HLS for the tracks with an even id that say nothing; empty as each track's "delivery" says (mp3
    // when it says nothing).
    void setDelivery(const QString &mode);

    QString appId() const { return m_appId; }
    QString lastVersion() const { return m_lastVersion; }
    const QList<Owner> &owners() const { return m_owners; }
    const Owner *firstUser() const;

    const Owner *owner(qint64 ownerId) const;
    const Owner *userByLogin(const QString &login) const;
    const Track *track(qint64 ownerId, qint64 trackId) const;
    const Post *post(qint64 ownerId, qint64 postId) const;
    const Playlist *playlist(qint64 ownerId, qint64 playlistId) const;
    const Album *album(qint64 ownerId, qint64 albumId) const;
    // "demo", "id1001", "club2001", "public2001": the owner id (negative for communities), or 0.
    qint64 resolveScreenName(const QString &name) const;
    bool canListTracks(qint64 viewerId, const Owner &owner) const;
    // The playlist to change, or null.
    Playlist *editablePlaylist(qint64 ownerId, qint64 playlistId);
    // audio.createPlaylist: a new empty playlist at the top of the owner's; its id, or 0 for no owner.
    qint64 createPlaylist(qint64 ownerId, const QString &title, const QString &description, qint64 now);
    // audio.deletePlaylist: false when there is no such playlist. Its followers lose it too.
    bool deletePlaylist(qint64 ownerId, qint64 playlistId);
    // Whether the playlist existed in this run and was deleted.
    bool wasDeleted(qint64 ownerId, qint64 playlistId) const;
    // audio.followPlaylist: the user's copy's id (the earlier one when already followed), 0 for none.
    qint64 follow(qint64 userId, qint64 ownerId, qint64 playlistId);
    // audio.delete: takes the track out of its owner's list, kept for a restore; false when absent.
    bool deleteTrack(qint64 ownerId, qint64 trackId);
    // audio.restore: puts a deleted track back where it was; null when it was not deleted.
    const Track *restoreTrack(qint64 ownerId, qint64 trackId);
    // Whether the viewer, bringing accessKey (empty for none), may list the playlist.
    bool canListPlaylist(qint64 viewerId, const Owner &owner, const Playlist &playlist,
                         const QString &accessKey) const;
    // The cover sizes VK offers for an album, smallest first.
    static const QList<int> &coverSizes();
    // Every (duration, kbps) pair a served file is needed for.
    QSet<QPair<int, int>> audioFormats() const;
    // The pairs of the tracks served as HLS.
    QSet<QPair<int, int>> hlsFormats() const;
    // The "extra" token of the track's addresses (like VK's: a query part bound to the track).
    QString extraToken(const Track &track) const;

    // audio.add: copies the track to the top of the user's list; returns the new track id, or 0 when
    // the user already has it (as its owner or from an earlier add).
    qint64 addTrack(qint64 userId, const Track &source, qint64 now);
    QList<const Track *> addedTracks(qint64 userId) const;
    void setBroadcast(qint64 userId, qint64 ownerId, qint64 trackId); // (0, 0) clears
    QPair<qint64, qint64> broadcast(qint64 userId) const;
    QHash<qint64, QPair<qint64, qint64>> broadcasts() const { return m_broadcasts; }
    // Undoes every run-time change.
    void reset();

private:
    void reindex();

    QString m_appId;
    QString m_lastVersion;
    QList<Owner> m_owners;
    QList<Owner> m_loadedOwners;
    QHash<qint64, qsizetype> m_ownerIndex;
    QHash<QPair<qint64, qint64>, QPair<qsizetype, qsizetype>> m_trackIndex;
    QHash<QPair<qint64, qint64>, QPair<qsizetype, qsizetype>> m_postIndex;
    QHash<qint64, QPair<qint64, qint64>> m_broadcasts;
    qint64 m_nextAddedId = 900001;
    // Playlists deleted in this run, and tracks deleted from their owners' lists with their places.
    QSet<QPair<qint64, qint64>> m_deletedPlaylists;
    QHash<QPair<qint64, qint64>, QPair<Track, qsizetype>> m_deletedTracks;
};
