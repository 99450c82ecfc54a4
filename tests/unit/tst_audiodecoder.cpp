/*
 * Feeds the audio decoder hand-written answers of the VK API and checks the tracks, counts, ids
 * and covers it reads from them, with most of the weight on malformed input. There are two routes
 * to the same result: one decodes a parsed QJsonObject, the other works on the raw bytes and may
 * refuse, leaving the answer to its caller. Most tables pin down the first route, and
 * bytesDecodeAsParsed() then holds the second one to it, answer by answer. The helpers build the
 * JSON, and a fixture notes whether an item list was reached and which tracks came out of it.
 */
#include "core/TBAudioItem.h"
#include "search/TBAudioDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace {

// Invalid JSON and JSON whose top level is not an object both come out as an empty object, so a
// broken answer reaches the decoder looking like "{}".
QJsonObject parse(const QByteArray &json) {
    return QJsonDocument::fromJson(json).object();
}

// Builds one complete track whose texts and address are derived from its id. The extra text is
// spliced in before the closing brace, so it has to start with a comma. The address carries a
// query that decoding is expected to drop.
QByteArray audio(int id, const QByteArray &extra = {}) {
    return "{\"id\":" + QByteArray::number(id) + ",\"owner_id\":-7,\"artist\":\"A" + QByteArray::number(id) +
           "\",\"title\":\"T" + QByteArray::number(id) + "\",\"duration\":200,\"url\":\"http://cs1/" +
           QByteArray::number(id) + ".mp3?extra=z\"" + extra + "}";
}

QByteArray listAnswer(const QByteArray &items) {
    return "{\"response\":{\"count\":100,\"items\":[" + items + "]}}";
}

// Wall posts with attachments and shared posts of every wrong kind, and tracks 5 and 6.
QByteArray oddWallPosts() {
    // The first post has an object where the list of attachments belongs. The second mixes null,
    // an audio attachment without a track, and tracks that are an array or null with the good
    // track 5. The third has a null post_type and still counts as a post, because track 6 in its
    // shared post is expected.
    return listAnswer(R"({"post_type":"post","attachments":{"type":"audio"}},
        {"post_type":"post","attachments":[null,{"type":"audio"},{"type":"audio","audio":[1]},
                                           {"type":"audio","audio":null},{"type":7},
                                           {"type":"audio","audio":)" +
                      audio(5) + R"(}],"copy_history":{"attachments":[]}},
        {"post_type":null,"copy_history":[null,5,{"attachments":"x"},
                                          {"attachments":[{"type":"audio","audio":)" +
                      audio(6) + "}]}]}");
}

QStringList ids(const QList<TBAudioItemPtr> &items) {
    QStringList out;
    for (const auto &item : items)
        out << item->vkID();
    return out;
}

// Decodings as the search's requests make them: the lists that reached their
// items (after which the requests narrow the client and probe) and the tracks
// of those lists, which are probed.
struct Fixture {
    int listed = 0;
    QStringList probed;

    // The flag tells an answer with an empty list of items from one without a list. Both return no
    // tracks, so the return value alone can't show the difference.
    QList<TBAudioItemPtr> decode(const QJsonObject &answer, qsizetype maximumItems = -1) {
        bool hasList = false;
        const QList<TBAudioItemPtr> items =
            TBAudioDecoder::audioItemsFromJSON(answer, maximumItems, &hasList);
        note(hasList, items);
        return items;
    }
    // Returns whether the decoder took the bytes. The result is noted even after a refusal, so a
    // refused answer that still reported a list or left tracks behind would show up in the
    // fixture.
    bool decode(const QByteArray &answer, QList<TBAudioItemPtr> *items, qint32 *count,
                qsizetype maximumItems = -1) {
        bool hasList = false;
        const bool took = TBAudioDecoder::audioItemsFromAnswer(answer, items, count, maximumItems, &hasList);
        note(hasList, *items);
        return took;
    }
    // An empty list raises the count of lists but adds no ids, which is why the two are kept
    // apart.
    void note(bool hasList, const QList<TBAudioItemPtr> &items) {
        if (!hasList)
            return;
        ++listed;
        probed << ids(items);
    }
};

} // namespace

class TestAudioDecoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesAudioList();
    void readsFieldsOfOneItem_data();
    void readsFieldsOfOneItem();
    void decodesWallPostWithSharedPost();
    void answerShapes_data();
    void answerShapes();
    void errorAnswerGivesEmptyList();
    void totalCount_data();
    void totalCount();
    void vkId_data();
    void vkId();
    void coverOfTheAlbum_data();
    void coverOfTheAlbum();
    void tracksShareTheirCommonTexts();
    void textsBeyondAsciiKeepNoSpareRoom();
    void bytesDecodeAsParsed_data();
    void bytesDecodeAsParsed();
    void keepsAtMostTheTracksAsked_data();
    void keepsAtMostTheTracksAsked();
};

void TestAudioDecoder::decodesAudioList() {
    Fixture f;
    const QJsonObject answer = parse(listAnswer(audio(11) + "," + audio(12) + "," + audio(13)));
    const QList<TBAudioItemPtr> items = f.decode(answer);

    QCOMPARE(ids(items), QStringList({"11", "12", "13"}));
    const TBAudioItem &first = *items.first();
    QCOMPARE(first.artist(), QString("A11"));
    QCOMPARE(first.title(), QString("T11"));
    QCOMPARE(first.duration(), qint64(200));
    // The query "?extra=z" that the helper appends is gone.
    QCOMPARE(first.url(), QString("http://cs1/11.mp3"));
    QCOMPARE(first.ownerId(), QString("-7"));
    QCOMPARE(first.size(), qint64(0));
    QCOMPARE(first.kbps(), qint64(0));
    QCOMPARE(first.addedToVK(), false);

    QCOMPARE(f.listed, 1);
    QCOMPARE(f.probed, QStringList({"11", "12", "13"}));

    // Every decoding that reaches the items is a list, even an empty one.
    QVERIFY(f.decode(parse(listAnswer(""))).isEmpty());
    QCOMPARE(f.listed, 2);
}

void TestAudioDecoder::readsFieldsOfOneItem_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QString>("vkID");
    QTest::addColumn<QString>("ownerId");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("artist");

    const QString u = "http://cs1/a/file.mp3";
    QTest::newRow("plain")
        << QByteArray(
               R"({"id":5,"owner_id":1,"duration":245,"url":"http://cs1/a/file.mp3?extra=abc","artist":"X"})")
        << qint64(245) << "5"
        << "1" << u << "X";
    QTest::newRow("url without query")
        << QByteArray(R"({"id":5,"url":"http://cs1/a/file.mp3"})") << qint64(0) << "5"
        << "" << u << "";
    // Everything from the first question mark on is dropped, so "?a=1?b=2" goes as a whole and not
    // just its last part.
    QTest::newRow("url cut at the first ?")
        << QByteArray(R"({"url":"http://cs1/a/file.mp3?a=1?b=2"})") << qint64(0) << ""
        << "" << u << "";
    // A playlist address keeps its query. What decides is the ending of the path: in the next row
    // ".m3u8" occurs only inside the query, and the address is cut like that of any file.
    QTest::newRow("hls playlist keeps its query")
        << QByteArray(R"({"url":"http://cs1/s/v1/ac/x/index.m3u8?extra=abc&long_chunk=1"})") << qint64(0)
        << ""
        << ""
        << "http://cs1/s/v1/ac/x/index.m3u8?extra=abc&long_chunk=1"
        << "";
    QTest::newRow("m3u8 only in the query is a file")
        << QByteArray(R"({"url":"http://cs1/a/file.mp3?next=index.m3u8"})") << qint64(0) << ""
        << "" << u << "";
    // Cutting at the question mark leaves nothing, so the track ends up without an address.
    QTest::newRow("url only a query") << QByteArray(R"({"url":"?extra=1"})") << qint64(0) << ""
                                      << ""
                                      << ""
                                      << "";
    QTest::newRow("url not a string") << QByteArray(R"({"url":17})") << qint64(0) << ""
                                      << ""
                                      << ""
                                      << "";
    QTest::newRow("all keys missing") << QByteArray("{}") << qint64(0) << ""
                                      << ""
                                      << ""
                                      << "";
    QTest::newRow("all keys null")
        << QByteArray(R"({"id":null,"owner_id":null,"duration":null,"url":null,"artist":null})") << qint64(0)
        << ""
        << ""
        << ""
        << "";
    // A duration given as text is not converted, in contrast to ids, where digit texts are
    // accepted.
    QTest::newRow("duration as text") << QByteArray(R"({"duration":"245"})") << qint64(0) << ""
                                      << ""
                                      << ""
                                      << "";
    // The fraction is cut off and not rounded, so 245.9 gives 245 and not 246.
    QTest::newRow("duration fraction cut") << QByteArray(R"({"duration":245.9})") << qint64(245) << ""
                                           << ""
                                           << ""
                                           << "";
    // This is 2 to the power of 32, outside the signed 32-bit range, and the duration falls back
    // to 0. The row below holds the largest value that is still kept.
    QTest::newRow("duration beyond 32 bits") << QByteArray(R"({"duration":4294967296})") << qint64(0) << ""
                                             << ""
                                             << ""
                                             << "";
    QTest::newRow("duration at 32-bit maximum")
        << QByteArray(R"({"duration":2147483647})") << qint64(2147483647) << ""
        << ""
        << ""
        << "";
    QTest::newRow("duration as object") << QByteArray(R"({"duration":{"s":1}})") << qint64(0) << ""
                                        << ""
                                        << ""
                                        << "";
    QTest::newRow("ids as digit texts")
        << QByteArray(R"({"id":"456","owner_id":"-20"})") << qint64(0) << "456"
        << "-20"
        << ""
        << "";
    // An id that arrives as text is checked but not converted. Going through a number would turn
    // "007" into "7" and "-0" into "0".
    QTest::newRow("id texts kept as given")
        << QByteArray(R"({"id":"007","owner_id":"-0"})") << qint64(0) << "007"
        << "-0"
        << ""
        << "";
    // Twenty digits don't fit into 64 bits, yet the text passes because it is never turned into a
    // number. The same size written as a JSON number is refused in the row "id beyond 64 bits".
    QTest::newRow("id text beyond 64 bits")
        << QByteArray(R"({"id":"99999999999999999999"})") << qint64(0) << "99999999999999999999"
        << ""
        << ""
        << "";
    QTest::newRow("negative id") << QByteArray(R"({"id":-5})") << qint64(0) << "-5"
                                 << ""
                                 << ""
                                 << "";
    // A text has to be an optional minus sign followed by digits. "45a" has a letter and "-" has
    // no digit, so both ids stay empty.
    QTest::newRow("ids as other texts") << QByteArray(R"({"id":"45a","owner_id":"-"})") << qint64(0) << ""
                                        << ""
                                        << ""
                                        << "";
    // 9007199254740993 is 2 to the power of 53 plus 1, the first whole number a double can't hold.
    // Read as a double it would become 9007199254740992 and name another track.
    QTest::newRow("ids beyond 53 bits exact")
        << QByteArray(R"({"id":9007199254740993,"owner_id":-9007199254740993})") << qint64(0)
        << "9007199254740993"
        << "-9007199254740993"
        << ""
        << "";
    QTest::newRow("id beyond 64 bits") << QByteArray(R"({"id":18446744073709551616})") << qint64(0) << ""
                                       << ""
                                       << ""
                                       << "";
    // A fraction is no id and gives an empty text, whereas 0 is a valid number and must come out
    // as "0", not as missing.
    QTest::newRow("id fraction") << QByteArray(R"({"id":1.5,"owner_id":0})") << qint64(0) << ""
                                 << "0"
                                 << ""
                                 << "";
    // What counts is the value, not the notation: 1e3 is a whole number and reads as "1000".
    QTest::newRow("id whole float") << QByteArray(R"({"id":1e3})") << qint64(0) << "1000"
                                    << ""
                                    << ""
                                    << "";
    QTest::newRow("id as array, artist as number")
        << QByteArray(R"({"id":[1],"artist":12})") << qint64(0) << ""
        << ""
        << ""
        << "";
    QTest::newRow("artist with non-ASCII")
        << QByteArray("{\"artist\":\"\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe\"}") << qint64(0) << ""
        << ""
        << "" << QString::fromUtf8("Кино");
}

void TestAudioDecoder::readsFieldsOfOneItem() {
    QFETCH(QByteArray, json);
    Fixture f;
    const QJsonObject object = parse(json);
    // A typo in a row would parse to an empty object and then pass as a track with all its keys
    // missing. Only the row that is literally "{}" may be empty.
    QVERIFY2(!object.isEmpty() || json == "{}", "row must be valid JSON");

    const TBAudioItemPtr item = TBAudioDecoder::audioItemFromJSONItem(object);
    QVERIFY(item);
    QTEST(item->duration(), "duration");
    QTEST(item->vkID(), "vkID");
    QTEST(item->ownerId(), "ownerId");
    QTEST(item->url(), "url");
    QTEST(item->artist(), "artist");
    QCOMPARE(item->size(), qint64(0));
    QCOMPARE(item->kbps(), qint64(0));
    QVERIFY(!item->addedToVK());
    QVERIFY(item->coverUrl().isEmpty()); // none of these has an album
}

// The post's own tracks come first and those of the shared post after them. The photo has a
// duration, but its attachment type keeps it from being taken for a track.
void TestAudioDecoder::decodesWallPostWithSharedPost() {
    Fixture f;
    const QByteArray post = R"({"id":900,"post_type":"post","attachments":[
            {"type":"audio","audio":)" +
                            audio(1) + R"(},
            {"type":"photo","photo":{"id":3,"duration":9}},
            {"type":"audio","audio":)" +
                            audio(2) + R"(}],
        "copy_history":[{"id":901,"post_type":"post","attachments":[{"type":"audio","audio":)" +
                            audio(3) + "}]}]}";
    const QList<TBAudioItemPtr> items = f.decode(parse(listAnswer(post)));
    QCOMPARE(ids(items), QStringList({"1", "2", "3"}));
    QCOMPARE(items.at(2)->url(), QString("http://cs1/3.mp3"));
    QCOMPARE(f.probed, QStringList({"1", "2", "3"}));
}

void TestAudioDecoder::answerShapes_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("expected");
    // Tells whether the decoder should report that it reached the list of items, which is not the
    // same as finding tracks in it.
    QTest::addColumn<bool>("narrowed");

    QTest::newRow("not JSON") << QByteArray("<html>") << QStringList() << false;
    QTest::newRow("array answer") << QByteArray("[1,2]") << QStringList() << false;
    QTest::newRow("null answer") << QByteArray("null") << QStringList() << false;
    // The bytes 0xFF and 0xFE never occur in UTF-8. One bad text costs the whole answer, not just
    // the artist or the track that holds it.
    QTest::newRow("invalid UTF-8 rejects the answer")
        << listAnswer("{\"id\":1,\"duration\":1,\"artist\":\"a\xff\xfe\"}") << QStringList() << false;
    // At 4000 levels the parser gives up, and the otherwise good track is lost with the answer.
    // The next row shows that 200 levels in an unknown key do no harm.
    QTest::newRow("too deeply nested")
        << listAnswer(audio(1, ",\"x\":" + QByteArray(4000, '[') + QByteArray(4000, ']'))) << QStringList()
        << false;
    QTest::newRow("nested a little") << listAnswer(
                                            audio(1, ",\"x\":" + QByteArray(200, '[') + QByteArray(200, ']')))
                                     << QStringList({"1"}) << true;
    QTest::newRow("response null") << QByteArray(R"({"response":null})") << QStringList() << false;
    QTest::newRow("response array") << QByteArray(R"({"response":[5,{"duration":1}]})") << QStringList()
                                    << false;
    // A response object alone is not a list: without an array under "items" nothing is reported as
    // reached, even though a count is there.
    QTest::newRow("no items") << QByteArray(R"({"response":{"count":5}})") << QStringList() << false;
    QTest::newRow("items an object") << QByteArray(R"({"response":{"items":{"duration":1}}})")
                                     << QStringList() << false;
    // An element of the list counts as a track if it has the key "duration", whatever the value.
    // So id 4 with a null duration is kept, id 3 without the key is dropped, and the track inside
    // the nested array is not looked for.
    QTest::newRow("elements of every kind") << listAnswer("null,7,\"x\",[" + audio(1) + "]," + audio(2) +
                                                          ",{\"id\":3},{\"duration\":null,\"id\":4}")
                                            << QStringList({"2", "4"}) << true;
    QTest::newRow("odd wall posts") << oddWallPosts() << QStringList({"5", "6"}) << true;
}

void TestAudioDecoder::answerShapes() {
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, expected);
    QFETCH(bool, narrowed);
    Fixture f;
    const QList<TBAudioItemPtr> items = f.decode(parse(answer));
    QCOMPARE(ids(items), expected);
    QCOMPARE(f.listed, narrowed ? 1 : 0);
    QCOMPARE(f.probed, expected);
}

void TestAudioDecoder::errorAnswerGivesEmptyList() {
    // An answer carrying an error is left to the caller, who reports it.
    Fixture f;
    const QByteArray answer = R"({"error":{"error_code":5,"error_msg":"User authorization failed"},
                                  "response":{"items":[)" +
                              audio(1) + "]}}";
    // The count starts at an impossible value and the answer does hold a good track next to the
    // error. The error has to win: the decoder refuses, and no track may leak out.
    QList<TBAudioItemPtr> items;
    qint32 count = -1;
    QVERIFY(!f.decode(answer, &items, &count));
    QVERIFY(items.isEmpty());
    QCOMPARE(f.listed, 0);
    QVERIFY(f.probed.isEmpty());
}

void TestAudioDecoder::totalCount_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<qint32>("count");
    QTest::newRow("count") << QByteArray(R"({"response":{"count":6012,"items":[]}})") << 6012;
    QTest::newRow("no response") << QByteArray(R"({"error":{}})") << 0;
    QTest::newRow("no count") << QByteArray(R"({"response":{"items":[]}})") << 0;
    QTest::newRow("response array") << QByteArray(R"({"response":[12]})") << 0;
    QTest::newRow("count as text") << QByteArray(R"({"response":{"count":"12"}})") << 0;
    QTest::newRow("count fraction") << QByteArray(R"({"response":{"count":12.7}})") << 12;
    // 3000000000 is above the 32-bit maximum of 2147483647. It must give 0 and not wrap around to
    // the negative number -1294967296.
    QTest::newRow("count beyond 32 bits") << QByteArray(R"({"response":{"count":3000000000}})") << 0;
    QTest::newRow("count null") << QByteArray(R"({"response":{"count":null}})") << 0;
}

void TestAudioDecoder::totalCount() {
    QFETCH(QByteArray, answer);
    QTEST(TBAudioDecoder::audioItemsTotalCountFromJSON(parse(answer)), "count");
}

void TestAudioDecoder::vkId_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("id");
    QTest::newRow("user") << QByteArray(R"({"response":{"type":"user","object_id":1234}})") << "1234";
    // Communities get a minus sign in front of the id, which is how VK tells their owner ids from
    // those of users.
    QTest::newRow("community") << QByteArray(R"({"response":{"type":"group","object_id":5678}})") << "-5678";
    // An answer whose response holds no usable object falls back to "1". An answer without any
    // response key gives "id1" instead, as the next row shows, so the two cases must stay
    // separate.
    QTest::newRow("nothing found") << QByteArray(R"({"response":[]})") << "1";
    QTest::newRow("no response") << QByteArray(R"({"error":{"error_code":5}})") << "id1";
    QTest::newRow("response null") << QByteArray(R"({"response":null})") << "1";
    QTest::newRow("no object_id") << QByteArray(R"({"response":{"type":"user"}})") << "1";
    QTest::newRow("object_id unreadable")
        << QByteArray(R"({"response":{"type":"group","object_id":"x"}})") << "1";
    // The id may be a text of digits here as well, and the sign for a community is still added:
    // "42" becomes "-42".
    QTest::newRow("object_id as digit text")
        << QByteArray(R"({"response":{"type":"group","object_id":"42"}})") << "-42";
    QTest::newRow("application") << QByteArray(R"({"response":{"type":"application","object_id":77}})")
                                 << "77";
}

void TestAudioDecoder::vkId() {
    QFETCH(QByteArray, answer);
    QTEST(TBAudioDecoder::vkIdFromJSON(parse(answer)), "id");
}

void TestAudioDecoder::coverOfTheAlbum_data() {
    QTest::addColumn<QByteArray>("album");
    QTest::addColumn<QString>("cover");
    // The sizes are chosen in three steps: 300 if it is there, else the smallest one above it,
    // else the largest one below it.
    const QByteArray allSizes =
        R"("photo_34":"http://i/34","photo_68":"http://i/68","photo_135":"http://i/135",)"
        R"("photo_270":"http://i/270","photo_300":"http://i/300","photo_600":"http://i/600",)"
        R"("photo_1200":"http://i/1200")";
    QTest::newRow("all seven: 300") << R"({"id":5,"thumb":{"width":1200,"height":1200,)" + allSizes + "}}"
                                    << "http://i/300";
    // Of 270, 600 and 1200 the decoder takes 600, the nearest above 300. The row lists 1200 before
    // 600, so taking the first larger one would fail.
    QTest::newRow("300 missing: the next larger")
        << QByteArray(
               R"({"thumb":{"photo_270":"http://i/270","photo_1200":"http://i/1200","photo_600":"https://i/600"}})")
        << "https://i/600";
    // Nothing reaches 300, so the largest of 34, 68 and 135 is taken, again regardless of their
    // order in the answer.
    QTest::newRow("only small ones: the largest")
        << QByteArray(
               R"({"thumb":{"photo_68":"http://i/68","photo_135":"http://i/135","photo_34":"http://i/34"}})")
        << "http://i/135";
    QTest::newRow("one size") << QByteArray(R"({"thumb":{"photo_1200":"http://i/1200"}})") << "http://i/1200";
    QTest::newRow("album without thumb") << QByteArray(R"({"id":5,"title":"A"})") << QString();
    QTest::newRow("empty thumb") << QByteArray(R"({"thumb":{}})") << QString();
    QTest::newRow("thumb not an object") << QByteArray(R"({"thumb":"http://i/300"})") << QString();
    QTest::newRow("album not an object") << QByteArray(R"("http://i/300")") << QString();
    // Each better size is ruled out for a reason of its own: a number instead of a text, a file
    // address, an empty text. The keys "photo_x" and "photo_-5" name no usable size, which leaves
    // 68.
    QTest::newRow("addresses that are not texts or not web addresses are skipped")
        << QByteArray(R"({"thumb":{"photo_300":300,"photo_600":"file:///etc/passwd","photo_1200":"",)"
                      R"("photo_x":"http://i/x","photo_-5":"http://i/-5","photo_68":"http://i/68"}})")
        << "http://i/68";
}

void TestAudioDecoder::coverOfTheAlbum() {
    QFETCH(QByteArray, album);
    QFETCH(QString, cover);
    TBAudioDecoder decoder;
    const QList<TBAudioItemPtr> items =
        decoder.audioItemsFromJSON(parse(listAnswer(audio(1, ",\"album\":" + album))));
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first()->coverUrl(), cover);
    // An album that can't be read must not cost the track its other fields.
    QCOMPARE(items.first()->title(), QStringLiteral("T1"));
}

void TestAudioDecoder::textsBeyondAsciiKeepNoSpareRoom() {
    // Two bytes of UTF-8 a Cyrillic letter, one UTF-16 unit: the texts decoded
    // from the bytes hold the room of their letters, not of their bytes.
    const QString artist = QString::fromUtf8("Кино");
    const QString title = QString::fromUtf8("Группа крови");
    const QString url = QString::fromUtf8("http://cs1/Звезда.mp3");
    const QByteArray item = "{\"id\":1,\"duration\":1,\"artist\":\"" + artist.toUtf8() + "\",\"title\":\"" +
                            title.toUtf8() + "\",\"url\":\"" + url.toUtf8() + "?extra=1\"}";
    QList<TBAudioItemPtr> items;
    qint32 count = 0;
    Fixture f;
    QVERIFY(f.decode(listAnswer(item), &items, &count));
    QCOMPARE(items.size(), 1);
    const TBAudioItem &track = *items.first();
    QCOMPARE(track.artist(), artist);
    QCOMPARE(track.title(), title);
    QCOMPARE(track.url(), url);
    // The title shows what this catches: "Группа крови" has 12 letters but 23 bytes, so a buffer
    // sized by bytes would exceed the bound of 12 + 8 = 20. The margin of 8 allows for the
    // rounding up of allocations.
    for (const QString &text : {track.artist(), track.title(), track.url()})
        QVERIFY2(text.capacity() < text.size() + 8, qPrintable(QString::number(text.capacity())));
}

void TestAudioDecoder::tracksShareTheirCommonTexts() {
    // Two tracks of one artist and album (one a wall post's, one shared by
    // it), a third of another artist: equal texts are held once, the others
    // apart; what they read is unchanged.
    const QByteArray album = R"(,"album":{"thumb":{"photo_300":"http://covers/1.jpg"}})";
    const QByteArray a =
        R"({"id":1,"owner_id":7,"artist":"Same","title":"One","duration":1,"url":"http://cs/1.mp3")" + album +
        "}";
    const QByteArray b =
        R"({"id":2,"owner_id":7,"artist":"Same","title":"Two","duration":1,"url":"http://cs/2.mp3")" + album +
        "}";
    const QByteArray c =
        R"({"id":3,"owner_id":8,"artist":"Other","title":"Three","duration":1,"url":"http://cs/3.mp3"})";
    // The first track is attached to the post and the second to the post it shares, so the sharing
    // of texts has to span both levels of one answer.
    const QByteArray post =
        R"({"id":900,"post_type":"post","attachments":[{"type":"audio","audio":)" + a +
        R"(}],"copy_history":[{"id":901,"post_type":"post","attachments":[{"type":"audio","audio":)" + b +
        "}]}]}";
    Fixture f;
    const QList<TBAudioItemPtr> items = f.decode(parse(listAnswer(post + "," + c)));
    QCOMPARE(ids(items), QStringList({"1", "2", "3"}));
    const TBAudioItem &one = *items.at(0);
    const TBAudioItem &two = *items.at(1);
    const TBAudioItem &three = *items.at(2);
    QCOMPARE(two.artist(), QString("Same"));
    QCOMPARE(two.ownerId(), QString("7"));
    QCOMPARE(two.coverUrl(), QString("http://covers/1.jpg"));
    QCOMPARE(three.artist(), QString("Other"));
    QCOMPARE(three.ownerId(), QString("8"));
    QVERIFY(three.coverUrl().isEmpty());
    // Copies of a QString share one buffer until one of them changes, so equal addresses prove
    // that the text is held once. Comparing the strings themselves would succeed for separate
    // copies too.
    QCOMPARE(one.artist().constData(), two.artist().constData());
    QCOMPARE(one.ownerId().constData(), two.ownerId().constData());
    QCOMPARE(one.coverUrl().constData(), two.coverUrl().constData());
    QVERIFY(one.title().constData() != two.title().constData());
    QVERIFY(one.artist().constData() != three.artist().constData());
}

namespace {

// Every field of a record, for comparing two decodings.
QStringList described(const QList<TBAudioItemPtr> &items) {
    // Flattens each track into one line, so that two decodings compare as plain lists of text and
    // a failure prints the differing track in readable form.
    QStringList out;
    for (const auto &item : items) {
        out << QStringList{item->artist(),
                           item->title(),
                           QString::number(item->duration()),
                           item->url(),
                           item->vkID(),
                           item->ownerId(),
                           item->coverUrl(),
                           QString::number(item->size()),
                           QString::number(item->kbps())}
                   .join(u'|');
    }
    return out;
}

// An audio object as a wall post's attachment, which decodes it whatever keys it has.
QByteArray asAttachment(const QByteArray &object) {
    // An element of the list itself needs a "duration" key to count as a track, while an
    // attachment is decoded without it. Wrapping the objects this way lets even "{}" reach the
    // decoder.
    return listAnswer(R"({"post_type":"post","attachments":[{"type":"audio","audio":)" + object + "}]}");
}

} // namespace

void TestAudioDecoder::bytesDecodeAsParsed_data() {
    // Whether the bytes are decoded from themselves (1), left to the caller (0), or either (-1).
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("taken");
    const char *objects[] = {
        R"({"id":5,"owner_id":1,"duration":245,"url":"http://cs1/a/file.mp3?extra=abc","artist":"X"})",
        R"({"url":"http://cs1/a/file.mp3?a=1?b=2"})",
        R"({"url":"http://cs1/s/v1/ac/x/index.m3u8?extra=abc&long_chunk=1"})",
        R"({"url":"http://cs1/a/file.mp3?next=index.m3u8"})",
        R"({"url":"?extra=1"})",
        R"({"url":17})",
        "{}",
        R"({"id":null,"owner_id":null,"duration":null,"url":null,"artist":null,"title":null})",
        R"({"duration":"245"})",
        R"({"duration":245.9})",
        R"({"duration":-245.9})",
        R"({"duration":4294967296})",
        R"({"duration":2147483647})",
        R"({"duration":-2147483648})",
        R"({"duration":-2147483649})",
        R"({"duration":{"s":1}})",
        R"({"id":"456","owner_id":"-20"})",
        R"({"id":"45a","owner_id":"-"})",
        R"({"id":"","owner_id":"--1"})",
        R"({"id":"007","owner_id":"-0"})",
        R"({"id":"-0"})",
        R"({"id":"-9223372036854775808"})",
        R"({"id":"99999999999999999999"})",
        R"({"id":-5})",
        R"({"id":9007199254740993,"owner_id":-9007199254740993})",
        R"({"id":9223372036854775807,"owner_id":-9223372036854775808})",
        R"({"id":1.5,"owner_id":0})",
        R"({"id":1e3,"owner_id":-0})",
        R"({"id":123.0,"owner_id":-0.0})",
        R"({"id":[1],"artist":12,"title":true})",
        "{\"artist\":\"\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe\",\"title\":\"\\u041a\\u0438\\u043d\\u043e "
        "\\ud83c\\udfb5\"}",
        R"({"artist":"tab\tand\u0000nul","title":"\"quoted\" \\ back\/slash"})",
        R"({"\u0069d":7,"ur\u006c":"http://cs1/esc.mp3"})",
        R"({"id":1,"id":2,"duration":5,"duration":7,"artist":"a","artist":3,"title":"t","title":"u"})",
        R"({"id":3,"album":null})",
        R"({"id":3,"album":{"thumb":{"photo_300":"http://i/a","photo_0300":"http://i/b"}}})",
        R"({"id":3,"album":{"thumb":{"photo_300":"http://i/a","photo_300":"http://i/b","photo_68":"http://i/c"}}})",
        R"({"id":3,"album":{"thumb":{"photo_600":"http://i/6","photo_ 300":"http://i/3","photo_300 ":"http://i/4"}}})",
        R"({"id":3,"album":{"thumb":{"photo_300":"http://i/a"},"thumb":{"photo_68":"http://i/c"}}})",
        R"({"id":3,"album":{"thumb":{"photo_300":300,"photo_600":"file:///x","photo_-5":"http://i/-5"}}})",
    };
    int i = 0;
    for (const char *object : objects)
        QTest::addRow("object %d", i++) << asAttachment(object) << 1;
    // simdjson refuses integers beyond 64 bits, which Qt reads as floating point.
    QTest::newRow("integers beyond 64 bits")
        << asAttachment(R"({"id":9223372036854775808,"owner_id":-9223372036854775809})") << -1;
    QTest::newRow("integers beyond 64 bits unsigned")
        << asAttachment(R"({"id":18446744073709551616,"owner_id":1e19})") << -1;
    // 1e400 is larger than a double can hold. The row leaves open whether the bytes are taken, but
    // if they are, the result has to match Qt's.
    QTest::newRow("number out of range") << asAttachment(R"({"duration":1e400})") << -1;
    // Half of a surrogate pair is no valid character. Here too either outcome is accepted, as long
    // as a taken answer agrees with the parsed one.
    QTest::newRow("lone surrogate") << asAttachment(R"({"id":1,"artist":"\ud800x"})") << -1;
    QTest::newRow("list") << listAnswer(audio(11) + "," + audio(12) + "," + audio(13)) << 1;
    QTest::newRow("empty list") << listAnswer("") << 1;
    QTest::newRow("elements of every kind") << listAnswer("null,7,\"x\",[" + audio(1) + "]," + audio(2) +
                                                          ",{\"id\":3},{\"duration\":null,\"id\":4}")
                                            << 1;
    QTest::newRow("odd wall posts") << oddWallPosts() << 1;
    // The attachment repeats "type" and "audio", first with useless values and then with good
    // ones. The last value of a repeated key counts, so track 1 must be found.
    QTest::newRow("post and shared post, last entries count")
        << listAnswer(
               R"({"post_type":"post","attachments":[{"type":"photo","type":"audio","audio":7,"audio":)" +
               audio(1) + R"(}],"copy_history":[{"attachments":[{"type":"audio","audio":)" + audio(2) +
               "}]}]}," + audio(3))
        << 1;
    QTest::newRow("linked to a download") << listAnswer(audio(11) + "," + audio(12)) << 1;
    QTest::newRow("duration and post_type") << listAnswer(R"({"post_type":"post","duration":3,"id":8})") << 1;
    QTest::newRow("nested a little") << listAnswer(
                                            audio(1, ",\"x\":" + QByteArray(200, '[') + QByteArray(200, ']')))
                                     << 1;
    QTest::newRow("count") << QByteArray(R"({"response":{"count":6012,"items":[]}})") << 1;
    // The later count wins and its fraction is cut, which gives 12.
    QTest::newRow("count twice, fraction")
        << QByteArray(R"({"response":{"count":1,"count":12.7,"items":[]}})") << 1;
    QTest::newRow("count beyond 32 bits") << QByteArray(R"({"response":{"count":3000000000}})") << 1;
    QTest::newRow("count as text") << QByteArray(R"({"response":{"count":"12"}})") << 1;
    // The second response replaces the first as a whole: the result is track 2 with a count of 2,
    // and track 1 must not be mixed in.
    QTest::newRow("response twice") << QByteArray(R"({"response":{"items":[)" + audio(1) +
                                                  R"(]},"response":{"count":2,"items":[)" + audio(2) + "]}}")
                                    << 1;
    // Taken means that the bytes could be judged without Qt's parse, not that they held a list.
    // This row and the next few are taken and give no tracks.
    QTest::newRow("response null") << QByteArray(R"({"response":null})") << 1;
    QTest::newRow("response array") << QByteArray(R"({"response":[5,{"duration":1}]})") << 1;
    QTest::newRow("no items") << QByteArray(R"({"response":{"count":5}})") << 1;
    QTest::newRow("items an object") << QByteArray(R"({"response":{"items":{"duration":1}}})") << 1;
    QTest::newRow("no response") << QByteArray(R"({"other":1})") << 1;
    QTest::newRow("error") << QByteArray(R"({"error":{"error_code":5},"response":{"items":[)" + audio(1) +
                                         "]}}")
                           << 0;
    QTest::newRow("not JSON") << QByteArray("<html>") << 0;
    QTest::newRow("array answer") << QByteArray("[1,2]") << 0;
    // The answer ends in "]}}", and all three closing characters are cut off. The track before
    // them is complete, but it must not be handed out from a document that never ends.
    QTest::newRow("cut short") << listAnswer(audio(1)).chopped(3) << 0;
    QTest::newRow("invalid UTF-8") << listAnswer("{\"id\":1,\"duration\":1,\"artist\":\"a\xff\xfe\"}") << 0;
    QTest::newRow("too deeply nested")
        << listAnswer(audio(1, ",\"x\":" + QByteArray(4000, '[') + QByteArray(4000, ']'))) << 0;
}

void TestAudioDecoder::bytesDecodeAsParsed() {
    // The answers of the tests above and more, decoded from their bytes and
    // through Qt's parse: the same records, probes, narrowing and count.
    QFETCH(QByteArray, answer);
    QFETCH(int, taken);
    Fixture fast;
    Fixture parsed;
    QList<TBAudioItemPtr> items;
    // Starting from -1 shows that a taken answer always sets the count, since an answer without
    // one is compared with 0 at the end.
    qint32 count = -1;
    const bool took = fast.decode(answer, &items, &count);
    // Rows marked -1 skip this check, because there the decoder is free to refuse. The checks that
    // follow apply to them either way.
    if (taken >= 0)
        QCOMPARE(took, taken == 1);
    // A refusal must leave no trace, neither tracks nor a reported list, because the caller goes
    // on to handle the same answer in another way. There is nothing to compare after that, so the
    // test ends here.
    if (!took) {
        QVERIFY(items.isEmpty());
        QCOMPARE(fast.listed, 0);
        QVERIFY(fast.probed.isEmpty());
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    // Qt's result is the reference. If the byte decoder took something that Qt rejects, there
    // would be nothing to hold it against, so that alone is a failure.
    QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(),
             "Qt takes every answer that simdjson takes");
    const QList<TBAudioItemPtr> expected = parsed.decode(document.object());
    QCOMPARE(described(items), described(expected));
    QCOMPARE(fast.probed, parsed.probed);
    QCOMPARE(fast.listed, parsed.listed);
    QCOMPARE(count, TBAudioDecoder::audioItemsTotalCountFromJSON(document.object()));
}

void TestAudioDecoder::keepsAtMostTheTracksAsked_data() {
    QTest::addColumn<bool>("fromBytes");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QStringList>("kept");
    const QByteArray list = listAnswer(audio(1) + "," + audio(2) + "," + audio(3) + "," + audio(4));
    // One list element that holds two tracks, used to show that the limit counts tracks and not
    // elements.
    const QByteArray post =
        listAnswer(R"({"id":9,"post_type":"post","attachments":[{"type":"audio","audio":)" + audio(1) +
                   R"(},{"type":"audio","audio":)" + audio(2) + "}]}");
    // Each case runs on both routes, so the limit can't come to mean different things depending on
    // which one handles an answer.
    for (const bool fromBytes : {false, true}) {
        const char *how = fromBytes ? "bytes" : "parsed";
        QTest::addRow("%s: more than asked", how) << fromBytes << list << 2 << QStringList({"1", "2"});
        QTest::addRow("%s: as many as asked", how)
            << fromBytes << list << 4 << QStringList({"1", "2", "3", "4"});
        // A limit of 0 keeps nothing, while -1 in the next row means no limit at all. The two must
        // not be confused by a check such as "not positive".
        QTest::addRow("%s: none asked", how) << fromBytes << list << 0 << QStringList();
        QTest::addRow("%s: no limit", how) << fromBytes << list << -1 << QStringList({"1", "2", "3", "4"});
        // The limit falls in the middle of the post: its first track is kept and its second
        // dropped.
        QTest::addRow("%s: a post past the limit", how) << fromBytes << post << 1 << QStringList({"1"});
    }
}

void TestAudioDecoder::keepsAtMostTheTracksAsked() {
    QFETCH(bool, fromBytes);
    QFETCH(QByteArray, answer);
    QFETCH(int, maximum);
    QFETCH(QStringList, kept);
    Fixture f;
    QList<TBAudioItemPtr> items;
    if (fromBytes) {
        qint32 total = 0;
        // The bytes count as taken even when the limit is 0 and no track is kept.
        QVERIFY(f.decode(answer, &items, &total, maximum));
    } else {
        items = f.decode(parse(answer), maximum);
    }
    QCOMPARE(ids(items), kept);
    // Only the kept tracks are probed.
    QCOMPARE(f.probed, kept);
}

// Decoding needs neither a window nor a display, so a plain QCoreApplication is enough here.
QTEST_GUILESS_MAIN(TestAudioDecoder)
#include "tst_audiodecoder.moc"
