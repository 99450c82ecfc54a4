#pragma once

#include "core/TBAudioItemFwd.h"
#include "core/TBError.h"
#include "downloads/TBResumeState.h"
#include "downloads/TBTransferRate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <future>
#include <memory>

class TBDownloadTransfer;
class TBNetworkManager;
class TBServices;

enum DownloadStatus : quint64 {
    DownloadStatusConnecting = 0,
    DownloadStatusInQueue = 1,
    DownloadStatusDownloading = 2,
    DownloadStatusPaused = 3,
    DownloadStatusCompleted = 4,
    DownloadStatusFileNotFound = 5,
};

// One entry of the download list: the transfer of one track's file into the
// download folder. The list owns the items; links to tracks are weak.
//
// The item does not schedule itself: only the queue that owns it starts,
// pauses, resumes and removes it, once the queue has a stream for it. The
// item reports to that queue through its signals: progress and state
// (changed), whether it is receiving (runningChanged), completion, a pause
// after failing in passing, and a file found missing.
//
// The file is written as a partial file beside the target and renamed once
// complete and tagged. The entry keeps where its transfer stands (its resume
// state: the bytes in the partial file and the answer's validators) through
// pauses, failures of the folder and restarts of the program, and Start goes
// on from there; the history record carries it.
class TBDownloadItem : public QObject {
    Q_OBJECT
public:
    // Longest file name stem, before ".mp3", in UTF-16 units and in UTF-8 bytes
    // (the file system's limit is 255 bytes for the whole name).
    static constexpr int MaxFileNameStem = 251;
    static constexpr int MaxFileNameBytes = 255;

    explicit TBDownloadItem(QObject *parent = nullptr);
    ~TBDownloadItem() override;

    // A new entry for the track, in the Connecting state, with no transfer and
    // no queue; its file is "<artist> - <title>.mp3" in downloadsDirectory.
    // Null for a null track.
    static TBDownloadItem *forTrack(const TBAudioItemPtr &audioItem, const QString &downloadsDirectory,
                                    QObject *parent = nullptr);
    // The file name made from a track's artist and title.
    static QString fileNameForTrack(const QString &artist, const QString &title);
    // The name a file takes when `path` is another track's: "<stem> (2).mp3"
    // for number 2, the stem shortened where the whole would pass the name
    // limit. Number 1 is the path itself.
    static QString numberedPath(const QString &path, int number);
    // The partial file of a target: "<name>.part" beside it, the name's stem
    // shortened where the whole would pass the file system's name limit.
    static QString partialPathFor(const QString &target);

    // Writes the tags of a finished file; runs on a worker thread.
    using TagWriter =
        std::function<bool(const QString &path, const QString &artist, const QString &title, QString *error)>;
    // Replaces the tag writer of every entry from now on (tests use one that
    // waits, to catch an entry while its tags are being written); an empty
    // function brings back TBTagWriter::writeArtistAndTitle.
    static void setTagWriter(TagWriter writer);

    // A transfer that the network failed in passing (a dropped connection, a
    // short body, a stall, an answer 5xx) goes on by itself from the bytes in
    // the partial file after these waits, one per try, the count starting
    // again whenever bytes arrive; once they are used up the entry pauses
    // and the banner names the cause. Tests shorten them; an empty list
    // brings back the defaults.
    static void setRetryDelays(const QList<int> &milliseconds);
    static QList<int> retryDelays();
    static bool failsInPassing(const TBError &error);

    // Begins the transfer from byte 0 when the network is up (an earlier
    // transfer of this entry is dropped), else waits In queue. The queue
    // calls it once it has a stream for the entry.
    void start();
    // Pauses a running (or still connecting) transfer.
    void pause();
    // Whether resume() has something to go on from: a paused transfer, or a
    // resume state whose partial file is there.
    bool canResume() const;
    // Goes on with a paused transfer, or from the partial file and resume
    // state that an earlier transfer left (a file already complete only gets
    // its tags and its name); otherwise only logs "Resume download Error".
    void resume();
    // Makes an entry read from the history fit what is on disk: a completed
    // entry whose file is gone, and an unfinished one without a partial file
    // to go on from, are File not found; an unfinished one with its partial
    // file is Paused with the bytes that the file really holds; one that
    // was waiting in the queue (or connecting) without bytes waits again.
    void restoreAfterRestart();
    // The partial file is the entry's: a transfer, tag writing or resume
    // state of an unfinished entry refers to it.
    bool ownsPartialFile() const;
    // No usable file: File not found, 0 bytes. The file is not touched.
    void resetWithNoFile();
    // Deletes the entry's partial file if there is one (a complete file, under
    // the target's name, is never deleted); the state is not changed.
    void removeFile();
    // True from the end of the transfer until the finished file carries its
    // tags: the file is being written meanwhile.
    bool isWritingTags() const { return m_tagWriting != nullptr; }
    // Waits for the tags being written, if any, and completes the entry at
    // once (quitting cannot wait for the event loop).
    void finishTagWriting();
    // Drops the transfer without any further report (the entry is leaving the
    // list or being replaced); the partial file stays.
    void cancelOperation();

    // History record: the eight stored fields as one JSON object, and an
    // unfinished entry's resume state under "resume" (older records lack it),
    // with the track's "artist" and "title" for the tags of its file.
    QJsonObject toJson() const;
    // A new entry from a history record: no transfer, no queue, no track.
    // Absent or mistyped integers read as 0, absent texts as empty; "path" may
    // be a file address or a plain absolute path. An unknown status reads as
    // File not found.
    static TBDownloadItem *fromJson(const QJsonObject &record, QObject *parent = nullptr);
    // The whole list as a JSON array of records, and back. Elements that are
    // not objects are skipped; anything but an array gives an empty list and
    // *ok false. The caller owns the new entries (or parent does).
    static QJsonArray encodeHistory(const QList<TBDownloadItem *> &items);
    static QList<TBDownloadItem *> decodeHistory(const QJsonValue &history, QObject *parent = nullptr,
                                                 bool *ok = nullptr);

    QUrl path() const { return m_path; }
    void setPath(const QUrl &path) { m_path = path; }
    // The target as a local file path (empty when path is not a file address).
    QString localPath() const;
    // The file that the transfer writes, beside the target: renamed to the
    // target once complete and tagged, so the target's name only ever holds
    // a complete file.
    QString partialPath() const;
    qint64 duration() const { return m_duration; }
    void setDuration(qint64 duration) { m_duration = duration; }
    qint64 sizeDownloaded() const { return m_sizeDownloaded; }
    void setSizeDownloaded(qint64 size) { m_sizeDownloaded = size; }
    qint64 size() const { return m_size; }
    void setSize(qint64 size) { m_size = size; }
    // A whole copy of the track already on disk (the cache of played tracks):
    // start() copies it instead of fetching the track.
    void setCachedCopy(const QString &file) { m_cachedCopy = file; }
    qint64 kbps() const { return m_kbps; }
    void setKbps(qint64 kbps) { m_kbps = kbps; }
    QString url() const { return m_url; }
    void setUrl(const QString &url) { m_url = url; }
    // The transfer: present from start() until it succeeds; kept (idle) after
    // a pause or a failure, so the entry is known to own a partial file.
    TBDownloadTransfer *operation() const { return m_operation; }
    DownloadStatus status() const { return m_status; }
    TBResumeState resumeState() const { return m_resume; }
    void setResumeState(const TBResumeState &state) { m_resume = state; }
    void setStatus(DownloadStatus status) { m_status = status; }
    // The HTTP client, reachability and notices; the queue sets them when it
    // takes the entry.
    TBServices *services() const { return m_services; }
    void setServices(TBServices *services) { m_services = services; }
    TBAudioItemPtr audioItem() const { return m_audioItem.lock(); }
    void setAudioItem(const TBAudioItemPtr &item) { m_audioItem = item; }
    QString vkID() const { return m_vkID; }
    void setVkID(const QString &vkID) { m_vkID = vkID; }
    // How fast the running transfer goes; measured anew at each start and resume.
    const TBTransferRate &rate() const { return m_rate; }
    TBTransferRate &rate() { return m_rate; }

Q_SIGNALS:
    // Its state or its progress changed.
    void changed();
    // It began receiving bytes, or stopped on its own (a failure, no room
    // for its tags).
    void runningChanged();
    // It paused after failing in passing as many times as it tries.
    void pausedAfterRetries();
    // It has no file any more: File not found.
    void fileLost();
    // The partial file holds the whole transfer; its tags are written next.
    void transferFinished();
    // The tags of the finished file are written (or could not be); the entry
    // has completed unless its file was removed meanwhile.
    void tagWritingFinished();
    // Its file is complete under the target's name.
    void completed();

private:
    struct TagWriting;
    // Acts on the worker's outcome once, waiting for it if need be; item is
    // null when the entry is gone.
    static void endTagWriting(TBDownloadItem *item, const std::shared_ptr<TagWriting> &writing);
    void makeOperation(TBNetworkManager *manager);
    void onProgress(qint64 totalBytes);
    void onSucceeded();
    void onFailed(const TBError &error);
    // Goes on after a failure in passing, from the resume state.
    void retryTransfer();
    void showBanner(const QString &text);
    void dropOperation();
    // Writes the track's artist and title into the finished file on a worker
    // thread (where the filesystem cannot make room at a file's start, the
    // whole file is copied once), then shows the entry as completed. A file that cannot take the tags stays
    // as it is and the failure is logged.
    void writeTagsThenComplete();
    // Renames the finished partial file to the target.
    static TBError placeFile(const QString &partial, const QString &target);
    void placeFileThenComplete();
    // Completes the entry, or fails it when its file could not be placed.
    void completeOrFail(const TBError &placing);
    // The disk had no room for the tags: the entry pauses with its whole
    // transfer in the partial file, and Start writes the tags again.
    void pauseForRoom(const QString &file, const QString &error, int osError);
    void completeDownload();

    QUrl m_path;
    qint64 m_duration = 0;
    qint64 m_sizeDownloaded = 0;
    qint64 m_size = 0;
    qint64 m_kbps = 0;
    QString m_url;
    TBDownloadTransfer *m_operation = nullptr;
    DownloadStatus m_status = DownloadStatusConnecting;
    TBServices *m_services = nullptr;
    TBAudioItemWeak m_audioItem;
    QString m_vkID;
    TBResumeState m_resume;
    TBTransferRate m_rate;
    QTimer m_retryTimer;
    int m_retries = 0;
    // The track's names, kept for the tags: the track itself may be gone (a
    // new search) by the time its file is complete.
    QString m_artist;
    QString m_cachedCopy;
    QString m_title;
    struct TagOutcome {
        bool written = false;
        QString error;
        // The system's error number of a failed writing (errno after it), else 0.
        int osError = 0;
    };
    // While the tags are being written: the worker's outcome, and whether the
    // file is to be removed when the worker is done with it (removing it
    // earlier would let the tagged copy take its place again).
    struct TagWriting {
        QString file;
        QString target;
        std::promise<TagOutcome> outcome;
        std::shared_future<TagOutcome> result;
        bool removeWhenDone = false;
        bool ended = false;
    };
    std::shared_ptr<TagWriting> m_tagWriting;
};
