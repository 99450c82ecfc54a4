/*
 * Checks the mp3 files and pictures a sandbox serves: size, playing time, HEAD, byte ranges,
 * validators and 404 answers. initTestCase signs in, lists five tracks through audio.get and fills
 * the maps of addresses and durations, then downloads track 10003 as the reference for the range
 * tests. The other tests read this shared data and do not change it, so they do not depend on each
 * other. longTrackIsJoinedFromPieces writes its own catalogue and starts a second server. The two
 * tests of playing time need the soxi tool on the PATH.
 */
#include "TBOneTrackCatalog.h"
#include "TBSandbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

// Track files over real sockets: sizes that give true bitrates, real durations, HEAD, byte ranges,
// If-Range and ETag.
class TestSandboxFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sizeGivesBitrate_data();
    void sizeGivesBitrate();
    void fileLastsItsDuration();
    void longTrackIsJoinedFromPieces();
    void headMatchesGet();
    void range_data();
    void range();
    void ifRange_data();
    void ifRange();
    void etagIsStrongAndStable();
    void unknownFilesAreNotFound_data();
    void unknownFilesAreNotFound();
    void pictures();

private:
    // An id that audio.get did not list gives an empty address, so tests can use just the five
    // tracks found in initTestCase.
    QUrl trackUrl(qint64 trackId) const { return m_urls.value(trackId); }

    TBSandbox m_sandbox;
    // Addresses as the API gave them, keyed by track id and with the "extra" query still attached.
    QHash<qint64, QUrl> m_urls;
    QHash<qint64, int> m_durations;
    QByteArray m_whole; // the file of track 10003
};

void TestSandboxFiles::initTestCase() {
    QVERIFY(m_sandbox.start());
    const QString token = m_sandbox.tokenFor("demo", "demo");
    QVERIFY(!token.isEmpty());
    const QJsonObject answer = m_sandbox.api(
        "audio.get", {{"owner_id", "1001"}, {"count", "5"}, {"v", "5.24"}, {"access_token", token}});
    const QJsonArray items = answer.value("response").toObject().value("items").toArray();
    QCOMPARE(items.size(), 5);
    for (const QJsonValue &v : items) {
        const QJsonObject item = v.toObject();
        const QUrl url(item.value("url").toString());
        QVERIFY2(url.query().startsWith("extra="), qPrintable(url.toString()));
        m_urls.insert(item.value("id").toInteger(), url);
        m_durations.insert(item.value("id").toInteger(), item.value("duration").toInt());
    }
    const auto whole = m_sandbox.fetch("GET", trackUrl(10003));
    QCOMPARE(whole.status, 200);
    m_whole = whole.body;
    // Keeps the offsets used by the range tests, the largest being 1048, well inside the file.
    QVERIFY(m_whole.size() > 100000);
}

void TestSandboxFiles::sizeGivesBitrate_data() {
    QTest::addColumn<qint64>("trackId");
    QTest::addColumn<qint64>("kbps");
    QTest::newRow("320") << qint64(10001) << qint64(320);
    QTest::newRow("96") << qint64(10002) << qint64(96);
    QTest::newRow("128") << qint64(10003) << qint64(128);
    QTest::newRow("192") << qint64(10004) << qint64(192);
    QTest::newRow("64") << qint64(10005) << qint64(64);
}

void TestSandboxFiles::sizeGivesBitrate() {
    QFETCH(qint64, trackId);
    QFETCH(qint64, kbps);
    // The address without its query part, as the client probes it.
    const QUrl url = trackUrl(trackId).adjusted(QUrl::RemoveQuery);
    const auto head = m_sandbox.fetch("HEAD", url);
    QCOMPARE(head.status, 200);
    QCOMPARE(head.header("Content-Type"), QByteArray("audio/mpeg"));
    const qint64 size = head.header("Content-Length").toLongLong();
    const qint64 duration = m_durations.value(trackId);
    // Guards the division below: an id missing from the map would give 0.
    QVERIFY(duration > 0);
    // Bytes per second become kbps, rounded down to a step of 32, which absorbs a little extra
    // data in the file. With 16,100 bytes a second, 128.8 is cut to 128, and 128 / 32 * 32 stays
    // 128. A file slightly too small drops a whole step: 15,900 gives 127, then 3 * 32 = 96.
    QCOMPARE(((size / duration) * 8 / 1000 / 32) * 32, kbps);
}

void TestSandboxFiles::fileLastsItsDuration() {
    QTemporaryDir dir;
    const QString path = dir.filePath("track.mp3");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(m_whole);
    // Closing writes out the buffered bytes before soxi opens the file.
    file.close();
    QProcess soxi;
    soxi.start("soxi", {"-D", path});
    // Also false when soxi cannot be started, so a machine without the tool fails here and not at
    // the comparison of seconds.
    QVERIFY(soxi.waitForFinished());
    const double seconds = soxi.readAllStandardOutput().trimmed().toDouble();
    // An mp3 adds a few frames of encoder delay and padding.
    QVERIFY2(seconds >= m_durations.value(10003) && seconds < m_durations.value(10003) + 0.2,
             qPrintable(QString::number(seconds)));
}

// Past an hour a track is joined from pieces: still one constant-bitrate
// stream without an Info frame that would claim the first piece's length.
void TestSandboxFiles::longTrackIsJoinedFromPieces() {
    // One hour and 61 seconds, just past the length at which tracks are joined.
    constexpr int duration = 3661;
    QTemporaryDir dir;
    const QString catalog = dir.filePath("catalog.json");
    QVERIFY(writeOneTrackCatalog(catalog, "Long", duration, 48));
    TBSandbox sandbox;
    QVERIFY(sandbox.start({"--catalog", catalog}));
    const QString token = sandbox.tokenFor("bench", "bench");
    QVERIFY(!token.isEmpty());
    const QJsonArray items =
        sandbox.api("audio.get", {{"owner_id", "1"}, {"v", "5.24"}, {"access_token", token}})
            .value("response")
            .toObject()
            .value("items")
            .toArray();
    QCOMPARE(items.size(), 1);
    const auto whole = sandbox.fetch("GET", QUrl(items.first().toObject().value("url").toString()));
    QCOMPARE(whole.status, 200);
    // 48 kbps at 32 kHz: frames of exactly 216 bytes, each with its sync word.
    QVERIFY(whole.body.size() >= qint64(duration) * 6000);
    // A Layer III frame here holds 1152 samples, 36 ms at 32 kHz, and 6000 bytes a second for 36
    // ms make 216 bytes. A remainder would mean a tag or a cut frame somewhere in the file.
    QCOMPARE(whole.body.size() % 216, 0);
    // The fixed step checks the joints as well: one stray byte between two pieces would put all
    // later frames out of place. Reading at + 1 stays in bounds because the size is a multiple of
    // 216.
    for (qsizetype at = 0; at < whole.body.size(); at += 216) {
        // The sync word is eleven set bits: a full 0xff and the top three bits of the next byte.
        QVERIFY2(quint8(whole.body.at(at)) == 0xff && (quint8(whole.body.at(at + 1)) & 0xe0) == 0xe0,
                 qPrintable(QString::number(at)));
    }
    // Searches the whole body, since any of the joined pieces could have brought such a frame
    // along, not just the first.
    QVERIFY(!whole.body.contains("Info") && !whole.body.contains("Xing"));
    const QString path = dir.filePath("long.mp3");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(whole.body);
    file.close();
    QProcess soxi;
    soxi.start("soxi", {"-D", path});
    QVERIFY(soxi.waitForFinished());
    const double seconds = soxi.readAllStandardOutput().trimmed().toDouble();
    // Each piece adds a few frames of encoder delay and padding.
    QVERIFY2(seconds >= duration && seconds < duration + 2, qPrintable(QString::number(seconds)));
}

void TestSandboxFiles::headMatchesGet() {
    const auto head = m_sandbox.fetch("HEAD", trackUrl(10003));
    QCOMPARE(head.status, 200);
    QVERIFY(head.body.isEmpty());
    QCOMPARE(head.header("Content-Length").toLongLong(), qint64(m_whole.size()));
    QCOMPARE(head.header("Accept-Ranges"), QByteArray("bytes"));
    QVERIFY(!head.header("ETag").isEmpty());
    QVERIFY(!head.header("Last-Modified").isEmpty());
}

void TestSandboxFiles::range_data() {
    QTest::addColumn<QString>("range"); // SIZE stands for the file size
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("first"); // -1: the whole file
    QTest::addColumn<qint64>("last");  // -1: the last byte
    QTest::newRow("from offset to end") << "bytes=1048-" << 206 << qint64(1048) << qint64(-1);
    QTest::newRow("closed range") << "bytes=0-99" << 206 << qint64(0) << qint64(99);
    QTest::newRow("end past the size") << "bytes=100-99999999" << 206 << qint64(100) << qint64(-1);
    // A negative first value counts from the end: range() turns -50 into size - 50, and the last
    // byte stays the end of the file.
    QTest::newRow("suffix") << "bytes=-50" << 206 << qint64(-50) << qint64(-1);
    // Offsets start at 0, so SIZE is one past the last byte and leaves nothing to send. For the
    // 416 rows, first and last are not read.
    QTest::newRow("starting at the size") << "bytes=SIZE-" << 416 << qint64(0) << qint64(0);
    QTest::newRow("several are ignored") << "bytes=0-1,5-6" << 200 << qint64(-1) << qint64(-1);
    // cpp-httplib refuses a header it cannot parse before the sandbox sees the request.
    QTest::newRow("reversed") << "bytes=5-2" << 416 << qint64(0) << qint64(0);
    QTest::newRow("other unit") << "items=0-5" << 416 << qint64(0) << qint64(0);
}

void TestSandboxFiles::range() {
    QFETCH(QString, range);
    QFETCH(int, status);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    const qint64 size = m_whole.size();
    const auto r = m_sandbox.fetch("GET", trackUrl(10003),
                                   {{"Range", range.toLatin1().replace("SIZE", QByteArray::number(size))}});
    QCOMPARE(r.status, status);
    if (status == 416) {
        // The other 416 rows are refused by the HTTP library before the sandbox can add its
        // Content-Range, so only this row can check it.
        if (range.startsWith("bytes=SIZE"))
            QCOMPARE(r.header("Content-Range"), "bytes */" + QByteArray::number(size));
        return;
    }
    if (status == 200) {
        QCOMPARE(r.body, m_whole);
        QVERIFY(r.header("Content-Range").isEmpty());
        return;
    }
    // Both ends are inclusive. For "bytes=-50" this gives size - 50 to size - 1, and to - from + 1
    // is the 50 bytes expected.
    const qint64 from = first < 0 ? size + first : first;
    const qint64 to = last < 0 ? size - 1 : last;
    QCOMPARE(r.header("Content-Range"), "bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) +
                                            '/' + QByteArray::number(size));
    QCOMPARE(r.header("Content-Length").toLongLong(), to - from + 1);
    QCOMPARE(r.body, m_whole.mid(from, to - from + 1));
}

void TestSandboxFiles::ifRange_data() {
    QTest::addColumn<QString>("validator"); // ETAG and DATE stand for the file's own
    QTest::addColumn<int>("status");
    QTest::newRow("own etag") << "ETAG" << 206;
    QTest::newRow("other etag") << "\"something-else\"" << 200;
    // If-Range needs a strong match. The W/ prefix makes the tag weak, so even the file's own tag
    // brings the whole file.
    QTest::newRow("weak own etag") << "W/ETAG" << 200;
    QTest::newRow("own date") << "DATE" << 206;
    QTest::newRow("other date") << "Mon, 01 Jan 2001 00:00:00 GMT" << 200;
}

void TestSandboxFiles::ifRange() {
    QFETCH(QString, validator);
    QFETCH(int, status);
    // The file's own validators are read from the server at run time and put in place of the words
    // ETAG and DATE; other values are sent as written.
    const auto head = m_sandbox.fetch("HEAD", trackUrl(10003));
    QByteArray value = validator.toLatin1();
    value.replace("ETAG", head.header("ETag"));
    value.replace("DATE", head.header("Last-Modified"));
    const auto r = m_sandbox.fetch("GET", trackUrl(10003), {{"Range", "bytes=1000-"}, {"If-Range", value}});
    QCOMPARE(r.status, status);
    QCOMPARE(r.body, status == 206 ? m_whole.mid(1000) : m_whole);
}

void TestSandboxFiles::etagIsStrongAndStable() {
    const QByteArray first = m_sandbox.fetch("HEAD", trackUrl(10003)).header("ETag");
    // A strong tag begins with a quote, while a weak one would begin with W/.
    QVERIFY(first.startsWith('"') && first.endsWith('"'));
    QCOMPARE(m_sandbox.fetch("GET", trackUrl(10003)).header("ETag"), first);
    QVERIFY(m_sandbox.fetch("HEAD", trackUrl(10001)).header("ETag") != first);
}

void TestSandboxFiles::unknownFilesAreNotFound_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("no such track") << "/audio/1001_99999999.mp3";
    QTest::newRow("not a track name") << "/audio/whatever";
    // The encoded slash keeps "..%2Fcatalog.json" a single path segment on the client side.
    // Decoded, it points one folder above the pictures.
    QTest::newRow("outside the picture folder") << "/images/..%2Fcatalog.json";
    QTest::newRow("no such picture") << "/images/nothing.png";
}

void TestSandboxFiles::unknownFilesAreNotFound() {
    QFETCH(QString, path);
    QCOMPARE(m_sandbox.fetch("GET", m_sandbox.url(path)).status, 404);
}

void TestSandboxFiles::pictures() {
    const auto r = m_sandbox.fetch("GET", m_sandbox.url("/images/avatar-1001.png"));
    QCOMPARE(r.status, 200);
    QCOMPARE(r.header("Content-Type"), QByteArray("image/png"));
    // The start of the PNG signature. P is not a hex digit, so the escape ends after 89.
    QVERIFY(r.body.startsWith("\x89PNG"));
}

QTEST_GUILESS_MAIN(TestSandboxFiles)
#include "tst_sandbox_files.moc"
