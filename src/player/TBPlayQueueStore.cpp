/*
 * Carries a play queue and its recent history from one run to the next, and renews track addresses
 * that are older than the set lifetime. load() reads the JSON file into the queue and connects the
 * queue's changes to save(), which rewrites the whole file. refreshExpired() sends the ids of
 * stale tracks to VK in batches, and takeAnswer() updates the very track objects the queue holds.
 * m_fetched links these steps: it maps a track object to the time its address was had, is read by
 * expiredTracks() and is rebuilt by save().
 */
#include "player/TBPlayQueueStore.h"

#include "core/TBAudioItem.h"
#include "core/TBErrorReporter.h"
#include "core/TBJsonFile.h"
#include "core/TBNetworkManager.h"
#include "core/TBServices.h"
#include "player/TBPlayQueue.h"
#include "search/TBAudioDecoder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>

namespace {

// Owner only, since the file holds the tracks' addresses and what was played.
constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Thousands of queued tracks are a megabyte; anything far larger is not ours.
constexpr qint64 maxFileSize = 16 * 1024 * 1024;

// The keys of the stored file. trackFrom() reads what objectOf() writes, so a key changed here
// makes files already stored lose that value.
const QString kTracks = QStringLiteral("tracks");
const QString kId = QStringLiteral("id");
const QString kOwnerId = QStringLiteral("owner_id");
const QString kArtist = QStringLiteral("artist");
const QString kTitle = QStringLiteral("title");
const QString kDuration = QStringLiteral("duration");
const QString kUrl = QStringLiteral("url");
const QString kCover = QStringLiteral("cover");
const QString kFetched = QStringLiteral("fetched");
const QString kHistory = QStringLiteral("history");
const QString kFromQueue = QStringLiteral("from_queue");

// Joins owner and track id, so owner -12 and id 345 give "-12_345". The request is built from this
// form and the answer is matched by it, so both must come from here.
QString idsOf(const TBAudioItem &track) {
    return track.ownerId() + QLatin1Char('_') + track.vkID();
}

} // namespace

TBPlayQueueStore::TBPlayQueueStore(TBPlayQueue *queue, TBServices *services, const QString &path,
                                   QObject *parent)
    : QObject(parent), m_queue(queue), m_services(services), m_path(path) {}

QString TBPlayQueueStore::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("playqueue.json"));
}

qint64 TBPlayQueueStore::now() const {
    // Wall-clock time, because the stored times are compared with this in a later run, where a
    // monotonic clock would have started anew.
    return QDateTime::currentMSecsSinceEpoch();
}

// Besides building the track, this records its fetch time in m_fetched. Returns null for an entry
// without ids, which load() then skips.
TBAudioItemPtr TBPlayQueueStore::trackFrom(const QJsonObject &object) {
    const QString id = TBAudioDecoder::idText(object.value(kId));
    const QString owner = TBAudioDecoder::idText(object.value(kOwnerId));
    // Without its ids a track can be neither played nor asked for again.
    if (id.isEmpty() || owner.isEmpty())
        return nullptr;
    auto track =
        std::make_shared<TBAudioItem>(object.value(kArtist).toString(), object.value(kTitle).toString(),
                                      TBAudioDecoder::int32Value(object.value(kDuration)), 0, 0,
                                      object.value(kUrl).toString(), id, owner, false);
    track->setCoverUrl(object.value(kCover).toString());
    // JSON numbers are doubles, which hold milliseconds since the epoch exactly. A missing time
    // reads as 0, so the track counts as expired and is asked for again.
    m_fetched.insert(track.get(), qint64(object.value(kFetched).toDouble()));
    return track;
}

QJsonObject TBPlayQueueStore::objectOf(const TBAudioItem &track, qint64 fetched) const {
    return QJsonObject{
        {kId, track.vkID()},        {kOwnerId, track.ownerId()},   {kArtist, track.artist()},
        {kTitle, track.title()},    {kDuration, track.duration()}, {kUrl, track.url()},
        {kCover, track.coverUrl()}, {kFetched, fetched},
    };
}

void TBPlayQueueStore::load() {
    if (!m_queue)
        return;
    QList<TBAudioItemPtr> tracks;
    QList<TBPlayQueue::Played> history;
    {
        const QJsonObject stored = TBJsonFile::readObject(
            m_path, maxFileSize,
            QStringLiteral("Play queue: the stored queue could not be read and was moved to"));
        for (const QJsonValue &value : stored.value(kTracks).toArray()) {
            if (TBAudioItemPtr track = trackFrom(value.toObject()))
                tracks.append(track);
        }
        // Files of older runs have no history.
        const QJsonArray played = stored.value(kHistory).toArray();
        // Takes the end of the array, where the latest entries are: with 130 stored entries the
        // loop starts at 30 and reads 100.
        for (qsizetype i = std::max<qsizetype>(0, played.size() - historyStored); i < played.size(); ++i) {
            const QJsonObject object = played.at(i).toObject();
            if (TBAudioItemPtr track = trackFrom(object))
                history.append({track, object.value(kFromQueue).toBool()});
        }
    }
    // The unique connections keep a second load() from causing two writes for one change.
    connect(m_queue, &TBPlayQueue::changed, this, &TBPlayQueueStore::save, Qt::UniqueConnection);
    connect(m_queue, &TBPlayQueue::historyChanged, this, &TBPlayQueueStore::save, Qt::UniqueConnection);
    // Holds save() back while the queue is only half restored: a write set off by setTracks()
    // would replace the file before its history is in the queue.
    m_loading = true;
    m_queue->setTracks(tracks);
    m_queue->setHistory(history);
    m_loading = false;
}

QList<TBAudioItemPtr> TBPlayQueueStore::expiredTracks() const {
    QList<TBAudioItemPtr> expired;
    if (!m_queue)
        return expired;
    // With the default six hours this is now minus 21,600,000 ms. A track fetched exactly then
    // still counts as valid, one fetched a millisecond earlier does not.
    const qint64 oldest = now() - std::chrono::milliseconds(m_lifetime).count();
    const auto consider = [&](const TBAudioItemPtr &track) {
        // A track without a recorded time gets 0 and so counts as expired. The contains check
        // matters because one track object can stand in both the queue and the history.
        if ((track->url().isEmpty() || m_fetched.value(track.get(), 0) < oldest) && !expired.contains(track))
            expired.append(track);
    };
    for (const TBAudioItemPtr &track : m_queue->tracks())
        consider(track);
    const QList<TBPlayQueue::Played> &history = m_queue->history();
    for (qsizetype i = history.size() - 1; i >= std::max<qsizetype>(0, history.size() - historyStored); --i)
        consider(history.at(i).track);
    return expired;
}

bool TBPlayQueueStore::refreshExpired(const QString &accessToken) {
    TBNetworkManager *network = m_services ? m_services->networkManager() : nullptr;
    const QList<TBAudioItemPtr> expired = expiredTracks();
    if (expired.isEmpty() || accessToken.isEmpty() || !network)
        return false;
    // 250 expired tracks make three calls, of 100, 100 and 50 ids; mid() stops at the end of the
    // list by itself. Each call is answered on its own, so refreshed() can come three times.
    for (qsizetype first = 0; first < expired.size(); first += idsPerCall) {
        QStringList ids;
        QList<TBAudioItemWeak> asked;
        for (const TBAudioItemPtr &track : expired.mid(first, idsPerCall)) {
            ids.append(idsOf(*track));
            // Held weakly, so a call still under way does not keep a track alive that has
            // meanwhile left the queue and the history.
            asked.append(track);
        }
        const QMap<QString, QString> parameters{
            {QStringLiteral("audios"), ids.join(QLatin1Char(','))},
            {QStringLiteral("access_token"), accessToken},
        };
        network->callMethod(
            QStringLiteral("audio.getById"), parameters, this,
            [this, asked](const QJsonObject &answer) { takeAnswer(answer, asked); },
            [this](const TBError &error) {
                // VK's refusal is shown as VK said it; a transport's failure is reported.
                if (error.kind == TBError::Kind::VkApi)
                    TBErrorReporter::showError(error, m_services);
                else if (m_services)
                    m_services->reportError(error);
                Q_EMIT refreshed(false);
            });
    }
    return true;
}

void TBPlayQueueStore::takeAnswer(const QJsonObject &answer, const QList<TBAudioItemWeak> &asked) {
    if (!m_queue) {
        Q_EMIT refreshed(false);
        return;
    }
    const TBAudioDecoder decoder;
    // Keyed by the joined ids, so the order of the answer does not matter and a left-out track
    // shows up as a missing key.
    QHash<QString, TBAudioItemPtr> given;
    for (const QJsonValue &value : answer.value(QStringLiteral("response")).toArray()) {
        if (TBAudioItemPtr track =
                value.isObject() ? decoder.audioItemFromJSONItem(value.toObject()) : nullptr)
            given.insert(idsOf(*track), track);
    }
    // Copied now rather than when the call was sent, so that tracks added or removed in the
    // meantime are respected.
    QList<TBAudioItemPtr> kept = m_queue->tracks();
    QList<TBPlayQueue::Played> history = m_queue->history();
    const qint64 fetched = now();
    for (const TBAudioItemWeak &weak : asked) {
        const TBAudioItemPtr track = weak.lock();
        if (!track)
            continue;
        const TBAudioItemPtr fresh = given.value(idsOf(*track));
        // A track missing from the answer and one given without an address are treated alike, as
        // neither can be played.
        if (!fresh || fresh->url().isEmpty()) {
            qInfo().noquote() << "Play queue: VK no longer gives" << idsOf(*track)
                              << "and it leaves the queue";
            kept.removeAll(track);
            history.removeIf([&](const TBPlayQueue::Played &played) { return played.track == track; });
            continue;
        }
        // The existing object is changed instead of being replaced, so whoever shares the pointer
        // sees the new address and m_fetched keeps its key.
        track->setUrl(fresh->url());
        track->setArtist(fresh->artist());
        track->setTitle(fresh->title());
        track->setDuration(fresh->duration());
        track->setCoverUrl(fresh->coverUrl());
        m_fetched.insert(track.get(), fetched);
    }
    // Fresh values are already in the shared track objects, so the history is set again only when
    // entries were removed from it.
    if (history.size() != m_queue->history().size())
        m_queue->setHistory(history);
    m_queue->setTracks(kept);
    Q_EMIT refreshed(true);
}

void TBPlayQueueStore::save() {
    if (m_loading || !m_queue)
        return;
    // Collects times for just the tracks written below and then replaces m_fetched, which drops
    // the entries of tracks that have gone. The keys are raw pointers, so stale ones must not pile
    // up.
    QHash<const TBAudioItem *, qint64> fetched;
    const qint64 time = now();
    const auto objectWithTime = [&](const TBAudioItemPtr &track) {
        // A track queued or played in this run had its address from a list of this run.
        const qint64 when = m_fetched.value(track.get(), time);
        fetched.insert(track.get(), when);
        return objectOf(*track, when);
    };
    QJsonArray tracks;
    for (const TBAudioItemPtr &track : m_queue->tracks())
        tracks.append(objectWithTime(track));
    QJsonArray history;
    const QList<TBPlayQueue::Played> &played = m_queue->history();
    for (const TBPlayQueue::Played &entry :
         played.mid(std::max<qsizetype>(0, played.size() - historyStored))) {
        QJsonObject object = objectWithTime(entry.track);
        // Written only when true; load() reads a missing key as false.
        if (entry.fromQueue)
            object.insert(kFromQueue, true);
        history.append(object);
    }
    m_fetched = std::move(fetched);
    // QSaveFile does not create missing folders, so on a first run opening the file would fail
    // without this.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    m_written = false;
    if (file.open(QIODevice::WriteOnly)) {
        // Set before anything is written, so the contents go into a file that already has the
        // narrow permissions.
        file.setPermissions(privateFile);
        file.write(QJsonDocument(QJsonObject{{kTracks, tracks}, {kHistory, history}})
                       .toJson(QJsonDocument::Compact));
        // commit() also returns false when an earlier write failed, and then leaves the previous
        // file in place. That is why the result of write() is not looked at.
        m_written = file.commit();
    }
    if (!m_written)
        qInfo().noquote() << "Play queue: the queue could not be stored in" << m_path;
}
