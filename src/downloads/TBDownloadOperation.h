#pragma once

#include "core/TBError.h"
#include "downloads/TBDownloadTransfer.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QUrl>

#include <functional>

class QNetworkReply;
class TBFileAppender;

// One file transfer: a GET of the track's address written to a file as the
// bytes arrive, with pause (the connection is dropped) and resume (the same
// GET again with "Range" and, when the last answer had a validator,
// "If-Range": its ETag, or its Last-Modified date where the ETag is absent or
// weak). A transfer can also go on from where an earlier one stopped, in this
// run or an earlier one (resumeFrom).
//
// A body is only ever appended to the bytes that it continues: a resumed
// request answered 200 (the range was ignored or the entity changed), or a 206
// whose Content-Range does not start at the bytes on disk, or whose validator
// (ETag, else Last-Modified) or whole length is not the one the bytes on disk
// came with (a server that ignored If-Range for a changed file), writes the
// file again from byte 0. A 416 whose Content-Range gives the bytes on disk as
// the whole length means the file is complete. A transfer that ends before
// the announced length arrived, or receives nothing for the stall time-out,
// is a failure. An answer outside 200..299, or an HTML page in place of the
// file, is a failure and nothing of its body reaches the file.
//
// The file is written on a thread of the transfer's own, so a slow disk never
// holds the GUI thread: the GUI thread hands the body over in pieces (a few at
// most on their way) and counts the bytes the file reports. Pausing, failing
// and completing wait for the pieces on their way, so the bytes counted are
// then exactly those in the file.
class TBDownloadOperation : public TBDownloadTransfer {
    Q_OBJECT
public:
    TBDownloadOperation(const QUrl &url, const QString &filePath, ReplyFactory factory,
                        ErrorMapper errorMapper, QObject *parent = nullptr);
    ~TBDownloadOperation() override;

    // Begins the transfer from byte 0 (an existing file is replaced once the
    // answer's audio begins). Also restarts a paused or failed transfer.
    void start() override;
    // Drops the connection and keeps what is in the file for resume().
    // Only a running transfer is paused.
    void pause() override;
    // Asks for the rest of the file; only a paused transfer is resumed.
    void resume() override;
    // Goes on from an earlier transfer's state: the file is cut back to the
    // bytes of the state (it may hold more, written after the state was
    // kept), and the rest is asked for as by resume(). Without bytes to go on
    // from, the transfer begins from byte 0. Replaces what this transfer did.
    void resumeFrom(const TBResumeState &state) override;
    // Drops the connection without any further signal (the entry is going).
    void cancel() override;

    // The ETag of the last answer, empty when it carried none.
    QByteArray etag() const { return m_etag; }
    // The bytes in the file and the validators of the answer they came from.
    TBResumeState resumeState() const override {
        TBResumeState state{m_bytesWritten, m_etag, m_lastModified, false};
        state.total = m_knownTotal;
        return state;
    }
    // The largest piece of the body handed to the file's thread at once.
    static constexpr qint64 ChunkSize = 512 * 1024;

    // The whole file's length announced by a 206 answer whose Content-Range
    // starts at `first` with the total `rangeTotal` (-1 for "*") and whose
    // body is `bodyLength` bytes (-1 when not known): -1 when not known, or
    // when it lies beyond the largest size a file can have.
    static qint64 partialAnswerTotal(qint64 first, qint64 rangeTotal, qint64 bodyLength);

private:
    void send(qint64 offset, bool ranged);
    void dropReply();
    void onReadyRead();
    void onFinished();
    // Decides, from the answer's status and headers, where its body goes;
    // false when the body must not reach the file (refused or restarted).
    bool acceptResponse();
    // Hands what has arrived to the file's thread, while fewer than a few
    // pieces are on their way.
    void drain();
    void onWritten(quint64 generation, qint64 fileLength, int osError, const QString &errorText);
    // Waits for the pieces on its way, closes the file and makes the file's
    // later reports stale; the bytes counted are then those in the file. False
    // with *error when what was written did not reach the file.
    bool settleFile(TBError *error = nullptr);
    // Ends a reply that finished well, once all of its body is written.
    void complete();
    void fail(const TBError &error);
    void restartFromZero();
    void stalled() override;
    // A 416 to a ranged request: true when it says that the file is complete
    // (then the transfer has succeeded).
    bool rangeWasTheEnd(QNetworkReply *reply);

    QUrl m_url;
    ReplyFactory m_factory;
    ErrorMapper m_errorMapper;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_etag;
    QByteArray m_lastModified;
    qint64 m_requestedOffset = 0; // "Range" start of the request in flight
    qint64 m_expectedTotal = -1;  // whole file length announced by the answer
    qint64 m_knownTotal = -1;     // the same, kept for the requests of the rest
    bool m_responseAccepted = false;
    bool m_restarted = false; // one fresh restart per resumed request
    bool m_replyFinished = false;
    qint64 m_bytesHanded = 0; // bytes handed to the file's thread: m_bytesWritten and those on their way
    quint64 m_generation = 0; // the file's reports of an earlier generation are stale
    QThread m_thread;
    TBFileAppender *m_appender = nullptr;
};
