#pragma once

#include "player/TBPlaybackEngine.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <cmath>
#include <limits>

// A playback engine for unit tests: it plays nothing and does what the test
// tells it. It records what the code under test asked for (plays, pauses,
// seeks, replaced items, volume) and lets the test drive the current item
// (ready, failed, played to its end), the time, the durations and the
// buffered range.
class TBFakePlaybackEngine final : public TBPlaybackEngine {
    Q_OBJECT
public:
    explicit TBFakePlaybackEngine(QObject *parent = nullptr);
    ~TBFakePlaybackEngine() override;

    // --- TBPlaybackEngine
    Status status() const override { return m_status; }
    QString errorString() const override { return m_errorString; }
    TBPlaybackItem *setInitialItem(const QString &localFile) override;
    void loadPlayable(TBPlaybackItem *item, QObject *context,
                      std::function<void(bool playable)> completion) override;
    void replaceCurrentItem(TBPlaybackItem *item) override;
    TBPlaybackItem *currentItem() const override { return m_currentItem; }
    void setNextItem(TBPlaybackItem *item) override { m_nextItem = item; }
    TBPlaybackItem *nextItem() const override { return m_nextItem; }
    void play() override;
    void pause() override;
    double rate() const override { return m_playing ? 1.0 : 0.0; }
    void seek(double seconds) override;
    double currentTime() const override { return m_currentItem ? m_currentTime : nan(); }
    double currentItemDuration() const override { return m_currentItem ? m_itemDuration : nan(); }
    double currentAssetDuration() const override { return m_currentItem ? m_assetDuration : nan(); }
    std::optional<TBTimeRange> firstLoadedRange() const override { return m_loadedRange; }
    // Writes the test's bytes (setStreamBytes) to the file when the loaded
    // range covers the whole item, as a real engine writes its buffer.
    void saveStream(const QString &file, QObject *context,
                    std::function<void(bool written)> completion) override;
    float volume() const override { return m_volume; }
    void setVolume(float volume) override;
    void setSoundFilters(const TBSoundFilters &filters) override { m_filters = filters; }
    TBSoundFilters soundFilters() const override { return m_filters; }
    std::chrono::milliseconds periodicTimeInterval() const override { return m_interval; }
    void setPeriodicTimeInterval(std::chrono::milliseconds interval) override { m_interval = interval; }

    // --- driving the engine from a test
    // The player's own status (emits statusChanged).
    void setPlayerStatus(Status status, const QString &errorString = {});
    // How pending "playable" loads end. With autoCompletePlayable on (the
    // default) each load completes on the next turn of the event loop;
    // otherwise completePlayableLoads() finishes all pending ones, in order.
    void setAutoCompletePlayable(bool on) { m_autoComplete = on; }
    void setPlayableResult(bool playable) { m_playableResult = playable; }
    int completePlayableLoads();
    int pendingPlayableLoads() const { return m_pendingLoads.size(); }

    // The current item becomes ready, fails, or plays to its end (which also
    // pauses, as a real player does at the end of an item).
    void makeCurrentItemReady();
    void failCurrentItem(const QString &errorString);
    void finishCurrentItem();

    void setCurrentTime(double seconds) { m_currentTime = seconds; }
    void setDurations(double itemDuration, double assetDuration);
    void setLoadedRange(std::optional<TBTimeRange> range) { m_loadedRange = range; }
    void setStreamBytes(const QByteArray &bytes) { m_streamBytes = bytes; }
    const QStringList &savedFiles() const { return m_saved; }
    // Emits periodicTimeObserved with the current time, as a tick of the observer.
    void tick();

    // --- what was asked for
    int playCount() const { return m_playCount; }
    int pauseCount() const { return m_pauseCount; }
    const QList<double> &seeks() const { return m_seeks; }
    const QList<QPointer<TBPlaybackItem>> &replacedItems() const { return m_replaced; }
    const QList<QUrl> &playableRequests() const { return m_playableRequests; }
    TBPlaybackItem *initialItem() const { return m_initialItem; }

private:
    struct PendingLoad {
        QPointer<QObject> context;
        std::function<void(bool)> completion;
    };

    static double nan() { return std::numeric_limits<double>::quiet_NaN(); }

    Status m_status = Status::ReadyToPlay;
    QString m_errorString;
    QPointer<TBPlaybackItem> m_currentItem;
    QPointer<TBPlaybackItem> m_nextItem;
    TBSoundFilters m_filters;
    TBPlaybackItem *m_initialItem = nullptr;
    bool m_playing = false;
    double m_currentTime = 0.0;
    double m_itemDuration = nan();
    double m_assetDuration = nan();
    std::optional<TBTimeRange> m_loadedRange;
    float m_volume = 1.0f;
    std::chrono::milliseconds m_interval{1000};

    bool m_autoComplete = true;
    bool m_playableResult = true;
    QList<PendingLoad> m_pendingLoads;

    int m_playCount = 0;
    int m_pauseCount = 0;
    QList<double> m_seeks;
    QList<QPointer<TBPlaybackItem>> m_replaced;
    QList<QUrl> m_playableRequests;
    QByteArray m_streamBytes;
    QStringList m_saved;
};
