#pragma once

#include "core/TBAudioItemFwd.h"
#include "core/TBError.h"
#include "search/TBPlaylist.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;
class TBServices;

// The user's playlists and the edits of them, without widgets: lists the own playlists, the followed
// ones and the albums (audio.getPlaylists, paged to the end), creates, renames and deletes a playlist,
// adds tracks to one and takes them out (in chunks of at most AudioIdsChunk), moves a track in one
// (audio.reorder), follows someone else's, and deletes a track from the user's music with a way back
// (audio.delete, audio.restore).
//
// A failure leaves the list as it was and posts one notice through TBServices: what VK refused in
// words (someone else's playlist, a missing or wrong access key, a deleted playlist), a transport
// failure as every other one. Each action ends with finished(action, succeeded).
//
// The tracks of a playlist are listed like any other result list: tracksRequest() is the audio.get
// request for the search.
class TBPlaylists : public QObject {
    Q_OBJECT
public:
    enum class Action {
        List,
        Create,
        Rename,
        Delete,
        AddTracks,
        RemoveTracks,
        Reorder,
        Follow,
        DeleteTrack,
        RestoreTrack,
        RestoreToPlaylist
    };
    Q_ENUM(Action)

    struct Session {
        QString userId;
        QString accessToken;
    };
    using SessionProvider = std::function<Session()>;

    // Playlists asked for at once, and tracks named in one call that adds or removes.
    static constexpr int DefaultPageSize = 50;
    static constexpr int AudioIdsChunk = 100;

    explicit TBPlaylists(TBServices *services, QObject *parent = nullptr);

    void setSessionProvider(SessionProvider provider) { m_session = std::move(provider); }
    void setPageSize(int size) { m_pageSize = qMax(1, size); }

    // Own playlists first, then followed ones and albums, in VK's order.
    const QList<TBPlaylist> &playlists() const { return m_playlists; }
    // Whether the user may change the playlist.
    bool isEditable(const TBPlaylist &playlist) const;
    // The audio.get request (with the session's token) that lists the playlist's tracks, as many as
    // "My Music Limit" allows: for TBSearchRequests::startSearchMethod.
    QMap<QString, QString> tracksRequest(const TBPlaylist &playlist) const;
    // "OWNER_ID_ID" of a track, as the playlist methods name it.
    static QString audioName(const TBAudioItem &track);

    void refresh();
    void clear();
    void create(const QString &title, const QString &description = {});
    void rename(const TBPlaylist &playlist, const QString &title);
    void remove(const TBPlaylist &playlist);
    void addTracks(const TBPlaylist &playlist, const QList<TBAudioItemPtr> &tracks);
    // audio.removeFromPlaylist; the notice offers to undo it (UndoRemoveAction), which calls
    // restoreRemoved(). `order` is the playlist's tracks as they stood before, for Undo to put each
    // back in its place. Removals from the same playlist while the offer stands join it.
    void removeTracks(const TBPlaylist &playlist, const QList<TBAudioItemPtr> &tracks,
                      const QList<TBAudioItemPtr> &order = {});
    // Adds the tracks of the removal on offer back (audio.addToPlaylist, which puts them at the end),
    // then moves each to where it stood (audio.reorder, before the track that followed it).
    void restoreRemoved();
    static constexpr const char *UndoRemoveAction = "undo-remove-from-playlist";
    // Puts `track` just before (or after) `neighbour` in the playlist.
    void moveTrack(const TBPlaylist &playlist, const TBAudioItemPtr &track, const TBAudioItemPtr &neighbour,
                   bool before);
    void follow(const QString &ownerId, const QString &playlistId, const QString &accessKey);
    // audio.delete of each track, one after another; the notice offers to undo the removal
    // (TBServices::noticeActionTriggered with UndoDeleteAction), which calls restoreDeleted().
    // Removals made while that offer stands (undoOfferTime, as long as the banner shows it) join
    // it: the notice counts them all and Undo brings all of them back.
    void deleteFromMyMusic(const QList<TBAudioItemPtr> &tracks);
    // audio.restore of every track of the removal on offer, the last removed first (so that each
    // goes back to the place it left).
    void restoreDeleted();
    // What Undo would bring back, in the order it was removed.
    const QList<TBAudioItemPtr> &undoable() const { return m_deleted; }
    static constexpr const char *UndoDeleteAction = "undo-delete-track";
    static constexpr std::chrono::milliseconds DefaultUndoOfferTime{8000};
    void setUndoOfferTime(std::chrono::milliseconds time);

Q_SIGNALS:
    void playlistsChanged();
    void finished(TBPlaylists::Action action, bool succeeded);
    // A track left the user's music, or came back to it.
    void trackDeleted(const TBAudioItemPtr &track);
    void trackRestored(const TBAudioItemPtr &track);
    // Removed tracks are back in the playlist, which holds `order` again.
    void playlistTracksRestored(const TBPlaylist &playlist, const QList<TBAudioItemPtr> &order);

private:
    using Answer = std::function<void(const QJsonValue &response)>;

    // Sends one call with the session's token; `done` gets the response of a success, otherwise the
    // failure is shown and finished(action, false) follows.
    void call(Action action, const QString &method, QMap<QString, QString> parameters, Answer done);
    void fail(Action action, const QString &text);
    void failVk(Action action, const TBError &error);
    void succeed(Action action);
    void fetchPage(int generation, int offset, QList<TBPlaylist> collected);
    // Sends the names a chunk at a time, one after another; `changed` counts the tracks taken so far.
    // `then` runs once all are sent (instead of the success).
    void sendChunks(Action action, const QString &method, const TBPlaylist &playlist, QStringList names,
                    int changed, std::function<void()> then = {});
    // Moves the removed tracks back to their places, the last of them in `order` first.
    void putBackNext(const TBPlaylist &playlist, QList<TBAudioItemPtr> left,
                     const QList<TBAudioItemPtr> &order, qsizetype count);
    void offerUndo(const QString &text, const char *action);
    static QStringList audioNames(const QList<TBAudioItemPtr> &tracks);
    void deleteNext(QList<TBAudioItemPtr> left);
    void restoreNext(QList<TBAudioItemPtr> left, int restored);
    TBPlaylist *find(const TBPlaylist &playlist);

    TBServices *m_services;
    SessionProvider m_session;
    int m_pageSize = DefaultPageSize;
    int m_generation = 0;
    QList<TBPlaylist> m_playlists;
    // The removal Undo brings back, while m_undoOffer runs: from my music, or from m_removedFrom
    // (whose tracks stood in m_removedOrder).
    QList<TBAudioItemPtr> m_deleted;
    QList<TBAudioItemPtr> m_removed;
    std::optional<TBPlaylist> m_removedFrom;
    QList<TBAudioItemPtr> m_removedOrder;
    QTimer *m_undoOffer;
};
