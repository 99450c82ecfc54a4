#include "TBDownloadsFixture.h"
#include "TBSandbox.h"
#include "TBTagProbe.h"

#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "ui/TBAlertView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>

namespace {

constexpr int kTimeoutMs = 60000;
const QString kTrack = QStringLiteral("/audio/1002_20003.mp3");
const QString kOtherTrack = QStringLiteral("/audio/1002_20004.mp3");

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The first byte that a request's "Range: bytes=N-" asks for, or -1 without one.
qint64 rangeStart(const QByteArray &head) {
    static const QRegularExpression re(QStringLiteral("\\r\\nRange: bytes=(\\d+)-"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(head));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// A file server whose answers the test writes: each request's head goes to the answer function
// with its number (0 first), which writes what it likes on the socket.
class ScriptedServer : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(int index, const QByteArray &head, QTcpSocket *socket)>;
    Answer answer;
    QList<QByteArray> requests;

    bool listen() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    m_heads[socket] += socket->readAll();
                    if (!m_heads[socket].contains("\r\n\r\n"))
                        return;
                    const QByteArray head = m_heads.take(socket);
                    requests.append(head);
                    answer(int(requests.size() - 1), head, socket);
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/t.mp3").arg(m_server.serverPort())); }

    // A whole file (200) or the rest of it from a ranged request's start (206), then the end of the
    // connection; only the first `cut` bytes of the body when cut >= 0, the connection left open.
    static void send(QTcpSocket *socket, const QByteArray &head, const QByteArray &file,
                     const QByteArray &etag, qint64 cut = -1) {
        const qint64 from = std::max<qint64>(0, rangeStart(head));
        const QByteArray body = file.mid(from);
        QByteArray headers = from > 0
                                 ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                                       QByteArray::number(from) + '-' + QByteArray::number(file.size() - 1) +
                                       '/' + QByteArray::number(file.size()) + "\r\n"
                                 : QByteArray("HTTP/1.1 200 OK\r\n");
        headers += "ETag: " + etag +
                   "\r\nContent-Type: audio/mpeg\r\nContent-Length: " + QByteArray::number(body.size()) +
                   "\r\nConnection: close\r\n\r\n";
        socket->write(headers + (cut >= 0 ? body.left(cut) : body));
        if (cut < 0)
            socket->disconnectFromHost();
    }

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_heads;
};

} // namespace

// Downloads on a network that fails in passing: the transfer goes on by itself from the bytes in the
// partial file, with growing waits, and pauses with the cause in words once the tries are used up; a
// server that hands out another version of the file in a range never gets it appended.
class TestDownloadRetries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void goesOnFromTheBytesOnDisk_data();
    void goesOnFromTheBytesOnDisk();
    void stallTimesOutAndGoesOn();
    void pausesWithTheCauseOnceTheTriesAreUsedUp_data();
    void pausesWithTheCauseOnceTheTriesAreUsedUp();
    void rangeOfAnotherVersionRestartsFromZero_data();
    void rangeOfAnotherVersionRestartsFromZero();
    void unsatisfiableRangeOfTheWholeLengthIsComplete();

private:
    TBAudioItemPtr track(const QUrl &url, const QString &title, qint64 size) {
        return std::make_shared<TBAudioItem>("Retry", title, 187, 320, size, url.toString(), title, "1",
                                             false);
    }

    TBSandbox m_sandbox;
};

void TestDownloadRetries::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    TBTranslations::install(QLocale(QLocale::English));
    TBDownloadItem::setRetryDelays({50, 100, 200});
    QVERIFY(m_sandbox.start());
}

void TestDownloadRetries::init() {
    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    m_sandbox.clearLog();
}

void TestDownloadRetries::cleanup() {
    TBSettings::remove(TBSettings::DownloadStallTimeout);
}

void TestDownloadRetries::goesOnFromTheBytesOnDisk_data() {
    QTest::addColumn<QJsonObject>("fault"); // on the first GET
    QTest::addColumn<bool>("ranged");       // the second GET asks for the rest
    QTest::newRow("connection dropped") << QJsonObject{{"drop_after", 300000}} << true;
    QTest::newRow("answered 503") << QJsonObject{{"status", 503}} << false;
}

// The first answer fails; the next GET, by itself after a short wait, asks for the rest with Range and
// If-Range, and the file is the server's byte for byte.
void TestDownloadRetries::goesOnFromTheBytesOnDisk() {
    QFETCH(QJsonObject, fault);
    QFETCH(bool, ranged);
    const QUrl url = m_sandbox.url(kTrack);
    const TBSandbox::Response whole = m_sandbox.fetch("GET", url);
    fault.insert("path", kTrack);
    fault.insert("method", "GET");
    fault.insert("times", 1);
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{fault}}}));
    m_sandbox.clearLog();
    Downloads d(m_sandbox.baseUrl());
    const TBAudioItemPtr t = track(url, "Again", whole.body.size());
    d.queue.addDownloadFromAudioItem(t);
    TBDownloadItem *item = d.queue.entryFor(*t);
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
    QVERIFY(d.player.errors.isEmpty());
    QVERIFY(!d.player.alertView()->isShown());
    const QList<QJsonObject> gets = m_sandbox.requests(kTrack);
    QCOMPARE(gets.size(), 2);
    const QJsonObject headers = gets.last().value("headers").toObject();
    if (ranged) {
        QCOMPARE(headers.value("Range").toString(), QStringLiteral("bytes=300000-"));
        QCOMPARE(headers.value("If-Range").toString().toUtf8(), whole.header("ETag"));
    } else {
        QVERIFY(!headers.contains("Range"));
    }
    QVERIFY(TBTagProbe::afterTag(readFile(item->localPath())) == whole.body);
}

// A server that sends a part and then nothing: once the stall time-out has passed without a byte, the
// transfer asks for the rest.
void TestDownloadRetries::stallTimesOutAndGoesOn() {
    TBSettings::setValue(TBSettings::DownloadStallTimeout, 1);
    const QByteArray file = m_sandbox.fetch("GET", m_sandbox.url(kTrack)).body;
    ScriptedServer server;
    server.answer = [&](int index, const QByteArray &head, QTcpSocket *socket) {
        ScriptedServer::send(socket, head, file, "\"one\"", index == 0 ? 300000 : -1);
    };
    QVERIFY(server.listen());
    Downloads d(m_sandbox.baseUrl());
    const TBAudioItemPtr t = track(server.url(), "Stalled", file.size());
    d.queue.addDownloadFromAudioItem(t);
    TBDownloadItem *item = d.queue.entryFor(*t);
    QTRY_COMPARE_WITH_TIMEOUT(item->sizeDownloaded(), qint64(300000), kTimeoutMs);
    QCOMPARE(item->status(), DownloadStatusDownloading);
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
    QCOMPARE(server.requests.size(), 2);
    QCOMPARE(rangeStart(server.requests.at(1)), qint64(300000));
    QVERIFY(server.requests.at(1).contains("If-Range: \"one\""));
    QVERIFY(TBTagProbe::afterTag(readFile(item->localPath())) == file);
}

void TestDownloadRetries::pausesWithTheCauseOnceTheTriesAreUsedUp_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::newRow("stalls") << "stall"
                            << "the server stopped sending";
    QTest::newRow("closes") << "close"
                            << "the server closed the connection";
    QTest::newRow("503") << "503"
                         << "the server answered 503";
}

// After a first part, every try fails without a byte more: the entry pauses with the bytes it has,
// the banner says why in words, and Start goes on from them once the server is well again.
void TestDownloadRetries::pausesWithTheCauseOnceTheTriesAreUsedUp() {
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    TBSettings::setValue(TBSettings::DownloadStallTimeout, 1);
    const QByteArray file = m_sandbox.fetch("GET", m_sandbox.url(kTrack)).body;
    bool well = false;
    ScriptedServer server;
    server.answer = [&](int index, const QByteArray &head, QTcpSocket *socket) {
        if (index == 0 || well) {
            ScriptedServer::send(socket, head, file, "\"one\"", index == 0 ? 300000 : -1);
            if (index == 0 && kind != "stall")
                socket->disconnectFromHost();
        } else if (kind == "stall") {
            ScriptedServer::send(socket, head, file, "\"one\"", 0);
        } else if (kind == "close") {
            socket->disconnectFromHost();
        } else {
            socket->write(
                "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        }
    };
    QVERIFY(server.listen());
    Downloads d(m_sandbox.baseUrl());
    const TBAudioItemPtr t = track(server.url(), "Paused", file.size());
    d.queue.addDownloadFromAudioItem(t);
    TBDownloadItem *item = d.queue.entryFor(*t);
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusPaused, kTimeoutMs);
    // The first GET and one per wait (Qt itself sends a request again once when a connection closes
    // before any answer).
    QVERIFY(server.requests.size() >= 1 + TBDownloadItem::retryDelays().size());
    QCOMPARE(item->sizeDownloaded(), qint64(300000));
    QCOMPARE(QFileInfo(item->partialPath()).size(), qint64(300000));
    QVERIFY(d.player.errors.isEmpty());
    QCOMPARE(d.player.alertView()->text(), tbFormat("ALERT_DOWNLOAD_PAUSED", "Retry - Paused.mp3", cause));

    well = true;
    d.selectItems({item});
    d.queue.clickDownloadsStartButton();
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
    QCOMPARE(rangeStart(server.requests.last()), qint64(300000));
    QVERIFY(TBTagProbe::afterTag(readFile(item->localPath())) == file);
}

void TestDownloadRetries::rangeOfAnotherVersionRestartsFromZero_data() {
    QTest::addColumn<QByteArray>("newTag"); // the changed file's ETag
    QTest::newRow("another ETag") << QByteArray("\"two\"");
    QTest::newRow("same ETag, another length") << QByteArray("\"one\"");
}

// The server changed the file between the first answer and the request for its rest, and answers that
// request (If-Range "one") with a range of the new file all the same: nothing of it is appended to the
// old bytes; the transfer begins again from byte 0 and the file is the new version whole.
void TestDownloadRetries::rangeOfAnotherVersionRestartsFromZero() {
    QFETCH(QByteArray, newTag);
    const QByteArray first = m_sandbox.fetch("GET", m_sandbox.url(kTrack)).body;
    const QByteArray second = m_sandbox.fetch("GET", m_sandbox.url(kOtherTrack)).body;
    QVERIFY(first.size() != second.size() && first.size() > 300000 && second.size() > 300000);
    ScriptedServer server;
    server.answer = [&](int index, const QByteArray &head, QTcpSocket *socket) {
        if (index == 0) {
            ScriptedServer::send(socket, head, first, "\"one\"", 300000);
            socket->disconnectFromHost();
        } else {
            ScriptedServer::send(socket, head, second, newTag);
        }
    };
    QVERIFY(server.listen());
    Downloads d(m_sandbox.baseUrl());
    const TBAudioItemPtr t = track(server.url(), "Changed", first.size());
    d.queue.addDownloadFromAudioItem(t);
    TBDownloadItem *item = d.queue.entryFor(*t);
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
    QCOMPARE(server.requests.size(), 3);
    QCOMPARE(rangeStart(server.requests.at(1)), qint64(300000));
    QVERIFY(server.requests.at(1).contains("If-Range: \"one\""));
    QCOMPARE(rangeStart(server.requests.at(2)), qint64(-1));
    QVERIFY(TBTagProbe::afterTag(readFile(item->localPath())) == second);
}

// A crash came after the last byte and before the entry knew it was complete: the request for the rest
// is answered 416 with the file's whole length, and the file is complete as it is.
void TestDownloadRetries::unsatisfiableRangeOfTheWholeLengthIsComplete() {
    const QUrl url = m_sandbox.url(kTrack);
    const TBSandbox::Response whole = m_sandbox.fetch("GET", url);
    Downloads d(m_sandbox.baseUrl());
    const QString target = QDir(d.folder).filePath("Retry - Whole.mp3");
    QVERIFY(writeFile(target + ".part", whole.body));
    TBDownloadItem *item =
        TBDownloadItem::fromJson({{"path", QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded)},
                                  {"url", url.toString()},
                                  {"size", whole.body.size()},
                                  {"status", int(DownloadStatusDownloading)},
                                  {"sizeDownloaded", whole.body.size()},
                                  {"resume", QJsonObject{{"etag", QString::fromLatin1(whole.header("ETag"))},
                                                         {"artist", "Retry"},
                                                         {"title", "Whole"}}}});
    item->restoreAfterRestart();
    QCOMPARE(item->status(), DownloadStatusPaused);
    d.queue.setDownloads({item});
    m_sandbox.clearLog();
    d.selectItems({item});
    d.queue.clickDownloadsStartButton();
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
    const QList<QJsonObject> gets = m_sandbox.requests(kTrack);
    QCOMPARE(gets.size(), 1);
    QCOMPARE(gets.first().value("headers").toObject().value("Range").toString(),
             QStringLiteral("bytes=%1-").arg(whole.body.size()));
    QVERIFY(d.player.errors.isEmpty());
    QVERIFY(TBTagProbe::afterTag(readFile(target)) == whole.body);
    QVERIFY(!QFileInfo::exists(target + ".part"));
}

QTEST_MAIN(TestDownloadRetries)
#include "tst_download_retries.moc"
