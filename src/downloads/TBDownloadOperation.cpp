#include "downloads/TBDownloadOperation.h"

#include "hls/TBHlsPlaylist.h"
#include "hls/TBMpegAudioHeader.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QtNumeric>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <utility>

namespace {

// Largest amount of the body that may wait in the reply before it is handed on.
constexpr qint64 kReadBufferSize = 8 * TBDownloadOperation::ChunkSize;
// Largest amount of the body on its way to the file at once.
constexpr qint64 kInFlightBytes = 16 * TBDownloadOperation::ChunkSize;

struct ContentRange {
    bool valid = false;
    qint64 first = 0;
    qint64 total = -1; // -1 for "*"
};

// "bytes FIRST-LAST/TOTAL" (TOTAL may be "*").
ContentRange parseContentRange(const QByteArray &value) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*bytes\s+(\d+)-(\d+)/(\d+|\*)\s*$)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(value));
    ContentRange range;
    if (!m.hasMatch()) {
        return range;
    }
    bool okFirst = false;
    bool okLast = false;
    range.first = m.captured(1).toLongLong(&okFirst);
    const qint64 last = m.captured(2).toLongLong(&okLast);
    if (!okFirst || !okLast || last < range.first) {
        return range;
    }
    if (m.captured(3) != QLatin1String("*")) {
        bool okTotal = false;
        range.total = m.captured(3).toLongLong(&okTotal);
        if (!okTotal || range.total <= last) {
            return range;
        }
    }
    range.valid = true;
    return range;
}

// Bytes looked at before a body that starts the file is taken for audio.
constexpr qint64 kSniffBytes = 4;

// An mp3 file starts with an ID3v2 tag or an MPEG audio frame.
bool startsLikeAudio(const QByteArray &head) {
    return head.startsWith("ID3") || TBMpegAudioHeader::parse(head, 0).isValid();
}

// A failure of the file (its folder): the program's code for an unwritable
// file, with the system's error number for the words of the banner.
TBError fileError(int osError, const QString &description) {
    return TBError::fileFailure(osError, description);
}

} // namespace

// The file side of a transfer, used on the transfer's own thread: opens the
// file (appending, or from byte 0), appends pieces and closes it, keeping the
// file's length and the first failure with the system's error number.
class TBFileAppender : public QObject {
public:
    // What a file held when it was closed: wasOpen is false when nothing was
    // opened since the last close (its length then says nothing).
    struct Outcome {
        bool wasOpen = false;
        qint64 length = 0;
        int osError = 0;
        QString errorText;
    };

    explicit TBFileAppender(const QString &filePath) : m_file(filePath) {}

    // Opens the file; with reserveTo beyond its end, the blocks up to there
    // are reserved at once, which keeps block allocation out of the writes.
    // Where the file system cannot, the writes allocate as usual.
    void open(bool append, qint64 reserveTo) {
        close();
        const QIODevice::OpenMode mode =
            QIODevice::WriteOnly | QIODevice::Unbuffered | (append ? QIODevice::Append : QIODevice::Truncate);
        errno = 0;
        if (!m_file.open(mode)) {
            failWith(errno);
            return;
        }
        m_length = m_file.size();
        if (reserveTo > m_length)
            (void)::fallocate(m_file.handle(), FALLOC_FL_KEEP_SIZE, m_length, reserveTo - m_length);
    }
    // Appends a piece; after a failure nothing more is written until the next open.
    void write(const QByteArray &piece) {
        if (!m_file.isOpen() || m_osError != 0)
            return;
        errno = 0;
        const qint64 written = m_file.write(piece);
        if (written != piece.size()) {
            failWith(errno != 0 ? errno : EIO);
            return;
        }
        m_length += written;
    }
    Outcome close() {
        Outcome outcome{m_file.isOpen(), m_length, 0, {}};
        if (outcome.wasOpen) {
            m_file.close();
            if (m_file.error() != QFileDevice::NoError)
                failWith(EIO);
        }
        outcome.osError = std::exchange(m_osError, 0);
        outcome.errorText = std::exchange(m_errorText, {});
        return outcome;
    }
    qint64 length() const { return m_length; }
    int osError() const { return m_osError; }
    QString errorText() const { return m_errorText; }

private:
    void failWith(int osError) {
        if (m_osError != 0)
            return;
        m_osError = osError;
        m_errorText = m_file.errorString();
    }

    QFile m_file;
    qint64 m_length = 0;
    int m_osError = 0;
    QString m_errorText;
};

qint64 TBDownloadOperation::partialAnswerTotal(qint64 first, qint64 rangeTotal, qint64 bodyLength) {
    if (rangeTotal >= 0) {
        return rangeTotal;
    }
    // A body that would end beyond the largest file size says nothing true.
    qint64 total = -1;
    if (bodyLength < 0 || qAddOverflow(first, bodyLength, &total)) {
        return -1;
    }
    return total;
}

TBDownloadOperation::TBDownloadOperation(const QUrl &url, const QString &filePath, ReplyFactory factory,
                                         ErrorMapper errorMapper, QObject *parent)
    : TBDownloadTransfer(filePath, parent), m_url(url), m_factory(std::move(factory)),
      m_errorMapper(std::move(errorMapper)), m_appender(new TBFileAppender(filePath)) {
    m_thread.setObjectName(QStringLiteral("Download file"));
    m_appender->moveToThread(&m_thread);
    m_thread.start();
}

TBDownloadOperation::~TBDownloadOperation() {
    dropReply();
    settleFile();
    m_thread.quit();
    m_thread.wait();
    delete m_appender;
}

bool TBDownloadOperation::settleFile(TBError *error) {
    ++m_generation;
    TBFileAppender *appender = m_appender;
    TBFileAppender::Outcome outcome;
    // The pieces on their way are written first: the file's thread takes its work in order.
    QMetaObject::invokeMethod(
        appender, [&] { outcome = appender->close(); }, Qt::BlockingQueuedConnection);
    if (outcome.wasOpen)
        m_bytesWritten = outcome.length;
    m_bytesHanded = m_bytesWritten;
    if (outcome.osError != 0 && error)
        *error = fileError(outcome.osError, outcome.errorText);
    return outcome.osError == 0;
}

void TBDownloadOperation::start() {
    dropReply();
    settleFile();
    m_bytesWritten = 0;
    m_etag.clear();
    m_lastModified.clear();
    m_knownTotal = -1;
    m_restarted = false;
    send(0, false);
}

void TBDownloadOperation::pause() {
    if (m_state != Running) {
        return;
    }
    dropReply();
    settleFile();
    m_state = Paused;
}

void TBDownloadOperation::resume() {
    if (m_state != Paused) {
        return;
    }
    m_restarted = false;
    send(m_bytesWritten, true);
}

void TBDownloadOperation::resumeFrom(const TBResumeState &state) {
    dropReply();
    settleFile();
    const QFileInfo info(m_filePath);
    const qint64 onDisk = info.isFile() ? info.size() : 0;
    const qint64 bytes = std::min(state.bytes, onDisk);
    if (bytes <= 0) {
        start();
        return;
    }
    errno = 0;
    QFile file(m_filePath);
    if (onDisk > bytes && !file.resize(bytes)) {
        const TBError error = fileError(errno, file.errorString());
        m_state = Running;
        // Reported from the event loop, as any other failure of a transfer.
        QMetaObject::invokeMethod(
            this, [this, error] { fail(error); }, Qt::QueuedConnection);
        return;
    }
    m_bytesWritten = bytes;
    m_bytesHanded = bytes;
    m_etag = state.etag;
    m_lastModified = state.lastModified;
    m_knownTotal = state.total;
    m_state = Paused;
    resume();
}

void TBDownloadOperation::cancel() {
    dropReply();
    settleFile();
    if (m_state == Running || m_state == Paused) {
        m_state = Idle;
    }
}

void TBDownloadOperation::send(qint64 offset, bool ranged) {
    m_requestedOffset = offset;
    m_responseAccepted = false;
    m_replyFinished = false;
    m_expectedTotal = -1;
    m_state = Running;

    QNetworkRequest request(m_url);
    if (ranged) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + "-");
        const QByteArray validator = resumeState().ifRange();
        if (!validator.isEmpty()) {
            request.setRawHeader("If-Range", validator);
        }
    }
    QNetworkReply *reply = m_factory ? m_factory(request) : nullptr;
    if (!reply) {
        // Reported from the event loop, as any other failure of a transfer.
        QMetaObject::invokeMethod(
            this, [this] { fail(TBError::of(TBError::Kind::NoTransfer, QStringLiteral("No transfer"))); },
            Qt::QueuedConnection);
        return;
    }
    m_reply = reply;
    expectBytes();
    reply->setReadBufferSize(kReadBufferSize);
    connect(reply, &QNetworkReply::readyRead, this, &TBDownloadOperation::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &TBDownloadOperation::onFinished);
}

void TBDownloadOperation::dropReply() {
    stopExpectingBytes();
    if (!m_reply) {
        return;
    }
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

bool TBDownloadOperation::acceptResponse() {
    if (m_responseAccepted) {
        return true;
    }
    QNetworkReply *reply = m_reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        // The body of a refused answer never reaches the file; the failure
        // is reported when the reply ends.
        return false;
    }
    const QString contentType =
        reply->header(QNetworkRequest::ContentTypeHeader).toString().trimmed().toLower();
    if (contentType.startsWith(QLatin1String("text/html"))) {
        fail(TBError::of(TBError::Kind::BadResponse,
                         QStringLiteral("The server answered a web page instead of the file")));
        return false;
    }

    const QVariant lengthHeader = reply->header(QNetworkRequest::ContentLengthHeader);
    const qint64 contentLength = lengthHeader.isValid() ? lengthHeader.toLongLong() : -1;
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    // A decoded body is longer than the announced length: no check then.
    const bool lengthIsBody = encoding.isEmpty() || encoding == "identity";

    bool append = false;
    qint64 first = 0;
    qint64 total = lengthIsBody ? contentLength : -1;
    if (status == 206) {
        const ContentRange range = parseContentRange(reply->rawHeader("Content-Range"));
        const bool continuesFile = range.valid && range.first == m_requestedOffset &&
                                   (range.first == 0 || (QFileInfo(m_filePath).exists() &&
                                                         QFileInfo(m_filePath).size() == range.first));
        // Another version of the file (an If-Range that the server ignored):
        // its bytes would not continue those on disk.
        const QByteArray etag = reply->rawHeader("ETag").trimmed();
        const QByteArray lastModified = reply->rawHeader("Last-Modified").trimmed();
        const bool otherVersion =
            range.first > 0 &&
            (!m_etag.isEmpty() ? etag != m_etag.trimmed()
                               : (!m_lastModified.isEmpty() && lastModified != m_lastModified.trimmed()));
        const bool otherLength =
            range.first > 0 && m_knownTotal >= 0 && range.total >= 0 && range.total != m_knownTotal;
        if (!continuesFile || otherVersion || otherLength) {
            restartFromZero();
            return false;
        }
        first = range.first;
        append = first > 0;
        total = partialAnswerTotal(first, range.total, lengthIsBody ? contentLength : -1);
    }
    // Any other 2xx answer is the whole file: it is written from byte 0.

    if (!append) {
        // Whatever the content type says, a body that starts the file must
        // be audio: a playlist, a page, JSON or nothing at all never reaches
        // the file under the track's name.
        const QByteArray head = reply->peek(512);
        if (!startsLikeAudio(head)) {
            const QString what = TBHlsPlaylist::describeNonMedia(
                head, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
            fail(TBError::of(TBError::Kind::BadResponse,
                             QStringLiteral("The server answered %1 instead of an audio file")
                                 .arg(what.isEmpty() ? QStringLiteral("something else") : what)));
            return false;
        }
    }
    TBFileAppender *appender = m_appender;
    const qint64 reserveTo = total > first ? total : -1;
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(appender, [this, appender, append, reserveTo, generation] {
        appender->open(append, reserveTo);
        if (appender->osError() != 0)
            QMetaObject::invokeMethod(this, [this, generation, e = appender->osError(),
                                             t = appender->errorText()] { onWritten(generation, 0, e, t); });
    });
    m_etag = reply->rawHeader("ETag");
    m_lastModified = reply->rawHeader("Last-Modified");
    m_bytesWritten = first;
    m_bytesHanded = first;
    m_expectedTotal = total;
    m_knownTotal = total;
    m_responseAccepted = true;
    return true;
}

void TBDownloadOperation::drain() {
    if (m_state != Running || !m_reply || !m_responseAccepted) {
        return;
    }
    TBFileAppender *appender = m_appender;
    const quint64 generation = m_generation;
    while (m_reply->bytesAvailable() > 0 && m_bytesHanded - m_bytesWritten < kInFlightBytes) {
        const QByteArray piece = m_reply->read(ChunkSize);
        if (piece.isEmpty()) {
            break;
        }
        m_bytesHanded += piece.size();
        QMetaObject::invokeMethod(appender, [this, appender, piece, generation] {
            appender->write(piece);
            QMetaObject::invokeMethod(this,
                                      [this, generation, length = appender->length(), e = appender->osError(),
                                       t = appender->errorText()] { onWritten(generation, length, e, t); });
        });
    }
}

void TBDownloadOperation::onWritten(quint64 generation, qint64 fileLength, int osError,
                                    const QString &errorText) {
    if (generation != m_generation || m_state != Running) {
        return;
    }
    if (osError != 0) {
        fail(fileError(osError, errorText));
        return;
    }
    if (fileLength > m_bytesWritten) {
        m_bytesWritten = fileLength;
        if (!m_replyFinished) {
            expectBytes();
        }
        Q_EMIT progress(m_bytesWritten);
    }
    drain();
    if (m_replyFinished && m_state == Running) {
        complete();
    }
}

void TBDownloadOperation::onReadyRead() {
    if (m_state != Running || !m_reply) {
        return;
    }
    expectBytes();
    if (!m_responseAccepted && m_reply->bytesAvailable() < kSniffBytes && !m_reply->isFinished()) {
        // Too little to tell audio from anything else yet.
        return;
    }
    if (!acceptResponse()) {
        if (m_reply && m_state == Running) {
            m_reply->skip(m_reply->bytesAvailable());
        }
        return;
    }
    drain();
}

void TBDownloadOperation::onFinished() {
    if (m_state != Running || !m_reply) {
        return;
    }
    QNetworkReply *reply = m_reply;
    stopExpectingBytes();
    if (rangeWasTheEnd(reply)) {
        return;
    }
    const TBError error = transportError(m_errorMapper, reply);
    if (error.isFailure()) {
        fail(error);
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        fail(TBError::of(TBError::Kind::BadResponse, QStringLiteral("HTTP status %1").arg(status)));
        return;
    }
    if (!acceptResponse()) {
        return;
    }
    m_replyFinished = true;
    complete();
}

void TBDownloadOperation::complete() {
    if ((m_reply && m_reply->bytesAvailable() > 0) || m_bytesHanded > m_bytesWritten) {
        // The rest of the body is still on its way to the file.
        drain();
        return;
    }
    TBError fileFailure;
    if (!settleFile(&fileFailure)) {
        fail(fileFailure);
        return;
    }
    if (m_expectedTotal >= 0 && m_bytesWritten != m_expectedTotal) {
        fail(TBError::of(TBError::Kind::ConnectionLost,
                         QStringLiteral("The transfer ended after %1 of %2 bytes")
                             .arg(m_bytesWritten)
                             .arg(m_expectedTotal)));
        return;
    }
    dropReply();
    m_state = Finished;
    Q_EMIT succeeded();
}

bool TBDownloadOperation::rangeWasTheEnd(QNetworkReply *reply) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 416 || m_requestedOffset <= 0) {
        return false;
    }
    static const QRegularExpression re(QStringLiteral(R"(^\s*bytes\s+\*/(\d+)\s*$)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(reply->rawHeader("Content-Range")));
    if (!m.hasMatch() || m.captured(1).toLongLong() != m_requestedOffset ||
        QFileInfo(m_filePath).size() != m_requestedOffset) {
        return false;
    }
    // Every byte is on disk already.
    dropReply();
    settleFile();
    m_bytesWritten = m_requestedOffset;
    m_knownTotal = m_requestedOffset;
    m_state = Finished;
    Q_EMIT succeeded();
    return true;
}

void TBDownloadOperation::stalled() {
    fail(stalledError());
}

void TBDownloadOperation::restartFromZero() {
    if (m_restarted) {
        fail(TBError::of(TBError::Kind::BadResponse,
                         QStringLiteral("The server's range answer does not continue the file")));
        return;
    }
    m_restarted = true;
    dropReply();
    settleFile();
    m_bytesWritten = 0;
    m_etag.clear();
    m_lastModified.clear();
    m_knownTotal = -1;
    send(0, false);
}

void TBDownloadOperation::fail(const TBError &error) {
    dropReply();
    settleFile();
    m_state = Failed;
    Q_EMIT failed(error);
}
