#pragma once

#include "player/TBPlaybackEngine.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>

#include <atomic>
#include <limits>
#include <memory>
#include <optional>

class QTemporaryFile;
class QTimer;
class TBMpvLibrary;
struct mpv_handle;
struct mpv_event;
struct mpv_event_property;

// The playback engine over libmpv: audio only, no video, no terminal, no
// helper programs. mpv runs its own threads; its wake-up callback only queues
// a call on this object, which then drains mpv's events on the GUI thread.
//
// The GUI thread never waits for mpv: a synchronous call would block for as
// long as mpv's core is busy (an audio device that takes samples slowly, a
// stalled stream). Commands and settings are sent asynchronously, and what
// is read (position, duration, speed, buffered range) is kept from mpv's
// notices of its properties.
//
// Addresses: http, https and local files only; anything else fails the item.
// TLS certificates are verified (TBTlsTrust); a local file that a playlist
// from the web names is refused by mpv itself. A failed item's error carries
// the cause mpv logged (a refused certificate, a refused address).
// Streams carry the configuration's USER_AGENT when it names one (mpv's own
// otherwise).
// The audio output is mpv's default unless set here or through the
// environment variables named below (tests use "null", end-to-end runs "pcm"
// with a file that receives the samples).
//
// libmpv is loaded and mpv started by the first call that talks to it (an
// item, a setting, a command), not when the engine is made: the program makes
// its engine and player at start, and a new player's silent item, volume and
// filters are kept until mpv starts. Until then the status is Unknown;
// ReadyToPlay once mpv has started, or Failed.
class TBMpvEngine final : public TBPlaybackEngine {
    Q_OBJECT
public:
    static constexpr const char *audioOutputVariable = "TUNEBOX_AUDIO_OUTPUT";
    static constexpr const char *audioFileVariable = "TUNEBOX_AUDIO_PCM_FILE";

    explicit TBMpvEngine(QObject *parent = nullptr);
    ~TBMpvEngine() override;

    // mpv's "ao" driver ("null", "pcm", "pulse", ...; empty for mpv's choice)
    // and, for "pcm", the file that receives the samples. Takes effect with
    // the next item that is loaded.
    void setAudioOutput(const QString &driver, const QString &pcmFile = {});
    void setUserAgent(const QString &userAgent);
    // Seconds before a stalled network read gives up.
    void setNetworkTimeout(double seconds);

    Status status() const override { return m_status; }
    QString errorString() const override { return m_errorString; }

    TBPlaybackItem *setInitialItem(const QString &localFile) override;
    void loadPlayable(TBPlaybackItem *item, QObject *context,
                      std::function<void(bool playable)> completion) override;
    void replaceCurrentItem(TBPlaybackItem *item) override;
    TBPlaybackItem *currentItem() const override { return m_currentItem; }
    void setNextItem(TBPlaybackItem *item) override;
    TBPlaybackItem *nextItem() const override { return m_nextItem; }

    void play() override;
    void pause() override;
    double rate() const override;
    void seek(double seconds) override;

    double currentTime() const override;
    double currentItemDuration() const override;
    double currentAssetDuration() const override;
    std::optional<TBTimeRange> firstLoadedRange() const override;
    void saveStream(const QString &file, QObject *context,
                    std::function<void(bool written)> completion) override;

    float volume() const override { return m_volume; }
    void setVolume(float volume) override;

    void setSoundFilters(const TBSoundFilters &filters) override;
    TBSoundFilters soundFilters() const override { return m_filters; }

    std::chrono::milliseconds periodicTimeInterval() const override;
    void setPeriodicTimeInterval(std::chrono::milliseconds interval) override;

    // What mpv is given to open for an address: the local path, the encoded
    // http(s) address, or an empty text when the address is not allowed.
    static QString mpvTarget(const QUrl &url);

private:
    // What mpv last said about the buffered part of the playing file.
    struct CacheState {
        double start = 0.0;
        double end = 0.0;
        bool eofCached = false;
        int ranges = 0;
    };
    struct PendingSave {
        QPointer<QObject> context;
        std::function<void(bool)> completion;
    };

    // Loads libmpv and starts mpv, the first time only; the handle, or
    // nullptr when mpv could not start (the status says why).
    mpv_handle *handle();
    void start();
    static void wakeUp(void *context);
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void handlePropertyChange(quint64 id, const mpv_event_property *property);
    void handleLoadReply(const mpv_event &event);
    // Once the current item's file is loaded: carries out a seek asked for
    // while it loaded, and makes the item ready when its position is known.
    void becomeReadyIfLoaded();
    void fail(const QString &errorString);
    void failItemLater(TBPlaybackItem *item, const QString &errorString);
    bool currentItemIsLoaded() const;
    double loadedValue(double value) const;
    void forgetFileValues();
    void setFlag(const char *name, bool value);
    void setDouble(const char *name, double value);
    void setString(const char *name, const QByteArray &value);
    void command(const char *const *arguments);
    // Sends "loadfile target flag" with the sound filters as the file's own
    // "af"; the request id, or 0 when it could not be sent.
    quint64 loadFile(const QString &target, const char *flag, QString *error = nullptr);
    // Puts the next item in mpv's playlist behind the playing entry, in place
    // of any queued before.
    void queueNextItem();
    void updatePeriodicTimer();
    void emitPeriodicTime();

    const TBMpvLibrary *m_mpv = nullptr;
    mpv_handle *m_handle = nullptr;
    bool m_startTried = false;
    // The audio output the environment names, read when the engine is made.
    QByteArray m_environmentOutput;
    QByteArray m_environmentPcmFile;
    Status m_status = Status::Unknown;
    QString m_errorString;
    // The first error mpv logged since the playing file started.
    QString m_firstLogError;
    // The current item's file failed in this round of events: its error, and
    // the first error mpv logged for it.
    struct Failure {
        QPointer<TBPlaybackItem> item;
        int error = 0;
        QString cause;
    };
    std::optional<Failure> m_failure;

    QPointer<TBPlaybackItem> m_currentItem;
    TBPlaybackItem *m_initialItem = nullptr;
    std::unique_ptr<QTemporaryFile> m_initialFile;

    std::atomic_bool m_drainQueued = false;

    // Playlist entry of mpv that holds the current item, and the one mpv is
    // playing (its last start-file); -1 for none. While the current item's
    // loadfile has not been answered, m_loadRequest names that request.
    qint64 m_currentEntry = -1;
    qint64 m_playingEntry = -1;
    quint64 m_loadRequest = 0;
    quint64 m_lastRequest = 0;
    bool m_playingLoaded = false;
    // The playing file has started playing (or showing) from a position.
    bool m_playingRestarted = false;
    // A seek was asked for or a seek or load finished: the next position
    // notice is reported at once.
    bool m_positionJumped = false;
    bool m_paused = true;
    bool m_reportedPause = true;
    bool m_eofReached = false;
    std::optional<double> m_pendingSeek;
    // The current entry has ended by itself: mpv goes on to the next entry.
    bool m_currentEnded = false;

    // The next item, its playlist entry (-1 until its loadfile is answered)
    // and that request.
    QPointer<TBPlaybackItem> m_nextItem;
    qint64 m_nextEntry = -1;
    quint64 m_nextRequest = 0;

    // The wanted filters, those the playing file's chain was made with or
    // brought to, and those the pending loads carry.
    TBSoundFilters m_filters;
    TBSoundFilters m_liveFilters;
    TBSoundFilters m_currentLoadFilters;
    TBSoundFilters m_nextLoadFilters;
    float m_volume = 1.0f;

    // mpv's last notices about the playing file (NaN or none: not known).
    double m_timePos = std::numeric_limits<double>::quiet_NaN();
    double m_duration = std::numeric_limits<double>::quiet_NaN();
    double m_speed = 1.0;
    std::optional<CacheState> m_cacheState;

    QTimer *m_periodicTimer = nullptr;
    // dump-cache requests by their id.
    QHash<quint64, PendingSave> m_saves;
};
