/*
 * Checks tracks served as HLS: the choice between HLS and mp3, the playlist, and the key and
 * segments it points to. initTestCase starts a server with --delivery hls, collects eight track
 * addresses and keeps the playlist of track 10001. Key and segment addresses are derived from the
 * playlist address by swapping the file name and putting the token back in the query. The sound is
 * checked by letting ffmpeg read the stream and comparing its copy with the mp3 that the same
 * server offers under /audio. The tests that need another catalogue write one and run their own
 * server.
 */
#include "TBHlsReference.h"
#include "TBOneTrackCatalog.h"
#include "TBSandbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

// Tracks delivered as HLS the way VK does it: playlists, AES-128 keys and MPEG-TS segments made from the
// tracks' own mp3 files, over real sockets.
class TestSandboxHls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void deliveryModes_data();
    void deliveryModes();
    void playlistIsVkShaped();
    void ffmpegCopyGivesTheTracksFrames_data();
    void ffmpegCopyGivesTheTracksFrames();
    void everyAddressNeedsItsToken_data();
    void everyAddressNeedsItsToken();
    void rangesAndHead_data();
    void rangesAndHead();
    void faultsHitPlaylistsKeysAndSegments();
    void longTrackIsServedAsHls();

private:
    // Takes the sandbox as an argument so that tests with their own server can use it too.
    static QHash<qint64, QUrl> trackUrls(TBSandbox &sandbox, const QString &login, qint64 ownerId);
    QUrl segmentUrl(int sequence) const;

    TBSandbox m_sandbox; // --delivery hls
    QHash<qint64, QUrl> m_urls;
    QByteArray m_playlist; // of track 10001
};

QHash<qint64, QUrl> TestSandboxHls::trackUrls(TBSandbox &sandbox, const QString &login, qint64 ownerId) {
    QHash<qint64, QUrl> urls;
    // The login is passed as the password as well, so this works only for accounts where the two
    // are equal, such as "demo" and "bench".
    const QString token = sandbox.tokenFor(login, login);
    const QJsonArray items = sandbox
                                 .api("audio.get", {{"owner_id", QString::number(ownerId)},
                                                    {"count", "8"},
                                                    {"v", "5.24"},
                                                    {"access_token", token}})
                                 .value("response")
                                 .toObject()
                                 .value("items")
                                 .toArray();
    for (const QJsonValue &v : items)
        urls.insert(v.toObject().value("id").toInteger(), QUrl(v.toObject().value("url").toString()));
    // A failed sign-in or API call is not reported here. It shows as an empty or short map, which
    // callers notice by its size or by a failed fetch.
    return urls;
}

QUrl TestSandboxHls::segmentUrl(int sequence) const {
    const QUrl playlist = m_urls.value(10001);
    // resolved() replaces index.m3u8 with the segment name and drops the query, so the token has
    // to be added again. Sequence 2 turns /hls/1001_10001/index.m3u8 into
    // /hls/1001_10001/seg-2.ts. Numbering starts at 1, like the media sequence of the playlist.
    QUrl url = playlist.resolved(QUrl(QStringLiteral("seg-%1.ts").arg(sequence)));
    url.setQuery("extra=" + QUrlQuery(playlist).queryItemValue("extra"));
    return url;
}

void TestSandboxHls::initTestCase() {
    QVERIFY(m_sandbox.start({"--delivery", "hls"}));
    m_urls = trackUrls(m_sandbox, "demo", 1001);
    QCOMPARE(m_urls.size(), 8);
    const auto playlist = m_sandbox.fetch("GET", m_urls.value(10001));
    QCOMPARE(playlist.status, 200);
    m_playlist = playlist.body;
}

void TestSandboxHls::deliveryModes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<qint64>>("hlsTracks");
    // Tracks 1 and 2 say nothing, 3 says "hls", 4 says "mp3".
    QTest::newRow("catalogue") << QStringList{} << QList<qint64>{3};
    // The "mp3" and "hls" flags override what a track says for itself: here track 3 becomes mp3,
    // and in the next row track 4 becomes HLS.
    QTest::newRow("mp3") << QStringList{"--delivery", "mp3"} << QList<qint64>{};
    QTest::newRow("hls") << QStringList{"--delivery", "hls"} << QList<qint64>{1, 2, 3, 4};
    // Tracks 3 and 4 keep their own setting. The two silent tracks are split: 1 comes as mp3 and 2
    // as HLS.
    QTest::newRow("mixed") << QStringList{"--delivery", "mixed"} << QList<qint64>{2, 3};
}

void TestSandboxHls::deliveryModes() {
    QFETCH(QStringList, arguments);
    QFETCH(QList<qint64>, hlsTracks);
    QTemporaryDir dir;
    QJsonArray tracks;
    // A null entry leaves the "delivery" key out of the track altogether, which is the case the
    // flags decide. The list is indexed by id - 1.
    const char *says[] = {nullptr, nullptr, "hls", "mp3"};
    for (int id = 1; id <= 4; ++id) {
        QJsonObject track{{"id", id},       {"artist", "A"}, {"title", QString::number(id)},
                          {"duration", 19}, {"kbps", 64},    {"date", 1717000000 - id}};
        if (says[id - 1])
            track.insert("delivery", says[id - 1]);
        tracks.append(track);
    }
    const QJsonObject user{{"id", 1},          {"first_name", "B"},   {"last_name", "U"},
                           {"login", "bench"}, {"password", "bench"}, {"tracks", tracks}};
    QFile file(dir.filePath("catalog.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"app_id", 1}, {"users", QJsonArray{user}}}).toJson());
    // The catalogue must be completely written before the sandbox below starts with it.
    file.close();
    TBSandbox sandbox;
    QVERIFY(sandbox.start(QStringList{"--catalog", file.fileName()} + arguments));
    const QHash<qint64, QUrl> urls = trackUrls(sandbox, "bench", 1);
    QCOMPARE(urls.size(), 4);
    for (qint64 id = 1; id <= 4; ++id) {
        const QUrl url = urls.value(id);
        const bool hls = url.path().endsWith("/index.m3u8");
        // An address of some third form fails here and is not taken for mp3.
        QVERIFY2(hls || url.path().endsWith(".mp3"), qPrintable(url.toString()));
        QCOMPARE(hls, hlsTracks.contains(id));
        const auto answer = sandbox.fetch("GET", url);
        QCOMPARE(answer.status, 200);
        // The address and the content must agree: a playlist begins with this line, and an mp3
        // must not.
        QCOMPARE(answer.body.startsWith("#EXTM3U\n"), hls);
    }
}

void TestSandboxHls::playlistIsVkShaped() {
    const QUrl url = m_urls.value(10001);
    QCOMPARE(url.path(), QString("/hls/1001_10001/index.m3u8"));
    const QUrlQuery query(url);
    const QString token = query.queryItemValue("extra");
    QVERIFY(!token.isEmpty());
    QCOMPARE(query.queryItemValue("long_chunk"), QString("1"));

    // Trimming removes the final newline, which would otherwise leave an empty last line in place
    // of the end marker.
    const QList<QByteArray> lines = m_playlist.trimmed().split('\n');
    QCOMPARE(lines.first(), QByteArray("#EXTM3U"));
    QCOMPARE(lines.last(), QByteArray("#EXT-X-ENDLIST"));
    // With no IV in the key tag, this number sets the IVs: the first segment is decrypted with 1,
    // the second with 2. Another start value would make all encrypted segments unreadable.
    QVERIFY(m_playlist.contains("\n#EXT-X-MEDIA-SEQUENCE:1\n"));
    const QRegularExpression target("#EXT-X-TARGETDURATION:(\\d+)");
    const int targetDuration = target.match(QString::fromLatin1(m_playlist)).captured(1).toInt();
    QVERIFY(targetDuration >= 10 && targetDuration <= 11);

    double total = 0;
    QList<QByteArray> methods; // the method in force for each segment
    // A key tag holds for all segments after it until the next one, so the method is carried along
    // and noted at each #EXTINF line.
    QByteArray method;
    int relative = 0;
    int absolute = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.startsWith("#EXT-X-KEY:")) {
            // VK's form: no IV attribute, so the IV is the media sequence number.
            QVERIFY2(!line.contains("IV="), line.constData());
            // Any other method becomes "?", which makes the comparison of the whole list fail at
            // the end.
            method = line.contains("METHOD=AES-128") ? "AES-128"
                     : line.contains("METHOD=NONE")  ? "NONE"
                                                     : "?";
            // The key address must be absolute, in the playlist's own folder, and carry the
            // playlist's token. For METHOD=NONE there is no key to check.
            if (method == "AES-128")
                QVERIFY2(line.contains(
                             "URI=\"" +
                             url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFilename).toString().toLatin1() +
                             "key.pub?extra=" + token.toLatin1() + "\""),
                         line.constData());
        } else if (line.startsWith("#EXTINF:")) {
            // "#EXTINF:" has 8 characters, and the seconds run up to the comma. In
            // "#EXTINF:10.005," the comma is at 14, so 6 characters are read: 10.005.
            const double seconds = line.mid(8, line.indexOf(',') - 8).toDouble();
            // HLS compares the rounded duration with the target: with a target of 10, a segment of
            // 10.4 s is allowed and one of 10.5 s is not.
            QVERIFY(seconds > 0 && std::lround(seconds) <= targetDuration);
            total += seconds;
            // value() gives an empty string when #EXTINF is the last line, so a missing address
            // fails the next check and does not read past the list.
            const QByteArray uri = lines.value(i + 1);
            QVERIFY2(uri.endsWith(".ts?extra=" + token.toLatin1()), uri.constData());
            (uri.startsWith("http://") ? absolute : relative)++;
            methods.append(method);
        }
    }
    // 44 s: five segments, the fourth in the clear.
    QCOMPARE(methods, (QList<QByteArray>{"AES-128", "AES-128", "AES-128", "NONE", "AES-128"}));
    // Both forms of segment address must occur, so a client that reads this playlist has to handle
    // relative and absolute ones.
    QVERIFY(relative > 0 && absolute > 0);
    QVERIFY2(total >= 44 && total < 44.2, qPrintable(QString::number(total)));
}

void TestSandboxHls::ffmpegCopyGivesTheTracksFrames_data() {
    QTest::addColumn<qint64>("trackId");
    QTest::newRow("44 s, 320 kbps") << qint64(10001);
    QTest::newRow("44 s, 96 kbps") << qint64(10002);
    QTest::newRow("19 s, 64 kbps") << qint64(10005);
    QTest::newRow("95 s, 320 kbps") << qint64(10007);
}

// ffmpeg opens the playlist, fetches the keys, decrypts with the sequence numbers as IVs and copies the
// stream: what comes out is the track's own mp3 frame for frame, so nothing was re-encoded.
void TestSandboxHls::ffmpegCopyGivesTheTracksFrames() {
    QFETCH(qint64, trackId);
    const QByteArray copy = ffmpegMp3Copy(m_urls.value(trackId));
    QVERIFY(!copy.isEmpty());
    // The plain mp3 stays available under /audio even though this server hands out HLS addresses,
    // which gives a reference from the same source.
    const auto mp3 = m_sandbox.fetch("GET", m_sandbox.url(QStringLiteral("/audio/1001_%1.mp3").arg(trackId)));
    QCOMPARE(mp3.status, 200);
    // The sizes are compared first because a mismatch then prints two readable numbers. The
    // content check uses a plain QVERIFY, which reports no bytes.
    QCOMPARE(copy.size(), mpegAudioFrames(mp3.body).size());
    QVERIFY(copy == mpegAudioFrames(mp3.body));
}

void TestSandboxHls::everyAddressNeedsItsToken_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("playlist") << "index.m3u8";
    QTest::newRow("key") << "key.pub";
    QTest::newRow("segment") << "seg-1.ts";
}

void TestSandboxHls::everyAddressNeedsItsToken() {
    QFETCH(QString, name);
    // resolved() leaves the query out, so base is the address without a token, even for the
    // playlist itself.
    const QUrl base = m_urls.value(10001).resolved(QUrl(name));
    const QString token = QUrlQuery(m_urls.value(10001)).queryItemValue("extra");
    QUrl own = base;
    own.setQuery("extra=" + token);
    QUrl other = base;
    // A valid token of another track must be refused too: the token is tied to its track and not
    // just to the signed-in user.
    other.setQuery("extra=" + QUrlQuery(m_urls.value(10002)).queryItemValue("extra"));
    QCOMPARE(m_sandbox.fetch("GET", own).status, 200);
    QCOMPARE(m_sandbox.fetch("GET", base).status, 403);
    QCOMPARE(m_sandbox.fetch("GET", other).status, 403);
}

void TestSandboxHls::rangesAndHead_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contentType");
    QTest::newRow("playlist") << "index.m3u8" << QByteArray("application/vnd.apple.mpegurl");
    QTest::newRow("key") << "key.pub" << QByteArray("application/octet-stream");
    QTest::newRow("encrypted segment") << "seg-1.ts" << QByteArray("video/MP2T");
    QTest::newRow("clear segment") << "seg-4.ts" << QByteArray("video/MP2T");
}

void TestSandboxHls::rangesAndHead() {
    QFETCH(QString, name);
    QFETCH(QByteArray, contentType);
    QUrl url = m_urls.value(10001).resolved(QUrl(name));
    url.setQuery("extra=" + QUrlQuery(m_urls.value(10001)).queryItemValue("extra"));
    const auto whole = m_sandbox.fetch("GET", url);
    QCOMPARE(whole.status, 200);
    QCOMPARE(whole.header("Content-Type"), contentType);
    QCOMPARE(whole.header("Accept-Ranges"), QByteArray("bytes"));
    const qint64 size = whole.body.size();
    // The shortest file is the key, and "bytes=3-10" below has to fit inside it.
    QVERIFY(size >= 16);
    if (name == "key.pub")
        QCOMPARE(size, 16);
    // Encryption pads a segment to a multiple of 16 by adding 1 to 16 bytes, so the result is
    // never a whole number of 188-byte packets. Ten packets are 1880 bytes and become 1888, which
    // leaves 8 over. A clear segment is whole packets, so the left side is false for it.
    if (name.endsWith(".ts"))
        QCOMPARE(size % 16 == 0 && size % 188 != 0, name == "seg-1.ts"); // sealed, or plain TS packets

    const auto head = m_sandbox.fetch("HEAD", url);
    QCOMPARE(head.status, 200);
    QCOMPARE(head.header("Content-Length").toLongLong(), size);
    QVERIFY(head.body.isEmpty());

    const auto part = m_sandbox.fetch("GET", url, {{"Range", "bytes=3-10"}});
    QCOMPARE(part.status, 206);
    QCOMPARE(part.header("Content-Range"), "bytes 3-10/" + QByteArray::number(size));
    // Both ends of the range count, so 3 to 10 is 8 bytes.
    QCOMPARE(part.body, whole.body.mid(3, 8));
    const auto tail =
        m_sandbox.fetch("GET", url, {{"Range", "bytes=-5"}, {"If-Range", whole.header("ETag")}});
    QCOMPARE(tail.status, 206);
    QCOMPARE(tail.body, whole.body.right(5));
    // A tag that does not match cancels the range, and the answer is the whole file with 200
    // instead of the last five bytes.
    const auto changed = m_sandbox.fetch("GET", url, {{"Range", "bytes=-5"}, {"If-Range", "\"other\""}});
    QCOMPARE(changed.status, 200);
    QCOMPARE(changed.body, whole.body);
    QCOMPARE(m_sandbox.fetch("GET", url, {{"Range", "bytes=100000000-"}}).status, 416);
}

void TestSandboxHls::faultsHitPlaylistsKeysAndSegments() {
    const QUrl playlist = m_urls.value(10001);
    QUrl key = playlist.resolved(QUrl("key.pub"));
    key.setQuery(playlist.query());
    // All three rules go in with one command, and each works for one request. The fetches below
    // therefore come in pairs where the order matters: the first uses the rule up, the second must
    // be normal again.
    QVERIFY(m_sandbox.control(
        {{"faults",
          QJsonArray{
              QJsonObject{{"path", "/hls/*/key.pub"}, {"status", 403}, {"times", 1}},
              QJsonObject{{"path", "/hls/*/seg-2.ts"}, {"drop_after", 1000}, {"times", 1}},
              QJsonObject{{"path", "/hls/*/index.m3u8"}, {"content_type", "text/html"}, {"times", 1}}}}}));
    QCOMPARE(m_sandbox.fetch("GET", key).status, 403);
    QCOMPARE(m_sandbox.fetch("GET", key).status, 200);
    const auto cut = m_sandbox.fetch("GET", segmentUrl(2));
    // The connection closes after 1000 bytes of the announced length (Qt may or may not call it an error).
    QVERIFY(cut.body.size() <= 1000);
    // Either the client reports the broken transfer, or the announced length is greater than the
    // 1000 bytes at most that arrived. Both prove that the segment was cut.
    QVERIFY(cut.error != QNetworkReply::NoError || cut.header("Content-Length").toLongLong() > 1000);
    QCOMPARE(m_sandbox.fetch("GET", segmentUrl(2)).error, QNetworkReply::NoError);
    QCOMPARE(m_sandbox.fetch("GET", playlist).header("Content-Type"), QByteArray("text/html"));
    QCOMPARE(m_sandbox.fetch("GET", playlist).header("Content-Type"),
             QByteArray("application/vnd.apple.mpegurl"));
}

// Over an hour, joined from pieces: still cut into segments, and ffmpeg's copy is the whole file.
void TestSandboxHls::longTrackIsServedAsHls() {
    constexpr int duration = 3661;
    QTemporaryDir dir;
    const QString catalog = dir.filePath("catalog.json");
    QVERIFY(writeOneTrackCatalog(catalog, "Long", duration, 48));
    TBSandbox sandbox;
    QVERIFY(sandbox.start({"--catalog", catalog, "--delivery", "hls"}));
    // The catalogue holds one track with id 1 for owner 1, hence the name 1_1.mp3 further down. If
    // the track were missing, the empty address would fail at the status check.
    const QUrl url = trackUrls(sandbox, "bench", 1).value(1);
    const auto playlist = sandbox.fetch("GET", url);
    QCOMPARE(playlist.status, 200);
    // Cut every 10 seconds, 3661 seconds fill 366 segments and leave a short one at the end.
    QCOMPARE(playlist.body.count("#EXTINF:"), 367);
    const QByteArray copy = ffmpegMp3Copy(url);
    const auto mp3 = sandbox.fetch("GET", sandbox.url("/audio/1_1.mp3"));
    QCOMPARE(mp3.status, 200);
    // Compared with the whole file and not with its extracted frames: a joined track has no Info
    // frame, so the file consists of nothing but the frames that ffmpeg copies.
    QCOMPARE(copy.size(), mp3.body.size());
    QVERIFY(copy == mp3.body);
}

QTEST_GUILESS_MAIN(TestSandboxHls)
#include "tst_sandbox_hls.moc"
