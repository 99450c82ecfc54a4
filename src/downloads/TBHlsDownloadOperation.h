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
// whatever a late segment of the paused run added. Any failed request (playlist, key or segment), a
// playlist that is not one, a segment that is not MPEG-TS with MPEG audio, or a track that gives no audio
// at all is a failure; nothing but audio frames ever reaches the file.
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

    // Segments wholly in the file, and in the playlist (0 before it arrived).
    int segmentsWritten() const { return m_committed; }
    int segmentCount() const { return int(m_playlist.segments().size()); }

private:
    QNetworkReply *send(const QUrl &url, std::function<void(QNetworkReply *)> done);
    void dropReplies();
    void fetchPlaylist();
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
