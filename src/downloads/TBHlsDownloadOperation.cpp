/*
 * Fetches a playlist, then several of its segments at once, and hands these in playlist order to a
 * writer on a thread of its own, which reports the file's length after each. Replies and results
 * are handled on the operation's own thread; jobs reach the writer as queued calls and so run in
 * the order they were sent. m_committed (written), m_nextHand (handed over) and m_nextFetch
 * (requested) move through the segment list in that order. Each start, pause, continuation, cancel
 * and failure raises m_generation, so that late results of an earlier run are ignored. Pausing and
 * expired addresses both go on through continueFrom(), which fetches the playlist again.
 */
#include "downloads/TBHlsDownloadOperation.h"

#include "core/TBNetworkManager.h"
#include "downloads/TBHlsSegmentWriter.h"

#include <QFileInfo>
#include <QNetworkReply>

namespace {

TBError badAnswer(const QString &description) {
    return TBError::of(TBError::Kind::BadResponse, description);
}

// An address whose token has expired is answered as forbidden or gone.
bool addressExpired(QNetworkReply *reply) {
    // Without an HTTP answer the attribute is invalid and gives 0, so a broken connection does not
    // count as expired.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status == 403 || status == 404 || status == 410;
}

} // namespace

// The writer gets no parent, because a QObject that has one cannot be moved to another thread.
TBHlsDownloadOperation::TBHlsDownloadOperation(const QUrl &url, const QString &filePath, ReplyFactory factory,
                                               ErrorMapper errorMapper, QObject *parent)
    : TBDownloadTransfer(filePath, parent), m_url(url), m_factory(std::move(factory)),
      m_errorMapper(std::move(errorMapper)), m_writer(new TBHlsSegmentWriter(filePath)) {
    m_thread.setObjectName(QStringLiteral("HLS download"));
    m_writer->moveToThread(&m_thread);
    m_thread.start();
}

TBHlsDownloadOperation::~TBHlsDownloadOperation() {
    dropReplies();
    closeFileLater();
    m_thread.quit();
    // Jobs on the thread use both this operation and the writer, so neither may go before the
    // thread has ended.
    m_thread.wait();
    delete m_writer;
}

// The close is queued behind the writes already handed over, which therefore still reach the file.
// Its result is dropped, as no caller waits for it.
void TBHlsDownloadOperation::closeFileLater() {
    TBHlsSegmentWriter *writer = m_writer;
    QMetaObject::invokeMethod(writer, [writer] {
        QString ignored;
        int ignoredNumber = 0;
        writer->close(&ignored, &ignoredNumber);
    });
}

// Call dropReplies() first: the count of segments in flight goes to 0 here, which is right only
// when no old reply can still arrive and lower it.
void TBHlsDownloadOperation::nextGeneration() {
    ++m_generation;
    m_fetched.clear();
    m_segmentsInFlight = 0;
}

void TBHlsDownloadOperation::start() {
    dropReplies();
    nextGeneration();
    m_state = Running;
    m_bytesWritten = 0;
    m_committed = 0;
    m_nextFetch = 0;
    m_nextHand = 0;
    m_havePlaylist = false;
    // A negative sequence tells onPlaylist() to begin at the first segment.
    m_resumeSequence = -1;
    m_expectedShape.clear();
    m_refreshes = 0;
    m_keys.clear();
    m_keysAsked.clear();
    TBHlsSegmentWriter *writer = m_writer;
    QMetaObject::invokeMethod(writer, [writer] { writer->reset(0); });
    fetchPlaylist();
}

// Segments fetched but not yet reported as written are given up and fetched again on resume;
// m_committed and m_bytesWritten stay as they are for resumeState().
void TBHlsDownloadOperation::pause() {
    if (m_state != Running)
        return;
    dropReplies();
    nextGeneration();
    m_state = Paused;
    closeFileLater();
}

void TBHlsDownloadOperation::resume() {
    if (m_state != Paused)
        return;
    m_refreshes = 0;
    // The addresses of the paused run may have expired meanwhile.
    continueFrom(resumeState());
}

// The file may be longer than the state says but not shorter: for a state of 500000 bytes, a file
// of 520000 is cut back to 500000, while one of 480000 starts the download over.
void TBHlsDownloadOperation::resumeFrom(const TBResumeState &state) {
    const QFileInfo file(m_filePath);
    if (state.nextSequence < 0 || state.bytes <= 0 || !file.isFile() || file.size() < state.bytes) {
        start();
        return;
    }
    m_refreshes = 0;
    continueFrom(state);
}

// The position in the new playlist is unknown until it arrives, so the indexes stay at 0 and
// m_resumeSequence holds the place. The state must not refer to this object's members, which
// change here; resumeState() returns a copy.
void TBHlsDownloadOperation::continueFrom(const TBResumeState &state) {
    dropReplies();
    nextGeneration();
    m_state = Running;
    m_bytesWritten = state.bytes;
    m_resumeSequence = state.nextSequence;
    m_expectedShape = state.playlistShape;
    m_havePlaylist = false;
    m_committed = 0;
    m_nextFetch = 0;
    m_nextHand = 0;
    // Keys are stored by address, and the new playlist may name others.
    m_keys.clear();
    m_keysAsked.clear();
    // Whatever a segment of an earlier run added after the state is cut off again.
    const qint64 length = state.bytes;
    TBHlsSegmentWriter *writer = m_writer;
    QMetaObject::invokeMethod(writer, [writer, length] { writer->reset(length); });
    fetchPlaylist();
}

// Goes on with a newly fetched playlist. The count returns to 0 with each segment written, so the
// limit is on refreshes in a row without progress; past it the error that led here is reported.
void TBHlsDownloadOperation::refreshAddresses(const TBError &error) {
    if (m_refreshes >= MaxAddressRefreshes) {
        fail(error);
        return;
    }
    ++m_refreshes;
    continueFrom(resumeState());
}

// The index may be one past the end, meaning that all segments are written: with sequences 10 to
// 14, index 5 gives 15, which onPlaylist() turns back into 5.
qint64 TBHlsDownloadOperation::sequenceAt(int index) const {
    const QList<TBHlsPlaylist::Segment> &segments = m_playlist.segments();
    if (segments.isEmpty())
        return -1;
    return index < segments.size() ? segments.at(index).sequence : segments.last().sequence + 1;
}

// The bytes and the next sequence must belong together. After a continuation m_bytesWritten
// already holds the earlier total while m_committed is still 0, so until the playlist is in, the
// sequence comes from m_resumeSequence; a second pause in that time loses nothing.
TBResumeState TBHlsDownloadOperation::resumeState() const {
    TBResumeState state{m_bytesWritten, {}, {}, false};
    if (m_resumeSequence >= 0) {
        // Still waiting for the playlist that the state's segments are looked up in.
        state.nextSequence = m_resumeSequence;
        state.playlistShape = m_expectedShape;
    } else if (m_havePlaylist) {
        state.nextSequence = sequenceAt(m_committed);
        state.playlistShape = m_playlist.shape();
    }
    return state;
}

void TBHlsDownloadOperation::cancel() {
    dropReplies();
    nextGeneration();
    // A finished or failed transfer keeps its state.
    if (m_state == Running || m_state == Paused)
        m_state = Idle;
    closeFileLater();
}

QNetworkReply *TBHlsDownloadOperation::send(const QUrl &url, qint64 maxBytes,
                                            std::function<void(QNetworkReply *)> done) {
    QNetworkRequest request(url);
    TBNetworkManager::setBodyLimit(request, maxBytes);
    QNetworkReply *reply = m_factory ? m_factory(request) : nullptr;
    if (!reply) {
        // Queued, so that the caller completes its own bookkeeping before fail() resets it.
        QMetaObject::invokeMethod(
            this, [this] { fail(TBError::of(TBError::Kind::NoTransfer, QStringLiteral("No transfer"))); },
            Qt::QueuedConnection);
        return nullptr;
    }
    m_replies.insert(reply);
    expectBytes();
    // Any byte on any of the connections shows that the server still sends.
    connect(reply, &QNetworkReply::downloadProgress, this, [this] { expectBytes(); });
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        // Taken out of the set before done() runs, since done() may end in dropReplies(), which
        // would abort the very reply being handled. Deletion waits for the event loop, so done()
        // can still read the body.
        if (!m_replies.remove(reply))
            return;
        // With no request open only the writer is at work, and a slow disk must not pass for a
        // silent server.
        if (m_replies.isEmpty())
            stopExpectingBytes();
        reply->deleteLater();
        done(reply);
    });
    return reply;
}

void TBHlsDownloadOperation::stalled() {
    fail(stalledError());
}

void TBHlsDownloadOperation::dropReplies() {
    stopExpectingBytes();
    // The set is emptied and each reply disconnected before abort(), because abort() emits
    // finished() at once and would run the handlers of a dropped request.
    const QSet<QNetworkReply *> replies = std::exchange(m_replies, {});
    for (QNetworkReply *reply : replies) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

// Call this before readAll(): the length check compares the announced length with the bytes still
// unread. With 400000 announced and 350000 there, the connection counts as lost. Compressed bodies
// are left out, as their announced length is that of the encoded data.
TBError TBHlsDownloadOperation::replyError(QNetworkReply *reply) const {
    if (const TBError error = transportError(m_errorMapper, reply); error.isFailure())
        return error;
    // A connection closed early can end a reply without an error: the announced length tells.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (length.isValid() && (encoding.isEmpty() || encoding == "identity") &&
        reply->bytesAvailable() < length.toLongLong())
        return TBError::of(TBError::Kind::ConnectionLost,
                           QStringLiteral("The transfer ended after %1 of %2 bytes")
                               .arg(reply->bytesAvailable())
                               .arg(length.toLongLong()));
    return {};
}

void TBHlsDownloadOperation::fetchPlaylist() {
    send(m_url, TBHlsPlaylist::MaximumPlaylistBytes, [this](QNetworkReply *reply) { onPlaylist(reply); });
}

void TBHlsDownloadOperation::onPlaylist(QNetworkReply *reply) {
    const TBError error = replyError(reply);
    // An expired playlist address is not refreshed: a refresh would only ask for m_url again.
    if (error.isFailure()) {
        fail(error);
        return;
    }
    const QByteArray body = reply->readAll();
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    QString why;
    if (type.toLower().startsWith("text/html")) {
        fail(badAnswer(QStringLiteral("The server answered a web page instead of a playlist")));
        return;
    }
    // After a redirect the reply's address differs from m_url, and the playlist is parsed against
    // the one that really answered.
    if (!m_playlist.parse(body, reply->url(), &why)) {
        fail(badAnswer(why));
        return;
    }
    m_havePlaylist = true;
    if (m_resumeSequence >= 0) {
        // Going on: the same segments under new addresses, or a playlist that changed and a new file.
        const qint64 index = std::exchange(m_resumeSequence, -1) - m_playlist.segments().first().sequence;
        const bool same =
            m_playlist.shape() == m_expectedShape && index >= 0 && index <= m_playlist.segments().size();
        m_committed = same ? int(index) : 0;
        m_nextFetch = m_committed;
        m_nextHand = m_committed;
        if (!same) {
            m_bytesWritten = 0;
            TBHlsSegmentWriter *writer = m_writer;
            QMetaObject::invokeMethod(writer, [writer] { writer->reset(0); });
        }
    }
    // No segment will be written, so onWritten() will not come to finish the transfer.
    if (m_committed == m_playlist.segments().size()) {
        finishWhenAllWritten();
        return;
    }
    pump();
}

// Called again whenever a playlist, key, segment or write result comes in. The second limit bounds
// what is held in memory when one segment or the disk is slow: were ParallelSegments 3, segments 0
// to 5 could be requested, but 6 would wait until 0 is written.
void TBHlsDownloadOperation::pump() {
    if (m_state != Running || !m_havePlaylist)
        return;
    const QList<TBHlsPlaylist::Segment> &segments = m_playlist.segments();
    while (m_nextFetch < segments.size() && m_segmentsInFlight < ParallelSegments &&
           m_nextFetch - m_committed < 2 * ParallelSegments) {
        const TBHlsPlaylist::Segment &segment = segments.at(m_nextFetch);
        // m_nextFetch stays on this segment until its key is there, so handOver() finds the key of
        // every encrypted segment.
        if (segment.encrypted() && !m_keys.contains(segment.keyUrl)) {
            fetchKey(segment.keyUrl);
            return; // the segments go on once the key is in
        }
        const int index = m_nextFetch++;
        ++m_segmentsInFlight;
        const quint64 generation = m_generation;
        send(segment.url, TBHlsPlaylist::segmentByteLimit(segment.duration),
             [this, index, generation](QNetworkReply *reply) {
                 if (generation == m_generation)
                     onSegment(index, reply);
             });
    }
}

// pump() may come here several times while the key is on its way; the set keeps it to one request
// per address and run.
void TBHlsDownloadOperation::fetchKey(const QUrl &url) {
    if (m_keysAsked.contains(url))
        return;
    m_keysAsked.insert(url);
    send(url, TBHlsPlaylist::MaximumKeyBytes, [this, url](QNetworkReply *reply) {
        const TBError error = replyError(reply);
        if (error.isFailure()) {
            if (addressExpired(reply))
                refreshAddresses(error);
            else
                fail(error);
            return;
        }
        const QByteArray key = reply->readAll();
        if (key.size() != 16) {
            fail(badAnswer(
                QStringLiteral("The server answered %1 bytes instead of a 16-byte key").arg(key.size())));
            return;
        }
        m_keys.insert(url, key);
        pump();
    });
}

// Segments arrive in whatever order the connections finish, so each is stored under its index
// until its turn comes.
void TBHlsDownloadOperation::onSegment(int index, QNetworkReply *reply) {
    --m_segmentsInFlight;
    const TBError error = replyError(reply);
    if (error.isFailure()) {
        if (addressExpired(reply))
            refreshAddresses(error);
        else
            fail(error);
        return;
    }
    const QByteArray body = reply->readAll();
    // An encrypted segment is random-looking bytes: only a clear one can be told by its first bytes.
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    QString what =
        body.isEmpty() ? QStringLiteral("an empty answer") : TBHlsPlaylist::describeContentType(type);
    // The body is known not to be empty here, as an empty one has set the text already. A
    // different first byte alone does not reject the segment; describeNonMedia() must also return
    // a description.
    if (what.isEmpty() && !m_playlist.segments().at(index).encrypted() && body.at(0) != 0x47)
        what = TBHlsPlaylist::describeNonMedia(body, type);
    if (!what.isEmpty()) {
        fail(badAnswer(QStringLiteral("The server answered %1 instead of a segment").arg(what)));
        return;
    }
    m_fetched.insert(index, body);
    handOver();
    pump();
}

// Passes on only an unbroken run: if segment 3 arrives while m_nextHand is 2, it stays in
// m_fetched, and the arrival of 2 then sends both.
void TBHlsDownloadOperation::handOver() {
    while (m_fetched.contains(m_nextHand)) {
        const int index = m_nextHand++;
        const TBHlsPlaylist::Segment &segment = m_playlist.segments().at(index);
        const QByteArray data = m_fetched.take(index);
        // Data, key and iv are copied into the job, since m_playlist and m_keys belong to this
        // thread and may be replaced before the job runs.
        const QByteArray key = segment.encrypted() ? m_keys.value(segment.keyUrl) : QByteArray();
        const QByteArray iv = segment.iv;
        const quint64 generation = m_generation;
        TBHlsSegmentWriter *writer = m_writer;
        // The operation outlives every job: its destructor waits for the thread.
        QMetaObject::invokeMethod(writer, [this, writer, data, key, iv, index, generation] {
            QString error;
            int fileError = 0;
            const qint64 length = writer->write(data, key, iv, &error, &fileError);
            // Sent back as a queued call, so that the operation's fields change only on its own
            // thread.
            QMetaObject::invokeMethod(
                this,
                [this, generation, index, length, error, fileError] {
                    onWritten(generation, index, length, error, fileError);
                },
                Qt::QueuedConnection);
        });
    }
}

// The size is that of the whole file, not of the segment. A negative one is a failure: with a file
// error code the disk is at fault, without one the segment's content.
void TBHlsDownloadOperation::onWritten(quint64 generation, int index, qint64 fileSize, const QString &error,
                                       int fileError) {
    if (generation != m_generation || m_state != Running)
        return;
    if (fileSize < 0 && fileError != 0) {
        fail(TBError::fileFailure(fileError, error));
        return;
    }
    if (fileSize < 0) {
        fail(badAnswer(QStringLiteral("Segment %1: %2").arg(index + 1).arg(error)));
        return;
    }
    // Both values are set before progress() goes out, so that a slot asking for resumeState() gets
    // bytes and sequence that match.
    m_committed = index + 1;
    m_bytesWritten = fileSize;
    m_refreshes = 0;
    Q_EMIT progress(fileSize);
    if (m_committed < m_playlist.segments().size()) {
        pump();
        return;
    }
    finishWhenAllWritten();
}

// Success waits for the close, since an error may show only then. A successful close clears the
// text, and onClosed() takes an empty text as success.
void TBHlsDownloadOperation::finishWhenAllWritten() {
    const quint64 generation = m_generation;
    TBHlsSegmentWriter *writer = m_writer;
    QMetaObject::invokeMethod(writer, [this, writer, generation] {
        QString error;
        int fileError = 0;
        if (writer->close(&error, &fileError))
            error.clear();
        QMetaObject::invokeMethod(
            this, [this, generation, error, fileError] { onClosed(generation, error, fileError); },
            Qt::QueuedConnection);
    });
}

void TBHlsDownloadOperation::onClosed(quint64 generation, const QString &error, int fileError) {
    if (generation != m_generation || m_state != Running)
        return;
    if (!error.isEmpty()) {
        fail(TBError::fileFailure(fileError, error));
        return;
    }
    // Every segment was written, yet the file got no bytes from them.
    if (m_bytesWritten == 0) {
        fail(badAnswer(QStringLiteral("The playlist's segments hold no audio")));
        return;
    }
    m_state = Finished;
    Q_EMIT succeeded();
}

// Of several requests failing together only the first is reported, as the state is no longer
// Running for the rest. The playlist and m_committed are kept, so resumeState() still describes
// the file. The signal comes last, so that a slot may start the transfer again.
void TBHlsDownloadOperation::fail(const TBError &error) {
    if (m_state != Running)
        return;
    dropReplies();
    nextGeneration();
    m_state = Failed;
    closeFileLater();
    Q_EMIT failed(error);
}
