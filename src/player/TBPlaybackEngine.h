#pragma once

#include "player/TBPlaybackItem.h"
#include "player/TBSoundFilters.h"
#include "player/TBTimeRange.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The streaming player behind the player panel, as a small interface so that
// the real engine (TBMpvEngine) can be replaced by a fake in tests.
//
// Everything is called and delivered on the GUI thread. Times are seconds;
// a time that is not known yet (no item loaded, duration not determined) is
// NaN. The engine holds one current item at a time; items are owned by their
// makers (the initial item alone belongs to the engine).
class TBPlaybackEngine : public QObject {
    Q_OBJECT
public:
    using Status = TBPlaybackItem::Status;

    explicit TBPlaybackEngine(QObject *parent = nullptr);
    ~TBPlaybackEngine() override;

    // The player's own state: ready once it can play; failed, with a reason, when
    // it cannot play at all (its items then fail too).
    virtual Status status() const = 0;
    virtual QString errorString() const = 0;

    // Puts a local file in as the first item, paused. The path may name a Qt
    // resource (":/silent.mp3"). Returns that item, which the engine owns.
    virtual TBPlaybackItem *setInitialItem(const QString &localFile) = 0;

    // Finds out whether the item's address can be played at all and then calls
    // completion(playable) on the GUI thread, always later than this call,
    // provided that context still exists.
    virtual void loadPlayable(TBPlaybackItem *item, QObject *context,
                              std::function<void(bool playable)> completion) = 0;

    // Makes item the current one and starts loading it (paused or playing, as the
    // player is). Replacing an item by itself changes nothing; nullptr unloads.
    virtual void replaceCurrentItem(TBPlaybackItem *item) = 0;
    virtual TBPlaybackItem *currentItem() const = 0;
    // The item that follows the current one when that plays to its end,
    // prepared ahead so that it starts with no gap; nullptr for none. Once the
    // current item has ended, replacing it by this item carries on with what
    // is already playing instead of loading anew; replacing it earlier skips
    // to it. Any other replacement forgets the next item.
    virtual void setNextItem(TBPlaybackItem *item) = 0;
    virtual TBPlaybackItem *nextItem() const = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    // 0 while paused, the playback speed (1.0) otherwise.
    virtual double rate() const = 0;
    // Moves the current item to the given time; a seek asked for while the item
    // still loads is carried out once it has loaded.
    virtual void seek(double seconds) = 0;

    virtual double currentTime() const = 0;
    virtual double currentItemDuration() const = 0;
    virtual double currentAssetDuration() const = 0;
    // The first range of the current item that is loaded (buffered), if any.
    virtual std::optional<TBTimeRange> firstLoadedRange() const = 0;

    // Writes the current item's stream, once it is buffered whole, to the
    // file as its own mp3 frames (also for HLS), from what is buffered: nothing
    // is fetched again. Then calls completion(written) on the GUI thread,
    // always later than this call, provided that context still exists; false
    // when the item is not buffered whole from its start or the write failed.
    virtual void saveStream(const QString &file, QObject *context,
                            std::function<void(bool written)> completion) = 0;

    // Volume as a fraction from 0.0 to 1.0; values outside are clamped.
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;

    // What is done to the sound (even loudness, the equalizer). Changes of
    // gains take effect at once, also while playing, without restarting it.
    virtual void setSoundFilters(const TBSoundFilters &filters) = 0;
    virtual TBSoundFilters soundFilters() const = 0;

    // Interval of periodicTimeObserved, which is emitted while the player plays
    // and whenever the position jumps (a seek, a pause, a start).
    virtual std::chrono::milliseconds periodicTimeInterval() const = 0;
    virtual void setPeriodicTimeInterval(std::chrono::milliseconds interval) = 0;

    // End of the first loaded range in seconds (start and length each taken in
    // single precision before the sum); 0 with nothing loaded.
    double availableDuration() const;

Q_SIGNALS:
    void statusChanged(TBPlaybackItem::Status status);
    void periodicTimeObserved(double seconds);
};
