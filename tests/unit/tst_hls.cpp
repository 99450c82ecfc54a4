/*
 * Checks playlist parsing, AES decryption, MPEG audio header reading and the size probe against
 * fixed inputs and two outside programs. The table-driven tests are pairs: a _data method lists
 * the rows, and the method of the same name runs once per row. Playlists go through
 * TBHlsPlaylist::parse(), which gives either segments with their keys and IVs or an error text.
 * The AES and probe tests start openssl and ffmpeg, which must be on the search path, ffmpeg with
 * libmp3lame. The tests share no state and may run in any order.
 */
#include "hls/TBAes128.h"
#include "hls/TBHlsPlaylist.h"
#include "hls/TBHlsProbe.h"
#include "hls/TBMpegAudioHeader.h"
#include "hls/TBMpegTsAudio.h"

#include <QProcess>
#include <QtTest>

// The pieces of HLS delivery that need no network: playlists, IVs, AES, MPEG audio headers, sizes.
class TestHls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void playlist();
    void refusedPlaylists_data();
    void refusedPlaylists();
    void nonMediaIsNamed_data();
    void nonMediaIsNamed();
    void aesAgreesWithOpenSslTool();
    void mpegHeaders_data();
    void mpegHeaders();
    void probeScanAgreesWithDemultiplexer_data();
    void probeScanAgreesWithDemultiplexer();
    void probedSize();
};

// Parses one playlist that mixes many cases: CRLF beside LF line ends, relative and absolute
// addresses, a key that stays in force over two segments, METHOD=NONE and an explicit IV.
// Numbering starts at 7, so the four segments are 7, 8, 9 and 10.
void TestHls::playlist() {
    const QByteArray text = "#EXTM3U\r\n#EXT-X-TARGETDURATION:11\n#EXT-X-MEDIA-SEQUENCE:7\n"
                            "#EXT-X-KEY:METHOD=AES-128,URI=\"https://k.example/key.pub?extra=a,b\"\n"
                            "#EXTINF:10.5,\nseg-7.ts?extra=x\n"
                            "#EXTINF:10,title\nhttps://cdn.example/s/seg-8.ts?extra=y\n"
                            "#EXT-X-KEY:METHOD=NONE\n#EXTINF:3.25,\n../up/seg-9.ts\n"
                            "#EXT-X-KEY:METHOD=AES-128,URI=\"/key2\",IV=0x0102\n#EXTINF:1,\nseg-10.ts\n"
                            "#EXT-X-ENDLIST\n";
    TBHlsPlaylist playlist;
    QString error;
    QVERIFY2(playlist.parse(text, QUrl("https://h.example/a/b/index.m3u8?extra=p"), &error),
             qPrintable(error));
    const auto &s = playlist.segments();
    QCOMPARE(s.size(), 4);
    // Addresses are resolved against the playlist's own: its file name goes, its query extra=p is
    // not passed on, and ../up/seg-9.ts climbs from /a/b/ to /a/up/.
    QCOMPARE(s.at(0).url, QUrl("https://h.example/a/b/seg-7.ts?extra=x"));
    QCOMPARE(s.at(1).url, QUrl("https://cdn.example/s/seg-8.ts?extra=y"));
    QCOMPARE(s.at(2).url, QUrl("https://h.example/a/up/seg-9.ts"));
    // The comma inside the quoted URI belongs to the address, so the attribute list can't simply
    // be split at commas.
    QCOMPARE(s.at(0).keyUrl, QUrl("https://k.example/key.pub?extra=a,b"));
    // The second segment has no key line of its own and keeps the key of the first; its IV still
    // differs, as it comes from the segment's number.
    QCOMPARE(s.at(1).keyUrl, s.at(0).keyUrl);
    QVERIFY(!s.at(2).encrypted());
    QCOMPARE(s.at(3).keyUrl, QUrl("https://h.example/key2"));
    // Without an IV attribute the IV is the media sequence number, big-endian.
    QCOMPARE(s.at(0).iv, QByteArray::fromHex("00000000000000000000000000000007"));
    QCOMPARE(s.at(1).iv, QByteArray::fromHex("00000000000000000000000000000008"));
    // A short IV is filled with zeros on the left to 16 bytes, so 0x0102 ends in 01 02.
    QCOMPARE(s.at(3).iv, QByteArray::fromHex("00000000000000000000000000000102"));
    QCOMPARE(s.at(3).sequence, qint64(10));
    QCOMPARE(playlist.totalDuration(), 24.75);
    // The size probe reads the first segment that needs no key.
    QCOMPARE(TBHlsProbe::segmentToRead(playlist).sequence, qint64(9));
    QVERIFY(TBHlsPlaylist::isPlaylistUrl(QUrl("https://h.example/a/index.m3u8?extra=1")));
    QVERIFY(!TBHlsPlaylist::isPlaylistUrl(QUrl("https://h.example/a/1.mp3?x=.m3u8")));
}

// Each row pairs a playlist that must be refused with a piece of the expected error text; a piece
// is enough, so the rest of the message may be reworded.
void TestHls::refusedPlaylists_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    QTest::newRow("web page") << QByteArray("<!DOCTYPE html><html>Access denied</html>") << "a web page";
    QTest::newRow("json") << QByteArray(R"({"error":"expired"})") << "JSON";
    QTest::newRow("empty") << QByteArray() << "an empty answer";
    QTest::newRow("master") << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlow.m3u8\n")
                            << "lists streams";
    QTest::newRow("sample-aes") << QByteArray(
                                       "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n#EXTINF:1,\na.ts\n")
                                << "SAMPLE-AES";
    QTest::newRow("no segments") << QByteArray("#EXTM3U\n#EXT-X-ENDLIST\n") << "no segments";
    QTest::newRow("key without address")
        << QByteArray("#EXTM3U\n#EXT-X-KEY:METHOD=AES-128\n#EXTINF:1,\na.ts\n") << "without an address";
    QTest::newRow("bad iv") << QByteArray(
                                   "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0xZZ\n#EXTINF:1,\na.ts\n")
                            << "bad IV";
    // The media sequence numbers the segments from the first one on, within the numbers there are.
    QTest::newRow("sequence after a segment")
        << QByteArray("#EXTM3U\n#EXTINF:1,\na.ts\n#EXT-X-MEDIA-SEQUENCE:1\n#EXTINF:1,\nb.ts\n")
        << "bad media sequence";
    QTest::newRow("negative sequence")
        << QByteArray("#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:-1\n#EXTINF:1,\na.ts\n") << "bad media sequence";
    QTest::newRow("sequence not a number")
        << QByteArray("#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:seven\n#EXTINF:1,\na.ts\n") << "bad media sequence";
    // 9223372036854775807 is the largest qint64. The first segment takes it, and the second would
    // need one more, which would overflow, so the playlist is refused rather than numbered with a
    // wrapped value.
    QTest::newRow("sequence runs out") << QByteArray("#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:9223372036854775807\n"
                                                     "#EXTINF:1,\na.ts\n#EXTINF:1,\nb.ts\n")
                                       << "run out";
    // Not a number passes a test for "negative"; neither it nor infinity is a duration.
    // Segments and keys are fetched from the web only: a playlist must not make the client read a file.
    QTest::newRow("file segment") << QByteArray("#EXTM3U\n#EXTINF:1,\nfile:///etc/passwd\n")
                                  << "segment is at file:///etc/passwd, not at an http or https address";
    QTest::newRow("file key") << QByteArray("#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"file:///k.bin\"\n"
                                            "#EXTINF:1,\na.ts\n")
                              << "key is at file:///k.bin, not at an http or https address";
    QTest::newRow("data segment") << QByteArray("#EXTM3U\n#EXTINF:1,\ndata:video/mp2t;base64,Rw==\n")
                                  << "not at an http or https address";
    QTest::newRow("ftp segment") << QByteArray("#EXTM3U\n#EXTINF:1,\nftp://h.example/a.ts\n")
                                 << "not at an http or https address";
    // With one slash after the colon the address has a scheme and a path but no host, so a check
    // of the scheme alone would let it through.
    QTest::newRow("segment without a host")
        << QByteArray("#EXTM3U\n#EXTINF:1,\nhttp:/a.ts\n") << "not at an http or https address";
    QTest::newRow("bad duration after a segment")
        << QByteArray("#EXTM3U\n#EXTINF:1,\na.ts\n#EXTINF:x,\nb.ts\n") << "bad segment duration";
    for (const char *value : {"nan", "NaN", "inf", "-inf", "1e400"})
        QTest::addRow("duration %s", value) << QByteArray("#EXTM3U\n#EXTINF:") + value + ",\na.ts\n"
                                            << "bad segment duration";
}

// Three things have to hold for each row: parse() returns false, the error names the reason, and
// no segments remain that a caller could go on to fetch. The last matters where a good segment
// comes before the bad line.
void TestHls::refusedPlaylists() {
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    TBHlsPlaylist playlist;
    QString error;
    QVERIFY(!playlist.parse(text, QUrl("https://h.example/index.m3u8"), &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY(playlist.segments().isEmpty());
}

void TestHls::nonMediaIsNamed_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("said");
    // What the body shows outweighs the type: this is a playlist although the type given is
    // audio/mpeg.
    QTest::newRow("playlist") << QByteArray("#EXTM3U\n#EXTINF") << QByteArray("audio/mpeg") << "a playlist";
    QTest::newRow("html by type") << QByteArray("whatever") << QByteArray("text/html; charset=utf-8")
                                  << "a web page";
    QTest::newRow("html by body") << QByteArray("  <html><body>") << QByteArray() << "a web page";
    QTest::newRow("json") << QByteArray("{\"a\":1}") << QByteArray() << "JSON";
    QTest::newRow("empty") << QByteArray() << QByteArray("audio/mpeg") << "an empty answer";
    QTest::newRow("plain text") << QByteArray("Not found") << QByteArray("text/plain") << "text";
    QTest::newRow("mpeg") << QByteArray("\xff\xfb\x90\x64", 4) << QByteArray("audio/mpeg") << QString();
    // The length is given because the bytes hold a NUL, at which a plain C string would end. G is
    // 0x47, the sync byte of a transport stream packet.
    QTest::newRow("ts") << QByteArray("G\x40\x00\x10", 4) << QByteArray("video/MP2T") << QString();
    QTest::newRow("text without a type")
        << QByteArray("Status 200 (sandbox fault)\n") << QByteArray() << "text";
}

void TestHls::nonMediaIsNamed() {
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, type);
    QFETCH(QString, said);
    QCOMPARE(TBHlsPlaylist::describeNonMedia(head, type), said);
    // From the type alone (a ciphertext may start with anything): only what the type says.
    const QString byType = TBHlsPlaylist::describeContentType(type);
    // The type may stay silent where the body speaks, as in the rows without a type, but it must
    // not contradict the combined answer.
    QVERIFY(byType.isEmpty() || byType == said);
    QVERIFY(TBHlsPlaylist::describeContentType("video/MP2T").isEmpty());
    QVERIFY(TBHlsPlaylist::describeContentType("application/octet-stream").isEmpty());
}

// What `openssl enc -aes-128-cbc` seals, TBAes128 opens, padding and all; a wrong key fails.
void TestHls::aesAgreesWithOpenSslTool() {
    const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray iv = TBHlsPlaylist::sequenceIv(258);
    QByteArray plain;
    // 1000 bytes are 62 whole blocks of 16 and 8 bytes more, so the padding adds 8 and the sealed
    // size is 1008.
    for (int i = 0; i < 1000; ++i)
        plain.append(char(i * 7));
    QProcess openssl;
    openssl.start("openssl", {"enc", "-aes-128-cbc", "-K", QString::fromLatin1(key.toHex()), "-iv",
                              QString::fromLatin1(iv.toHex())});
    openssl.write(plain);
    // Closing the channel is what tells openssl that the input has ended; without it the program
    // would wait for more and waitForFinished() would time out.
    openssl.closeWriteChannel();
    QVERIFY(openssl.waitForFinished());
    const QByteArray sealed = openssl.readAllStandardOutput();
    QCOMPARE(sealed.size(), 1008);
    QByteArray out;
    QVERIFY(TBAes128::decrypt(sealed, key, iv, &out));
    QCOMPARE(out, plain);
    // A prefix of 100 bytes holds six whole blocks, 96 bytes; the last 4 can't be opened and are
    // dropped. The padding sits at the end of the full text, so none is looked for here.
    QVERIFY(TBAes128::decryptPrefix(sealed.left(100), key, iv, &out));
    QCOMPARE(out, plain.left(96));
    QByteArray wrongKey = key;
    wrongKey[0] = 'x';
    // A wrong key usually breaks the padding, but now and then the last bytes look like valid
    // padding by chance; then the output must at least differ.
    QVERIFY(!TBAes128::decrypt(sealed, wrongKey, iv, &out) || out != plain);
    QVERIFY(!TBAes128::decrypt(sealed.left(1000), key, iv, &out)); // not whole blocks
}

// Frame lengths follow from 144 × bitrate / sample rate, rounded down, plus one byte when the
// padding bit is set; MPEG-2 layer III uses 72. For 128 kbps at 44100 Hz that is 417 + 1 = 418,
// for 64 kbps at 22050 Hz 208.
void TestHls::mpegHeaders_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("kbps");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("length");
    QTest::newRow("mpeg1 l3 320 32k") << QByteArray("\xff\xfb\xe8\x00", 4) << 320 << 32000 << 1440;
    QTest::newRow("mpeg1 l3 128 44.1k padded") << QByteArray("\xff\xfb\x92\x00", 4) << 128 << 44100 << 418;
    QTest::newRow("mpeg2 l3 64 22.05k") << QByteArray("\xff\xf3\x80\x00", 4) << 64 << 22050 << 208;
    QTest::newRow("mpeg1 l2 192 48k") << QByteArray("\xff\xfd\xa4\x00", 4) << 192 << 48000 << 576;
    // In this row the bitrate index is 0, in the next 15, and then the sample rate index is 3:
    // none gives a length, so all three fields are expected to be 0.
    QTest::newRow("free format") << QByteArray("\xff\xfb\x08\x00", 4) << 0 << 0 << 0;
    QTest::newRow("bad bitrate") << QByteArray("\xff\xfb\xf8\x00", 4) << 0 << 0 << 0;
    QTest::newRow("reserved rate") << QByteArray("\xff\xfb\x9c\x00", 4) << 0 << 0 << 0;
    QTest::newRow("no sync") << QByteArray("ID3\x04", 4) << 0 << 0 << 0;
}

void TestHls::mpegHeaders() {
    QFETCH(QByteArray, header);
    QFETCH(int, kbps);
    QFETCH(int, rate);
    QFETCH(int, length);
    const TBMpegAudioHeader parsed = TBMpegAudioHeader::parse(header, 0);
    QCOMPARE(parsed.kbps, kbps);
    QCOMPARE(parsed.sampleRate, rate);
    QCOMPARE(parsed.frameLength, length);
}

void TestHls::probeScanAgreesWithDemultiplexer_data() {
    QTest::addColumn<QStringList>("encoding");
    QTest::addColumn<int>("skipPackets");
    QTest::addColumn<int>("kbps"); // 0: no frame to be found
    const QStringList mp3 = {"-c:a", "libmp3lame", "-ar", "44100"};
    QTest::newRow("mp3 64") << (mp3 + QStringList{"-b:a", "64k"}) << 0 << 64;
    QTest::newRow("mp3 320") << (mp3 + QStringList{"-b:a", "320k"}) << 0 << 320;
    QTest::newRow("MPEG-2 layer III, 22050 Hz")
        << QStringList{"-c:a", "libmp3lame", "-ar", "22050", "-b:a", "32k"} << 0 << 32;
    QTest::newRow("layer II") << QStringList{"-c:a", "mp2", "-ar", "48000", "-b:a", "192k"} << 0 << 192;
    // The service tables every segment starts with, then an audio packet at the start of a PES.
    QTest::newRow("from the second packet: no SDT") << (mp3 + QStringList{"-b:a", "128k"}) << 1 << 128;
    // The tables come again every tenth of a second or so.
    QTest::newRow("from the third packet: a later PAT") << (mp3 + QStringList{"-b:a", "128k"}) << 2 << 128;
    QTest::newRow("AAC: no MPEG audio") << QStringList{"-c:a", "aac", "-b:a", "128k"} << 0 << 0;
}

// The size probe's own scan of a segment's first bytes finds the bitrate libavformat's demultiplexer
// and parser find in them.
void TestHls::probeScanAgreesWithDemultiplexer() {
    QFETCH(QStringList, encoding);
    QFETCH(int, skipPackets);
    QFETCH(int, kbps);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-f", "lavfi", "-i", "sine=duration=3"} +
                               encoding + QStringList{"-f", "mpegts", "pipe:1"});
    QVERIFY(ffmpeg.waitForFinished(60000));
    QCOMPARE(ffmpeg.exitCode(), 0);
    const QByteArray start = ffmpeg.readAllStandardOutput().mid(188 * skipPackets, TBHlsProbe::SegmentBytes);
    QVERIFY(start.size() == TBHlsProbe::SegmentBytes);
    QCOMPARE(TBHlsProbe::bitrateOf(start), kbps);
    QByteArray frames;
    QString error;
    // The return value isn't checked, as the AAC row yields no MPEG audio; the frames found, or
    // none, are judged by the next comparison.
    TBMpegTsAudio::extract(start, &frames, &error);
    QCOMPARE(TBMpegAudioHeader::first(frames).kbps, kbps);
    // Cut anywhere, the bytes give the same bitrate or none.
    for (qsizetype cut = 0; cut < start.size(); cut += 97) {
        const int found = TBHlsProbe::bitrateOf(start.left(cut));
        QVERIFY2(found == 0 || found == kbps, qPrintable(QString::number(cut)));
    }
}

// sizeFor() takes kbps and two durations in seconds and gives bytes: 320 × 1000 × 44.064 / 8 =
// 1762560. In the second case the longer duration is the other one: 128 × 1000 × 31 / 8 = 496000.
void TestHls::probedSize() {
    // Bitrate × the longer of the two durations / 8.
    QCOMPARE(TBHlsProbe::sizeFor(320, 44.064, 44), qint64(1762560));
    QCOMPARE(TBHlsProbe::sizeFor(128, 30.9, 31), qint64(496000));
    QCOMPARE(TBHlsProbe::sizeFor(320, 27000.0, 0), qint64(1080000000));
    // A playlist that claims ages tells no size rather than a wrapped one.
    QCOMPARE(TBHlsProbe::sizeFor(320, 2e300, 44), qint64(-1));
    QCOMPARE(TBHlsProbe::sizeFor(448, std::numeric_limits<double>::infinity(), 0), qint64(-1));
    // 16000 bytes a second for 1e15 seconds is 1.6e19, above the largest qint64 of about 9.2e18,
    // though the duration itself would fit.
    QCOMPARE(TBHlsProbe::sizeFor(128, 1e15, 0), qint64(-1));
    QCOMPARE(TBHlsProbe::sizeFor(128, -5.0, -3), qint64(0));
}

QTEST_GUILESS_MAIN(TestHls)
#include "tst_hls.moc"
