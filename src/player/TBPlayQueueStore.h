#pragma once

#include "core/TBAudioItemFwd.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

class TBAudioItem;
class TBPlayQueue;
class TBServices;

// Keeps a play queue's waiting tracks and the last tracks played (what
// Previous goes back through, at most historyStored) across runs, in a JSON
// file of the program's data folder: each track's ids (its own and its
// owner's), what the queue shows of it, its address and when that address was
// had, and for a played one whether it came from the queue. The file is
// written whole and atomically (QSaveFile) whenever the queue or its history
// changes; a file of an older run without a history reads as one.
//
// VK's addresses are valid for a limited time: a stored address older than
// the address lifetime, or a track stored without one, is asked from VK again
// by the track's ids (audio.getById, refreshExpired) once a session is there;
// a track VK no longer gives leaves the queue and the history. A failed call
// keeps the tracks as they were (the next run asks again).
class TBPlayQueueStore : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds defaultAddressLifetime{6 * 3600};
    // The tracks one audio.getById call asks for at most.
    static constexpr qsizetype idsPerCall = 100;
    // The tracks played that are stored, the latest ones.
    static constexpr qsizetype historyStored = 100;

    static QString defaultPath();

    // Follows the queue from load() on. The services give the HTTP client and
    // the notices of a failed call.
    TBPlayQueueStore(TBPlayQueue *queue, TBServices *services, const QString &path,
                     QObject *parent = nullptr);

    void setAddressLifetime(std::chrono::seconds lifetime) { m_lifetime = lifetime; }
    // Fills the queue from the file (an unreadable one is moved aside as
    // ".broken") and writes the file on every change from now on.
    void load();
    // The queued tracks whose address has expired, in queue order, then the
    // played ones, latest first.
    QList<TBAudioItemPtr> expiredTracks() const;
    // Asks VK again for the expired tracks; false when there is nothing to
    // ask or no way to (no token, no client). refreshed() follows each call.
    bool refreshExpired(const QString &accessToken);
    QString path() const { return m_path; }
    // Whether the last write of the file succeeded.
    bool written() const { return m_written; }

Q_SIGNALS:
    // An audio.getById call was answered (ok: with tracks) or failed.
    void refreshed(bool ok);

private:
    void save();
    TBAudioItemPtr trackFrom(const QJsonObject &object);
    QJsonObject objectOf(const TBAudioItem &track, qint64 fetched) const;
    void takeAnswer(const QJsonObject &answer, const QList<TBAudioItemWeak> &asked);
    qint64 now() const;

    QPointer<TBPlayQueue> m_queue;
    TBServices *m_services = nullptr;
    QString m_path;
    std::chrono::seconds m_lifetime = defaultAddressLifetime;
    // When each queued track's address was had, in ms since the epoch.
    QHash<const TBAudioItem *, qint64> m_fetched;
    bool m_written = false;
    bool m_loading = false;
};
