/*
 * Runs playback for the player panel: clicks, chosen rows and the end of a track become calls on
 * the engine, and the engine's signals become a panel state sent out with uiStateChanged.
 * startTrack() chooses the address and the item and has the engine probe it, playableLoaded() puts
 * the item in, and itemStatusChanged() starts the sound once it is ready. player() sets the engine
 * up on first use, so volume, filters and interval wait in members until then. A navigator built
 * afresh for each question decides what follows, and prepareNextTrack() readies that item ahead.
 */
#include "player/TBPlayerController.h"

#include "core/TBAudioItem.h"
#include "core/TBErrorCatalogue.h"
#include "core/TBErrorReporter.h"
#include "core/TBLiveSetting.h"
#include "core/TBNetworkManager.h"
#include "core/TBServices.h"
#include "core/TBSettings.h"
#include "core/TBTextCleaner.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBTrackCache.h"
#include "player/TBPlayQueue.h"
#include "player/TBPlaybackEngine.h"
#include "player/TBPlaybackMath.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

// Clamps instead of letting the value wrap: 3,000,000,000 becomes 2,147,483,647, not a negative
// number.
int toInt(qint64 value) {
    return static_cast<int>(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

} // namespace

TBPlayerController::TBPlayerController(TBServices *services, TBPlaybackEngine *engine, TBResultList *results,
                                       QObject *parent)
    : QObject(parent), m_services(services), m_engine(engine), m_cacheUpdateTimer(new QTimer(this)),
      m_soundSettings(new TBLiveSetting({TBSettings::EvenLoudness, TBSettings::LoudnessTarget,
                                         TBSettings::Equalizer, TBSettings::EqualizerPreamp,
                                         TBSettings::EqualizerGains, TBSettings::AutoPlayNextTrack},
                                        this)) {
    // An engine that comes without a parent is taken over and destroyed with the controller; one
    // that has a parent stays with it.
    if (m_engine && !m_engine->parent())
        m_engine->setParent(this);
    m_cacheUpdateTimer->setInterval(defaultCacheUpdateInterval);
    connect(m_cacheUpdateTimer, &QTimer::timeout, this, &TBPlayerController::updateCachedProgress);
    connect(m_soundSettings, &TBLiveSetting::changed, this, &TBPlayerController::soundSettingsChanged);
    if (results) {
        // The functions below can be called after the result list is gone. The guarded pointer
        // then makes them return empty lists or do nothing.
        QPointer<TBResultList> guarded(results);
        m_lists.results = [guarded] { return guarded ? guarded->results() : QList<TBAudioItemPtr>(); };
        m_lists.shuffleResults = [guarded] {
            return guarded ? guarded->shuffleResults() : QList<TBAudioItemPtr>();
        };
        m_lists.remakeShuffleResults = [guarded] {
            if (guarded)
                guarded->remakeShuffleResults();
        };
    }
}

TBPlayerController::~TBPlayerController() = default;

// Before the engine is set up the interval is only remembered; player() passes it on.
void TBPlayerController::setTimeObserverInterval(std::chrono::milliseconds interval) {
    m_timeObserverInterval = interval;
    if (m_playerCreated)
        m_engine->setPeriodicTimeInterval(interval);
}

void TBPlayerController::setCacheUpdateInterval(std::chrono::milliseconds interval) {
    m_cacheUpdateTimer->setInterval(interval);
}

// Sets the engine up on the first call and just returns it afterwards. The result is null when the
// controller was made without an engine, so callers check it.
TBPlaybackEngine *TBPlayerController::player() {
    if (m_playerCreated || !m_engine)
        return m_engine;
    // Raised first, so a nested call to player() during the setup does not run it twice. It is set
    // only when there is an engine, which is why code guarded by this flag uses m_engine without a
    // null check.
    m_playerCreated = true;
    m_engine->setInitialItem(silentFile);
    connect(m_engine, &TBPlaybackEngine::statusChanged, this, &TBPlayerController::playerStatusChanged);
    connect(m_engine, &TBPlaybackEngine::periodicTimeObserved, this, &TBPlayerController::timeObserved);
    m_engine->setPeriodicTimeInterval(m_timeObserverInterval);
    // Hands over what was set before the engine was in use; a panel volume of 80 becomes 0.8.
    m_engine->setVolume(static_cast<float>(m_state.volume) / 100.0f);
    m_engine->setSoundFilters(m_soundFilters);
    return m_engine;
}

bool TBPlayerController::isPlaying() const {
    // Reading the rate needs no item; a player not made yet does not play.
    return m_playerCreated && m_engine->rate() > 0.0;
}

bool TBPlayerController::currentItemFailed() const {
    return m_playerItem && m_playerItem->status() == TBPlaybackItem::Status::Failed;
}

// The timer doubles as the buffering state: playableLoaded() starts it, and it stops when the
// track is buffered whole or its item fails.
bool TBPlayerController::isBuffering() const {
    return m_cacheUpdateTimer->isActive();
}

QList<TBAudioItemPtr> TBPlayerController::results() const {
    return m_lists.results ? m_lists.results() : QList<TBAudioItemPtr>();
}

QList<TBAudioItemPtr> TBPlayerController::shuffleResults() const {
    return m_lists.shuffleResults ? m_lists.shuffleResults() : QList<TBAudioItemPtr>();
}

// Without a provider the session is empty, which the account calls below treat as not signed in.
TBPlayerController::Session TBPlayerController::session() const {
    return m_session ? m_session() : Session();
}

void TBPlayerController::showAlert(const char *key, TBNotice::Kind kind) {
    if (m_services)
        m_services->post(tbText(key), kind, true);
}

void TBPlayerController::emitState() {
    Q_EMIT uiStateChanged(m_state);
}

// Cleans the rows before sending them: {5, -1, 2, 5} becomes {2, 5}. Callers may therefore pass
// negative rows for tracks that are not in the list. Sorting comes first because std::unique drops
// only neighbouring duplicates.
void TBPlayerController::reloadRows(QList<int> rows) {
    rows.removeIf([](int row) { return row < 0; });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (!rows.isEmpty())
        Q_EMIT rowsChanged(rows);
}

// --- settings

void TBPlayerController::restoreFromSettings() {
    const double level = TBSettings::doubleValue(TBSettings::VolumeDefaultLevel);
    // The stored level is a fraction: 0.456 gives 46 and 1.7 gives 100. NaN and infinity cannot be
    // clamped to anything meaningful and give 80.
    const int volume = std::isfinite(level) ? toInt(std::llround(std::clamp(level, 0.0, 1.0) * 100.0)) : 80;
    m_shuffle = TBSettings::boolValue(TBSettings::Shuffle);
    m_soundFilters = TBSoundFilters::fromSettings();
    if (m_playerCreated)
        m_engine->setSoundFilters(m_soundFilters);
    volumeSliderChanged(volume);
    // This is more than a flag: with a session present it sends a call to VK, also when
    // broadcasting is off.
    setBroadcast(TBSettings::boolValue(TBSettings::Broadcast));
    // Reaches player(), so an engine not yet in use is set up here and takes the volume and
    // filters restored above.
    updatePlayerUI();
}

void TBPlayerController::storeToSettings() const {
    // Asks the engine once it is in use, else the panel's own value. The sound filters are absent
    // here because setSoundFilters() stores them at once.
    const float volume = m_playerCreated ? m_engine->volume() : static_cast<float>(m_state.volume) / 100.0f;
    TBSettings::setValue(TBSettings::VolumeDefaultLevel, static_cast<double>(volume));
    TBSettings::setValue(TBSettings::Shuffle, m_shuffle);
    TBSettings::setValue(TBSettings::Broadcast, m_broadcast);
}

// --- sound

void TBPlayerController::setSoundFilters(const TBSoundFilters &filters) {
    m_soundFilters = filters.clamped();
    {
        // These are the filters already in use: nothing to take back from the settings.
        const QSignalBlocker ownWrite(m_soundSettings);
        m_soundFilters.store();
    }
    if (m_playerCreated)
        m_engine->setSoundFilters(m_soundFilters);
}

// Takes over sound settings written elsewhere; writes made by setSoundFilters() are blocked from
// arriving here.
void TBPlayerController::soundSettingsChanged() {
    m_soundFilters = TBSoundFilters::fromSettings();
    if (m_playerCreated)
        m_engine->setSoundFilters(m_soundFilters);
    // Automatic advance may have been switched.
    prepareNextTrack();
}

// --- playback

qint64 TBPlayerController::currentAudioRow() const {
    // Looked up anew on each call, since the list can change under the current track. A row must
    // not be kept across such a change.
    return TBTrackNavigator::currentAudioRow(results(), m_currentAudioItem);
}

bool TBPlayerController::isCurrentAudioRow(int row) const {
    // The first test keeps a negative row from matching when the current track's own row is
    // negative too.
    return row >= 0 && row == currentAudioRow();
}

void TBPlayerController::playFromActionsCell(const TBActionsCellRef &cell) {
    startTrack(cell.audioItem, cell.row, Origin::List);
}

void TBPlayerController::setPlayQueue(TBPlayQueue *queue) {
    // Cuts the old queue off, so its later changes no longer refresh the panel. A null queue is
    // allowed and leaves the controller without one.
    if (m_queue)
        disconnect(m_queue, nullptr, this, nullptr);
    m_queue = queue;
    if (m_queue)
        connect(m_queue, &TBPlayQueue::changed, this, &TBPlayerController::updatePlayerUI);
    updatePlayerUI();
}

void TBPlayerController::playQueued(qsizetype index) {
    // An index outside the queue is ignored. The row is -1 because a queued track belongs to no
    // list row, and reloadRows() drops it.
    if (m_queue && index >= 0 && index < m_queue->size())
        startTrack(m_queue->tracks().at(index), -1, Origin::Queue, index);
}

// Starts a track, or toggles play and pause when the same list track is chosen again. Returns
// false when there is no track, no engine, or neither a cached copy nor a connection; the current
// track and its item are then left as they were. Sound does not start here but later, when the
// item reports that it is ready.
bool TBPlayerController::startTrack(TBAudioItemPtr track, int row, Origin origin, qsizetype queueIndex) {
    if (!track) {
        qInfo("Player: no track to play in row %d", row);
        return false;
    }
    // Gathers the rows to redraw: the chosen one, the one that was current and the one that is
    // current afterwards.
    QList<int> rows{row};

    // The same list track plays or pauses; one whose item failed is loaded
    // again. A queued or earlier track starts anew even when it is the same.
    if (origin == Origin::List && m_currentAudioItem && m_currentAudioItem->url() == track->url() &&
        !currentItemFailed()) {
        clickPlayerPlayPause();
        reloadRows(rows);
        updatePlayerUI();
        return true;
    }

    // A track kept in the cache of played tracks plays without network.
    const bool kept = m_trackCache && !m_trackCache->entryFile(TBTrackCache::keyOf(*track)).isEmpty();
    // Tested before anything is changed, so a refused start does not interrupt what is playing.
    if (!kept && (!m_services || !m_services->internetAvailable())) {
        if (m_services)
            m_services->reportError(TBError::of(TBError::Kind::Offline));
        return false;
    }

    TBPlaybackEngine *engine = player();
    if (!engine)
        return false;
    // Must come before the exchange below, after which the row of the earlier track can no longer
    // be found this way.
    rows.append(toInt(currentAudioRow()));
    const TBAudioItemPtr previous = std::exchange(m_currentAudioItem, track);
    retireItem();

    const QUrl address = addressOf(track, true);
    // A download marked complete whose file is gone is reset. addressOf() has already passed over
    // it, so this start uses the cache or the network address.
    if (TBDownloadItem *download = m_downloadOf ? m_downloadOf(*track) : nullptr;
        download && download->status() == DownloadStatusCompleted &&
        (download->localPath().isEmpty() || !QFileInfo(download->localPath()).isFile()))
        download->resetWithNoFile();

    if (m_nextItem && m_nextItem->url() == address) {
        // Made ahead for this track, and perhaps already sounding.
        m_playerItem = m_nextItem;
        // Cleared because the item now belongs to the current track. updatePlayerUI() below leads
        // to prepareNextTrack(), whose dropNextItem() would otherwise delete the item just taken
        // over.
        m_nextItem = nullptr;
    } else {
        dropNextItem();
        m_playerItem = new TBPlaybackItem(address, this);
    }
    connect(m_playerItem, &TBPlaybackItem::statusChanged, this, &TBPlayerController::itemStatusChanged);
    // The engine calls back later than this call, so the state below is complete by the time
    // playableLoaded() runs.
    engine->loadPlayable(m_playerItem, this, [this](bool) { playableLoaded(); });

    m_state.title = TBTextCleaner::clearForDesktop(track->artist()) + QStringLiteral(" - ") +
                    TBTextCleaner::clearForDesktop(track->title());
    // Reset here so that the panel does not show the earlier track's progress while the new one
    // loads.
    m_state.cacheProgress = 0.0f;
    m_state.positionValue = 0;
    // Needs the new track in m_currentAudioItem already, and the earlier one passed in, because
    // both go into the queue's bookkeeping.
    trackStarted(previous, origin, queueIndex);

    rows.append(toInt(currentAudioRow()));
    reloadRows(rows);
    updatePlayerUI();
    return true;
}

// Records where the new track came from and brings the queue and its history in line. A track from
// the list or the queue puts the earlier one into the history, going back takes an entry out, and
// another try at the same track leaves the history alone.
void TBPlayerController::trackStarted(const TBAudioItemPtr &previous, Origin origin, qsizetype queueIndex) {
    // Kept before the switch overwrites it, as the history entry must say where the earlier track
    // came from.
    const bool previousFromQueue = m_currentFromQueue;
    switch (origin) {
    case Origin::List:
        m_currentFromQueue = false;
        break;
    case Origin::Queue:
        m_currentFromQueue = true;
        break;
    case Origin::Earlier:
        // Reads the last history entry while it is still there; popPlayed() further down removes
        // it.
        m_currentFromQueue =
            m_queue && !m_queue->history().isEmpty() && m_queue->history().constLast().fromQueue;
        break;
    case Origin::Again:
        break;
    }
    // Remembers the last track that did not come from the queue. The navigator receives it, so the
    // place in the list is known while queued tracks play.
    if (!m_currentFromQueue)
        m_listTrack = m_currentAudioItem;
    if (!m_queue)
        return;
    // The new track is current already: the queue's changes refresh the panel.
    if (origin == Origin::Earlier)
        m_queue->popPlayed();
    else if (origin != Origin::Again && previous != m_currentAudioItem)
        m_queue->pushPlayed(previous, previousFromQueue);
    // Takes the started track out of the waiting ones, so it does not come up a second time.
    if (origin == Origin::Queue)
        m_queue->takeAt(queueIndex);
    // Going back passes null even for a track that once came from the queue, so the queue marks
    // none as playing then.
    m_queue->setPlaying(m_currentFromQueue && origin != Origin::Earlier ? m_currentAudioItem : nullptr);
}

// Prefers a finished download whose file exists, then the cache of played tracks, then the network
// address. The use flag selects the cache lookup: find() when set, as for a track about to play,
// otherwise entryFile().
QUrl TBPlayerController::addressOf(const TBAudioItemPtr &track, bool use) const {
    if (TBDownloadItem *download = m_downloadOf ? m_downloadOf(*track) : nullptr;
        download && download->status() == DownloadStatusCompleted) {
        const QString file = download->localPath();
        if (!file.isEmpty() && QFileInfo(file).isFile())
            return QUrl::fromLocalFile(file);
    }
    if (m_trackCache) {
        const QString key = TBTrackCache::keyOf(*track);
        const QString kept = use ? m_trackCache->find(key) : m_trackCache->entryFile(key);
        if (!kept.isEmpty())
            return QUrl::fromLocalFile(kept);
    }
    return QUrl(track->url());
}

// Stores the current stream in the track cache. Called when buffering is complete, because the
// engine can write only a stream that is buffered whole. Local files are passed over since they
// need no second copy, and so is a track that already has an entry.
void TBPlayerController::keepInCache() {
    if (!m_trackCache || !m_currentAudioItem || !m_playerItem || m_playerItem->url().isLocalFile() ||
        m_playerItem->status() != TBPlaybackItem::Status::ReadyToPlay)
        return;
    const QString key = TBTrackCache::keyOf(*m_currentAudioItem);
    if (key.isEmpty() || !m_trackCache->entryFile(key).isEmpty())
        return;
    TBTrackCache *cache = m_trackCache;
    // The stream goes to a partial file first and becomes an entry only through commit(); a
    // failure at either step discards it. The key is captured by value because another track may
    // be current by the time this runs.
    m_engine->saveStream(cache->partialFile(key), this, [cache, key](bool written) {
        if (!written || !cache->commit(key)) {
            cache->discard(key);
            qInfo().noquote() << QStringLiteral("Track cache: %1 was not kept").arg(key);
        }
    });
}

void TBPlayerController::dropNextItem() {
    if (!m_nextItem)
        return;
    // The engine lets go of the item before it is deleted. The comparison leaves the engine alone
    // when it holds some other next item.
    if (m_playerCreated && m_engine->nextItem() == m_nextItem)
        m_engine->setNextItem(nullptr);
    m_nextItem->deleteLater();
    m_nextItem = nullptr;
}

// Keeps the engine's next item in step with the lists, queue, shuffle and settings. It runs on
// every panel refresh, so it must be cheap to repeat and leave a fitting item untouched. It waits
// until the current item is ready, and drops the prepared item when automatic advance is off.
void TBPlayerController::prepareNextTrack() {
    const bool wanted = m_playerCreated && m_currentAudioItem && m_playerItem &&
                        m_playerItem->status() == TBPlaybackItem::Status::ReadyToPlay &&
                        TBSettings::boolValue(TBSettings::AutoPlayNextTrack);
    const TBAudioItemPtr track = wanted ? trackOf(navigator().endOfTrack(true), results()) : TBAudioItemPtr();
    // The same track again (a single result in shuffle) is a toggle, not a next track.
    const QUrl address = track ? addressOf(track) : QUrl();
    const bool online = m_services && m_services->internetAvailable();
    // Without a connection only a track with a local file is prepared; a network address could not
    // be loaded.
    if (!track || track->url() == m_currentAudioItem->url() || (!online && !address.isLocalFile())) {
        dropNextItem();
        return;
    }
    // The right item is ready already. Making it again on each refresh would throw away what the
    // engine has prepared and with it the start without a gap.
    if (m_nextItem && m_nextItem->url() == address)
        return;
    dropNextItem();
    m_nextItem = new TBPlaybackItem(address, this);
    m_engine->setNextItem(m_nextItem);
    Q_EMIT nextTrackPrepared(m_nextItem);
}

// Takes the current item out of use without deleting it. Its signals are cut, so a late status or
// end of the old track cannot act on the new one; playableLoaded() deletes it.
void TBPlayerController::retireItem() {
    if (!m_playerItem)
        return;
    disconnect(m_playerItem, nullptr, this, nullptr);
    // The engine may still be playing it until the next item replaces it.
    m_retiredItems.append(m_playerItem);
    m_playerItem = nullptr;
}

// Puts the chosen item into the engine once the probe has answered. There may be no item any more
// by then, hence the first test.
void TBPlayerController::playableLoaded() {
    // Whatever the answer: the item's own status decides once it is in the player.
    if (!m_playerItem)
        return;
    if (m_services)
        m_services->expectConnectionLag();
    // A prepared next item may sound already: it goes on without a pause.
    if (m_engine->nextItem() != m_playerItem)
        m_engine->pause();
    // Must come before the deletions below: until this call the engine may still be playing one of
    // the retired items.
    m_engine->replaceCurrentItem(m_playerItem);
    // Unique, because the same item can pass through here more than once and its end must advance
    // the player just once.
    connect(m_playerItem, &TBPlaybackItem::didPlayToEnd, this, &TBPlayerController::endOfTrack,
            Qt::UniqueConnection);
    // The engine holds the new item now: the earlier ones can go.
    for (const QPointer<TBPlaybackItem> &item : std::as_const(m_retiredItems)) {
        if (item && item != m_engine->currentItem())
            item->deleteLater();
    }
    m_retiredItems.clear();
    // Starts polling the buffered share; updateCachedProgress() ends it.
    m_cacheUpdateTimer->start();
}

// Only logs the state of the engine itself. Failures that the user sees are handled for each item
// in itemStatusChanged().
void TBPlayerController::playerStatusChanged(TBPlaybackItem::Status status) {
    switch (status) {
    case TBPlaybackItem::Status::Failed:
        qInfo().noquote() << QStringLiteral("AVPlayer = Failed: ") + m_engine->errorString();
        break;
    case TBPlaybackItem::Status::ReadyToPlay:
        break;
    case TBPlaybackItem::Status::Unknown:
        qInfo("AVPlayer = UnknownStatus");
        break;
    }
}

void TBPlayerController::itemStatusChanged(TBPlaybackItem::Status status) {
    // A signal from an item that is no longer the current one is dropped, as it would change the
    // panel for the wrong track.
    if (sender() != m_playerItem)
        return;
    switch (status) {
    case TBPlaybackItem::Status::Failed:
        qInfo().noquote() << QStringLiteral("AVPlayerItem = Failed: ") + m_playerItem->errorString();
        // A failed item never buffers any further: do not keep polling it.
        m_cacheUpdateTimer->stop();
        // Nothing sounds: the panel and the desktop's controls must not say
        // it plays (the engine may have been told to play before it failed).
        if (TBPlaybackEngine *engine = player())
            engine->pause();
        // The banner names why (no sound device, a refused certificate, a
        // missing file, ...); a missing sound device stays told until it is tried again.
        if (m_services) {
            m_services->post(TBErrorCatalogue::notice(
                m_playerItem->failedForAudioOutput()
                    ? TBError::of(TBError::Kind::NoAudioOutput)
                    : TBError::of(TBError::Kind::PlaybackFailed, m_playerItem->errorString())));
        }
        updatePlayerUI();
        reloadRows({toInt(currentAudioRow())});
        break;
    case TBPlaybackItem::Status::ReadyToPlay: {
        // This is where a newly loaded track begins to sound, since playableLoaded() paused the
        // engine before putting it in.
        m_engine->play();
        if (m_services)
            m_services->hideNotice();
        if (m_broadcast)
            updateStatusBroadcast();
        // Comes after play(), so that the state can show the track as playing. The refresh also
        // prepares the next track, which needs the ready status reached here.
        updatePlayerUI();
        reloadRows({toInt(currentAudioRow())});
        break;
    }
    case TBPlaybackItem::Status::Unknown:
        qInfo("AVPlayerItem = UnknownStatus");
        break;
    }
}

// Handles four cases in turn: a failed track is tried again, with no track yet one is chosen and
// started, a playing one is paused, and a paused one goes on.
void TBPlayerController::clickPlayerPlayPause() {
    TBPlaybackEngine *engine = player();
    if (!engine)
        return;
    if (m_currentAudioItem && currentItemFailed()) {
        // Another try (the sound device may be there now).
        startTrack(m_currentAudioItem, toInt(currentAudioRow()), Origin::Again);
        return;
    }
    if (!m_currentAudioItem) {
        // No track yet (the engine holds only its silent item): the chosen
        // result, else the first one; with no list, the first queued track.
        const QList<TBAudioItemPtr> list = results();
        if (list.isEmpty() && m_queue && !m_queue->isEmpty())
            playQueued(0);
        if (list.isEmpty())
            return;
        // A selected row can be missing or lie beyond a list that has become shorter; both fall
        // back to the first row.
        int row = m_selectedRow ? m_selectedRow() : -1;
        if (row < 0 || row >= list.size())
            row = 0;
        playFromActionsCell({row, list.at(row)});
        return;
    }
    if (engine->rate() != 0.0) {
        stopMusic();
    } else {
        engine->play();
        reloadRows({toInt(currentAudioRow())});
    }
    updatePlayerUI();
}

// Pauses and keeps the track loaded as the current one, so that play can resume it from the same
// place.
void TBPlayerController::stopMusic() {
    if (TBPlaybackEngine *engine = player())
        engine->pause();
    reloadRows({toInt(currentAudioRow())});
    updatePlayerUI();
}

void TBPlayerController::endOfTrack() {
    const bool autoPlayNextTrack = TBSettings::boolValue(TBSettings::AutoPlayNextTrack);
    // Disconnected first, so one item cannot set off the advance twice. playableLoaded() connects
    // the item it puts in next.
    if (m_playerItem)
        disconnect(m_playerItem, &TBPlaybackItem::didPlayToEnd, this, &TBPlayerController::endOfTrack);
    if (autoPlayNextTrack)
        playNextTrack();
    else
        stopMusic();
}

void TBPlayerController::timeObserved(double seconds) {
    // The idle panel keeps its "-:--" even while the silent item runs.
    if (!m_currentAudioItem)
        return;
    // Fractions are cut off, so 65.7 seconds sets the slider to 65 and the text to "01:05".
    const qint64 position = TBPlaybackMath::wholeSeconds(seconds);
    m_state.positionValue = toInt(position);
    m_state.time1 = TBPlaybackMath::stringFromDuration(position);
    m_state.time2 = TBPlaybackMath::remainingTimeText(m_engine->currentItemDuration(), seconds);
    emitState();
}

void TBPlayerController::updateCachedProgress() {
    // Both lengths are rounded to whole seconds before they are divided: 199.6 of 200.2 seconds
    // counts as 200 of 200, which is full.
    const float share =
        TBPlaybackMath::bufferedShare(m_engine->availableDuration(), m_engine->currentAssetDuration());
    if (TBPlaybackMath::isFullyBuffered(share)) {
        // Stopped before the track is kept, so that a full buffer leads to one attempt at storing
        // it instead of one at every tick.
        m_cacheUpdateTimer->stop();
        keepInCache();
    }
    // An exact comparison is enough, as it only saves signals when the same share is worked out
    // again.
    if (share != m_state.cacheProgress) {
        m_state.cacheProgress = share;
        emitState();
    }
}

// --- navigation

TBTrackNavigator TBPlayerController::navigator() const {
    // Collects the present lists, queue and current track in a new navigator. Nothing is cached,
    // so its answers fit this moment and a navigator should not be kept across a change.
    TBTrackNavigator::Queue queue{0, m_listTrack, m_currentFromQueue};
    if (m_queue) {
        queue.queued = m_queue->size();
        queue.hasEarlier = !m_queue->history().isEmpty();
        // hasEarlier is tested first because constLast() must not be called on an empty list.
        queue.earlierFromQueue = queue.hasEarlier && m_queue->history().constLast().fromQueue;
    }
    return TBTrackNavigator(results(), shuffleResults(), m_currentAudioItem, m_shuffle, queue);
}

// Turns a navigation step into a track. Null means there is none to start: the step was Stop or
// Restart, its row is outside the list, or the queue or history is empty. The list must be the one
// the step was worked out for, or the row points at another track.
TBAudioItemPtr TBPlayerController::trackOf(const TBTrackNavigator::Step &step,
                                           const QList<TBAudioItemPtr> &list) const {
    switch (step.action) {
    case TBTrackNavigator::Action::Play:
        return list.value(step.row);
    case TBTrackNavigator::Action::PlayQueued:
        return m_queue && !m_queue->isEmpty() ? m_queue->tracks().constFirst() : nullptr;
    case TBTrackNavigator::Action::PlayEarlier:
        return m_queue && !m_queue->history().isEmpty() ? m_queue->history().constLast().track : nullptr;
    case TBTrackNavigator::Action::Stop:
    case TBTrackNavigator::Action::Restart:
        break;
    }
    return nullptr;
}

// Goes to whatever the navigator names as next, from the queue or the list, and pauses when that
// yields no track.
void TBPlayerController::playNextTrack() {
    const QList<TBAudioItemPtr> list = results();
    const TBTrackNavigator::Step step = navigator().next();
    const TBAudioItemPtr track = trackOf(step, list);
    if (step.action == TBTrackNavigator::Action::PlayQueued && track)
        startTrack(track, -1, Origin::Queue);
    else if (track)
        startTrack(track, toInt(step.row), Origin::List);
    else
        stopMusic();
}

// Goes to an earlier track, or back to the start of this one when the step yields none. The
// position is handed to the navigator, which makes that choice.
void TBPlayerController::playPrevTrack() {
    const QList<TBAudioItemPtr> list = results();
    const TBTrackNavigator::Step step = navigator().previous(m_state.positionValue);
    if (const TBAudioItemPtr track = trackOf(step, list)) {
        startTrack(track, toInt(step.row),
                   step.action == TBTrackNavigator::Action::PlayEarlier ? Origin::Earlier : Origin::List);
        return;
    }
    TBPlaybackEngine *engine = player();
    if (!engine)
        return;
    // The texts are set by hand so the panel shows the start at once, without waiting for the
    // engine to report its new position.
    m_state.time1 = TBPlaybackMath::stringFromDuration(0);
    m_state.time2 = TBPlaybackMath::remainingTimeText(engine->currentItemDuration(), 0.0);
    engine->seek(0.0);
    emitState();
}

void TBPlayerController::clickPlayerNext() {
    // Without this test a press with nothing to follow would reach playNextTrack(), which then
    // pauses the current track.
    if (navigator().nextEnabled())
        playNextTrack();
}

void TBPlayerController::clickPlayerPrev() {
    // Without this test playPrevTrack() would fall through to its rewind even where going back is
    // not offered.
    if (navigator().previousEnabled())
        playPrevTrack();
}

// --- panel

void TBPlayerController::updatePlayerUI() {
    // Also the point where the engine is set up if nothing has used it yet, so even the idle panel
    // has a player behind it.
    TBPlaybackEngine *engine = player();
    m_state.playing = isPlaying();
    m_state.playPauseGrayImage = m_state.playing ? QStringLiteral("pause@gray") : QStringLiteral("play@gray");
    m_state.playPauseBlueImage = m_state.playing ? QStringLiteral("pause@blue") : QStringLiteral("play@blue");

    const bool queued = m_queue && !m_queue->isEmpty();
    if (m_currentAudioItem && engine) {
        const TBTrackNavigator navigator = this->navigator();
        m_state.playPauseEnabled = true;
        m_state.nextEnabled = navigator.nextEnabled();
        m_state.prevEnabled = navigator.previousEnabled();
        m_state.positionEnabled = true;
        // Keeps the slider's range from becoming negative when a track carries a negative
        // duration.
        m_state.positionMaximum = std::max(0, toInt(m_currentAudioItem->duration()));
        const double current = engine->currentTime();
        m_state.time1 = TBPlaybackMath::stringFromDuration(TBPlaybackMath::wholeSeconds(current));
        m_state.time2 = TBPlaybackMath::remainingTimeText(engine->currentItemDuration(), current);
        // Offered only while the track has no download entry at all, finished or not. Without a
        // lookup function it stays enabled.
        m_state.downloadEnabled = !m_downloadOf || !m_downloadOf(*m_currentAudioItem);
        const bool ownTrack = m_currentAudioItem->ownerId() == session().userId;
        // Neither the user's own track nor one already marked as added can be added. addToVK()
        // sets that mark as soon as its call is sent.
        m_state.addEnabled = !ownTrack && !m_currentAudioItem->addedToVK();
    } else {
        // Play starts the chosen or first result of a list on screen, else the queue.
        m_state.playPauseEnabled = engine && (!results().isEmpty() || queued);
        // With no current track only the queue offers a next one, while play above can start from
        // a list as well.
        m_state.nextEnabled = engine && queued;
        m_state.prevEnabled = false;
        m_state.positionEnabled = false;
        m_state.title = tbText("Welcome to Tunebox!");
        m_state.time1 = QStringLiteral("-:--");
        m_state.time2 = QStringLiteral("-:--");
        m_state.addEnabled = false;
        m_state.downloadEnabled = false;
    }

    m_state.shuffleOn = m_shuffle;
    m_state.shuffleImage = m_shuffle ? QStringLiteral("shuffle@blue") : QStringLiteral("shuffle@gray");
    // The alternate image is the one of the opposite state, so it has to be swapped together with
    // the main one.
    m_state.shuffleAlternateImage =
        m_shuffle ? QStringLiteral("shuffle@gray") : QStringLiteral("shuffle@blue");
    m_state.broadcastOn = m_broadcast;
    m_state.broadcastImage =
        m_broadcast ? QStringLiteral("broadcast@blue") : QStringLiteral("broadcast@gray");
    m_state.broadcastAlternateImage =
        m_broadcast ? QStringLiteral("broadcast@gray") : QStringLiteral("broadcast@blue");
    emitState();
    // The lists, their order or shuffle may have changed what comes next.
    prepareNextTrack();
}

void TBPlayerController::sliderChanged(int value) {
    TBPlaybackEngine *engine = player();
    if (!engine)
        return;
    // With 120 seconds loaded, a slider value of 150 leads to 110, ten seconds before the loaded
    // end. With only 5 loaded, a value of 50 would give -5 and becomes 0.
    const qint64 target = TBPlaybackMath::seekTarget(value, engine->availableDuration());
    // The panel shows the place really sought, so the slider moves back when the wish lay beyond
    // the loaded part.
    m_state.positionValue = toInt(target);
    m_state.time1 = TBPlaybackMath::stringFromDuration(target);
    m_state.time2 =
        TBPlaybackMath::remainingTimeText(engine->currentItemDuration(), static_cast<double>(target));
    engine->seek(static_cast<double>(target));
    emitState();
}

void TBPlayerController::volumeSliderChanged(int value) {
    // Values outside 0 to 100 are clamped, so the engine receives a fraction from 0.0 to 1.0.
    // Before the engine is in use the value waits here for player().
    m_state.volume = std::clamp(value, 0, 100);
    if (m_playerCreated)
        m_engine->setVolume(static_cast<float>(m_state.volume) / 100.0f);
    emitState();
}

void TBPlayerController::clickShuffle(bool on) {
    m_shuffle = on;
    // Each switching on makes a new order. It has to be there before the refresh below, which
    // works out the buttons and the prepared next track from it.
    if (on && m_lists.remakeShuffleResults)
        m_lists.remakeShuffleResults();
    updatePlayerUI();
}

void TBPlayerController::clickBroadcast(bool on) {
    setBroadcast(on);
    updatePlayerUI();
}

void TBPlayerController::clickPlayerDownload() {
    // The queue refreshes the panel once the entry exists.
    if (m_currentAudioItem)
        Q_EMIT downloadRequested(m_currentAudioItem);
}

// --- account actions

void TBPlayerController::clickPlayerAddToVK() {
    addToVK(m_currentAudioItem);
}

// Adds a track to the signed-in user's audio. It needs a token, a user id, both ids of the track
// and a network client; if one is missing, the user is told and no call is sent.
void TBPlayerController::addToVK(const TBAudioItemPtr &track) {
    const Session signedIn = session();
    TBNetworkManager *network = m_services ? m_services->networkManager() : nullptr;
    if (signedIn.accessToken.isEmpty() || signedIn.userId.isEmpty() || !track || track->vkID().isEmpty() ||
        track->ownerId().isEmpty() || !network) {
        showAlert("ALERT_ADDTOVK_FAILURE", TBNotice::Kind::Warning);
        return;
    }

    const QMap<QString, QString> parameters{
        {QStringLiteral("audio_id"), track->vkID()},
        {QStringLiteral("owner_id"), track->ownerId()},
        {QStringLiteral("access_token"), signedIn.accessToken},
    };
    network->callMethod(
        QStringLiteral("audio.add"), parameters, this,
        [this](const QJsonObject &) { showAlert("ALERT_ADDTOVK_SUCCESS", TBNotice::Kind::Success); },
        [this, track](const TBError &error) {
            // VK's refusal is logged; the notice that follows says it failed.
            if (error.kind == TBError::Kind::VkApi)
                TBErrorReporter::showError(error, m_services);
            // Takes back the mark set when the call was sent, so the button is offered again. The
            // captured pointer keeps the track alive until the answer, even if another one is
            // current by then.
            track->setAddedToVK(false);
            updatePlayerUI();
            showAlert("ALERT_ADDTOVK_FAILURE", TBNotice::Kind::Error);
        });
    // Marked without waiting for the answer, so the add button is disabled at once and a second
    // click does not send the same track again.
    track->setAddedToVK(true);
    updatePlayerUI();
}

// The call is sent for off as well as on, since switching off means sending an empty track to
// clear the status.
void TBPlayerController::setBroadcast(bool flag) {
    m_broadcast = flag;
    updateStatusBroadcast();
}

// Tells VK which track is playing, or an empty one. Returns whether a call was sent, which
// switchBroadcastOffAtQuit() needs to know before it waits.
bool TBPlayerController::updateStatusBroadcast() {
    // Broadcasting with no track (or one without its VK ids) clears the status.
    QString audio;
    if (m_broadcast && m_currentAudioItem && !m_currentAudioItem->ownerId().isEmpty() &&
        !m_currentAudioItem->vkID().isEmpty())
        audio = m_currentAudioItem->ownerId() + QLatin1Char('_') + m_currentAudioItem->vkID();

    const Session signedIn = session();
    TBNetworkManager *network = m_services ? m_services->networkManager() : nullptr;
    if (signedIn.accessToken.isEmpty() || signedIn.userId.isEmpty() || !network)
        return false;

    const QString method = QStringLiteral("audio.setBroadcast");
    const QMap<QString, QString> parameters{
        {QStringLiteral("audio"), audio},
        {QStringLiteral("access_token"), signedIn.accessToken},
    };
    const QUrl address = TBNetworkManager::methodUrl(network->apiBaseUrl(), method);
    // Counts calls under way. It rises before the call and falls in both answer handlers; a
    // handler that missed this would keep the wait at quitting going until its timeout.
    ++m_broadcastsUnanswered;
    network->callMethod(
        method, parameters, this,
        [this](const QJsonObject &) {
            // Lowered before broadcastAnswered is emitted, because the waiting loop reads the
            // count in response to that signal.
            --m_broadcastsUnanswered;
            // Reads the flag as it is when the answer comes, so after quick switching the notice
            // names the present state, not the one the call was sent with.
            showAlert(m_broadcast ? "ALERT_BROADCAST_ON" : "ALERT_BROADCAST_OFF",
                      TBNotice::Kind::Information);
            Q_EMIT broadcastAnswered();
        },
        [this, address](const TBError &error) {
            --m_broadcastsUnanswered;
            if (error.kind == TBError::Kind::VkApi) {
                TBErrorReporter::showError(error, m_services);
                Q_EMIT broadcastAnswered();
                return;
            }
            qInfo().noquote() << QStringLiteral("# Unable connect to ") + address.toString();
            qInfo().noquote() << QStringLiteral("# Error description: ") + error.description;
            if (m_services)
                m_services->reportError(error);
            Q_EMIT broadcastAnswered();
        });
    return true;
}

// Clears the broadcast status before the program ends, blocking for at most the given time.
// Returns at once when no call could be sent, for example without a session.
void TBPlayerController::switchBroadcastOffAtQuit(std::chrono::milliseconds timeout) {
    // The wait ends once every broadcast call sent so far, this one last, is answered.
    QEventLoop wait;
    // With an earlier call still open the count is 2: the first answer lowers it to 1 and the wait
    // goes on, the second brings 0 and ends it. The loop is the context, so the connection goes
    // away with it.
    connect(this, &TBPlayerController::broadcastAnswered, &wait, [this, &wait] {
        if (m_broadcastsUnanswered == 0)
            wait.quit();
    });
    // Must precede the call, which sends an empty track only when the flag is off.
    m_broadcast = false;
    if (!updateStatusBroadcast())
        return;
    QTimer::singleShot(timeout, &wait, &QEventLoop::quit);
    // User input is held back, so no click can start something new during the wait, while network
    // answers and the timer still get through.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}
