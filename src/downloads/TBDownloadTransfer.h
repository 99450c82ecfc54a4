#pragma once

#include "core/TBError.h"
#include "downloads/TBResumeState.h"

#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class QNetworkReply;

// One track's transfer into its file, as the download entry drives it: start, pause, resume and cancel,
// reporting the bytes in the file, success or failure. create() picks the kind by the address: an HLS
// playlist is fetched segment by segment and written as a plain mp3 file (TBHlsDownloadOperation), any
// other address is one file fetched as it is (TBDownloadOperation).
class TBDownloadTransfer : public QObject {
    Q_OBJECT
public:
    enum State { Idle, Running, Paused, Finished, Failed };
    Q_ENUM(State)

    // Starts a request outside the client's API queue; the reply is owned by
    // the transfer from then on.
    using ReplyFactory = std::function<QNetworkReply *(const QNetworkRequest &)>;
    // Turns a finished reply into the program's error codes (code 0: it
    // succeeded at the transport level with a status 200..299).
    using ErrorMapper = std::function<TBError(QNetworkReply *)>;

    static TBDownloadTransfer *create(const QUrl &url, const QString &filePath, ReplyFactory factory,
                                      ErrorMapper errorMapper, QObject *parent = nullptr);

    // Begins the transfer from the start (an existing file is replaced once
    // audio arrives). Also restarts a paused or failed transfer.
    virtual void start() = 0;
    // Drops the connections and keeps what is in the file for resume().
    // Only a running transfer is paused.
    virtual void pause() = 0;
    // Goes on from where the file ends; only a paused transfer is resumed.
    virtual void resume() = 0;
    // Drops the connections without any further signal (the entry is going).
    virtual void cancel() = 0;
    // Where the transfer stands, for going on from its file later, in this run
    // or the next: the bytes in the file and, where the kind has them, the
    // validators that a request for the rest must match. By default the bytes.
    virtual TBResumeState resumeState() const { return TBResumeState{m_bytesWritten, {}, {}, false}; }
    // Goes on from an earlier transfer's state and the file that it left. By
    // default the transfer begins anew (start()).
    virtual void resumeFrom(const TBResumeState &state) {
        Q_UNUSED(state);
        start();
    }

    // A running transfer that receives nothing for this long fails as "the server stopped sending"
    // (stalledError()); 0 waits for ever.
    static constexpr int DefaultStallTimeoutMs = 30000;
    void setStallTimeout(int milliseconds) { m_stallTimeoutMs = milliseconds > 0 ? milliseconds : 0; }
    // The failure of a stalled transfer.
    static TBError stalledError();

    State state() const { return m_state; }
    bool isRunning() const { return m_state == Running; }
    bool isPaused() const { return m_state == Paused; }
    // Bytes of this transfer in the file so far.
    qint64 bytesWritten() const { return m_bytesWritten; }
    QString filePath() const { return m_filePath; }

Q_SIGNALS:
    // The running total of bytes in the file, after each piece written.
    void progress(qint64 totalBytes);
    void succeeded();
    void failed(const TBError &error);

protected:
    TBDownloadTransfer(const QString &filePath, QObject *parent);

    // (Re)starts the wait for the next bytes: stalled() runs when none come within the stall time-out.
    void expectBytes();
    void stopExpectingBytes() { m_stallTimer.stop(); }
    virtual void stalled() = 0;

    // A finished reply's failure at the transport level: through the mapper
    // when there is one, else the reply's own error (code 0: none).
    static TBError transportError(const ErrorMapper &mapper, QNetworkReply *reply);

    QString m_filePath;
    State m_state = Idle;
    qint64 m_bytesWritten = 0;

private:
    QTimer m_stallTimer;
    int m_stallTimeoutMs = DefaultStallTimeoutMs;
};
