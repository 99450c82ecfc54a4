#pragma once

#include "downloads/TBDownloadTransfer.h"
#include "hls/TBHlsPlaylist.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QThread>

#include <functional>

class QNetworkReply;
class TBHlsSegmentWriter;

// A track delivered as HLS, downloaded into a plain mp3 file: the media playlist, then its segments in
// order (a few at once, written in order), each decrypted with its key and IV, its MPEG-TS taken apart
// and only its MPEG audio frames appended to the file. The file ends up holding exactly the frames that
// `ffmpeg -i PLAYLIST -c copy -f mp3` writes.
//
// Decrypting, demultiplexing and writing run on a thread of the transfer's own; the GUI thread only
// sends requests and keeps count. The file is written whole segment by whole segment: a pause keeps the
// segments already in the file, and resume() goes on from the first one that is not, after cutting off
// whatever a late segment of the paused run added. The resume state names that segment by its media
// sequence number, so a later run goes on from it too (resumeFrom).
//
// Segment and key addresses carry a token that expires: going on (resume, resumeFrom) fetches the
// playlist again and takes the new addresses of the same sequence numbers, and so does a segment or key
// answered 403, 404 or 410 (twice at most before a segment gets into the file). A playlist whose
// segments are no longer the same (their count, first number or durations) begins the file anew.
//
// Any other failed request (playlist, key or segment), a playlist that is not one, a segment that is
// not MPEG-TS with MPEG audio, or a track that gives no audio at all is a failure; nothing but audio
// frames ever reaches the file.
class TBHlsDownloadOperation : public TBDownloadTransfer {
    Q_OBJECT
public:
    // Segments fetched at the same time, and at most this many times two fetched ahead of the file.
    static constexpr int ParallelSegments = 4;

    TBHlsDownloadOperation(const QUrl &url, const QString &filePath, ReplyFactory factory,
                           ErrorMapper errorMapper, QObject *parent = nullptr);
    ~TBHlsDownloadOperation() override;

    void start() override;
    void pause() override;
    void resume() override;
    void cancel() override;
    // The bytes of the whole segments in the file, the sequence number of the next one and the
    // playlist's shape.
    TBResumeState resumeState() const override;
    // Goes on after the segments that an earlier transfer's state names, with a playlist fetched
    // anew; without such a state (or with a file shorter than it says) the transfer begins anew.
    void resumeFrom(const TBResumeState &state) override;
    // Fetches of the playlist again, after a segment or key address answered as expired, before a
    // segment has got into the file again.
    static constexpr int MaxAddressRefreshes = 2;

    // Segments wholly in the file, and in the playlist (0 before it arrived).
    int segmentsWritten() const { return m_committed; }
    int segmentCount() const { return int(m_playlist.segments().size()); }

private:
    // Requests the address; an answer past maxBytes fails (TBNetworkManager::setBodyLimit).
    QNetworkReply *send(const QUrl &url, qint64 maxBytes, std::function<void(QNetworkReply *)> done);
    void dropReplies();
    void stalled() override;
    void fetchPlaylist();
    // Fetches the playlist again and goes on from the state's segment with its new addresses.
    void continueFrom(const TBResumeState &state);
    // A segment or key address answered as expired: new addresses, or the failure after too many.
    void refreshAddresses(const TBError &error);
    // The media sequence number of the segment at index (one past the last for the end).
    qint64 sequenceAt(int index) const;
    // Closes the file once every segment is in it.
    void finishWhenAllWritten();
    void onPlaylist(QNetworkReply *reply);
    void pump();
    void fetchKey(const QUrl &url);
    void onSegment(int index, QNetworkReply *reply);
    void handOver();
    void onWritten(quint64 generation, int index, qint64 fileSize, const QString &error, int fileError);
    void onClosed(quint64 generation, const QString &error, int fileError);
    // The failure of a finished reply, or code 0.
    TBError replyError(QNetworkReply *reply) const;
    void fail(const TBError &error);
    // Closes the file after the writer's earlier work (what it wrote stays).
    void closeFileLater();
    // Makes every report of the writer for earlier work stale.
    void nextGeneration();

    QUrl m_url;
    ReplyFactory m_factory;
    ErrorMapper m_errorMapper;
    TBHlsPlaylist m_playlist;
    bool m_havePlaylist = false;
    // While going on from a state: the next segment's sequence number and the playlist's shape then.
    qint64 m_resumeSequence = -1;
    QByteArray m_expectedShape;
    int m_refreshes = 0;
    QHash<QUrl, QByteArray> m_keys;
    QSet<QUrl> m_keysAsked;
    QSet<QNetworkReply *> m_replies;
    int m_segmentsInFlight = 0;
    QMap<int, QByteArray> m_fetched; // segments in, not yet handed to the writer
    int m_nextFetch = 0;
    int m_nextHand = 0;
    int m_committed = 0;
    quint64 m_generation = 0;
    QThread m_thread;
    TBHlsSegmentWriter *m_writer = nullptr;
};
