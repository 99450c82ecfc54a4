// What the player, the size probe and the download trust: a track server on loopback over TLS with a
// self-signed certificate is refused by all three, the same server with a certificate of a local
// authority that the test trusts (TUNEBOX_TLS_CA_FILE) is taken; and the player, like the probe and the
// download, takes an HLS playlist's segments only from the web, never a local file that it names.
#include "core/TBNetworkManager.h"
#include "core/TBTlsTrust.h"
#include "downloads/TBDownloadTransfer.h"
#include "hls/TBHlsProbe.h"
#include "player/TBMpvEngine.h"
#include "player/TBPlaybackItem.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <memory>
#include <thread>

using Status = TBPlaybackItem::Status;

namespace {

// True only for a clean end with exit code 0 within 60 seconds. A program that cannot be started
// makes waitForFinished() return false, so a missing openssl or ffmpeg fails the QVERIFY around
// the call.
bool run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// An unreadable file gives the same empty array as an empty one, so a caller that depends on the
// bytes has to check them, as initTestCase() does for the mp3.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A track server on its own thread: an mp3 file, and HLS playlists of one segment, clear or encrypted,
// whose segment or key is on the server ("web", "web-key") or a local file ("local", "local-key",
// "local-encrypted": the encrypted segment).
class TrackServer {
public:
    // The byte arrays are bodies the server sends; the strings are paths on disk that are never
    // served, only written into playlists as file URLs.
    struct Files {
        QByteArray mp3, segment, encryptedSegment, key;
        QString localSegment, localKey, localEncryptedSegment;
    };
    // Registers the routes, binds, and only then starts the thread, so url() has its port as soon
    // as the constructor returns. The server passed in is borrowed and has to outlive this object.
    TrackServer(httplib::Server *server, const Files &files) : m_server(server) {
        const auto serve = [this](const char *path, const QByteArray &body, const char *type) {
            // Body and type are captured by value because the handler runs long after the
            // constructor's arguments are gone. The type is a bare pointer, which is enough for
            // the string literals passed below.
            m_server->Get(path, [body, type](const httplib::Request &, httplib::Response &res) {
                res.set_content(body.toStdString(), type);
            });
        };
        serve("/track.mp3", files.mp3, "audio/mpeg");
        serve("/seg.ts", files.segment, "video/MP2T");
        serve("/enc.ts", files.encryptedSegment, "video/MP2T");
        serve("/key.bin", files.key, "application/octet-stream");
        const std::string localSegment = QUrl::fromLocalFile(files.localSegment).toString().toStdString();
        const std::string localKey = QUrl::fromLocalFile(files.localKey).toString().toStdString();
        const std::string localEncrypted =
            QUrl::fromLocalFile(files.localEncryptedSegment).toString().toStdString();
        // One route makes all the playlists: "/web-key.m3u8" gives the name "web-key". An unknown
        // name is not refused; it falls through to the local key and "enc.ts", the same text as
        // "local-key", so a misspelt row would still get a playlist.
        m_server->Get(R"(/([a-z-]+)\.m3u8)", [=](const httplib::Request &req, httplib::Response &res) {
            const std::string name = req.matches[1];
            // The key line below carries no IV, so the player derives it from the media sequence
            // number. The 1 here therefore has to match the -iv value that initTestCase() encrypts
            // with.
            std::string text =
                "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:1\n";
            // Only "web" and "local" are clear. "local-encrypted" gets the local key as well as
            // the local segment, so nothing but its playlist comes from the server.
            if (name != "web" && name != "local")
                text +=
                    "#EXT-X-KEY:METHOD=AES-128,URI=\"" + (name == "web-key" ? "key.bin" : localKey) + "\"\n";
            text += "#EXTINF:1.0,\n";
            // The bare names are relative and resolve against the playlist's own address, so they
            // stay on the same server and scheme. The local ones are absolute file URLs.
            text += name == "web"               ? "seg.ts"
                    : name == "local"           ? localSegment
                    : name == "local-encrypted" ? localEncrypted
                                                : "enc.ts";
            res.set_content(text + "\n#EXT-X-ENDLIST\n", "application/vnd.apple.mpegurl");
        });
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
    }
    // stop() makes listen_after_bind() return, which lets the join end. Destroying a thread that
    // is still joinable would terminate the program.
    ~TrackServer() {
        m_server->stop();
        m_thread.join();
    }
    QUrl url(const QString &path, const QString &scheme = QStringLiteral("https")) const {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_port).arg(path));
    }

private:
    httplib::Server *m_server;
    std::thread m_thread;
    int m_port = 0;
};

} // namespace

// The three servers start once and serve the same content to every test; they differ only in how a
// client reaches them. Each test function takes its rows from the _data() function of its name.
class TestStreamTrust : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void player_data();
    void player();
    void probe_data();
    void probe();
    void download_data();
    void download();
    void playerTakesNoLocalFile_data();
    void playerTakesNoLocalFile();

private:
    void addServers();
    TrackServer *server(const QString &which) const;
    // The status the player's item settles in for the address, and why it failed.
    Status play(const QUrl &url, QString *why);

    // Holds certificates, keys and audio, and must last through all tests because the playlists
    // name files in it. Declared first, it is removed last.
    QTemporaryDir m_dir;
    // The httplib servers are declared before the TrackServers that borrow them, so that they are
    // also destroyed after them.
    std::unique_ptr<httplib::SSLServer> m_trustedTls;
    std::unique_ptr<httplib::SSLServer> m_selfSignedTls;
    std::unique_ptr<httplib::Server> m_plain;
    std::unique_ptr<TrackServer> m_trusted;
    std::unique_ptr<TrackServer> m_selfSigned;
    std::unique_ptr<TrackServer> m_web;
    QByteArray m_mp3;
};

void TestStreamTrust::initTestCase() {
    QVERIFY(m_dir.isValid());
    const auto path = [this](const char *name) { return m_dir.filePath(QLatin1String(name)); };
    // A local authority and a server certificate it signed for 127.0.0.1; a self-signed one for the same.
    const QStringList key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    // CA:TRUE and keyCertSign are what allow this certificate to act as an issuer; without them
    // the server certificate signed below would not verify.
    QVERIFY(run("openssl", QStringList{"req", "-x509"} + key +
                               QStringList{"-days", "1", "-subj", "/CN=Tunebox test authority", "-addext",
                                           "basicConstraints=critical,CA:TRUE", "-addext",
                                           "keyUsage=critical,keyCertSign,cRLSign", "-keyout", path("ca.key"),
                                           "-out", path("ca.pem")}));
    QVERIFY(run("openssl", QStringList{"req"} + key +
                               QStringList{"-subj", "/CN=127.0.0.1", "-keyout", path("server.key"), "-out",
                                           path("server.csr")}));
    // The names come from a file because "openssl x509 -req" does not by default copy extensions
    // from the request. Closing it flushes the text before openssl reads it.
    QFile extensions(path("server.ext"));
    QVERIFY(extensions.open(QIODevice::WriteOnly));
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    extensions.close();
    QVERIFY(run("openssl", {"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey",
                            path("ca.key"), "-CAcreateserial", "-days", "1", "-extfile", path("server.ext"),
                            "-out", path("server.pem")}));
    // Carries the same names as the signed certificate, so a refusal comes from the missing
    // authority and not from a wrong host name.
    QVERIFY(run("openssl", QStringList{"req", "-x509"} + key +
                               QStringList{"-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                                           "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout",
                                           path("self.key"), "-out", path("self.pem")}));
    // One second of MPEG audio, as a file and as a transport-stream segment.
    QVERIFY(run("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", "-c:a",
                           "libmp3lame", path("track.mp3")}));
    QVERIFY(run("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", "-c:a",
                           "libmp3lame", "-f", "mpegts", path("segment.ts")}));
    // The segment encrypted with a key of 16 bytes, its IV the media sequence number 1.
    QFile keyFile(path("key.bin"));
    QVERIFY(keyFile.open(QIODevice::WriteOnly));
    // Written as 16 raw bytes, the form in which a playlist's key is fetched. It has to equal the
    // -K value of the encryption below.
    keyFile.write(QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"));
    keyFile.close();
    // The local copy of the key has an extension the demuxer takes for media, as a hostile playlist's would.
    QVERIFY(QFile::copy(path("key.bin"), path("key.ts")));
    // With key and IV given outright, openssl writes no salt header, and its default padding is
    // the one HLS expects, so the output can be served as a segment unchanged.
    QVERIFY(run("openssl", {"enc", "-aes-128-cbc", "-K", "000102030405060708090a0b0c0d0e0f", "-iv",
                            "00000000000000000000000000000001", "-in", path("segment.ts"), "-out",
                            path("encrypted.ts")}));
    m_mp3 = readFile(path("track.mp3"));
    QVERIFY(!m_mp3.isEmpty());

    // Every client made from here on trusts the local authority instead of the system's.
    qputenv(TBTlsTrust::caFileVariable, QFile::encodeName(path("ca.pem")));
    // The null output lets mpv play on a machine without a sound device. It is set before play()
    // makes the first engine.
    qputenv(TBMpvEngine::audioOutputVariable, "null");
    // Comes last because the servers load the certificates and audio made above.
    addServers();
}

void TestStreamTrust::addServers() {
    const auto path = [this](const char *name) { return m_dir.filePath(QLatin1String(name)).toStdString(); };
    TrackServer::Files files;
    files.mp3 = m_mp3;
    files.segment = readFile(m_dir.filePath("segment.ts"));
    files.encryptedSegment = readFile(m_dir.filePath("encrypted.ts"));
    files.key = readFile(m_dir.filePath("key.bin"));
    files.localSegment = m_dir.filePath("segment.ts");
    // The same bytes as the key on the server. If the player did open this file, decryption would
    // succeed and the item would play, so the "local-key" row can fail only over where the key
    // lies.
    files.localKey = m_dir.filePath("key.ts");
    files.localEncryptedSegment = m_dir.filePath("encrypted.ts");
    m_trustedTls =
        std::make_unique<httplib::SSLServer>(path("server.pem").c_str(), path("server.key").c_str());
    m_selfSignedTls =
        std::make_unique<httplib::SSLServer>(path("self.pem").c_str(), path("self.key").c_str());
    // False when the certificate or key could not be loaded, which would otherwise show up later
    // as connection errors in every TLS row.
    QVERIFY(m_trustedTls->is_valid());
    QVERIFY(m_selfSignedTls->is_valid());
    m_plain = std::make_unique<httplib::Server>();
    m_trusted = std::make_unique<TrackServer>(m_trustedTls.get(), files);
    m_selfSigned = std::make_unique<TrackServer>(m_selfSignedTls.get(), files);
    m_web = std::make_unique<TrackServer>(m_plain.get(), files);
}

// Stops and joins the threads while the httplib servers still exist. Resetting an empty pointer
// does nothing, so this also works after a setup that ended early.
void TestStreamTrust::cleanupTestCase() {
    m_trusted.reset();
    m_selfSigned.reset();
    m_web.reset();
}

// Any name other than "trusted" gives the self-signed server. The plain one is not reachable from
// here; its test uses m_web directly.
TrackServer *TestStreamTrust::server(const QString &which) const {
    return which == QLatin1String("trusted") ? m_trusted.get() : m_selfSigned.get();
}

// Both results are copied out before the engine, which is local, goes away. If nothing settles in
// time the status stays Unknown, which matches neither expected outcome, so a stall is not
// mistaken for a refusal.
Status TestStreamTrust::play(const QUrl &url, QString *why) {
    TBMpvEngine engine;
    engine.setNetworkTimeout(10);
    auto *item = new TBPlaybackItem(url, &engine);
    engine.replaceCurrentItem(item);
    QSignalSpy changed(item, &TBPlaybackItem::statusChanged);
    // The spy is attached after the item was handed to the engine, so the status may already have
    // changed. Waiting then would sit out the whole 20 seconds for a signal that has passed.
    if (item->status() == Status::Unknown)
        changed.wait(20000);
    *why = item->errorString();
    return item->status();
}

void TestStreamTrust::player_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("taken");
    // Two addresses on two servers make four rows. The playlist rows also cover the segment, which
    // is fetched over the same TLS server.
    for (const char *path : {"/track.mp3", "/web.m3u8"}) {
        QTest::addRow("trusted %s", path) << "trusted" << path << true;
        QTest::addRow("self-signed %s", path) << "self-signed" << path << false;
    }
}

void TestStreamTrust::player() {
    QFETCH(QString, which);
    QFETCH(QString, path);
    QFETCH(bool, taken);
    QString why;
    const Status status = play(server(which)->url(path), &why);
    if (taken) {
        QCOMPARE(status, Status::ReadyToPlay);
        return;
    }
    QCOMPARE(status, Status::Failed);
    // The failure names the certificate.
    QVERIFY2(why.contains(QLatin1String("certificate"), Qt::CaseInsensitive), qPrintable(why));
}

// The same rows and column names as for the player, so all three clients are held to one table; a
// row added there runs here and in download() too.
void TestStreamTrust::probe_data() {
    player_data();
}

void TestStreamTrust::probe() {
    QFETCH(QString, which);
    QFETCH(QString, path);
    QFETCH(bool, taken);
    TBNetworkManager network(server(which)->url(QString()));
    bool done = false;
    TBHeadResponse response;
    TBError error;
    // Either callback ends the wait below. The error keeps its default value unless the failure
    // callback ran, which is why success is checked as code 0.
    TBHlsProbe::probeTrack(
        &network, server(which)->url(path), 1, this,
        [&](const TBHeadResponse &answer) {
            response = answer;
            done = true;
        },
        [&](const TBError &failure) {
            error = failure;
            done = true;
        });
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    if (taken) {
        QCOMPARE(error.code(), 0L);
        QVERIFY(response.expectedContentLength > 0);
    } else {
        // The same code that download() expects, so the probe and the download have to report a
        // refused certificate alike.
        QCOMPARE(error.code(), -1200L);
    }
}

void TestStreamTrust::download_data() {
    player_data();
}

void TestStreamTrust::download() {
    QFETCH(QString, which);
    QFETCH(QString, path);
    QFETCH(bool, taken);
    TBNetworkManager network(server(which)->url(QString()));
    QTemporaryDir folder;
    const QString file = folder.filePath("Artist - Title.mp3");
    // The lambda holds the network manager by reference; it is declared before the transfer and so
    // outlives it.
    std::unique_ptr<TBDownloadTransfer> transfer(TBDownloadTransfer::create(
        server(which)->url(path), file,
        [&network](const QNetworkRequest &request) { return network.startTransfer(request); },
        &TBNetworkManager::errorFromReply));
    // Both spies are attached before start(), so an outcome signalled during that call is counted
    // too.
    QSignalSpy succeeded(transfer.get(), &TBDownloadTransfer::succeeded);
    QSignalSpy failed(transfer.get(), &TBDownloadTransfer::failed);
    transfer->start();
    QTRY_VERIFY_WITH_TIMEOUT(succeeded.count() + failed.count() > 0, 20000);
    if (taken) {
        QCOMPARE(failed.count(), 0);
        QVERIFY(QFileInfo(file).size() > 0);
    } else {
        QCOMPARE(succeeded.count(), 0);
        // first() is valid here: the wait saw at least one signal and none was a success.
        QCOMPARE(failed.first().at(0).value<TBError>().code(), -1200L);
        // QFileInfo gives size 0 for a missing file too, so this holds whether the refused
        // transfer left an empty file or none.
        QCOMPARE(QFileInfo(file).size(), 0);
    }
}

// The two web rows show that the clear and the encrypted playlist are playable as such; without
// them a broken segment or key would make the three local rows pass for the wrong reason.
void TestStreamTrust::playerTakesNoLocalFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taken");
    QTest::newRow("segment on the web") << "web" << true;
    QTest::newRow("key on the web") << "web-key" << true;
    QTest::newRow("local segment") << "local" << false;
    QTest::newRow("local key") << "local-key" << false;
    QTest::newRow("local encrypted segment") << "local-encrypted" << false;
}

void TestStreamTrust::playerTakesNoLocalFile() {
    // The same segment and key play from the web, but not from a file that a playlist names.
    QFETCH(QString, name);
    QFETCH(bool, taken);
    QString why;
    // Plain http keeps certificates out of it, so the rows differ only in where segment and key
    // lie.
    const Status status = play(m_web->url(QStringLiteral("/%1.m3u8").arg(name), "http"), &why);
    QVERIFY2(status == (taken ? Status::ReadyToPlay : Status::Failed), qPrintable(why));
}

QTEST_GUILESS_MAIN(TestStreamTrust)
#include "tst_streamtrust.moc"
