#pragma once

#include "player/TBPlaybackEngine.h"

#include <QPointer>
#include <QString>

#include <memory>

class QTemporaryFile;
class QTimer;
struct mpv_handle;
struct mpv_event;

// The playback engine over libmpv: audio only, no video, no terminal, no
// helper programs. mpv runs its own threads; its wake-up callback only queues
// a call on this object, which then drains mpv's events on the GUI thread.
//
// Addresses: http, https and local files only; anything else fails the item.
// The audio output is mpv's default unless set here or through the
// environment variables named below (tests use "null", end-to-end runs "pcm"
// with a file that receives the samples).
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

    void play() override;
    void pause() override;
    double rate() const override;
    void seek(double seconds) override;

    double currentTime() const override;
    double currentItemDuration() const override;
    double currentAssetDuration() const override;
    std::optional<TBTimeRange> firstLoadedRange() const override;

    float volume() const override { return m_volume; }
    void setVolume(float volume) override;

    std::chrono::milliseconds periodicTimeInterval() const override;
    void setPeriodicTimeInterval(std::chrono::milliseconds interval) override;

    // What mpv is given to open for an address: the local path, the encoded
    // http(s) address, or an empty text when the address is not allowed.
    static QString mpvTarget(const QUrl &url);

private:
    static void wakeUp(void *context);
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void fail(const QString &errorString);
    void failItemLater(TBPlaybackItem *item, const QString &errorString);
    bool currentItemIsLoaded() const;
    double doubleProperty(const char *name) const;
    void setFlag(const char *name, bool value);
    void updatePeriodicTimer();
    void emitPeriodicTime();

    mpv_handle *m_handle = nullptr;
    Status m_status = Status::Unknown;
    QString m_errorString;

    QPointer<TBPlaybackItem> m_currentItem;
    TBPlaybackItem *m_initialItem = nullptr;
    std::unique_ptr<QTemporaryFile> m_initialFile;

    // Playlist entry of mpv that holds the current item, and the one mpv is
    // playing (its last start-file); -1 for none.
    qint64 m_currentEntry = -1;
    qint64 m_playingEntry = -1;
    bool m_playingLoaded = false;
    bool m_paused = true;
    bool m_reportedPause = true;
    bool m_eofReached = false;
    std::optional<double> m_pendingSeek;
    float m_volume = 1.0f;

    QTimer *m_periodicTimer = nullptr;
};
