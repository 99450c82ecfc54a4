// Answers a hostile server can give: bodies without end or far longer than what was asked, to every
// reader of the shared client (API calls, GETs on either path, transfers) and to its callers (the HLS
// size probe, the HLS download, the cover cache, the sign-in's page); and HLS playlists whose segments or key
// are local files. Each request stops at its limit and fails; no local file is read.
#include "TBPngHeader.h"
#include "TBTestPlayer.h"

#include "account/TBSignIn.h"
#include "core/TBNetworkManager.h"
#include "downloads/TBHlsDownloadOperation.h"
#include "hls/TBHlsPlaylist.h"
#include "hls/TBHlsProbe.h"
#include "scrobble/TBListenBrainzClient.h"
#include "search/TBCoverCache.h"
#include "search/TBSearchRequests.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {

// The size of one write in the endless and announced answers. A hang-up shows when a write fails,
// so it is noticed at one of the next blocks.
constexpr size_t kChunk = 64 * 1024;
// What the server announces for an oversized answer: more than any limit.
constexpr size_t kAnnounced = 64 * 1024 * 1024;

// A loopback server whose answers never end or are far too long. It counts the endless answers whose
// client hung up.
class HostileServer {
public:
    // Sets up routes, thread pool and keep-alive first, then binds, and starts the listening
    // thread last. Handlers run on the server's threads and reach this object through the captured
    // `this`, so it must outlive the listening thread.
    HostileServer() {
        // Makes a route handler. `start` is captured by value because the content provider runs
        // after the handler has returned; `type` may stay a pointer since the callers pass string
        // literals.
        const auto endless = [this](const char *type, const std::string &start) {
            return [this, type, start](const httplib::Request &, httplib::Response &res) {
                // A chunked answer carries no Content-Length, so the client cannot refuse it from
                // the headers and has to count the bytes as they arrive.
                res.set_chunked_content_provider(type, [this, start](size_t offset, httplib::DataSink &sink) {
                    // The first block opens with `start`, so the answer looks like the picture,
                    // JSON or playlist it claims to be; later blocks are plain filler.
                    const std::string chunk =
                        offset == 0 ? start + std::string(kChunk, ' ') : std::string(kChunk, 'x');
                    if (!sink.write(chunk.data(), chunk.size())) {
                        // A failed write means the client closed the connection. Returning false
                        // ends the answer, so one dropped connection is counted once.
                        ++m_hungUp;
                        return false;
                    }
                    // The provider returns true without calling sink.done(), so the library asks
                    // for another block, and the answer goes on until the client leaves.
                    return true;
                });
            };
        };
        const auto announced = [](const char *type) {
            return [type](const httplib::Request &, httplib::Response &res) {
                // Here the length is sent in the headers: 64 MiB, which a client can refuse before
                // reading the body.
                res.set_content_provider(kAnnounced, type,
                                         [](size_t offset, size_t length, httplib::DataSink &sink) {
                                             // `length` is what is still owed. Capping it at one
                                             // block spreads the 64 MiB over 1024 writes and does
                                             // not overrun the announced length.
                                             const std::string chunk(std::min(length, kChunk), 'x');
                                             Q_UNUSED(offset);
                                             // A failed write ends the answer but is not counted
                                             // in m_hungUp, so tests cannot wait for a hang-up on
                                             // an announced answer.
                                             return sink.write(chunk.data(), chunk.size());
                                         });
            };
        };
        m_server.Get("/endless", endless("application/octet-stream", ""));
        // The bytes are the PNG signature, so the start of the body does not give it away as
        // something other than a picture.
        m_server.Get("/endless.png", endless("image/png", "\x89PNG\r\n\x1a\n"));
        // Not a text type, which the server would compress.
        m_server.Get("/authorize", endless("application/xhtml+xml; charset=utf-8", "<html>"));
        // A plain text type, which the server may compress: few bytes on the wire can then unpack
        // to many, and the limit has to hold for this form too.
        m_server.Get("/endless.txt", endless("text/plain", ""));
        m_server.Get("/endless.m3u8", endless("application/vnd.apple.mpegurl", "#EXTM3U\n"));
        // With a parameter the type is not one that the server compresses: it sends the bytes as they are.
        m_server.Post("/method/endless", endless("application/json; charset=utf-8", "{\"response\":\""));
        m_server.Post("/scrobble/1/submit-listens", endless("application/json", "{\"status\":\""));
        m_server.Get("/announced", announced("application/octet-stream"));
        m_server.Post("/method/announced", announced("application/json; charset=utf-8"));
        // A picture whose header claims 30000 × 30000 pixels, and a real one of 1200 × 900.
        m_server.Get("/bomb.png", [](const httplib::Request &, httplib::Response &res) {
            // 30000 × 30000 is 900 million pixels, about 3.6 GB at four bytes each, from a file of
            // a few bytes.
            res.set_content(pngWithHeaderOnly(30000, 30000).toStdString(), "image/png");
        });
        m_server.Get("/large.png", [](const httplib::Request &, httplib::Response &res) {
            QImage image(1200, 900, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "png");
            res.set_content(png.toStdString(), "image/png");
        });
        // Sends exactly as many bytes as the path says, so a test can stand on either side of a
        // limit: /exact/100000 fits a limit of 100000 and /exact/100001 is one byte too long.
        m_server.Get(R"(/exact/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
        });
        m_server.Get(R"(/list/([a-z-]+)\.m3u8)", [this](const httplib::Request &req, httplib::Response &res) {
            // The text is built for each request, so it names the local file set at that time, not
            // the one known when the route was registered.
            res.set_content(playlist(req.matches[1]), "application/vnd.apple.mpegurl");
        });
        // A search answer of far more tracks than asked for, each a file on this server.
        m_server.Post("/method/audio.search", [this](const httplib::Request &, httplib::Response &res) {
            std::string items;
            for (int i = 1; i <= kListedTracks; ++i) {
                // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
                // "literal" + std::string chains here.
                if (i > 1)
                    items += ',';
                items += "{\"id\":";
                items += std::to_string(i);
                items += ",\"owner_id\":1,\"artist\":\"A\",\"title\":\"T\",\"duration\":100,\"url\":\"http://"
                         "127.0.0.1:";
                // The port is read when the request comes. It was still 0 when this route was
                // registered.
                items += std::to_string(m_port);
                items += "/audio/";
                items += std::to_string(i);
                items += ".mp3\"}";
            }
            res.set_content("{\"response\":{\"count\":" + std::to_string(kListedTracks) + ",\"items\":[" +
                                items + "]}}",
                            "application/json; charset=utf-8");
        });
        m_server.Get(R"(/audio/\d+\.mp3)", [this](const httplib::Request &, httplib::Response &res) {
            // Counts requests, not distinct tracks, so asking twice for one track would show in
            // the total.
            ++m_trackRequests;
            res.set_content(std::string(1000, 'x'), "audio/mpeg");
        });
        // Every row leaves connections behind (endless answers the client gave up, kept-alive ones of
        // its access manager): enough threads, and kept-alive connections let go soon, so that the next
        // row's request is answered at once and a hang-up is seen while the row still waits for it.
        m_server.new_task_queue = [] { return new httplib::ThreadPool(64); };
        m_server.set_keep_alive_timeout(1);
        // Binding before the thread starts means m_port is set before a handler or url() can read
        // it, and it is not written again.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // listen_after_bind() blocks until stop() is called, hence a thread of its own.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    // stop() makes the listening call return so that join() can finish. Without the join,
    // destroying the still joinable std::thread would end the program.
    ~HostileServer() {
        m_server.stop();
        m_thread.join();
    }

    // `path` brings its own leading slash. An empty one gives the bare server address, which the
    // tests use as the client's base URL.
    QUrl url(const QString &path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }
    int hungUp() const { return m_hungUp; }
    int trackRequests() const { return m_trackRequests; }
    static constexpr int kListedTracks = 2000;
    // The local file that the "local-..." playlists name.
    void setLocalFile(const QString &path) {
        m_localFile = QUrl::fromLocalFile(path).toString().toStdString();
    }

private:
    // Builds a playlist of one segment in which `name` picks the hostile part. The key line comes
    // before the segment because in HLS a key applies to the segments after it.
    std::string playlist(const std::string &name) const {
        std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n";
        if (name == "endless-key")
            text += "#EXT-X-KEY:METHOD=AES-128,URI=\"/endless\"\n";
        if (name == "local-key")
            text += "#EXT-X-KEY:METHOD=AES-128,URI=\"" + m_localFile + "\"\n";
        text += "#EXTINF:10,\n";
        // The two key playlists fall through to the ten-byte segment, so the key is the one thing
        // in them that can make a client fail.
        text += name == "endless-segment" ? "/endless\n"
                : name == "local-segment" ? m_localFile + "\n"
                                          : "/exact/10\n";
        return text + "#EXT-X-ENDLIST\n";
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    // The counters are atomic because pool threads raise them while the test thread reads them.
    // They are not reset between rows, so a test that waits for a hang-up notes the count
    // beforehand.
    std::atomic_int m_hungUp = 0;
    std::atomic_int m_trackRequests = 0;
    std::string m_localFile;
};

// What the handlers of one request reported.
struct Outcome {
    // Counting calls instead of setting a flag lets a test tell success from failure and also see
    // that neither has happened yet. done() turns true at the first call of either kind.
    int successes = 0;
    int failures = 0;
    QByteArray body;
    TBError error;
    bool done() const { return successes + failures > 0; }
};

} // namespace

class TestHostileAnswers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clientReadsStopAtTheirLimit_data();
    void clientReadsStopAtTheirLimit();
    void probeStopsAtWhatItAsked_data();
    void probeStopsAtWhatItAsked();
    void hlsDownloadStopsAtItsLimits_data();
    void hlsDownloadStopsAtItsLimits();
    void coverStopsAtItsLimit();
    void coverKeptOnlyBounded_data();
    void coverKeptOnlyBounded();
    void signInPageStopsAtItsLimit();
    void searchKeepsTheCountAsked();
    void scrobbleAnswerStopsAtItsLimit();
    void localFilePlaylists_data();
    void localFilePlaylists();

private:
    // One server serves all the tests of this object, so its counters and open connections carry
    // over from row to row.
    HostileServer m_server;
};

// For "api" rows `path` is a method name, which the client places under /method/; for the others
// it is a path on the server. `refused` is false just for a body exactly as long as the limit,
// which must still be accepted.
void TestHostileAnswers::clientReadsStopAtTheirLimit_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("refused");
    // callMethod() is given no limit below, so these rows expect the client's default one.
    const qint64 api = TBNetworkManager::DefaultBodyLimit;
    QTest::newRow("api endless") << "api"
                                 << "endless" << api << true;
    QTest::newRow("api announced") << "api"
                                   << "announced" << api << true;
    // The same five answers go to each of the three other ways of reading, so a limit missing from
    // one of them fails under that row's name.
    for (const char *how : {"get", "small get", "transfer"}) {
        QTest::addRow("%s endless", how) << how << "/endless" << qint64(100000) << true;
        QTest::addRow("%s endless compressed", how) << how << "/endless.txt" << qint64(100000) << true;
        QTest::addRow("%s announced", how) << how << "/announced" << qint64(100000) << true;
        QTest::addRow("%s one byte over", how) << how << "/exact/100001" << qint64(100000) << true;
        QTest::addRow("%s at the limit", how) << how << "/exact/100000" << qint64(100000) << false;
    }
}

// Sends one request in the way the row names, gathers the result in `outcome` whichever way was
// taken, then checks it the same way for all of them.
void TestHostileAnswers::clientReadsStopAtTheirLimit() {
    QFETCH(QString, how);
    QFETCH(QString, path);
    QFETCH(qint64, limit);
    QFETCH(bool, refused);
    TBNetworkManager manager(m_server.url(QString()));
    // Noted before the request so the check at the end sees this row's own hang-up. That check is
    // for paths ending in "endless": /endless.txt and the announced answers are left out of it.
    const int hungUpBefore = m_server.hungUp();
    Outcome outcome;
    const auto failure = [&outcome](const TBError &error) {
        ++outcome.failures;
        outcome.error = error;
    };
    const auto data = [&outcome](const QByteArray &body) {
        ++outcome.successes;
        outcome.body = body;
    };
    // Used by the GET and transfer branches. The api branch passes the bare method name instead.
    const QUrl url = m_server.url(path);
    if (how == QLatin1String("api")) {
        manager.callMethod(
            path, {}, this, [&outcome](const QJsonObject &) { ++outcome.successes; }, failure);
    } else if (how == QLatin1String("get")) {
        manager.get(url, this, data, failure, {}, limit);
    } else if (how == QLatin1String("small get")) {
        manager.getSmall(url, this, data, failure, {}, TBNetworkManager::Lane::Queue, limit);
    } else {
        QNetworkRequest request(url);
        // A transfer takes its limit from the request, so it has to be set before startTransfer().
        TBNetworkManager::setBodyLimit(request, limit);
        QNetworkReply *reply = manager.startTransfer(request);
        connect(reply, &QNetworkReply::finished, this, [reply, &outcome] {
            // Code 0 stands for success here. The body is still in the reply then, so it is read
            // before deleteLater() is asked for.
            const TBError error = TBNetworkManager::errorFromReply(reply);
            if (error.code() != 0) {
                ++outcome.failures;
                outcome.error = error;
            } else {
                ++outcome.successes;
                outcome.body = reply->readAll();
            }
            reply->deleteLater();
        });
    }
    QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 30000);
    if (!refused) {
        // The whole body must arrive: a client that cut it short and called that success would
        // fail on the size.
        QCOMPARE(outcome.failures, 0);
        QCOMPARE(outcome.body.size(), limit);
        return;
    }
    QCOMPARE(outcome.successes, 0);
    // The same code is expected from the probe, the download and the sign-in below. The message
    // must also name the limit in bytes, such as 100000, which shows that the request's own limit
    // was applied.
    QCOMPARE(outcome.error.code(), -1103L);
    QVERIFY2(outcome.error.description.contains(QString::number(limit)),
             qPrintable(outcome.error.description));
    // The connection was dropped: the server stopped sending.
    if (path.endsWith(QLatin1String("endless")))
        QTRY_COMPARE_WITH_TIMEOUT(m_server.hungUp(), hungUpBefore + 1, 30000);
}

// One row for each thing an HLS reader fetches: the playlist, a segment and a key. In the last two
// the playlist itself is short and valid, so the reader gets as far as the endless part.
void TestHostileAnswers::probeStopsAtWhatItAsked_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("endless playlist") << "/endless.m3u8";
    QTest::newRow("endless segment") << "/list/endless-segment.m3u8";
    QTest::newRow("endless key") << "/list/endless-key.m3u8";
}

void TestHostileAnswers::probeStopsAtWhatItAsked() {
    QFETCH(QString, path);
    TBNetworkManager manager(m_server.url(QString()));
    Outcome outcome;
    TBHlsProbe::probe(
        &manager, m_server.url(path), 10, this,
        [&outcome](const TBHlsProbe::Result &) { ++outcome.successes; },
        [&outcome](const TBError &error) {
            ++outcome.failures;
            outcome.error = error;
        });
    QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 30000);
    QCOMPARE(outcome.successes, 0);
    QCOMPARE(outcome.error.code(), -1103L);
}

// The download has to withstand the same three answers as the probe, so it takes the probe's rows.
void TestHostileAnswers::hlsDownloadStopsAtItsLimits_data() {
    probeStopsAtWhatItAsked_data();
}

void TestHostileAnswers::hlsDownloadStopsAtItsLimits() {
    QFETCH(QString, path);
    TBNetworkManager manager(m_server.url(QString()));
    QTemporaryDir dir;
    const QString file = dir.filePath("Artist - Title.mp3");
    // The operation gets its network access through these two functions. Passing the manager's own
    // means its limits and error codes apply to the download as well.
    TBHlsDownloadOperation operation(
        m_server.url(path), file,
        [&manager](const QNetworkRequest &request) { return manager.startTransfer(request); },
        &TBNetworkManager::errorFromReply);
    // The spy is in place before start(), so the failure cannot be missed.
    QSignalSpy failed(&operation, &TBDownloadTransfer::failed);
    operation.start();
    QVERIFY(failed.wait(30000));
    QCOMPARE(failed.first().at(0).value<TBError>().code(), -1103L);
    // QFileInfo gives size 0 for a missing file as well as an empty one, so either is accepted as
    // long as no audio was left under the final name.
    QCOMPARE(QFileInfo(file).size(), 0);
}

void TestHostileAnswers::coverStopsAtItsLimit() {
    TBNetworkManager manager(m_server.url(QString()));
    QTemporaryDir dir;
    TBCoverCache cache([&manager] { return &manager; }, dir.path());
    QSignalSpy failed(&cache, &TBCoverCache::coverFailed);
    QSignalSpy ready(&cache, &TBCoverCache::coverReady);
    const int hungUpBefore = m_server.hungUp();
    // An empty answer means the cover is not in the cache yet; the fetch this starts reports later
    // through one of the two signals.
    QVERIFY(cache.cover(m_server.url("/endless.png").toString()).isEmpty());
    QVERIFY(failed.wait(30000));
    QCOMPARE(ready.count(), 0);
    // Nothing of the broken-off picture may stay in the cache.
    QCOMPARE(cache.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.hungUp(), hungUpBefore + 1, 30000);
}

// An invalid `kept` marks a picture that must be refused. Otherwise it is the size after scaling:
// 1200 × 900 brought down to 512 wide is 900 × 512 / 1200 = 384 high.
void TestHostileAnswers::coverKeptOnlyBounded_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("kept");
    QTest::newRow("bomb") << "/bomb.png" << QSize();
    QTest::newRow("large") << "/large.png" << QSize(512, 384);
}

void TestHostileAnswers::coverKeptOnlyBounded() {
    QFETCH(QString, path);
    QFETCH(QSize, kept);
    TBNetworkManager manager(m_server.url(QString()));
    QTemporaryDir dir;
    TBCoverCache cache([&manager] { return &manager; }, dir.path());
    QSignalSpy failed(&cache, &TBCoverCache::coverFailed);
    QSignalSpy ready(&cache, &TBCoverCache::coverReady);
    // Announced before the fetch because QtTest has to know of a message before it is logged. The
    // test also fails if the message does not come, so the refusal must be for the pixel count.
    if (!kept.isValid())
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("^Covers: refused: The cover is 30000×30000 pixels"));
    cache.cover(m_server.url(path).toString());
    QTRY_VERIFY_WITH_TIMEOUT(failed.count() + ready.count() > 0, 20000);
    if (!kept.isValid()) {
        QCOMPARE(ready.count(), 0);
        // A refused cover must leave no file behind, not even the bytes that were downloaded.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 0);
        return;
    }
    // What MPRIS and the notifications are handed: a small PNG made here, not the server's file.
    const QString file = ready.first().at(1).toString();
    QVERIFY(file.endsWith(QLatin1String(".png")));
    QCOMPARE(QImage(file).size(), kept);
}

void TestHostileAnswers::signInPageStopsAtItsLimit() {
    // The sign-in asks for the authorisation page to learn where it leads; an endless one fails it.
    TBTestPlayer player(m_server.url(QString()));
    TBSignIn signIn(&player);
    // Must come before login(), so that the page is asked of this server's /authorize route.
    signIn.setOAuthBaseUrl(m_server.url(QString()));
    const int hungUpBefore = m_server.hungUp();
    signIn.login();
    QTRY_VERIFY_WITH_TIMEOUT(!player.errors.isEmpty(), 30000);
    QCOMPARE(player.errors.first().error.code(), -1103L);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.hungUp(), hungUpBefore + 1, 30000);
}

void TestHostileAnswers::searchKeepsTheCountAsked() {
    // The search asks for the request limit's 300 tracks; the answer lists 2000.
    TBTestPlayer player(m_server.url(QString()));
    TBSearchRequests search(&player);
    // A fixed session, so the search can run without a sign-in.
    search.setSessionProvider([] {
        return TBSearchRequests::Session{true, QStringLiteral("1"), QStringLiteral("t")};
    });
    QSignalSpy finished(&search, &TBSearchRequests::searchFinished);
    // Connected before the search starts, since probes may finish while the test is still waiting
    // for the search itself.
    QSignalSpy probes(search.resultList(), &TBResultList::probeFinished);
    search.startSearchWithPhrase(QStringLiteral("anything"));
    QVERIFY(finished.wait(20000));
    QCOMPARE(search.resultList()->results().size(), 300);
    // One probe for each kept track, none for the others.
    QTRY_COMPARE_WITH_TIMEOUT(probes.size(), 300, 30000);
    // Counted on the server's side, so requests that reported nothing would show too. The plain
    // total works because no other test here asks for /audio/ files.
    QCOMPARE(m_server.trackRequests(), 300);
}

void TestHostileAnswers::scrobbleAnswerStopsAtItsLimit() {
    TBNetworkManager manager(m_server.url(QString()));
    TBListenBrainzClient client(&manager, m_server.url(QStringLiteral("/scrobble")));
    client.setToken(QStringLiteral("token"));
    const int hungUpBefore = m_server.hungUp();
    // Empty until the handler has run, which keeps "no answer yet" apart from every real outcome.
    std::optional<TBScrobbleService::Outcome> outcome;
    TBListen listen;
    listen.artist = QStringLiteral("A");
    listen.title = QStringLiteral("T");
    listen.durationSeconds = 100;
    listen.startedAt = 1700000000;
    client.submit({listen}, [&outcome](const TBScrobbleService::Outcome &done) { outcome = done; });
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 30000);
    // An endless answer is no answer: the listen is kept for later, and the connection dropped.
    QCOMPARE(outcome->kind, TBScrobbleService::Outcome::Kind::Later);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.hungUp(), hungUpBefore + 1, 30000);
}

// `what` is the word the error message uses for the refused part; it also decides which kind of
// local file the test creates.
void TestHostileAnswers::localFilePlaylists_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("what");
    QTest::newRow("segment") << "local-segment"
                             << "segment";
    QTest::newRow("key") << "local-key"
                         << "key";
}

// Puts a usable file on disk, has the playlist name it, and expects both the probe and the
// download to refuse it by its address. As the file is good, a failure to read or decode it cannot
// pass for the refusal.
void TestHostileAnswers::localFilePlaylists() {
    QFETCH(QString, name);
    QFETCH(QString, what);
    // A real segment of MPEG audio on disk, which a client that followed the playlist would take.
    QTemporaryDir dir;
    const QString local = dir.filePath(what == QLatin1String("key") ? "key.bin" : "segment.ts");
    if (what == QLatin1String("key")) {
        QFile key(local);
        QVERIFY(key.open(QIODevice::WriteOnly));
        // Sixteen bytes is the length of an AES-128 key, so the file would serve as one if it were
        // read.
        key.write(QByteArray(16, 'k'));
    } else {
        QProcess ffmpeg;
        // Needs ffmpeg with the MP3 encoder on the PATH. If it is missing, waitForFinished()
        // returns false and the test fails here, not later with a misleading message.
        ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1",
                                "-c:a", "libmp3lame", "-f", "mpegts", local});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
    }
    m_server.setLocalFile(local);
    const QUrl playlist = m_server.url(QStringLiteral("/list/%1.m3u8").arg(name));
    TBNetworkManager manager(m_server.url(QString()));

    Outcome probed;
    TBHlsProbe::probe(
        &manager, playlist, 1, this, [&probed](const TBHlsProbe::Result &) { ++probed.successes; },
        [&probed](const TBError &error) {
            ++probed.failures;
            probed.error = error;
        });
    QTRY_VERIFY_WITH_TIMEOUT(probed.done(), 30000);
    QCOMPARE(probed.successes, 0);
    const QString said = QStringLiteral("%1 is at %2, not at an http or https address")
                             .arg(what, QUrl::fromLocalFile(local).toDisplayString());
    QVERIFY2(probed.error.description.contains(said), qPrintable(probed.error.description));

    const QString file = dir.filePath("Artist - Title.mp3");
    TBHlsDownloadOperation operation(
        playlist, file, [&manager](const QNetworkRequest &request) { return manager.startTransfer(request); },
        &TBNetworkManager::errorFromReply);
    QSignalSpy failed(&operation, &TBDownloadTransfer::failed);
    // Watched as well, so that a download which reported both results would be caught.
    QSignalSpy succeeded(&operation, &TBDownloadTransfer::succeeded);
    operation.start();
    QVERIFY(failed.wait(30000));
    QCOMPARE(succeeded.count(), 0);
    QVERIFY2(failed.first().at(0).value<TBError>().description.contains(said),
             qPrintable(failed.first().at(0).value<TBError>().description));
    QCOMPARE(QFileInfo(file).size(), 0);
}

// Runs with a QCoreApplication, so no display is needed; QImage works without a GUI application.
QTEST_GUILESS_MAIN(TestHostileAnswers)
#include "tst_hostileanswers.moc"
