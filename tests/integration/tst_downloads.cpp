/*
 * Runs real downloads through a queue against a local sandbox HTTP server, then checks the
 * statuses, the requests in the sandbox's log and the bytes on disk. A typical test sets a fault,
 * builds a Downloads fixture, adds tracks made by track() and lets the event loop turn inside the
 * QTRY_ macros until an entry reaches a status. Two small servers stand in where the answer itself
 * must be odd, and a held tag writer stops an entry between its last byte and its completion. The
 * sandbox's faults and log and the application's settings outlive a single test, so init() and
 * cleanup() reset them. Within a test, order matters as well: helper requests land in the same log
 * as the queue's own.
 */
#include "TBDownloadsFixture.h"
#include "TBSandbox.h"

#include "core/TBAudioItem.h"
#include "core/TBDownloadsDirectory.h"
#include "core/TBErrorReporter.h"
#include "core/TBNetworkManager.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadOperation.h"
#include "downloads/TBDownloadQueue.h"
#include "downloads/TBTagWriter.h"
#include "ui/TBAlertView.h"
#include "ui/TBColor.h"
#include "ui/TBDownloadsModel.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "TBTagProbe.h"

#include <memory>
#include <thread>

#include <sys/stat.h>

namespace {

// An upper bound, not a delay: the QTRY_ macros return as soon as their condition holds, so a long
// limit costs time only in a failing run.
constexpr int kTimeoutMs = 30000;

// A file that cannot be opened gives the same empty array as an empty file, so comparing the
// result proves something only when the expected bytes are not empty.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the transfer wrote: the file without the ID3v2 tag that a completed
// mp3 gets in front (the served files have none of their own).
QByteArray transferred(const QString &path) {
    return TBTagProbe::afterTag(readFile(path));
}

// A fault of the track files' GETs; times 0: every one.
QJsonObject rule(const QJsonObject &effect, int times = 1) {
    // With times 0 the key is left out, and the fault stays in force until the faults are cleared.
    // With the default 1 it is used up by the first GET, so a test can slow the first transfer and
    // have the resumed one run at full speed. HEAD requests do not match, which keeps track() and
    // the size probe out of it.
    QJsonObject r = effect;
    r.insert("path", "/audio/*");
    r.insert("method", "GET");
    if (times > 0) {
        r.insert("times", times);
    }
    return r;
}

// Holds every entry's tag writing until released, so a test can act while an
// entry's tags are being written; the real writer runs once released.
class HeldTagWriter {
public:
    // The writer is set for the whole class of entries, not for one, and it captures this object.
    // Create the holder before the downloads it is to hold, and have only one at a time.
    HeldTagWriter() {
        TBDownloadItem::setTagWriter(
            [this](const QString &path, const QString &artist, const QString &title, QString *error) {
                // Counted before the wait below, so a test that sees the count rise knows that the
                // writing has been reached and cannot finish without a permit.
                m_entered.fetchAndAddOrdered(1);
                // Blocks the thread that does the writing, not the test's. Each writing takes one
                // permit, and a permit given before the writing arrives is kept for it.
                m_released.acquire();
                return TBTagWriter::writeArtistAndTitle(path, artist, title, error);
            });
    }
    // The order matters: first no new writing may come here, then those that wait are let go, then
    // the pool is drained.
    ~HeldTagWriter() {
        TBDownloadItem::setTagWriter({});
        // Far more permits than a test has writings, so a test that failed before its release()
        // leaves no thread blocked.
        m_released.release(1000);
        // The writers use the counter and the semaphore below, so they must have finished before
        // these members are destroyed.
        QThreadPool::globalInstance()->waitForDone();
    }
    // How many tag writings have begun (the event loop must run meanwhile:
    // poll it with QTRY_COMPARE).
    int entered() const { return m_entered.loadAcquire(); }
    // Lets exactly one writing through; a test with two transfers calls it once for each.
    void release() { m_released.release(); }

private:
    // Raised on the writer's thread and read on the test's, hence atomic.
    QAtomicInt m_entered;
    QSemaphore m_released;
};

} // namespace

// A one-file server that answers every ranged request with a 206 starting at
// byte 0, whatever range was asked for, and holds the first answer half sent.
class LyingRangeServer : public QObject {
    Q_OBJECT
public:
    // Starts like an mp3 frame, so that it is taken for audio; the rest is not.
    QByteArray body =
        QByteArray("\xff\xfb\x90\x64", 4) + QByteArray(600 * 1024 - 4, 'x') + QByteArray(600 * 1024, 'y');
    // The heads in order of arrival. Its size also tells answer() whether it is giving the first
    // answer.
    QList<QByteArray> requests;

    // No port is given, so the system picks a free one; url() is of use only after this has
    // succeeded.
    bool listen() {
        connect(&m_server, &QTcpServer::newConnection, this, &LyingRangeServer::accept);
        return m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/file.mp3").arg(m_server.serverPort()));
    }

private:
    void accept() {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            // The signal comes from inside the socket's own code, so the socket is deleted later
            // from the event loop and not on the spot.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    void answer(QTcpSocket *socket) {
        const QByteArray head = socket->readAll();
        if (!head.contains("\r\n\r\n")) {
            return;
        }
        // Appended before the answer is written, because the size check further down takes a count
        // of 1 to mean the first request.
        requests.append(head);
        const bool ranged = head.contains("Range:");
        // The body has 1228800 bytes, so a ranged request is told "bytes 0-1228799/1228800" even
        // if it asked for 614400 onwards. The ETag is sent only with the plain 200 answer.
        const QByteArray headers = ranged ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-" +
                                                QByteArray::number(body.size() - 1) + "/" +
                                                QByteArray::number(body.size()) + "\r\n"
                                          : QByteArray("HTTP/1.1 200 OK\r\nETag: \"one\"\r\n");
        // The length promised is that of the whole body, also when only half is sent, so the
        // client knows that the first answer is not finished.
        socket->write(headers + "Content-Type: audio/mpeg\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
        // The first answer stops half way and waits; the others are whole.
        socket->write(requests.size() == 1 ? body.left(body.size() / 2) : body);
        // The first connection stays open, so that transfer neither ends nor fails by itself and
        // the test can pause it at a known byte. For the others disconnectFromHost() closes once
        // the written bytes have gone out.
        if (requests.size() > 1) {
            socket->disconnectFromHost();
        }
    }

    QTcpServer m_server;
};

// A server that answers every request with one fixed 200 answer.
class FixedAnswerServer : public QObject {
    Q_OBJECT
public:
    // This and the body are read when a request is answered, so set both before the download
    // starts.
    QByteArray contentType;
    QByteArray body;

    bool listen() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // An empty body gives "Content-Length: 0": a complete and valid answer, not a
                    // transfer that broke off.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // The close waits for the bytes still to be written, so the body is not cut
                    // short.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/track.mp3").arg(m_server.serverPort()));
    }

private:
    QTcpServer m_server;
};

// Qt Test runs the private slots in the order they are declared and calls a test once for each row
// of its _data function. initTestCase() runs once, init() and cleanup() around every row, so rows
// do not inherit each other's faults.
class TestDownloads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void wholeFile_data();
    void wholeFile();
    void unknownSizeProbesFirst();
    void streamLimitTwoWithFiveTracks();
    void pauseStartAndRemoveKeepTheLimit();
    void partialFileUntilComplete();
    void pauseAndResume();
    void resumeAnsweredWithTheWholeFile_data();
    void resumeAnsweredWithTheWholeFile();
    void rangeThatDoesNotContinueTheFile();
    void blockedFileHoldsOnlyItsThread();
    void failures_data();
    void failures();
    void nonAudioBodyNeverCompletes_data();
    void nonAudioBodyNeverCompletes();
    void askingAgainStopsTheOldTransfer();
    void sameNameTracksGetNumberedFiles();
    void removeDeletesOnlyPartialFiles();
    void offlineStartAndResume();
    void historyAcrossRestart();
    void completedFileCarriesTheTags_data();
    void completedFileCarriesTheTags();
    void quitWhileTagsAreWritten();
    void sameTrackAgainWhileTagsAreWritten();
    void missingChosenFolderAsksFirst();

private:
    TBAudioItemPtr track(const QString &path, const QString &artist, const QString &title,
                         bool knownSize = true);
    QByteArray served(const QString &path);
    // The path alone, without host and port: the form in which the sandbox's log is asked for a
    // track's requests and served() for its bytes.
    QString trackPath(const TBAudioItemPtr &track) const { return QUrl(track->url()).path(); }

    // One server for all the tests, started once in initTestCase().
    TBSandbox m_sandbox;
};

void TestDownloads::initTestCase() {
    // Switches QStandardPaths to its test locations, so it comes before anything asks for a path.
    QStandardPaths::setTestModeEnabled(true);
    // The tests compare shown texts such as "Connecting..." and "In queue", so the language must
    // not follow the machine's locale.
    TBTranslations::install(QLocale(QLocale::English));
    // A failure here makes Qt Test skip the tests, which could do nothing without the server.
    QVERIFY(m_sandbox.start());
}

void TestDownloads::init() {
    // A rule with times 0, or one that a failed test never used up, would otherwise hit the next
    // test's transfers.
    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    m_sandbox.clearLog();
    TBSettings::remove(TBSettings::StreamLimit);
}

// Qt Test calls this also after a failed check, when the test function has returned early, so the
// settings do not leak into the next test. A test that sets another key has to remove it itself.
void TestDownloads::cleanup() {
    TBSettings::remove(TBSettings::StreamLimit);
    TBSettings::remove(TBSettings::DownloadsHistory);
    TBSettings::remove(TBSettings::SaveDownloadsHistory);
}

// Builds a track on the sandbox's file. With knownSize the size comes from a HEAD request, so the
// queue need not ask for it; without it the size stays 0, which makes the queue probe first. The
// known-size path clears the sandbox's log, so make the tracks before the requests that the test
// wants to count.
TBAudioItemPtr TestDownloads::track(const QString &path, const QString &artist, const QString &title,
                                    bool knownSize) {
    const QUrl url = m_sandbox.url(path);
    qint64 size = 0;
    if (knownSize) {
        size = m_sandbox.fetch("HEAD", url).header("Content-Length").toLongLong();
        // The log shows only what the code under test sends.
        m_sandbox.clearLog();
    }
    // Goes on counting through the whole run, so two tracks differ in their id even when file,
    // artist and title are the same.
    static int id = 0;
    return std::make_shared<TBAudioItem>(artist, title, 187, 320, size, url.toString(), QString::number(++id),
                                         "1", false);
}

// This is a GET like the queue's own: it is logged and can use up a fault meant for a download.
// Call it once the requests have been counted and the one-time faults spent, or before either
// matters.
QByteArray TestDownloads::served(const QString &path) {
    return m_sandbox.fetch("GET", m_sandbox.url(path)).body;
}

// An empty object stands for no fault. The row without a length checks that a transfer can end
// properly although the answer does not say how much will come.
void TestDownloads::wholeFile_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::newRow("plain") << QJsonObject();
    QTest::newRow("no content length") << rule({{"no_content_length", true}});
    QTest::newRow("slow drip") << rule({{"drip_bps", 2000000}});
}

void TestDownloads::wholeFile() {
    QFETCH(QJsonObject, fault);
    if (!fault.isEmpty()) {
        QVERIFY(m_sandbox.control({{"faults", QJsonArray{fault}}}));
    }
    Downloads d(m_sandbox.baseUrl());
    // The slash and the question mark cannot stay in the file name: "Rock/Pop" becomes "Rock Pop"
    // and "Song?" becomes "Song" in the path expected below.
    const TBAudioItemPtr t = track("/audio/1002_20003.mp3", "Rock/Pop", "Song?");
    QSignalSpy completed(&d.queue, &TBDownloadQueue::completed);
    d.queue.addDownloadFromAudioItem(t);
    QCOMPARE(d.queue.downloads().size(), 1);
    TBDownloadItem *item = d.queue.downloads().first();
    QCOMPARE(d.queue.entryFor(*t), item);
    // Checked before the event loop has turned, so no answer can have arrived yet.
    QCOMPARE(item->status(), DownloadStatusConnecting);
    QCOMPARE(d.statusTextOf(item), QString("Connecting..."));
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);

    // One plain GET, nothing added by us.
    const QList<QJsonObject> gets = m_sandbox.requests(trackPath(t));
    // The list holds every method, so a single request also shows that no HEAD was sent for a
    // track whose size is known.
    QCOMPARE(gets.size(), 1);
    QVERIFY(!gets.first().value("headers").toObject().contains("Range"));

    QCOMPARE(item->localPath(), QDir(d.folder).filePath("Rock Pop - Song.mp3"));
    // Fetched only now, because this GET would have been the second one in the log checked above.
    const QByteArray expected = served(trackPath(t));
    // Guards the comparison that follows: two empty arrays, from a failed read and a failed fetch,
    // would be equal too.
    QVERIFY(expected.size() > 1024 * 1024);
    QVERIFY(transferred(item->localPath()) == expected);
    QCOMPARE(d.statusTextOf(item), QString("7.14 MB"));
    // A finished entry lets go of its transfer, unlike a failed one, which keeps a stopped
    // operation.
    QVERIFY(!item->operation());
    // The first bytes switched to the byte display and the buttons once.
    QCOMPARE(d.runningReports, 1);
    QCOMPARE(d.completions, 1);
    QCOMPARE(completed.size(), 1);
    QCOMPARE(completed.at(0).at(0).value<TBDownloadItem *>(), item);
    QVERIFY(d.changedEntries.size() >= 2);
}

// A track of size 0 goes through a HEAD request first, and its row is inserted only when the
// answer is there. The test follows that order: no row right after the call, then the row, then
// one HEAD and one GET in the log.
void TestDownloads::unknownSizeProbesFirst() {
    Downloads d(m_sandbox.baseUrl());
    QStringList probed;
    // Adds two strings a call, the id and the length, so a list of two below means that the
    // handler ran once.
    d.queue.setSizeProbeHandler([&probed](const TBHeadResponse &response, const QString &vkID) {
        probed << vkID << QString::number(response.expectedContentLength);
    });
    const TBAudioItemPtr t = track("/audio/1002_20004.mp3", "A", "B", false);
    QSignalSpy inserted(&d.queue, &TBDownloadQueue::rowInserted);
    QSignalSpy playerUI(&d.queue, &TBDownloadQueue::playerUIUpdateRequested);
    d.queue.addDownloadFromAudioItem(t);
    // The entry waits for the answer; the player and the row redraw at once.
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(playerUI.size(), 1);
    QCOMPARE(d.changedTracks, QList<TBAudioItemPtr>{t});
    // The check above found no insertion yet, so this wait cannot miss the signal: it comes only
    // when the event loop runs.
    QVERIFY(inserted.wait(kTimeoutMs));
    QCOMPARE(probed.size(), 2);
    QCOMPARE(probed.at(0), t->vkID());
    TBDownloadItem *item = d.queue.downloads().first();
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
    const QList<QJsonObject> requests = m_sandbox.requests(trackPath(t));
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).value("method").toString(), QString("HEAD"));
    QCOMPARE(requests.at(1).value("method").toString(), QString("GET"));
    // The length the probe reported must be that of the bytes received; the tag added afterwards
    // is taken off before counting.
    QCOMPARE(probed.at(1).toLongLong(), transferred(item->localPath()).size());
    QVERIFY(transferred(item->localPath()) == served(trackPath(t)));
}

// Records the statuses as one string per change, a letter for each track in the order added, and
// afterwards reads from these strings when each waiting track started and what had completed by
// then.
void TestDownloads::streamLimitTwoWithFiveTracks() {
    TBSettings::setValue(TBSettings::StreamLimit, 2);
    // Slows every GET, so that the transfers overlap long enough for the limit to matter.
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{rule({{"drip_bps", 400000}}, 0)}}}));
    Downloads d(m_sandbox.baseUrl());
    const QStringList paths{"/audio/1001_10005.mp3", "/audio/1004_40003.mp3", "/audio/-2001_60002.mp3",
                            "/audio/1004_40001.mp3", "/audio/1_50004.mp3"};
    QList<TBAudioItemPtr> tracks;
    for (int i = 0; i < paths.size(); ++i) {
        tracks << track(paths.at(i), QStringLiteral("Artist %1").arg(i + 1), "Title");
    }
    m_sandbox.clearLog();

    // The statuses in the order the tracks were added, after every change.
    QStringList timeline;
    // The highest number of running transfers seen at any snapshot.
    int mostActive = 0;
    // Called through the signals connected below, so it sees the queue as it is at the moment of
    // each report.
    auto snapshot = [&] {
        QString line;
        int active = 0;
        for (const TBAudioItemPtr &t : tracks) {
            const TBDownloadItem *item = d.queue.entryFor(*t);
            const DownloadStatus status = item ? item->status() : DownloadStatusConnecting;
            // The letter is picked with the status's number as index, so the string has to keep
            // the order of the enum: C, Q, D, P, F, N for 0 to 5. A new status needs its letter
            // here, or the index runs past the end. A track without an entry shows '-'.
            line += item ? QString("CQDPFN").at(int(status)) : QChar('-');
            // Transfers really under way.
            active += item && item->operation() && item->operation()->isRunning();
        }
        mostActive = std::max(mostActive, active);
        // Equal neighbours are stored once, so the line before a change is truly the state before
        // it; the check of the starts relies on that.
        if (timeline.isEmpty() || timeline.last() != line) {
            timeline << line;
        }
    };
    // After every report of an entry that the queue passes on.
    connect(&d.queue, &TBDownloadQueue::entryChanged, this, snapshot);
    connect(&d.queue, &TBDownloadQueue::buttonsChanged, this, snapshot);
    connect(&d.queue, &TBDownloadQueue::completed, this, snapshot);
    connect(&d.queue, &TBDownloadQueue::trackDownloadChanged, this, snapshot);

    QSignalSpy addList(&d.queue, &TBDownloadQueue::addListButtonUpdateRequested);
    d.queue.clickDownloadTheList(tracks);
    // One update of the button for the whole list, not one for each track.
    QCOMPARE(addList.size(), 1);
    // Taken by hand, so the timeline holds the state after the whole list was added, whatever the
    // last signal showed.
    snapshot();
    // Newest first in the table: the first two connect, the other three wait.
    QCOMPARE(d.queue.downloads().size(), 5);
    const QStringList expectedTexts{"In queue", "In queue", "In queue", "Connecting...", "Connecting..."};
    for (int row = 0; row < 5; ++row) {
        QCOMPARE(d.model.index(row, TBDownloadsModel::DownloadBarColumn).data().toString(),
                 expectedTexts.at(row));
        // Row 0 holds the track added last, so row 3 is track 1 and row 4 is track 0, the two that
        // connect.
        QCOMPARE(d.queue.downloads().at(row), d.queue.entryFor(*tracks.at(4 - row)));
    }
    QCOMPARE(timeline.last(), QString("CCQQQ"));

    for (const TBAudioItemPtr &t : tracks) {
        QTRY_COMPARE_WITH_TIMEOUT(d.queue.entryFor(*t)->status(), DownloadStatusCompleted, kTimeoutMs);
    }
    qInfo().noquote() << "statuses in the order added (C connecting, Q queued, D downloading, F completed):"
                      << timeline.join(" ");
    // Counts running operations and not statuses, so an entry that claimed to wait while it
    // transferred would be caught.
    QVERIFY(mostActive <= 2);

    // Starts in the sandbox log.
    QStringList started;
    // Only GETs count as starts, since these are what takes a stream.
    for (const QJsonObject &request : m_sandbox.requests()) {
        if (request.value("method").toString() == "GET") {
            started << request.value("path").toString();
        }
    }
    // The first two together, then the three that waited (their exact order
    // is the timeline's: two requests under way at once may be logged either
    // way round).
    QCOMPARE(started.size(), 5);
    // The two halves are compared as sets: order does not matter within a half, but a waiting
    // track among the first two would fail.
    QCOMPARE(QSet<QString>(started.cbegin(), started.cbegin() + 2),
             QSet<QString>(paths.cbegin(), paths.cbegin() + 2));
    QCOMPARE(QSet<QString>(started.cbegin() + 2, started.cend()),
             QSet<QString>(paths.cbegin() + 2, paths.cend()));
    // A waiting track left the queue only after another one had completed,
    // and the waiting ones left it oldest first.
    for (int waiting = 2; waiting < 5; ++waiting) {
        // The first line in which this track is no longer Q after having been Q. With "FDQQQ"
        // followed by "FDCQQ", track 2 has its start at the second of these lines.
        int firstStart = -1;
        // Lines from before the track was queued, where it may show '-', must not pass for a
        // start.
        bool queued = false;
        for (int i = 0; i < timeline.size() && firstStart < 0; ++i) {
            const QChar state = timeline.at(i).at(waiting);
            if (state == 'Q') {
                queued = true;
            } else if (queued) {
                firstStart = i;
            }
        }
        // Above 0 means both that a start was found and that there is a line before it to look at.
        QVERIFY(firstStart > 0);
        // Track 2 needs one completion before it, track 3 two and track 4 three: with two streams,
        // each waiting track takes the place of one that finished. In the example "FDQQQ" has one
        // F, enough for track 2.
        QVERIFY2(timeline.at(firstStart - 1).count('F') >= waiting - 1, qPrintable(timeline.join(" ")));
        // From this track to the end all must still be Q: "QQQ" for track 2, "QQ" for track 3, "Q"
        // for track 4. A younger track that overtook would show here.
        QCOMPARE(timeline.at(firstStart - 1).mid(waiting), QString(5 - waiting, 'Q'));
    }
    for (const TBAudioItemPtr &t : tracks) {
        QVERIFY(transferred(d.queue.entryFor(*t)->localPath()) == served(trackPath(t)));
    }
}

// Limit 2, five tracks: pausing or removing a running entry starts no waiting
// one, Start gives a free stream to the entry asked for and none beyond the
// limit, and each completion starts the oldest waiting entry.
void TestDownloads::pauseStartAndRemoveKeepTheLimit() {
    TBSettings::setValue(TBSettings::StreamLimit, 2);
    // With times 0 the resumed and the newly started transfers are slowed too, not only the first
    // two.
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{rule({{"drip_bps", 2000000}}, 0)}}}));
    Downloads d(m_sandbox.baseUrl());
    QList<TBAudioItemPtr> tracks;
    // Files of 7 MB: the first two are still coming while the test acts.
    const QStringList paths{"/audio/1003_30006.mp3", "/audio/1002_20007.mp3", "/audio/1002_20006.mp3",
                            "/audio/1002_20003.mp3", "/audio/1001_10339.mp3"};
    for (int i = 0; i < paths.size(); ++i) {
        tracks << track(paths.at(i), QStringLiteral("Limit %1").arg(i + 1), "Title");
    }
    // The statuses in the order added, "CQDPFN" for each, and the most
    // entries holding a stream at once, after every change the queue tells.
    int mostHolding = 0;
    // Gives the line and, on the way, updates the highest number of streams held. The signals call
    // it for that second effect alone and drop the string.
    const auto statuses = [&] {
        QString line;
        int holding = 0;
        for (const TBAudioItemPtr &t : tracks) {
            const TBDownloadItem *item = d.queue.entryFor(*t);
            line += item ? QString("CQDPFN").at(int(item->status())) : QChar('-');
            // A connecting entry holds its stream although no byte has come, so it counts like a
            // downloading one.
            holding += item && (item->status() == DownloadStatusConnecting ||
                                item->status() == DownloadStatusDownloading);
        }
        mostHolding = std::max(mostHolding, holding);
        return line;
    };
    // The braced list needs elements of one type, so only signals with the same signature can
    // share this loop; buttonsChanged is connected on its own.
    for (const auto signal : {&TBDownloadQueue::entryChanged, &TBDownloadQueue::completed}) {
        connect(&d.queue, signal, this, [&] { statuses(); });
    }
    connect(&d.queue, &TBDownloadQueue::buttonsChanged, this, [&] { statuses(); });

    d.queue.clickDownloadTheList(tracks);
    QCOMPARE(statuses(), QString("CCQQQ"));
    TBDownloadItem *first = d.queue.entryFor(*tracks.at(0));
    TBDownloadItem *second = d.queue.entryFor(*tracks.at(1));
    // Both must have received bytes before the test acts, since the lines below expect D and not C
    // for them.
    QTRY_VERIFY_WITH_TIMEOUT(first->sizeDownloaded() > 0 && second->sizeDownloaded() > 0, kTimeoutMs);

    d.selectItems({first});
    d.queue.clickDownloadsPauseButton();
    // One stream is free now and three entries wait, yet none moves up: a pause is not a
    // completion.
    QCOMPARE(statuses(), QString("PDQQQ"));
    // A waiting entry takes the free stream; then the paused one finds none
    // (the new one still connecting holds its stream).
    d.selectItems({d.queue.entryFor(*tracks.at(2))});
    d.queue.clickDownloadsStartButton();
    QCOMPARE(statuses(), QString("PDCQQ"));
    d.selectItems({first});
    d.queue.clickDownloadsStartButton();
    // D and C hold both streams, so Start leaves the first entry paused; it is not put among the
    // waiting ones.
    QCOMPARE(statuses(), QString("PDCQQ"));
    d.selectItems({second});
    d.queue.clickDownloadsRemoveButton();
    // The removed entry shows as '-', and its stream stays free until Start is pressed. The
    // pointer to it is not used after this.
    QCOMPARE(statuses(), QString("P-CQQ"));
    d.selectItems({first});
    d.queue.clickDownloadsStartButton();
    // The resumed entry goes straight to D, not through C, because it already has bytes.
    QCOMPARE(statuses(), QString("D-CQQ"));

    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    // Index 1 is left out: that entry was removed, and entryFor() has nothing for it.
    for (int i : {0, 2, 3, 4}) {
        QTRY_COMPARE_WITH_TIMEOUT(d.queue.entryFor(*tracks.at(i))->status(), DownloadStatusCompleted,
                                  kTimeoutMs);
        QVERIFY(transferred(d.queue.entryFor(*tracks.at(i))->localPath()) == served(trackPath(tracks.at(i))));
    }
    // Exactly 2: the limit was reached and, at no change reported, passed.
    QCOMPARE(mostHolding, 2);
}

// The bytes gather in a file with ".part" added to the name. Only the finished file takes the
// track's name, and with it the place of an older file.
void TestDownloads::partialFileUntilComplete() {
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{rule({{"drip_bps", 1000000}})}}}));
    Downloads d(m_sandbox.baseUrl());
    // A file of the name from before stays whole until the new one is.
    const QString target = QDir(d.folder).filePath("Part - Of It.mp3");
    QFile older(target);
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("the complete file of an earlier download");
    // Closed before the download starts, so the old content is on disk when the folder is looked
    // at.
    older.close();
    const TBAudioItemPtr t = track("/audio/1002_20003.mp3", "Part", "Of It");
    d.queue.addDownloadFromAudioItem(t);
    TBDownloadItem *item = d.queue.entryFor(*t);
    // Far enough in for data to have been written, yet early in the file, so the listing below
    // catches the transfer half done.
    QTRY_VERIFY_WITH_TIMEOUT(item->sizeDownloaded() >= 256 * 1024, kTimeoutMs);
    // The whole listing is compared, so a stray third file would fail as well.
    QCOMPARE(QDir(d.folder).entryList(QDir::Files, QDir::Name),
             QStringList({"Part - Of It.mp3", "Part - Of It.mp3.part"}));
    QCOMPARE(readFile(target), QByteArray("the complete file of an earlier download"));

    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
    // The partial file must be gone, not merely joined by the finished one.
    QCOMPARE(QDir(d.folder).entryList(QDir::Files), QStringList{"Part - Of It.mp3"});
    QCOMPARE(item->localPath(), target);
    QVERIFY(transferred(target) == served(trackPath(t)));
    QCOMPARE(TBTagProbe::ffprobeTags(target).value("title").toString(), QString("Of It"));
}

void TestDownloads::pauseAndResume() {
    // Used up by the first GET, so the resumed transfer is not slowed.
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{rule({{"drip_bps", 1000000}})}}}));
    Downloads d(m_sandbox.baseUrl());
    const TBAudioItemPtr t = track("/audio/1002_20003.mp3", "Pause", "Me");
    // The sandbox's ETag, to compare with what the resume sends. This HEAD is not touched by the
    // fault, but it is logged, hence the clearing of the log that follows.
    const QByteArray etag = m_sandbox.fetch("HEAD", m_sandbox.url(trackPath(t))).header("ETag");
    QVERIFY(!etag.isEmpty());
    m_sandbox.clearLog();
    d.queue.addDownloadFromAudioItem(t);
    TBDownloadItem *item = d.queue.downloads().first();
    QTRY_VERIFY_WITH_TIMEOUT(item->sizeDownloaded() >= 1024 * 1024, kTimeoutMs);

    d.selectItems({item});
    QVERIFY(d.queue.buttonsState().pause);
    d.queue.clickDownloadsPauseButton();
    // The pause has taken effect when the click returns; no event loop turn is needed.
    QCOMPARE(item->status(), DownloadStatusPaused);
    QVERIFY(d.statusTextOf(item).startsWith("Paused "));
    QVERIFY(d.queue.buttonsState().start);
    // Read after the pause, when the count stands still; it is the offset that the resume must ask
    // for.
    const qint64 paused = item->sizeDownloaded();
    // The bytes so far are in the partial file; the track's name is not taken.
    QCOMPARE(QFileInfo(item->partialPath()).size(), paused);
    QVERIFY(!QFileInfo::exists(item->localPath()));

    // Collects the count at each report from the resume on. A transfer that began again from 0
    // would leave a small number here even if it ended well.
    QList<qint64> shown;
    connect(&d.queue, &TBDownloadQueue::entryChanged, this, [&] { shown << item->sizeDownloaded(); });
    d.queue.clickDownloadsStartButton();
    // Downloading at once and not Connecting: the entry has bytes to show already.
    QCOMPARE(item->status(), DownloadStatusDownloading);
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);

    const QList<QJsonObject> gets = m_sandbox.requests(trackPath(t));
    QCOMPARE(gets.size(), 2);
    const QJsonObject resumed = gets.last().value("headers").toObject();
    // The count is also the offset of the first missing byte: with 1100000 bytes on disk, numbered
    // 0 to 1099999, the header reads "bytes=1100000-".
    QCOMPARE(resumed.value("Range").toString(), QStringLiteral("bytes=%1-").arg(paused));
    // If-Range makes the server send the rest only if the file is still the same one; otherwise it
    // answers with the whole file.
    QCOMPARE(resumed.value("If-Range").toString().toUtf8(), etag);
    // The count goes on from the paused total.
    QVERIFY(!shown.isEmpty());
    // The lowest count reported after the resume, which must not fall below the paused one.
    QVERIFY(*std::min_element(shown.cbegin(), shown.cend()) >= paused);
    QVERIFY(transferred(item->localPath()) == served(trackPath(t)));
}

// Two ways to get a 200 for a ranged request: a server that takes no notice of Range, and one
// whose ETag no longer matches the If-Range.
void TestDownloads::resumeAnsweredWithTheWholeFile_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::newRow("range ignored") << rule({{"ignore_range", true}});
    QTest::newRow("entity changed") << rule({{"etag", "\"changed\""}});
}

void TestDownloads::resumeAnsweredWithTheWholeFile() {
    QFETCH(QJsonObject, fault);
    // This one-time fault slows the first GET, so that it can be paused half way; the fault under
    // test is set later and meets the second GET.
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{rule({{"drip_bps", 1000000}})}}}));
    Downloads d(m_sandbox.baseUrl());
    const TBAudioItemPtr t = track("/audio/1002_20003.mp3", "Whole", "Again");
    d.queue.addDownloadFromAudioItem(t);
    TBDownloadItem *item = d.queue.downloads().first();
    QTRY_VERIFY_WITH_TIMEOUT(item->sizeDownloaded() >= 1024 * 1024, kTimeoutMs);
    d.selectItems({item});
    d.queue.clickDownloadsPauseButton();
    QCOMPARE(item->status(), DownloadStatusPaused);

    // Set between pause and start, so that only the request for the rest runs into it.
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{fault}}}));
    d.queue.clickDownloadsStartButton();
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
    const QList<QJsonObject> gets = m_sandbox.requests(trackPath(t));
    QCOMPARE(gets.size(), 2);
    // Shows that the rest was asked for, so the whole file came by the server's choice and the
    // client had to notice it.
    QVERIFY(gets.last().value("headers").toObject().contains("Range"));
    // The 200 answer was written from byte 0, not after the paused bytes.
    QVERIFY(transferred(item->localPath()) == served(trackPath(t)));
}

// The resume must check where the range in the answer starts. The two halves of the body differ,
// so bytes from 0 appended after the first half would give another file.
void TestDownloads::rangeThatDoesNotContinueTheFile() {
    LyingRangeServer server;
    QVERIFY(server.listen());
    Downloads d(m_sandbox.baseUrl());
    // The size is given, so no probe is sent; a HEAD would count as this server's first request
    // and upset the half-sent answer.
    const TBAudioItemPtr t = std::make_shared<TBAudioItem>("Lying", "Range", 10, 320, server.body.size(),
                                                           server.url().toString(), "9", "1", false);
    // Its body is no mp3: the completed file cannot take the tags, says so
    // once and stays as it came.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Could not write the tags of .*Lying - Range\\.mp3\\.part: "
                                            "not an mp3 file$"));
    d.queue.addDownloadFromAudioItem(t);
    TBDownloadItem *item = d.queue.downloads().first();
    QTRY_VERIFY_WITH_TIMEOUT(item->sizeDownloaded() > 0, kTimeoutMs);
    // Waits for the exact half, 614400 bytes. The server sends no more on this connection, so the
    // count settles there and the offset of the next request is known.
    QTRY_COMPARE_WITH_TIMEOUT(item->sizeDownloaded(), qint64(server.body.size() / 2), kTimeoutMs);
    d.selectItems({item});
    d.queue.clickDownloadsPauseButton();
    d.queue.clickDownloadsStartButton();
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
    // Asked for the rest, got a range from byte 0, asked again for the whole.
    QCOMPARE(server.requests.size(), 3);
    QVERIFY(server.requests.at(1).contains(QByteArray("Range: bytes=") +
                                           QByteArray::number(server.body.size() / 2)));
    // A second ranged request would get the same wrong range again, so the retry has to go without
    // one.
    QVERIFY(!server.requests.at(2).contains("Range:"));
    // Compared with the plain file: no tag was added, so there is none to take off.
    QVERIFY(readFile(item->localPath()) == server.body);
}

void TestDownloads::blockedFileHoldsOnlyItsThread() {
    // A file whose writes block, as on a slow disk (here a pipe that nobody
    // reads yet), holds the transfer's own thread, never the event loop.
    QTemporaryDir dir;
    const QString pipePath = dir.filePath(QStringLiteral("pipe.mp3"));
    // Opening a named pipe for writing blocks until somebody opens it for reading, which gives a
    // block of any length without a slow disk.
    QVERIFY(::mkfifo(QFile::encodeName(pipePath).constData(), 0600) == 0);
    const QString path = QStringLiteral("/audio/1002_20003.mp3");
    // Declared before the operation, and so destroyed after it, because the operation's request
    // function uses it.
    QNetworkAccessManager network;
    // Works on the operation directly, without queue or entry, so that the target can be a pipe.
    TBDownloadOperation operation(m_sandbox.url(path), pipePath,
                                  [&](const QNetworkRequest &request) { return network.get(request); }, {});
    QSignalSpy succeeded(&operation, &TBDownloadTransfer::succeeded);
    QSignalSpy failed(&operation, &TBDownloadTransfer::failed);

    QSemaphore go;
    // This flag and the received bytes are written by the reader thread and read here only after
    // join(), so they need no lock.
    bool readerWaitedInVain = false;
    QByteArray received;
    std::thread reader([&] {
        // Without the go the pipe is read after a while all the same, so a
        // transfer that holds the event loop fails here instead of hanging.
        readerWaitedInVain = !go.tryAcquire(1, 10000);
        QFile pipe(pipePath);
        if (pipe.open(QIODevice::ReadOnly))
            received = pipe.readAll();
    });
    operation.start();
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start();
    // 50 ticks of 10 ms mean that the event loop ran for at least half a second while the file was
    // still blocked.
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 50, kTimeoutMs);
    go.release();
    // Waits for either signal, so a failed transfer ends the wait at once and not with the
    // time-out.
    QTRY_VERIFY_WITH_TIMEOUT(succeeded.count() + failed.count() > 0, kTimeoutMs);
    reader.join();
    QVERIFY(!readerWaitedInVain);
    QCOMPARE(failed.count(), 0);
    QVERIFY(received == served(path));
}

void TestDownloads::failures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<long>("reportedCode"); // 0: no showError, a banner of its own
    // The banner's key; for the folder's failures the key of the cause that
    // the banner names, or "any cause" where the system's words are shown.
    QTest::addColumn<QString>("bannerKey");
    // True where clearing the sandbox's faults removes the cause. A closed port and a bad folder
    // are still there afterwards, so those rows stop after the failure.
    QTest::addColumn<bool>("retryWorks");

    QTest::newRow("http 404") << "404" << -1011L << "" << true;
    QTest::newRow("web page with 200") << "html" << -1011L << "" << true;
    QTest::newRow("connection refused") << "refused" << -1004L << "" << false;
    QTest::newRow("missing folder") << "missing" << 0L << "DOWNLOAD_CAUSE_NO_FOLDER" << false;
    // The words for this cause come from the system, so the row checks only that there are some.
    QTest::newRow("read-only folder") << "readonly" << 0L << "any cause" << false;
    QTest::newRow("disk full") << "full" << 0L << "DOWNLOAD_CAUSE_DISK_FULL" << false;
}

// Each kind prepares its own obstacle, then the same checks run for all: the entry is back in the
// queue with nothing received, the next one has not started, and the banner tells the cause. Two
// report routes exist: an error with a code, or a banner about the downloads folder without one.
void TestDownloads::failures() {
    QFETCH(QString, kind);
    QFETCH(long, reportedCode);
    QFETCH(QString, bannerKey);
    QFETCH(bool, retryWorks);

    // With a single stream the second track has to wait, which lets the test see whether a failure
    // starts it.
    TBSettings::setValue(TBSettings::StreamLimit, 1);
    Downloads d(m_sandbox.baseUrl());
    TBAudioItemPtr t = track("/audio/1002_20003.mp3", "Fail", "Here");
    const TBAudioItemPtr waiting = track("/audio/1002_20004.mp3", "Waiting", "Track");
    if (kind == "404") {
        QVERIFY(m_sandbox.control({{"faults", QJsonArray{rule({{"status", 404}})}}}));
    } else if (kind == "html") {
        QVERIFY(m_sandbox.control({{"faults", QJsonArray{rule({{"content_type", "text/html"}})}}}));
    } else if (kind == "refused") {
        // Listens only to be given a free port. The server is gone at the end of this block, so a
        // connection to that port is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // The address is changed after track() has found the size, so the queue goes straight to
        // the GET and fails there.
        t->setUrl(QStringLiteral("http://127.0.0.1:%1/a.mp3").arg(closed.serverPort()));
    } else if (kind == "missing") {
        // A name inside the fixture's temporary folder that is never created.
        d.folder = QDir(d.dir.path()).filePath("gone");
    } else if (kind == "readonly") {
        // No file can be created in /proc, not even by root, so the row also works where
        // permission bits would not stop the user.
        d.folder = "/proc";
    } else if (kind == "full") {
        // The partial file's name leads to /dev/full, which can be opened but refuses every write
        // for lack of space. The download therefore fails on writing, not on opening.
        QVERIFY(QFile::link("/dev/full", QDir(d.folder).filePath("Fail - Here.mp3.part")));
    }
    const QString target = QDir(d.folder).filePath("Fail - Here.mp3");

    d.queue.addDownloadFromAudioItem(t);
    d.queue.addDownloadFromAudioItem(waiting);
    TBDownloadItem *item = d.queue.entryFor(*t);
    TBDownloadItem *second = d.queue.entryFor(*waiting);
    QCOMPARE(second->status(), DownloadStatusInQueue);
    // A failed entry goes back to this status, so reaching it marks the failure.
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusInQueue, kTimeoutMs);

    // An honest queued entry: no bytes, no connection, nothing started next.
    QCOMPARE(item->sizeDownloaded(), 0);
    // A stopped operation is still there, which tells this entry from one that never started and
    // has none.
    QVERIFY(item->operation() && !item->operation()->isRunning());
    QCOMPARE(d.completions, 0);
    QCOMPARE(second->status(), DownloadStatusInQueue);
    QCOMPARE(d.statusTextOf(item), QString("In queue"));
    TBAlertView *banner = d.player.alertView();
    QVERIFY(banner->isShown());
    // A code other than 0 means that the failure went through showError; the folder's failures
    // must leave the list of errors empty.
    if (reportedCode != 0) {
        QCOMPARE(d.player.errors.size(), 1);
        QCOMPARE(d.player.errors.at(0).error.code(), reportedCode);
        QCOMPARE(banner->color(), TBAlertView::colorOf(TBNotice::Kind::UnexpectedError));
    } else {
        QVERIFY(d.player.errors.isEmpty());
        if (bannerKey.startsWith("ALERT_")) {
            QCOMPARE(banner->text(), tbText(bannerKey.toUtf8().constData()));
        } else {
            // The folder and the cause in words, never a bare number.
            const QString prefix =
                tbFormat("ALERT_DOWNLOADS_FOLDER_ERROR", QDir::toNativeSeparators(d.folder), QString());
            // The prefix is the same text formatted with an empty cause, so what remains of the
            // banner after it is the cause alone. That works because the cause stands last.
            QVERIFY2(banner->text().startsWith(prefix), qPrintable(banner->text()));
            const QString cause = banner->text().mid(prefix.size());
            QVERIFY(!cause.isEmpty());
            // No digit may appear, so an error number in place of words would fail.
            QVERIFY(!cause.contains(QRegularExpression("\\d")));
            if (bannerKey != "any cause") {
                QCOMPARE(cause, tbText(bannerKey.toUtf8().constData()));
            }
        }
        QCOMPARE(banner->color(), pxColorWithHexValue("E83425"));
        // A running timer means that the banner hides itself.
        QVERIFY(banner->timer());
    }
    if (kind == "404" || kind == "html") {
        // Nothing of the error's body reached the file.
        QVERIFY(!QFileInfo::exists(item->partialPath()));
    }
    // Whatever the failure, the track's name holds no file.
    QVERIFY(!QFileInfo::exists(target));

    d.selectItems({item});
    QVERIFY(d.queue.buttonsState().start);
    if (retryWorks) {
        // The row's fault must be gone before Start, or the second try could fail like the first.
        QVERIFY(m_sandbox.control({{"clear_faults", true}}));
        d.queue.clickDownloadsStartButton();
        QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
        QVERIFY(transferred(item->localPath()) == served(trackPath(t)));
        // Its completion started the waiting one.
        QTRY_COMPARE_WITH_TIMEOUT(second->status(), DownloadStatusCompleted, kTimeoutMs);
    }
}

// The third column is the phrase that the error must use for the body. The bodies are told apart
// by their content: the first two claim to be audio.
void TestDownloads::nonAudioBodyNeverCompletes_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("said");
    QTest::newRow("playlist") << QByteArray("audio/mpeg")
                              << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nseg-1.ts\n")
                              << "a playlist";
    QTest::newRow("web page as audio")
        << QByteArray("audio/mpeg") << QByteArray("<html><body>Gone</body></html>") << "a web page";
    QTest::newRow("json") << QByteArray("application/json") << QByteArray(R"({"error":"expired"})") << "JSON";
    // An answer without a body is complete as far as HTTP goes, so only a check of the content can
    // reject it.
    QTest::newRow("empty") << QByteArray("audio/mpeg") << QByteArray() << "an empty answer";
    // 0xff can begin an mp3 frame, but a single byte is not enough to take the body for audio. The
    // length is given because the array is built from raw bytes.
    QTest::newRow("one byte") << QByteArray("audio/mpeg") << QByteArray("\xff", 1) << "something else";
}

// Whatever the address and the content type, a body that is not audio fails with a message that says
// what it was, and nothing is left under the track's name.
void TestDownloads::nonAudioBodyNeverCompletes() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, said);
    FixedAnswerServer server;
    // Both fields are set before the server listens, so the first request already finds them.
    server.contentType = contentType;
    server.body = body;
    QVERIFY(server.listen());
    Downloads d(m_sandbox.baseUrl());
    // The size 379 is not 0, so no probe is sent, and it matches none of the bodies, which are all
    // shorter.
    const TBAudioItemPtr t = std::make_shared<TBAudioItem>("Not", "Audio", 10, 320, 379,
                                                           server.url().toString(), "77", "1", false);
    d.queue.addDownloadFromAudioItem(t);
    TBDownloadItem *item = d.queue.entryFor(*t);
    QVERIFY(item);
    // Waits for the report and not for the status, so the checks that follow have an error to look
    // at.
    QTRY_COMPARE_WITH_TIMEOUT(d.player.errors.size(), 1, kTimeoutMs);
    QCOMPARE(item->status(), DownloadStatusInQueue);
    QCOMPARE(d.player.errors.at(0).error.code(), -1011L);
    // For the first row this reads "The server answered a playlist instead of an audio file".
    QCOMPARE(d.player.errors.at(0).error.description,
             QStringLiteral("The server answered %1 instead of an audio file").arg(said));
    QCOMPARE(d.completions, 0);
    QVERIFY(!QFileInfo::exists(QDir(d.folder).filePath("Not - Audio.mp3")));
}

// Adding a track that is already loading replaces its entry: the old transfer stops, and a new
// entry starts under the same file name.
void TestDownloads::askingAgainStopsTheOldTransfer() {
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{rule({{"drip_bps", 1000000}})}}}));
    Downloads d(m_sandbox.baseUrl());
    const TBAudioItemPtr t = track("/audio/1002_20003.mp3", "Twice", "Asked");
    d.queue.addDownloadFromAudioItem(t);
    // Becomes null when the entry is deleted, so the test can watch for that without touching a
    // dead object.
    QPointer<TBDownloadItem> old = d.queue.entryFor(*t);
    QTRY_VERIFY_WITH_TIMEOUT(old->sizeDownloaded() >= 512 * 1024, kTimeoutMs);

    d.queue.addDownloadFromAudioItem(t);
    QCOMPARE(d.queue.downloads().size(), 1);
    TBDownloadItem *fresh = d.queue.entryFor(*t);
    // Its own file, not a numbered one.
    QCOMPARE(fresh->localPath(), QDir(d.folder).filePath("Twice - Asked.mp3"));
    QVERIFY(fresh != old);
    // The old entry may or may not be deleted at this point; in either case its transfer must no
    // longer run, or two would write to one partial file.
    QVERIFY(!old || !old->operation() || !old->operation()->isRunning());
    // The deletion may need a turn of the event loop, hence the wait.
    QTRY_VERIFY(!old);
    QTRY_COMPARE_WITH_TIMEOUT(fresh->status(), DownloadStatusCompleted, kTimeoutMs);
    // One GET from the old entry and one from the new.
    QCOMPARE(m_sandbox.requests(trackPath(t)).size(), 2);
    QVERIFY(transferred(fresh->localPath()) == served(trackPath(t)));
}

void TestDownloads::sameNameTracksGetNumberedFiles() {
    Downloads d(m_sandbox.baseUrl());
    // Two different tracks of one name (as the catalogue's two "Neon Ferry -
    // Midnight Skyline"), and a third.
    const TBAudioItemPtr first = track("/audio/1002_20003.mp3", "Neon Ferry", "Midnight Skyline");
    const TBAudioItemPtr second = track("/audio/1002_20004.mp3", "Neon Ferry", "Midnight Skyline");
    const TBAudioItemPtr third = track("/audio/1004_40003.mp3", "Neon Ferry", "Midnight Skyline");
    for (const TBAudioItemPtr &t : {first, second, third})
        d.queue.addDownloadFromAudioItem(t);
    const QDir folder(d.folder);
    // The names are compared before the event loop turns, so they are handed out when a track is
    // added, not when its file is complete. No finished file is there yet to give the clash away.
    QCOMPARE(d.queue.entryFor(*first)->localPath(), folder.filePath("Neon Ferry - Midnight Skyline.mp3"));
    QCOMPARE(d.queue.entryFor(*second)->localPath(),
             folder.filePath("Neon Ferry - Midnight Skyline (2).mp3"));
    QCOMPARE(d.queue.entryFor(*third)->localPath(), folder.filePath("Neon Ferry - Midnight Skyline (3).mp3"));
    for (const TBAudioItemPtr &t : {first, second, third})
        QTRY_COMPARE_WITH_TIMEOUT(d.queue.entryFor(*t)->status(), DownloadStatusCompleted, kTimeoutMs);
    // Each file whole, each its own track's.
    for (const TBAudioItemPtr &t : {first, second, third})
        QVERIFY(transferred(d.queue.entryFor(*t)->localPath()) == served(trackPath(t)));

    // The same track again replaces its own file, under the name it got.
    d.queue.addDownloadFromAudioItem(second);
    QCOMPARE(d.queue.entryFor(*second)->localPath(),
             folder.filePath("Neon Ferry - Midnight Skyline (2).mp3"));
    QTRY_COMPARE_WITH_TIMEOUT(d.queue.entryFor(*second)->status(), DownloadStatusCompleted, kTimeoutMs);
    // Still three: the second download of that track replaced its file and did not become a "(4)".
    QCOMPARE(folder.entryList(QDir::Files).size(), 3);

    // The record keeps the name: the stored list, and the file shown.
    bool ok = false;
    // Decoded without a parent, so these entries belong to the test, which deletes them below.
    const QList<TBDownloadItem *> restored =
        TBDownloadItem::decodeHistory(TBDownloadItem::encodeHistory(d.queue.downloads()), nullptr, &ok);
    QVERIFY(ok);
    QStringList names;
    for (TBDownloadItem *item : restored)
        names << QFileInfo(item->localPath()).fileName();
    qDeleteAll(restored);
    // The list comes newest first; sorted, the numbered names lead, because the space before "(2)"
    // sorts ahead of the dot in ".mp3".
    names.sort();
    QCOMPARE(names,
             (QStringList{"Neon Ferry - Midnight Skyline (2).mp3", "Neon Ferry - Midnight Skyline (3).mp3",
                          "Neon Ferry - Midnight Skyline.mp3"}));
    QSignalSpy revealed(&d.queue, &TBDownloadQueue::fileRevealRequested);
    d.queue.doubleClickOnDownload(d.queue.rowOfItem(d.queue.entryFor(*third)));
    QCOMPARE(revealed.size(), 1);
    QCOMPARE(revealed.at(0).at(0).toString(), folder.filePath("Neon Ferry - Midnight Skyline (3).mp3"));
}

// Removing covers three states at once: a completed entry keeps its file, while a running and a
// paused one lose their partial files. No stream limit is set, so the test relies on the default
// letting two transfers run together.
void TestDownloads::removeDeletesOnlyPartialFiles() {
    Downloads d(m_sandbox.baseUrl());
    const TBAudioItemPtr done = track("/audio/1004_40003.mp3", "Done", "Track");
    d.queue.addDownloadFromAudioItem(done);
    QTRY_COMPARE_WITH_TIMEOUT(d.queue.entryFor(*done)->status(), DownloadStatusCompleted, kTimeoutMs);
    const QString doneFile = d.queue.entryFor(*done)->localPath();

    // Set only now, so the first track completes at full speed and the two others are still under
    // way when they are removed.
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{rule({{"drip_bps", 1000000}}, 0)}}}));
    const TBAudioItemPtr running = track("/audio/1002_20003.mp3", "Running", "Track");
    const TBAudioItemPtr paused = track("/audio/1002_20006.mp3", "Paused", "Track");
    d.queue.addDownloadFromAudioItem(running);
    d.queue.addDownloadFromAudioItem(paused);
    TBDownloadItem *r = d.queue.entryFor(*running);
    TBDownloadItem *p = d.queue.entryFor(*paused);
    QTRY_VERIFY_WITH_TIMEOUT(r->sizeDownloaded() > 0 && p->sizeDownloaded() > 0, kTimeoutMs);
    d.selectItems({p});
    d.queue.clickDownloadsPauseButton();
    QCOMPARE(p->status(), DownloadStatusPaused);
    // The paths are copied out because the entries are gone from the queue after the removal.
    const QString runningFile = r->partialPath();
    const QString pausedFile = p->partialPath();
    // Without this check the test would also pass if the files had never been there.
    QVERIFY(QFileInfo::exists(runningFile) && QFileInfo::exists(pausedFile));

    d.queue.removeAllDownloads();
    QVERIFY(d.queue.downloads().isEmpty());
    QVERIFY(!QFileInfo::exists(runningFile));
    QVERIFY(!QFileInfo::exists(pausedFile));
    QVERIFY(transferred(doneFile) == served(trackPath(done)));
    for (const TBAudioItemPtr &t : {done, running, paused}) {
        // Each track has lost its entry and has been reported as changed, so its row can be drawn
        // again.
        QVERIFY(!d.queue.entryFor(*t));
        QVERIFY(d.changedTracks.contains(t));
    }
}

void TestDownloads::offlineStartAndResume() {
    // One stream, so the second track waits behind the first and stays there when the first is
    // paused.
    TBSettings::setValue(TBSettings::StreamLimit, 1);
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{rule({{"drip_bps", 1000000}})}}}));
    Downloads d(m_sandbox.baseUrl());
    const TBAudioItemPtr first = track("/audio/1002_20003.mp3", "First", "Track");
    const TBAudioItemPtr second = track("/audio/1002_20004.mp3", "Second", "Track");
    d.queue.addDownloadFromAudioItem(first);
    d.queue.addDownloadFromAudioItem(second);
    TBDownloadItem *a = d.queue.entryFor(*first);
    TBDownloadItem *b = d.queue.entryFor(*second);
    QTRY_VERIFY_WITH_TIMEOUT(a->sizeDownloaded() > 0, kTimeoutMs);
    d.selectItems({a});
    d.queue.clickDownloadsPauseButton();
    QVERIFY(m_sandbox.control({{"clear_faults", true}}));

    // Only the player's flag changes; the sandbox can still be reached. If an entry stays put,
    // that is because the queue looked at the flag and not because a request failed.
    d.player.setInternetAvailable(false);
    // Offline at start: the banner hides itself and the entry waits.
    d.selectItems({b});
    d.queue.clickDownloadsStartButton();
    QCOMPARE(b->status(), DownloadStatusInQueue);
    QVERIFY(d.player.errors.isEmpty());
    QCOMPARE(d.player.alertView()->text(), tbText("ALERT_CONNECTION_OFF"));
    QVERIFY(d.player.alertView()->timer());
    // Offline at resume: reported as no connection, the entry stays paused.
    d.selectItems({a});
    d.queue.clickDownloadsStartButton();
    QCOMPARE(a->status(), DownloadStatusPaused);
    QCOMPARE(d.player.errors.size(), 1);
    QCOMPARE(d.player.errors.at(0).error.code(), -1009L);
    // This banner has no timer and stays, unlike the one for the entry that merely waits.
    QVERIFY(!d.player.alertView()->timer());

    d.player.setInternetAvailable(true);
    // One call covers both: the paused entry and the queued one complete, one after the other
    // under the limit of 1.
    d.queue.startAllDownloads();
    QTRY_COMPARE_WITH_TIMEOUT(a->status(), DownloadStatusCompleted, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(b->status(), DownloadStatusCompleted, kTimeoutMs);
    QVERIFY(transferred(a->localPath()) == served(trackPath(first)));
    QVERIFY(transferred(b->localPath()) == served(trackPath(second)));
}

// Plays two runs of the application in one process. The first ends with the inner block, where its
// queue is destroyed; the second is a new fixture that knows only what was stored in the settings
// and on disk.
void TestDownloads::historyAcrossRestart() {
    TBSettings::setValue(TBSettings::StreamLimit, 1);
    // Declared outside the block, because the entries that hold these paths are gone when the
    // second run checks them.
    QString doneFile;
    QString pausedFile;
    QString queuedFile;
    QByteArray doneBytes;
    // Also outside: the folder with the files has to outlive the first run.
    QTemporaryDir folder;
    {
        Downloads d(m_sandbox.baseUrl());
        d.folder = folder.path();
        const TBAudioItemPtr done = track("/audio/1004_40003.mp3", "Done", "Track");
        d.queue.addDownloadFromAudioItem(done);
        QTRY_COMPARE_WITH_TIMEOUT(d.queue.entryFor(*done)->status(), DownloadStatusCompleted, kTimeoutMs);
        QVERIFY(m_sandbox.control({{"faults", QJsonArray{rule({{"drip_bps", 1000000}})}}}));
        const TBAudioItemPtr paused = track("/audio/1002_20003.mp3", "Paused", "Track");
        const TBAudioItemPtr queued = track("/audio/1002_20004.mp3", "Queued", "Track");
        d.queue.addDownloadFromAudioItem(paused);
        d.queue.addDownloadFromAudioItem(queued);
        QTRY_VERIFY_WITH_TIMEOUT(d.queue.entryFor(*paused)->sizeDownloaded() > 0, kTimeoutMs);
        d.selectItems({d.queue.entryFor(*paused)});
        d.queue.clickDownloadsPauseButton();
        // The pause freed the only stream, but the waiting entry does not take it, so the list
        // holds three different statuses when it is stored.
        QCOMPARE(d.queue.entryFor(*queued)->status(), DownloadStatusInQueue);
        doneFile = d.queue.entryFor(*done)->localPath();
        pausedFile = d.queue.entryFor(*paused)->localPath();
        queuedFile = d.queue.entryFor(*queued)->localPath();
        doneBytes = readFile(doneFile);

        // Quit: the list is stored, unfinished files go.
        TBSettings::setJson(TBSettings::DownloadsHistory, TBDownloadItem::encodeHistory(d.queue.downloads()));
        QVERIFY(TBSettings::synchronize());
        // Runs after the list has been stored, so the unfinished entries are in the history
        // although their files are deleted.
        for (TBDownloadItem *item : d.queue.downloads()) {
            if (item->status() != DownloadStatusCompleted) {
                item->removeFile();
            }
        }
    }
    QVERIFY(!QFileInfo::exists(TBDownloadItem::partialPathFor(pausedFile)));
    QVERIFY(!QFileInfo::exists(pausedFile));

    // Launch: the list comes back; what is unfinished or gone has no file.
    Downloads next(m_sandbox.baseUrl());
    bool ok = false;
    // The last argument tells a stored list from none at all, which an empty result alone would
    // not.
    const QList<TBDownloadItem *> restored =
        TBDownloadItem::decodeHistory(TBSettings::jsonValue(TBSettings::DownloadsHistory), nullptr, &ok);
    QVERIFY(ok);
    // The entries were decoded without a parent; the queue becomes their parent and so their
    // owner, as the check in the loop shows.
    next.queue.setDownloads(restored);
    for (TBDownloadItem *item : restored) {
        QCOMPARE(item->parent(), &next.queue);
        // An entry needs both to stay completed: its status and a file on disk. The paused and the
        // queued one fail on the status, whatever is left in the folder.
        if (!QFileInfo::exists(item->localPath()) || item->status() != DownloadStatusCompleted) {
            item->resetWithNoFile();
            // The restored entry reports to the queue.
            QVERIFY(next.changedEntries.contains(item));
        }
    }
    QCOMPARE(next.model.rowCount(), 3);
    // The stored order is the table's, newest first: queued, paused, done.
    QCOMPARE(restored.at(0)->localPath(), queuedFile);
    QCOMPARE(restored.at(0)->status(), DownloadStatusFileNotFound);
    QCOMPARE(restored.at(1)->localPath(), pausedFile);
    QCOMPARE(restored.at(1)->status(), DownloadStatusFileNotFound);
    QCOMPARE(restored.at(2)->localPath(), doneFile);
    QCOMPARE(restored.at(2)->status(), DownloadStatusCompleted);
    QVERIFY(readFile(doneFile) == doneBytes);
    QCOMPARE(next.statusTextOf(restored.at(1)), QString("File not found"));

    // A restored entry downloads again from Start.
    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    // The restored entry was built from the stored list and not from a track, so the address and
    // the path it uses come from there.
    next.selectItems({restored.at(1)});
    next.queue.clickDownloadsStartButton();
    QTRY_COMPARE_WITH_TIMEOUT(restored.at(1)->status(), DownloadStatusCompleted, kTimeoutMs);
    QVERIFY(transferred(pausedFile) == served("/audio/1002_20003.mp3"));

    // History switched off: the stored list is removed and nothing comes back.
    TBSettings::remove(TBSettings::DownloadsHistory);
    QVERIFY(TBDownloadItem::decodeHistory(TBSettings::jsonValue(TBSettings::DownloadsHistory), nullptr, &ok)
                .isEmpty());
    QVERIFY(!ok);
}

// In the second row the entry outlives its track, so it must have its own copy of artist and title
// for the tag.
void TestDownloads::completedFileCarriesTheTags_data() {
    QTest::addColumn<bool>("trackGoneFirst");
    QTest::newRow("track in the results") << false;
    // A new search dropped the track while its file was still coming.
    QTest::newRow("track gone") << true;
}

void TestDownloads::completedFileCarriesTheTags() {
    QFETCH(bool, trackGoneFirst);
    // Cyrillic letters, quotes, a slash and an emoji: characters that test the encoding in the
    // tag, and some that a file name cannot carry.
    const QString artist = QStringLiteral("Группа «Ёж» & Co / №1");
    const QString title = QStringLiteral("Песня? \"Да\" <3> * 100% | ♪ 🎵");
    Downloads d(m_sandbox.baseUrl());
    TBAudioItemPtr t = track("/audio/1004_40003.mp3", artist, title);
    const QByteArray expected = served(trackPath(t));
    // If the served file had a tag of its own, the bytes after the new tag could not be compared
    // this simply.
    QVERIFY(!expected.startsWith("ID3"));
    d.queue.addDownloadFromAudioItem(t);
    TBDownloadItem *item = d.queue.downloads().first();
    if (trackGoneFirst) {
        // The test player's records hold the track too.
        d.changedTracks.clear();
        // The last reference held here. The check after it shows that the entry does not keep the
        // track alive.
        t.reset();
        QVERIFY(!item->audioItem());
    }
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), DownloadStatusCompleted, kTimeoutMs);
    QCOMPARE(d.completions, 1);

    // The names as the track has them, not as the file name has them.
    const QString file = item->localPath();
    // In the file name " / " has become one space. The tags compared below must still have the
    // slash, so they cannot have been made from the name.
    QVERIFY(QFileInfo(file).fileName().startsWith(QStringLiteral("Группа «Ёж» & Co №1 - Песня")));
    const QJsonObject tags = TBTagProbe::ffprobeTags(file);
    QCOMPARE(tags.value("artist").toString(), artist);
    QCOMPARE(tags.value("title").toString(), title);
    QVERIFY(transferred(file) == expected);

    // The tag makes the file longer than the server's; the entry still counts
    // the transfer, and the stored history brings it back completed.
    QVERIFY(QFileInfo(file).size() > expected.size());
    // The entry's size stays the number of bytes transferred, without the tag, so the size shown
    // does not jump on completion.
    QCOMPARE(item->size(), qint64(expected.size()));
    QCOMPARE(item->sizeDownloaded(), qint64(expected.size()));
    const QString shown = d.statusTextOf(item);
    QVERIFY(shown.endsWith(" MB"));
    bool ok = false;
    const QList<TBDownloadItem *> restored =
        TBDownloadItem::decodeHistory(TBDownloadItem::encodeHistory({item}), nullptr, &ok);
    QVERIFY(ok);
    Downloads next(m_sandbox.baseUrl());
    next.queue.setDownloads(restored);
    QCOMPARE(restored.first()->status(), DownloadStatusCompleted);
    // The same text in both runs: the longer file on disk does not change the size shown after a
    // restart.
    QCOMPARE(next.statusTextOf(restored.first()), shown);
    QCOMPARE(restored.first()->localPath(), file);
}

// Covers the moment when the last byte has arrived but the entry is not yet completed. Storing the
// list at quit has to bring it to completion, or the next start would not show the finished file
// as complete.
void TestDownloads::quitWhileTagsAreWritten() {
    // The history is stored only if this setting allows it; cleanup() removes it again.
    TBSettings::setValue(TBSettings::SaveDownloadsHistory, true);
    // Declared before the queue, so the held writer is still in place when the queue is destroyed.
    HeldTagWriter held;
    QTemporaryDir folder;
    QString file;
    QByteArray expected;
    {
        Downloads d(m_sandbox.baseUrl());
        d.folder = folder.path();
        const TBAudioItemPtr t = track("/audio/1004_40003.mp3", "Quit", "While Tagging");
        expected = served(trackPath(t));
        d.queue.addDownloadFromAudioItem(t);
        TBDownloadItem *item = d.queue.entryFor(*t);
        // One writing has begun, so the transfer is over and only the tags are missing.
        QTRY_COMPARE_WITH_TIMEOUT(held.entered(), 1, kTimeoutMs);
        file = item->localPath();
        // The application quits while the tags are still being written.
        held.release();
        d.queue.storeAtQuit();
        // No event loop turn lies between the call and this check, so the completion happened
        // inside the call.
        QCOMPARE(item->status(), DownloadStatusCompleted);
    }
    // The next start shows the file as the complete one it is.
    Downloads next(m_sandbox.baseUrl());
    // Reads what storeAtQuit() wrote; the settings are the only link between the two queues.
    next.queue.restoreStoredList();
    QCOMPARE(next.queue.downloads().size(), 1);
    const TBDownloadItem *restored = next.queue.downloads().first();
    QCOMPARE(restored->status(), DownloadStatusCompleted);
    QCOMPARE(restored->localPath(), file);
    QCOMPARE(TBTagProbe::ffprobeTags(file).value("title").toString(), QString("While Tagging"));
    QVERIFY(transferred(file) == expected);
}

// The old entry's tag writing still works on the file that the new entry would write to, so the
// new transfer may not begin until it is done.
void TestDownloads::sameTrackAgainWhileTagsAreWritten() {
    HeldTagWriter held;
    Downloads d(m_sandbox.baseUrl());
    const TBAudioItemPtr t = track("/audio/1004_40003.mp3", "Again", "While Tagging");
    d.queue.addDownloadFromAudioItem(t);
    QPointer<TBDownloadItem> old = d.queue.entryFor(*t);
    QTRY_COMPARE_WITH_TIMEOUT(held.entered(), 1, kTimeoutMs);
    // Drops the old entry's GET from the log, so the count below is the new transfer's alone.
    m_sandbox.clearLog();

    d.queue.addDownloadFromAudioItem(t);
    TBDownloadItem *fresh = d.queue.entryFor(*t);
    QVERIFY(fresh != old);
    // The old entry has left the list at once, although its writing is still held.
    QCOMPARE(d.queue.downloads(), QList<TBDownloadItem *>{fresh});
    // One writer at a time: the new transfer waits for the tags to be written.
    QCOMPARE(fresh->status(), DownloadStatusInQueue);
    // No operation at all: the transfer has not been set up, which is more than not running.
    QVERIFY(!fresh->operation());
    // Lets the old entry's writing end; the new one needs a permit of its own.
    held.release();
    // Then it runs, and its own finished file gets its tags.
    QTRY_COMPARE_WITH_TIMEOUT(held.entered(), 2, kTimeoutMs);
    // One GET since the log was cleared: the new transfer ran once and did not start while the old
    // writing was held.
    QCOMPARE(m_sandbox.requests(trackPath(t)).size(), 1);
    held.release();
    QTRY_COMPARE_WITH_TIMEOUT(fresh->status(), DownloadStatusCompleted, kTimeoutMs);
    // The old entry is deleted only after its writing is over, so this waits for it.
    QTRY_VERIFY(!old);
    const QString file = fresh->localPath();
    QCOMPARE(TBTagProbe::ffprobeTags(file).value("artist").toString(), QString("Again"));
    QVERIFY(transferred(file) == served(trackPath(t)));
}

// The chosen folder has gone: nothing is downloaded anywhere else; the queue asks once for the tracks
// asked for meanwhile, and once the folder is made again they download into it.
void TestDownloads::missingChosenFolderAsksFirst() {
    // The chosen folder is a name inside this one that does not exist yet, so making and removing
    // it touches nothing else.
    QTemporaryDir root;
    const QString chosen = QDir(root.path()).filePath("Music");
    TBSettings::setValue(TBSettings::DownloadPathSecureBookmark, chosen);
    // cleanup() does not remove this key. The guard does, also when a failed check returns early,
    // so later tests do not find a folder that has gone.
    const auto forget = qScopeGuard([] { TBSettings::remove(TBSettings::DownloadPathSecureBookmark); });
    Downloads d(m_sandbox.baseUrl());
    // As the window sets it up.
    d.queue.setDownloadsDirectory([] { return downloadsDirectory().toLocalFile(); });
    d.queue.setMissingFolderCheck(&missingDownloadsFolder);
    QSignalSpy asked(&d.queue, &TBDownloadQueue::downloadsFolderMissing);
    const TBAudioItemPtr first = track("/audio/1002_20004.mp3", "Missing", "One");
    const TBAudioItemPtr second = track("/audio/1004_40003.mp3", "Missing", "Two");
    d.queue.addDownloadFromAudioItem(first);
    d.queue.addDownloadFromAudioItem(second);
    // Two tracks, one question: the second is added to those held without asking again.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).at(0).toString(), chosen);
    QVERIFY(d.queue.downloads().isEmpty());
    QCOMPARE(d.queue.heldDownloadCount(), 2);
    // Nothing was sent, not even a probe, while the folder was missing.
    QVERIFY(m_sandbox.requests().isEmpty());

    QVERIFY(QDir().mkpath(chosen));
    // Puts the held tracks into the queue in one go. The folder has to exist by now, which is why
    // it is made first.
    d.queue.continueHeldDownloads();
    QCOMPARE(d.queue.downloads().size(), 2);
    QCOMPARE(d.queue.heldDownloadCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(d.queue.entryFor(*first)->status(), DownloadStatusCompleted, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(d.queue.entryFor(*second)->status(), DownloadStatusCompleted, kTimeoutMs);
    QCOMPARE(QFileInfo(d.queue.entryFor(*first)->localPath()).absolutePath(), chosen);
    // The complete listing, so neither a partial file nor a numbered copy was left behind.
    QCOMPARE(QDir(chosen).entryList(QDir::Files), QStringList({"Missing - One.mp3", "Missing - Two.mp3"}));

    // Dropped instead: the next ask comes again, nothing is made.
    QVERIFY(QDir(chosen).removeRecursively());
    const TBAudioItemPtr third = track("/audio/1002_20003.mp3", "Missing", "Three");
    d.queue.addDownloadFromAudioItem(third);
    // Two in all: the answer to the first question does not hold for a folder that goes missing
    // again.
    QCOMPARE(asked.size(), 2);
    d.queue.dropHeldDownloads();
    // The held track is forgotten and has no entry, so nothing starts by itself if the folder
    // comes back.
    QCOMPARE(d.queue.heldDownloadCount(), 0);
    QVERIFY(!d.queue.entryFor(*third));
}

// Supplies main() with the application object and event loop that the sockets, timers and QTRY_
// macros need. The .moc include after it is required because classes with Q_OBJECT are defined in
// this source file; without it their meta-object code would be missing at link time.
QTEST_MAIN(TestDownloads)
#include "tst_downloads.moc"
