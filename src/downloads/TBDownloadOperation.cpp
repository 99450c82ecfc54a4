#include "downloads/TBDownloadOperation.h"

#include "hls/TBHlsPlaylist.h"
#include "hls/TBMpegAudioHeader.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QtNumeric>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace {

// Largest amount of the body that may wait in the reply before it is written.
constexpr qint64 kReadBufferSize = 64 * TBDownloadOperation::ChunkSize;
// Longest stretch of writing in one turn of the event loop.
constexpr qint64 kWriteBudgetMs = 8;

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
    return TBError{QString(), TBErrorCode::FileNotWritable, description, osError};
}

} // namespace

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
      m_errorMapper(std::move(errorMapper)), m_file(filePath) {
    m_drainTimer.setSingleShot(true);
    m_drainTimer.setInterval(0);
    connect(&m_drainTimer, &QTimer::timeout, this, &TBDownloadOperation::drain);
}

TBDownloadOperation::~TBDownloadOperation() {
    dropReply();
}

void TBDownloadOperation::start() {
    dropReply();
    m_file.close();
    m_bytesWritten = 0;
    m_etag.clear();
    m_lastModified.clear();
    m_restarted = false;
    send(0, false);
}

void TBDownloadOperation::pause() {
    if (m_state != Running) {
        return;
    }
    dropReply();
    m_file.close();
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
    m_file.close();
    const QFileInfo info(m_filePath);
    const qint64 onDisk = info.isFile() ? info.size() : 0;
    const qint64 bytes = std::min(state.bytes, onDisk);
    if (bytes <= 0) {
        start();
        return;
    }
    errno = 0;
    if (onDisk > bytes && !m_file.resize(bytes)) {
        const TBError error = fileError(errno, m_file.errorString());
        m_state = Running;
        // Reported from the event loop, as any other failure of a transfer.
        QMetaObject::invokeMethod(
            this, [this, error] { fail(error); }, Qt::QueuedConnection);
        return;
    }
    m_bytesWritten = bytes;
    m_etag = state.etag;
    m_lastModified = state.lastModified;
    m_state = Paused;
    resume();
}

void TBDownloadOperation::cancel() {
    dropReply();
    m_file.close();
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
            this,
            [this] {
                fail(TBError{QString(), TBErrorCode::BadURL, QStringLiteral("No transfer")});
            },
            Qt::QueuedConnection);
        return;
    }
    m_reply = reply;
    reply->setReadBufferSize(kReadBufferSize);
    connect(reply, &QNetworkReply::readyRead, this, &TBDownloadOperation::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &TBDownloadOperation::onFinished);
}

void TBDownloadOperation::dropReply() {
    m_drainTimer.stop();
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
        fail(TBError{QString(), TBErrorCode::BadServerResponse,
                     QStringLiteral("The server answered a web page instead of the file")});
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
        if (!continuesFile) {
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
            fail(TBError{QString(), TBErrorCode::BadServerResponse,
                         QStringLiteral("The server answered %1 instead of an audio file")
                             .arg(what.isEmpty() ? QStringLiteral("something else") : what)});
            return false;
        }
    }
    if (!openFile(append)) {
        return false;
    }
    if (total > first) {
        // Reserving the file's blocks at once keeps block allocation out of
        // the writes, which then block the event loop far less on a busy
        // disk. Where the file system cannot, the writes allocate as usual.
        (void)::fallocate(m_file.handle(), FALLOC_FL_KEEP_SIZE, first, total - first);
    }
    m_etag = reply->rawHeader("ETag");
    m_lastModified = reply->rawHeader("Last-Modified");
    m_bytesWritten = first;
    m_expectedTotal = total;
    m_responseAccepted = true;
    return true;
}

bool TBDownloadOperation::openFile(bool append) {
    m_file.close();
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | QIODevice::Unbuffered | (append ? QIODevice::Append : QIODevice::Truncate);
    errno = 0;
    if (!m_file.open(mode)) {
        fail(fileError(errno, m_file.errorString()));
        return false;
    }
    return true;
}

bool TBDownloadOperation::writeAvailable() {
    QNetworkReply *reply = m_reply;
    QElapsedTimer budget;
    budget.start();
    bool wrote = false;
    while (reply && reply->bytesAvailable() > 0) {
        if (wrote && budget.elapsed() >= kWriteBudgetMs) {
            // A slow disk blocks each write: the rest waits for the next turn
            // of the event loop, so the window stays responsive meanwhile.
            scheduleDrain();
            break;
        }
        const QByteArray chunk = reply->read(ChunkSize);
        if (chunk.isEmpty()) {
            break;
        }
        errno = 0;
        const qint64 written = m_file.write(chunk);
        if (written != chunk.size()) {
            const int err = errno;
            fail(fileError(err != 0 ? err : EIO, m_file.errorString()));
            return false;
        }
        m_bytesWritten += written;
        wrote = true;
    }
    if (wrote) {
        Q_EMIT progress(m_bytesWritten);
    }
    return true;
}

void TBDownloadOperation::scheduleDrain() {
    if (!m_drainTimer.isActive()) {
        m_drainTimer.start();
    }
}

void TBDownloadOperation::drain() {
    if (m_state != Running || !m_reply || !m_responseAccepted) {
        return;
    }
    if (writeAvailable() && m_replyFinished && m_state == Running) {
        complete();
    }
}

void TBDownloadOperation::onReadyRead() {
    if (m_state != Running || !m_reply) {
        return;
    }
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
    // Written from a timer: bursts of arriving data never hold the event
    // loop longer than one writing stretch.
    scheduleDrain();
}

void TBDownloadOperation::onFinished() {
    if (m_state != Running || !m_reply) {
        return;
    }
    QNetworkReply *reply = m_reply;
    const TBError error = transportError(m_errorMapper, reply);
    if (error.code != 0) {
        fail(error);
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        fail(
            TBError{QString(), TBErrorCode::BadServerResponse, QStringLiteral("HTTP status %1").arg(status)});
        return;
    }
    if (!acceptResponse()) {
        return;
    }
    m_replyFinished = true;
    complete();
}

void TBDownloadOperation::complete() {
    if (m_reply && m_reply->bytesAvailable() > 0) {
        // The rest of the body is still being written.
        scheduleDrain();
        return;
    }
    m_file.close();
    if (m_file.error() != QFileDevice::NoError) {
        fail(fileError(EIO, m_file.errorString()));
        return;
    }
    if (m_expectedTotal >= 0 && m_bytesWritten != m_expectedTotal) {
        fail(TBError{QString(), TBErrorCode::ConnectionLost,
                     QStringLiteral("The transfer ended after %1 of %2 bytes")
                         .arg(m_bytesWritten)
                         .arg(m_expectedTotal)});
        return;
    }
    dropReply();
    m_state = Finished;
    Q_EMIT succeeded();
}

void TBDownloadOperation::restartFromZero() {
    if (m_restarted) {
        fail(TBError{QString(), TBErrorCode::BadServerResponse,
                     QStringLiteral("The server's range answer does not continue the file")});
        return;
    }
    m_restarted = true;
    dropReply();
    m_file.close();
    m_bytesWritten = 0;
    m_etag.clear();
    m_lastModified.clear();
    send(0, false);
}

void TBDownloadOperation::fail(const TBError &error) {
    dropReply();
    m_file.close();
    m_state = Failed;
    Q_EMIT failed(error);
}
