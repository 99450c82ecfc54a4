/*
 * Sends playlist and own-music edits to VK and brings the list held here up to date once VK has
 * accepted them. Requests go through call(), which checks sign-in and connection, adds the token
 * and passes the "response" on, or reports the failure and emits finished with false. Longer jobs
 * are chains in which each answer starts the next request, so a failure stops the chain and leaves
 * the steps before it done. Deleted and removed tracks are remembered for Undo in two lists that
 * share one timer, and starting one kind of offer drops the other's list.
 */
#include "search/TBPlaylists.h"

#include "core/TBAudioItem.h"
#include "core/TBErrorCatalogue.h"
#include "core/TBErrorReporter.h"
#include "core/TBNetworkManager.h"
#include "core/TBServices.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"

#include <QJsonArray>
#include <QTimer>

namespace {

// VK's error codes that the playlist methods give for what the user may fix or must know.
constexpr int kAccessDenied = 15;
constexpr int kNotFound = 104;
constexpr int kAudioAccessDenied = 201;

} // namespace

TBPlaylists::TBPlaylists(TBServices *services, QObject *parent)
    : QObject(parent), m_services(services), m_undoOffer(new QTimer(this)) {
    m_undoOffer->setSingleShot(true);
    m_undoOffer->setInterval(DefaultUndoOfferTime);
    // Once the offer lapses, a late click on Undo finds empty lists and ends with finished(false).
    // m_removedFrom and m_removedOrder may stay, as they are read only while m_removed holds
    // tracks.
    connect(m_undoOffer, &QTimer::timeout, this, [this] {
        m_deleted.clear();
        m_removed.clear();
    });
    if (m_services)
        connect(m_services, &TBServices::noticeActionTriggered, this, [this](const QString &action) {
            if (action == QLatin1String(UndoDeleteAction))
                restoreDeleted();
            else if (action == QLatin1String(UndoRemoveAction))
                restoreRemoved();
        });
}

// Without a session provider nothing is editable, and neither is anything while the user id is
// empty, since isOwnedBy refuses that.
bool TBPlaylists::isEditable(const TBPlaylist &playlist) const {
    return m_session && playlist.isOwnedBy(m_session().userId);
}

// Builds the parameters, token included, and sends nothing. They ask for one page from the start,
// as long as the setting allows.
QMap<QString, QString> TBPlaylists::tracksRequest(const TBPlaylist &playlist) const {
    QMap<QString, QString> parameters{
        {QStringLiteral("owner_id"), playlist.ownerId},
        {QStringLiteral("playlist_id"), playlist.id},
        {QStringLiteral("offset"), QStringLiteral("0")},
        {QStringLiteral("count"), QString::number(TBSettings::myMusicLimit())},
        {QStringLiteral("access_token"), m_session ? m_session().accessToken : QString()}};
    if (!playlist.accessKey.isEmpty())
        parameters.insert(QStringLiteral("access_key"), playlist.accessKey);
    return parameters;
}

// The form the playlist methods take for a track, e.g. "12_345" for track 12's owner and id 345;
// audio.delete and audio.restore get the two parts separately instead.
QString TBPlaylists::audioName(const TBAudioItem &track) {
    return track.ownerId() + QLatin1Char('_') + track.vkID();
}

// Compares the ids alone, because title and count may have changed since the caller's copy was
// made. The pointer goes into m_playlists and is void once that list changes, so answers look the
// playlist up afresh instead of keeping it.
TBPlaylist *TBPlaylists::find(const TBPlaylist &playlist) {
    for (TBPlaylist &p : m_playlists) {
        if (p.ownerId == playlist.ownerId && p.id == playlist.id)
            return &p;
    }
    return nullptr;
}

void TBPlaylists::call(Action action, const QString &method, QMap<QString, QString> parameters, Answer done) {
    // Read for each request, so a chain of requests follows a renewed token.
    const Session session = m_session ? m_session() : Session{};
    TBNetworkManager *network = m_services ? m_services->networkManager() : nullptr;
    // A network manager can only have come from m_services, so past this check m_services is used
    // without testing it, in the answers too.
    if (session.accessToken.isEmpty() || !network) {
        fail(action, tbText("PLAYLISTS_SIGN_IN_FIRST"));
        return;
    }
    if (!m_services->internetAvailable()) {
        // Nothing is sent while offline.
        m_services->reportError(TBError::of(TBError::Kind::Offline));
        Q_EMIT finished(action, false);
        return;
    }
    parameters.insert(QStringLiteral("access_token"), session.accessToken);
    network->callMethod(
        method, parameters, this,
        [this, action, done](const QJsonObject &answer) {
            // An answer counts as success when the key is there, whatever its value. Without it
            // done is not run, so a chain stops here.
            if (!answer.contains(QStringLiteral("response"))) {
                m_services->reportError(TBError::of(TBError::Kind::BadAnswer, QStringLiteral("no response")));
                Q_EMIT finished(action, false);
                return;
            }
            done(answer.value(QStringLiteral("response")));
        },
        [this, action](const TBError &error) {
            // Errors that VK itself states get a text fitted to playlists; the others, such as a
            // lost connection, go to the general report.
            if (error.kind == TBError::Kind::VkApi) {
                failVk(action, error);
                return;
            }
            m_services->reportError(error);
            Q_EMIT finished(action, false);
        });
}

// finished is emitted even without services to show the text, so that whoever waits for the action
// gets its end.
void TBPlaylists::fail(Action action, const QString &text) {
    if (m_services)
        m_services->post(text, TBNotice::Kind::Error, true);
    Q_EMIT finished(action, false);
}

void TBPlaylists::failVk(Action action, const TBError &error) {
    const int code = error.vkCode;
    // Logged while the whole error is at hand, since fail receives the text alone.
    TBErrorReporter::log(error);
    QString text;
    if (code == kAccessDenied)
        text = tbText("PLAYLISTS_ERROR_NOT_YOURS");
    else if (code == kAudioAccessDenied)
        text = tbText("PLAYLISTS_ERROR_NO_ACCESS");
    else if (code == kNotFound)
        text = tbText("PLAYLISTS_ERROR_DELETED");
    else
        text = TBErrorCatalogue::notice(error).text;
    fail(action, text);
}

void TBPlaylists::succeed(Action action) {
    Q_EMIT finished(action, true);
}

void TBPlaylists::clear() {
    // Pages still on their way carry the old number and are dropped on arrival, so they cannot
    // refill the emptied list.
    ++m_generation;
    m_playlists.clear();
    // The Undo lists go too: a restore is sent with the session of the moment, which may be
    // another user's by then.
    m_deleted.clear();
    m_removed.clear();
    m_undoOffer->stop();
    Q_EMIT playlistsChanged();
}

void TBPlaylists::refresh() {
    // The new number outdates a refresh still running: if 5 is under way, this one is 6, and an
    // answer for 5 is dropped without a signal.
    fetchPage(++m_generation, 0, {});
}

void TBPlaylists::fetchPage(int generation, int offset, QList<TBPlaylist> collected) {
    const Session session = m_session ? m_session() : Session{};
    const QMap<QString, QString> parameters{{QStringLiteral("owner_id"), session.userId},
                                            {QStringLiteral("offset"), QString::number(offset)},
                                            {QStringLiteral("count"), QString::number(m_pageSize)}};
    call(Action::List, QStringLiteral("audio.getPlaylists"), parameters,
         [this, generation, offset, collected](const QJsonValue &response) mutable {
             if (generation != m_generation)
                 return; // a newer refresh or a sign-out came since
             const QJsonArray items = response.toObject().value(QStringLiteral("items")).toArray();
             const qint64 total = response.toObject().value(QStringLiteral("count")).toInteger();
             for (const QJsonValue &item : items) {
                 // An item without usable ids is left out and the rest of the page is still taken.
                 if (const std::optional<TBPlaylist> playlist = TBPlaylist::fromJson(item.toObject()))
                     collected.append(*playlist);
             }
             // The offset moves by the page size, not by the playlists kept, so skipped items do
             // not shift the next page. With pages of 100 and a total of 250, the offsets are 0,
             // 100 and 200; then 300 is past the total. An absent total reads as 0 and ends after
             // the first page.
             const int next = offset + m_pageSize;
             // To the end: the count VK gives, or the first empty page, whichever comes first.
             if (!items.isEmpty() && next < total) {
                 fetchPage(generation, next, collected);
                 return;
             }
             // Replaced in one go at the end, so the former list stays whole when a later page
             // fails.
             m_playlists = collected;
             Q_EMIT playlistsChanged();
             succeed(Action::List);
         });
}

void TBPlaylists::create(const QString &title, const QString &description) {
    const Session session = m_session ? m_session() : Session{};
    QMap<QString, QString> parameters{{QStringLiteral("owner_id"), session.userId},
                                      {QStringLiteral("title"), title.trimmed()}};
    if (!description.isEmpty())
        parameters.insert(QStringLiteral("description"), description);
    call(Action::Create, QStringLiteral("audio.createPlaylist"), parameters,
         [this](const QJsonValue &response) {
             // An answer without usable ids still counts as success; the playlist then shows up
             // with the next refresh instead of at the top now.
             const std::optional<TBPlaylist> made = TBPlaylist::fromJson(response.toObject());
             if (made) {
                 m_playlists.prepend(*made);
                 Q_EMIT playlistsChanged();
             }
             succeed(Action::Create);
         });
}

void TBPlaylists::rename(const TBPlaylist &playlist, const QString &title) {
    const QMap<QString, QString> parameters{{QStringLiteral("owner_id"), playlist.ownerId},
                                            {QStringLiteral("playlist_id"), playlist.id},
                                            {QStringLiteral("title"), title.trimmed()}};
    call(Action::Rename, QStringLiteral("audio.editPlaylist"), parameters,
         [this, playlist, title](const QJsonValue &) {
             // The list may have been refreshed or cleared while the request ran, so the playlist
             // can be gone; the rename has succeeded at VK all the same.
             if (TBPlaylist *kept = find(playlist)) {
                 kept->title = title.trimmed();
                 Q_EMIT playlistsChanged();
             }
             succeed(Action::Rename);
         });
}

void TBPlaylists::remove(const TBPlaylist &playlist) {
    const QMap<QString, QString> parameters{{QStringLiteral("owner_id"), playlist.ownerId},
                                            {QStringLiteral("playlist_id"), playlist.id}};
    call(Action::Delete, QStringLiteral("audio.deletePlaylist"), parameters,
         [this, playlist](const QJsonValue &) {
             // Matched by ids, so a copy with an outdated title or count still removes the right
             // entry, and a playlist not listed changes nothing.
             m_playlists.removeIf(
                 [&](const TBPlaylist &p) { return p.ownerId == playlist.ownerId && p.id == playlist.id; });
             Q_EMIT playlistsChanged();
             succeed(Action::Delete);
         });
}

// Null tracks and those lacking either id are passed over without a message. When none is left,
// sendChunks makes no request and goes straight to its ending.
QStringList TBPlaylists::audioNames(const QList<TBAudioItemPtr> &tracks) {
    QStringList names;
    for (const TBAudioItemPtr &track : tracks) {
        if (track && track->hasVkID() && !track->ownerId().isEmpty())
            names.append(audioName(*track));
    }
    return names;
}

void TBPlaylists::addTracks(const TBPlaylist &playlist, const QList<TBAudioItemPtr> &tracks) {
    // No follow-up is passed, so sendChunks posts the notice and ends the action itself.
    sendChunks(Action::AddTracks, QStringLiteral("audio.addToPlaylist"), playlist, audioNames(tracks), 0);
}

void TBPlaylists::removeTracks(const TBPlaylist &playlist, const QList<TBAudioItemPtr> &tracks,
                               const QList<TBAudioItemPtr> &order) {
    // The follow-up runs after the last chunk was accepted, and it has to end the action, because
    // sendChunks leaves that to it.
    sendChunks(Action::RemoveTracks, QStringLiteral("audio.removeFromPlaylist"), playlist, audioNames(tracks),
               0, [this, playlist, tracks, order] {
                   // Another removal from this playlist while its Undo is offered joins it.
                   const bool joins =
                       !m_removed.isEmpty() && m_removedFrom && m_removedFrom->name() == playlist.name();
                   // When removals join, the first order is kept: it still holds the tracks
                   // removed earlier. With A B C D, removing B and then C, an order taken between
                   // the two would lack B and could not tell its place.
                   if (!joins) {
                       m_removed.clear();
                       m_removedFrom = playlist;
                       m_removedOrder = order;
                   }
                   // One Undo is on offer at a time, so tracks deleted from the user's music can
                   // no longer be restored from here.
                   m_deleted.clear();
                   m_removed.append(tracks);
                   //% "Removed from “%1”: %n tracks"
                   offerUndo(tbCount("PLAYLISTS_TRACKS_REMOVED", m_removed.size()).arg(playlist.title),
                             UndoRemoveAction);
                   succeed(Action::RemoveTracks);
               });
}

void TBPlaylists::offerUndo(const QString &text, const char *action) {
    // Starting a running timer begins its wait again, so a joined removal gets the full time. This
    // happens even when there are no services to show the offer.
    m_undoOffer->start();
    if (!m_services)
        return;
    TBNotice notice{text, TBNotice::Kind::Information, true};
    // This text comes back through noticeActionTriggered, where the constructor compares it to
    // choose the restore.
    notice.action = QString::fromLatin1(action);
    notice.actionText = tbText("PLAYLISTS_UNDO");
    m_services->post(notice);
}

// Puts removed tracks back in two stages: they are appended to the playlist together, then those
// that did not stand at its end are moved one by one. With the order A B C D E and B, C, E
// removed, A D becomes A D B C E, and B and C still have to move.
void TBPlaylists::restoreRemoved() {
    m_undoOffer->stop();
    // Emptied before a request goes out, so a second click on Undo cannot add the tracks twice.
    const QList<TBAudioItemPtr> tracks = std::exchange(m_removed, {});
    if (tracks.isEmpty() || !m_removedFrom) {
        Q_EMIT finished(Action::RestoreToPlaylist, false);
        return;
    }
    const TBPlaylist playlist = *m_removedFrom;
    QList<TBAudioItemPtr> order = m_removedOrder;
    // In the order they stood, so that the last of them is last again; without an order, as removed.
    if (order.isEmpty())
        order = tracks;
    QList<TBAudioItemPtr> back;
    for (const TBAudioItemPtr &track : order) {
        if (tracks.contains(track))
            back.append(track);
    }
    // Those that ended the playlist end it again once added back; the others are moved.
    qsizetype tail = order.size();
    // Afterwards tail is the index just past the last track that was not removed. In A B C D E
    // without B, C and E it stops at 4, after D: E already stands right once appended.
    while (tail > 0 && back.contains(order.at(tail - 1)))
        --tail;
    QList<TBAudioItemPtr> moving;
    for (const TBAudioItemPtr &track : back) {
        // Keeps the moves in playlist order, which putBackNext needs as it works from the back. An
        // index below tail also means that another track follows.
        if (order.indexOf(track) < tail)
            moving.append(track);
    }
    // The count is taken now, because the list of moves shrinks on the way and leaves out tracks
    // that need none.
    sendChunks(Action::RestoreToPlaylist, QStringLiteral("audio.addToPlaylist"), playlist, audioNames(back),
               0, [this, playlist, moving, order, count = back.size()] {
                   putBackNext(playlist, moving, order, count);
               });
}

void TBPlaylists::putBackNext(const TBPlaylist &playlist, QList<TBAudioItemPtr> left,
                              const QList<TBAudioItemPtr> &order, qsizetype count) {
    // Added back at the end in their order: from the last on, each goes before the track that
    // followed it, which stands in its place by then (one never removed, or one put back already).
    if (left.isEmpty()) {
        if (m_services)
            //% "Back in “%1”: %n tracks"
            m_services->post(tbCount("PLAYLISTS_TRACKS_PUT_BACK", count).arg(playlist.title),
                             TBNotice::Kind::Success, true);
        // Passes on the order from before the removal, ahead of finished, so a listener can show
        // it without asking VK again.
        Q_EMIT playlistTracksRestored(playlist, order);
        succeed(Action::RestoreToPlaylist);
        return;
    }
    // Continuing A D B C E with B and C left: C goes before D, giving A C D B E, then B before C,
    // giving A B C D E. The other way round, B would be placed before a C that is not in its place
    // yet.
    const TBAudioItemPtr track = left.takeLast();
    // There is a next one, because restoreRemoved lists only tracks that stood before the last one
    // not removed.
    const TBAudioItemPtr next = order.at(order.indexOf(track) + 1);
    const QMap<QString, QString> parameters{{QStringLiteral("owner_id"), playlist.ownerId},
                                            {QStringLiteral("playlist_id"), playlist.id},
                                            {QStringLiteral("audio_id"), audioName(*track)},
                                            {QStringLiteral("before"), audioName(*next)}};
    call(Action::RestoreToPlaylist, QStringLiteral("audio.reorder"), parameters,
         [this, playlist, left, order, count](const QJsonValue &) {
             putBackNext(playlist, left, order, count);
         });
}

// Sends the names in portions, one request after the other, calling itself with the rest and with
// the number changed so far. An empty list is the end of the chain.
void TBPlaylists::sendChunks(Action action, const QString &method, const TBPlaylist &playlist,
                             QStringList names, int changed, std::function<void()> then) {
    if (names.isEmpty()) {
        // A follow-up replaces the whole ending here, the notice and the finished signal included.
        if (then) {
            then();
            return;
        }
        // Said, since the list of playlists may not be in view (the results' context menu).
        if (action == Action::AddTracks && m_services)
            //% "Added to “%1”: %n tracks"
            m_services->post(tbCount("PLAYLISTS_TRACKS_ADDED", changed).arg(playlist.title),
                             TBNotice::Kind::Success, true);
        succeed(action);
        return;
    }
    // The last portion may be shorter: with portions of 100, 250 names go as 100, 100 and 50. They
    // are cut from names before the request, so the answer's copy holds what is still to be sent.
    const QStringList chunk = names.mid(0, AudioIdsChunk);
    names.remove(0, chunk.size());
    const QMap<QString, QString> parameters{{QStringLiteral("owner_id"), playlist.ownerId},
                                            {QStringLiteral("playlist_id"), playlist.id},
                                            {QStringLiteral("audio_ids"), chunk.join(QLatin1Char(','))}};
    call(action, method, parameters, [=, this](const QJsonValue &response) {
        // addToPlaylist names what it added (not what the playlist held already); removal says 1.
        const bool adding = action != Action::RemoveTracks;
        // Putting tracks back counts as adding too. If 3 are sent and VK lists 2 as added, the
        // count grows by 2; a removal counts the whole portion.
        const int done = adding ? int(response.toArray().size()) : int(chunk.size());
        if (TBPlaylist *kept = find(playlist)) {
            // Changed after each portion, so the count covers what was done even if a later one
            // fails. The count held here may be out of date, hence the floor at 0.
            kept->count = qMax(0, kept->count + (adding ? done : -done));
            Q_EMIT playlistsChanged();
        }
        sendChunks(action, method, playlist, names, changed + done, then);
    });
}

void TBPlaylists::moveTrack(const TBPlaylist &playlist, const TBAudioItemPtr &track,
                            const TBAudioItemPtr &neighbour, bool before) {
    // Ends the action without a notice; both tracks are needed to name a position.
    if (!track || !neighbour) {
        Q_EMIT finished(Action::Reorder, false);
        return;
    }
    // One of the two keys is sent, never both, and its value is the neighbour's name.
    const QMap<QString, QString> parameters{
        {QStringLiteral("owner_id"), playlist.ownerId},
        {QStringLiteral("playlist_id"), playlist.id},
        {QStringLiteral("audio_id"), audioName(*track)},
        {before ? QStringLiteral("before") : QStringLiteral("after"), audioName(*neighbour)}};
    call(Action::Reorder, QStringLiteral("audio.reorder"), parameters,
         [this](const QJsonValue &) { succeed(Action::Reorder); });
}

void TBPlaylists::follow(const QString &ownerId, const QString &playlistId, const QString &accessKey) {
    QMap<QString, QString> parameters{{QStringLiteral("owner_id"), ownerId},
                                      {QStringLiteral("playlist_id"), playlistId}};
    if (!accessKey.isEmpty())
        parameters.insert(QStringLiteral("access_key"), accessKey);
    // The answer is not used to extend the list; the refresh fetches it anew and ends with a
    // finished signal of its own, for Action::List.
    call(Action::Follow, QStringLiteral("audio.followPlaylist"), parameters, [this](const QJsonValue &) {
        if (m_services)
            m_services->post(tbText("PLAYLISTS_FOLLOWED"), TBNotice::Kind::Success, true);
        succeed(Action::Follow);
        refresh();
    });
}

void TBPlaylists::setUndoOfferTime(std::chrono::milliseconds time) {
    // If an offer is running, its wait starts over with the new time, as QTimer does for an active
    // timer.
    m_undoOffer->setInterval(time);
}

void TBPlaylists::deleteFromMyMusic(const QList<TBAudioItemPtr> &tracks) {
    QList<TBAudioItemPtr> asked = tracks;
    // deleteNext uses each track without a null check, so nulls have to go here.
    asked.removeAll(nullptr);
    if (asked.isEmpty()) {
        Q_EMIT finished(Action::DeleteTrack, false);
        return;
    }
    // The banner offers this removal's Undo from now on, not one from a playlist.
    m_removed.clear();
    // m_deleted is not emptied: tracks deleted while an earlier Undo is still open join it and
    // come back together.
    deleteNext(asked);
}

void TBPlaylists::deleteNext(QList<TBAudioItemPtr> left) {
    // The number announced is that of the whole Undo list: one track deleted after two others
    // still on offer says 3.
    if (left.isEmpty()) {
        //% "%@ tracks have been removed from your music"
        offerUndo(m_deleted.size() == 1 ? tbText("PLAYLISTS_TRACK_DELETED")
                                        : tbFormat("PLAYLISTS_TRACKS_DELETED", m_deleted.size()),
                  UndoDeleteAction);
        succeed(Action::DeleteTrack);
        return;
    }
    const TBAudioItemPtr track = left.takeFirst();
    const QMap<QString, QString> parameters{{QStringLiteral("owner_id"), track->ownerId()},
                                            {QStringLiteral("audio_id"), track->vkID()}};
    call(Action::DeleteTrack, QStringLiteral("audio.delete"), parameters,
         [this, track, left](const QJsonValue &) {
             // Noted after VK's answer, so the list holds only tracks that were really deleted.
             // Restarting the timer each time gives the next request a full wait before the list
             // would be dropped.
             m_deleted.append(track);
             m_undoOffer->start();
             Q_EMIT trackDeleted(track);
             deleteNext(left);
         });
}

void TBPlaylists::restoreDeleted() {
    m_undoOffer->stop();
    // The tracks move into the chain and the member is left empty, so a second click finds nothing
    // and ends with false.
    const QList<TBAudioItemPtr> tracks = std::exchange(m_deleted, {});
    if (tracks.isEmpty()) {
        Q_EMIT finished(Action::RestoreTrack, false);
        return;
    }
    restoreNext(tracks, 0);
}

void TBPlaylists::restoreNext(QList<TBAudioItemPtr> left, int restored) {
    if (left.isEmpty()) {
        if (m_services)
            //% "%@ tracks are back in your music"
            m_services->post(restored == 1 ? tbText("PLAYLISTS_TRACK_RESTORED")
                                           : tbFormat("PLAYLISTS_TRACKS_RESTORED", restored),
                             TBNotice::Kind::Success, true);
        succeed(Action::RestoreTrack);
        return;
    }
    // Taken from the end, so the track deleted last comes back first.
    const TBAudioItemPtr track = left.takeLast();
    const QMap<QString, QString> parameters{{QStringLiteral("owner_id"), track->ownerId()},
                                            {QStringLiteral("audio_id"), track->vkID()}};
    call(Action::RestoreTrack, QStringLiteral("audio.restore"), parameters,
         [this, track, left, restored](const QJsonValue &) {
             // Sent for each track as it returns, so listeners are right about the ones already
             // restored even if a later request fails.
             Q_EMIT trackRestored(track);
             restoreNext(left, restored + 1);
         });
}
