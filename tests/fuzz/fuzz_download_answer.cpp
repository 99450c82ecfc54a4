// Download answers: a track's transfer fed with scripted answers (status,
// headers, body), paused and resumed between them, as a server might give:
// 200 or 206 with any Content-Range, lengths that lie, web pages in place of
// the file, failures half-way.
//
// Input: answers separated by "%%" lines. Each answer is its status on the
// first line, then "Name: value" header lines, an empty line and the body.
// "X-Fuzz-Error: N" ends the answer with QNetworkReply's error N. Every
// answer but the last is followed by a pause and a resume (a request with
// Range) once its body has arrived; the last one finishes.
#include "FuzzSupport.h"

#include "core/TBNetworkManager.h"
#include "downloads/TBDownloadOperation.h"

#include <QFile>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QTimer>

namespace {

struct Answer {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// The error an "X-Fuzz-Error" number names: one of QNetworkReply's, or
// UnknownNetworkError for a number that is none (a cast would make an
// enumeration value that does not exist).
QNetworkReply::NetworkError networkError(int number) {
    const QMetaEnum errors = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    return errors.valueToKey(number) ? QNetworkReply::NetworkError(number)
                                     : QNetworkReply::UnknownNetworkError;
}

Answer parseAnswer(const QByteArray &text) {
    FuzzSupport::Message message = FuzzSupport::parseMessage(text);
    Answer answer;
    answer.error = networkError(message.take("X-Fuzz-Error").toInt());
    answer.status = message.firstLine.toInt();
    answer.headers = message.headers;
    answer.body = message.body;
    return answer;
}

// A reply that plays one scripted answer from the event loop: its headers,
// its body in a few pieces, then (for the last answer) its end.
class ScriptedReply : public QNetworkReply {
public:
    // whenDelivered: what follows the body of an answer that does not finish
    // (null for the last answer, which finishes).
    ScriptedReply(const QNetworkRequest &request, const Answer &answer, std::function<void()> whenDelivered)
        : m_body(answer.body), m_error(answer.error), m_whenDelivered(std::move(whenDelivered)) {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        if (answer.status != 0)
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, answer.status);
        for (const auto &header : answer.headers)
            setRawHeader(header.first, header.second);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        QTimer::singleShot(0, this, [this] { step(); });
    }

    qint64 bytesAvailable() const override { return m_buffer.size() + QNetworkReply::bytesAvailable(); }
    bool isSequential() const override { return true; }
    void abort() override { m_aborted = true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        const qint64 n = qMin(maxSize, qint64(m_buffer.size()));
        memcpy(data, m_buffer.constData(), size_t(n));
        m_buffer.remove(0, n);
        return n;
    }

private:
    void step() {
        if (m_aborted)
            return;
        if (m_sent == 0 && !m_metaDataSent) {
            m_metaDataSent = true;
            Q_EMIT metaDataChanged();
        }
        if (m_sent < m_body.size()) {
            // Three pieces at most, so a body also arrives split.
            const qsizetype piece = qMax<qsizetype>(1, (m_body.size() + 2) / 3);
            m_buffer += m_body.mid(m_sent, piece);
            m_sent += qMin(piece, m_body.size() - m_sent);
            Q_EMIT readyRead();
            if (!m_aborted)
                QTimer::singleShot(0, this, [this] { step(); });
            return;
        }
        if (m_whenDelivered) {
            m_whenDelivered();
            return;
        }
        if (m_error != QNetworkReply::NoError)
            setError(m_error, QStringLiteral("scripted failure"));
        setFinished(true);
        Q_EMIT finished();
    }

    QByteArray m_body;
    QByteArray m_buffer;
    qsizetype m_sent = 0;
    QNetworkReply::NetworkError m_error = QNetworkReply::NoError;
    std::function<void()> m_whenDelivered;
    bool m_metaDataSent = false;
    bool m_aborted = false;
};

QString targetPath() {
    return FuzzSupport::scratchDir() + QStringLiteral("/Artist - Title.mp3");
}

QByteArray fileContents() {
    QFile file(targetPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QList<QByteArray> script = FuzzSupport::splitParts(FuzzSupport::bytes(data, size));
    if (script.size() > 8)
        script.resize(8);
    QFile::remove(targetPath());

    qsizetype next = 0;
    QByteArray lastBody;
    TBDownloadOperation *operation = nullptr;
    const auto factory = [&](const QNetworkRequest &request) -> QNetworkReply * {
        const QByteArray range = request.rawHeader("Range");
        if (!range.isEmpty()) {
            // A resume asks for what follows the bytes written, and those are
            // the file (from byte 0 any stale bytes are written over).
            const qint64 written = operation->bytesWritten();
            const qint64 onDisk = fileContents().size();
            FuzzSupport::require(range == "bytes=" + QByteArray::number(written) + "-" &&
                                     (written == 0 || written == onDisk),
                                 "a resume continues the file on disk",
                                 QStringLiteral("%1 with %2 bytes written, %3 in the file")
                                     .arg(QString::fromLatin1(range))
                                     .arg(written)
                                     .arg(onDisk));
        }
        if (next >= script.size())
            return nullptr;
        const Answer answer = parseAnswer(script.at(next));
        const bool last = ++next == script.size();
        lastBody = answer.body;
        std::function<void()> pauseAndResume;
        if (!last) {
            // Once its body is in, the transfer is paused and resumed.
            pauseAndResume = [&] {
                if (operation->isRunning()) {
                    operation->pause();
                    operation->resume();
                }
            };
        }
        return new ScriptedReply(request, answer, pauseAndResume);
    };

    bool succeeded = false;
    bool failed = false;
    operation = new TBDownloadOperation(QUrl(QStringLiteral("http://127.0.0.1:1/audio/1.mp3")), targetPath(),
                                        factory, &TBNetworkManager::errorFromReply);
    QObject::connect(operation, &TBDownloadOperation::succeeded, [&] { succeeded = true; });
    QObject::connect(operation, &TBDownloadOperation::failed, [&](const TBError &error) {
        FuzzSupport::require(error.isFailure(), "a failure has a kind");
        failed = true;
    });
    operation->start();
    if (!FuzzSupport::runUntil([&] { return succeeded || failed; }, 10000))
        FuzzSupport::broken("the transfer never ended");
    FuzzSupport::require(succeeded != failed, "a transfer ends once");

    if (succeeded) {
        // The file holds what was written, ending with the answer that completed it.
        const QByteArray file = fileContents();
        FuzzSupport::require(file.size() == operation->bytesWritten(), "the file holds the bytes written");
        FuzzSupport::require(file.endsWith(lastBody), "the file ends with the completing answer's body");
    }
    delete operation;
    FuzzSupport::flushDeletes();
    return 0;
}
