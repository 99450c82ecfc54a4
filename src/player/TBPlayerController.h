#pragma once

#include "core/TBActionsCellRef.h"
#include "core/TBAudioItemFwd.h"
#include "core/TBLiveSetting.h"
#include "core/TBNotice.h"
#include "player/TBPlayQueue.h"
#include "player/TBPlaybackItem.h"
#include "player/TBPlayerUIState.h"
#include "player/TBSoundFilters.h"
#include "player/TBTrackNavigator.h"
#include "search/TBResultList.h"
#include "search/TBSearchRequests.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

class QTimer;
class TBDownloadItem;
class TBPlaybackEngine;
class TBServices;
class TBTrackCache;

// The player without its widgets: which track is current, starting, pausing
// and stopping it, the automatic advance, next and previous, seeking within
// the buffered part, volume, shuffle, adding the track to the user's own list
// and broadcasting it into the VK status.
//
// It drives a TBPlaybackEngine (libmpv in the program, a fake in tests) and
// describes the panel as a TBPlayerUIState, sent with uiStateChanged after
// every change; the panel draws that and calls the click operations below.
// It uses the shared HTTP client, reachability and notices of TBServices,
// asks for downloads through TBPlayer, and has two seams: the result lists
// and the signed-in session. With a play queue (setPlayQueue), next, the
// automatic advance and previous follow TBTrackNavigator's queue rules.
//
// Timers: the engine's periodic observer moves the position once a second
// while playing; the buffering display is refreshed every 0.1 s from the
// moment a track is put into the player until it is fully buffered. Both
// intervals can be set (tests make them short).
class TBPlayerController : public QObject {
    Q_OBJECT
public:
    using Session = TBSearchRequests::Session;
    using SessionProvider = std::function<Session()>;
    // The result lists the player walks through.
    struct Lists {
        std::function<QList<TBAudioItemPtr>()> results;
        std::function<QList<TBAudioItemPtr>()> shuffleResults;
        // Makes a new random order of the results (shuffle switched on).
        std::function<void()> remakeShuffleResults;
    };

    static constexpr std::chrono::milliseconds defaultTimeObserverInterval{1000};
    static constexpr std::chrono::milliseconds defaultCacheUpdateInterval{100};
    // The player's first item, which plays nothing audible.
    static inline const QString silentFile = QStringLiteral(":/silent.mp3");

    // The engine is adopted when it has no parent. The lists are taken from
    // the result list when one is given (else set them with setLists).
    TBPlayerController(TBServices *services, TBPlaybackEngine *engine, TBResultList *results = nullptr,
                       QObject *parent = nullptr);
    ~TBPlayerController() override;

    void setLists(Lists lists) { m_lists = std::move(lists); }
    // The download entry of a track (TBDownloadQueue::entryFor), or null:
    // a completed one plays from its file, and the panel offers no download
    // of a track that has one.
    using DownloadLookup = std::function<TBDownloadItem *(const TBAudioItem &track)>;
    void setDownloadLookup(DownloadLookup lookup) { m_downloadOf = std::move(lookup); }
    void setSessionProvider(SessionProvider provider) { m_session = std::move(provider); }
    // The row of results chosen in the table, -1 for none: what play/pause
    // starts while no track has been played yet (else the first row).
    void setSelectedRow(std::function<int()> selectedRow) { m_selectedRow = std::move(selectedRow); }
    // The cache of played tracks (none by default): a track streamed whole is
    // kept there, and a kept track plays from it, also without network. The
    // cache must outlive the controller.
    void setTrackCache(TBTrackCache *cache) { m_trackCache = cache; }
    // The play queue (none by default: the player walks the lists only). It
    // must outlive the controller or be deleted before it; the panel follows
    // its changes.
    void setPlayQueue(TBPlayQueue *queue);
    TBPlayQueue *playQueue() const { return m_queue; }
    void setTimeObserverInterval(std::chrono::milliseconds interval);
    void setCacheUpdateInterval(std::chrono::milliseconds interval);

    // The engine, given its first (silent) item, its time observer and the
    // volume on the first call.
    TBPlaybackEngine *player();
    // The item of the current track, or null before the first track.
    TBPlaybackItem *playerItem() const { return m_playerItem; }
    TBAudioItemPtr currentAudioItem() const { return m_currentAudioItem; }
    // The current track was taken from the play queue.
    bool isCurrentFromQueue() const { return m_currentFromQueue; }
    bool isPlaying() const;
    bool isBuffering() const;

    // Start-up and quit: volume, shuffle and broadcast from and to the
    // settings. restoreFromSettings also sends the stored broadcast state
    // (when signed in) and refreshes the panel.
    void restoreFromSettings();
    void storeToSettings() const;

    // --- sound
    // The filters of the sound (even loudness, equalizer): applied at once,
    // also to the playing track, and kept in the settings.
    const TBSoundFilters &soundFilters() const { return m_soundFilters; }
    void setSoundFilters(const TBSoundFilters &filters);

    // --- playback
    // Starts the row's track, or toggles play and pause when it is the
    // current one. Without network only the no-connection error is shown.
    void playFromActionsCell(const TBActionsCellRef &cell);
    void playAudioItem(int row, const TBAudioItemPtr &audioItem) { playFromActionsCell({row, audioItem}); }
    // Takes the queued track at index out of the queue and starts it.
    void playQueued(qsizetype index);
    void clickPlayerPlayPause();
    // Pauses; the track, its item and the position are kept.
    void stopMusic();
    // The current track's row in the results (the last one with its address), or -1.
    qint64 currentAudioRow() const;
    bool isCurrentAudioRow(int row) const;

    // --- navigation
    void playNextTrack();
    void playPrevTrack();
    // Each acts only while its button would be enabled.
    void clickPlayerNext();
    void clickPlayerPrev();

    // --- panel
    const TBPlayerUIState &state() const { return m_state; }
    void updatePlayerUI();
    // The position slider was moved to value seconds: seeks there, but never
    // past the buffered part (it then lands 10 seconds before its end).
    void sliderChanged(int value);
    // The volume slider, 0 to 100.
    void volumeSliderChanged(int value);
    int volumeValue() const { return m_state.volume; }
    bool shuffle() const { return m_shuffle; }
    void clickShuffle(bool on);
    bool broadcast() const { return m_broadcast; }
    void clickBroadcast(bool on);
    void clickPlayerDownload();

    // --- account actions
    void clickPlayerAddToVK();
    // Adds a track to the user's VK audio (audio.add), as the panel's button
    // does for the current one; the banner tells how it went.
    void addToVK(const TBAudioItemPtr &track);
    void setBroadcast(bool flag);
    // At quit: switches broadcasting off and waits, for timeout at most, for
    // VK to answer the call that clears the status, since the run ends after
    // this and every request still under way with it.
    void switchBroadcastOffAtQuit(std::chrono::milliseconds timeout);
    // Writes the current track (or nothing, "") into the VK status; true when
    // the call went out (only while signed in).
    bool updateStatusBroadcast();

    // --- timer and notification handlers (public for tests)
    void updateCachedProgress();
    void endOfTrack();
    // With automatic advance on, hands the engine the track that follows the
    // current one, so that it starts with no gap; otherwise takes it back.
    void prepareNextTrack();
    // The prepared item of the next track, if any.
    TBPlaybackItem *nextPlayerItem() const { return m_nextItem; }

Q_SIGNALS:
    void uiStateChanged(const TBPlayerUIState &state);
    // The panel's download button: the current track is to be downloaded.
    void downloadRequested(const TBAudioItemPtr &track);
    // An answer to a call of updateStatusBroadcast came, or the call failed.
    void broadcastAnswered();
    // The play state or the highlight of these result rows changed: redraw
    // their "Actions" cells and row views.
    void rowsChanged(const QList<int> &rows);
    // A new item was made for the track that follows and handed to the engine.
    void nextTrackPrepared(TBPlaybackItem *item);

private:
    // Where a track that starts comes from.
    enum class Origin {
        List,    // a list's row: the list goes on after it
        Queue,   // the queue: taken out of it
        Earlier, // the last track played, by "previous": taken off the history
        Again,   // the current track, loaded again after it failed
    };
    // Starts the track (see playFromActionsCell); false when it did not start.
    // The track is taken by value: it may be the current one, which changes.
    bool startTrack(TBAudioItemPtr track, int row, Origin origin, qsizetype queueIndex = 0);
    // After a track started: the list track, the queue and the history.
    void trackStarted(const TBAudioItemPtr &previous, Origin origin, qsizetype queueIndex);
    TBTrackNavigator navigator() const;
    // The track a navigation step starts (null for a stop or a restart).
    TBAudioItemPtr trackOf(const TBTrackNavigator::Step &step, const QList<TBAudioItemPtr> &list) const;
    QList<TBAudioItemPtr> results() const;
    QList<TBAudioItemPtr> shuffleResults() const;
    Session session() const;
    // Whether the item of the current track failed (it is loaded anew on the next play).
    bool currentItemFailed() const;
    void showAlert(const char *key, TBNotice::Kind kind);
    void emitState();
    // The sound's settings or the automatic advance changed (in the options):
    // the filters are taken from the settings again.
    void soundSettingsChanged();
    void reloadRows(QList<int> rows);

    void playerStatusChanged(TBPlaybackItem::Status status);
    void itemStatusChanged(TBPlaybackItem::Status status);
    void playableLoaded();
    void timeObserved(double seconds);
    void retireItem();
    // Where the track is played from: its completed download's file when
    // that exists, else
    // its entry in the cache of played tracks, else its stream. use marks
    // the cache entry as used now.
    QUrl addressOf(const TBAudioItemPtr &track, bool use = false) const;
    void dropNextItem();
    // Once the current stream is buffered whole: keeps it in the track cache.
    void keepInCache();

    TBServices *m_services = nullptr;
    int m_broadcastsUnanswered = 0;
    TBPlaybackEngine *m_engine = nullptr;
    Lists m_lists;
    DownloadLookup m_downloadOf;
    SessionProvider m_session;
    std::function<int()> m_selectedRow;

    bool m_playerCreated = false;
    std::chrono::milliseconds m_timeObserverInterval = defaultTimeObserverInterval;
    TBAudioItemPtr m_currentAudioItem;
    QPointer<TBPlayQueue> m_queue;
    // The last track started from a list, and whether the current one came from the queue.
    TBAudioItemPtr m_listTrack;
    bool m_currentFromQueue = false;
    QPointer<TBPlaybackItem> m_playerItem;
    // Items of earlier tracks, kept until the engine no longer holds them.
    QList<QPointer<TBPlaybackItem>> m_retiredItems;
    QTimer *m_cacheUpdateTimer = nullptr;
    TBLiveSetting *m_soundSettings = nullptr;
    // The item made ahead for the next track (see prepareNextTrack).
    QPointer<TBPlaybackItem> m_nextItem;
    TBSoundFilters m_soundFilters;
    TBTrackCache *m_trackCache = nullptr;

    bool m_shuffle = false;
    bool m_broadcast = false;
    TBPlayerUIState m_state;
};
