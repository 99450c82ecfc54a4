/*
 * Runs a local sandbox server through its HTTP API and checks its answers against the shapes,
 * totals and error codes the tests expect. Qt Test calls the slots in declaration order and feeds
 * each one its rows from the matching _data slot. Requests mostly go through call(), which adds
 * the version and token, and the JSON that comes back is taken apart by the small helpers in the
 * anonymous namespace. The tests share one server and one token, so the server's data is reset
 * before each test function and each data row.
 */
#include "TBSandbox.h"

#include <QJsonArray>
#include <QtTest>

using Params = QList<QPair<QString, QString>>;
// Lets a whole parameter list travel through a QTest column: addColumn and QFETCH store values by
// meta-type. A list of pairs, unlike a map, keeps the order and allows a key to appear twice.
Q_DECLARE_METATYPE(Params)

namespace {

// Shapes of VK's API schema (required keys and their types) for the objects the sandbox answers with.
bool isAudio(const QJsonObject &o) {
    // The isDouble() checks come before the range checks because toInteger() gives 0 for a missing
    // or non-numeric value, and 0 would pass as an id. owner_id has no range check since
    // communities have negative ones, such as -2001. A url that is not a string reads as empty and
    // fails contains().
    return o.value("id").isDouble() && o.value("id").toInteger() >= 0 && o.value("owner_id").isDouble() &&
           o.value("artist").isString() && o.value("title").isString() && o.value("duration").isDouble() &&
           o.value("duration").toInteger() > 0 && o.value("url").toString().contains("?extra=");
}

// Checks the required fields first, then the attachments, then the shared posts by calling itself
// on each. Attachments and copy_history are optional: a missing key reads as an empty array and
// its loop does nothing, which also ends the recursion.
bool isPost(const QJsonObject &o) {
    if (!o.value("id").isDouble() || !o.value("owner_id").isDouble() || !o.value("date").isDouble() ||
        !o.value("post_type").isString() || !o.value("text").isString())
        return false;
    for (const QJsonValue &a : o.value("attachments").toArray()) {
        // An attachment keeps its payload under a key named after its type, so {"type": "link"}
        // must come with an object called "link". Only audio payloads are checked further.
        const QString type = a.toObject().value("type").toString();
        if (type.isEmpty() || !a.toObject().value(type).isObject())
            return false;
        if (type == "audio" && !isAudio(a.toObject().value("audio").toObject()))
            return false;
    }
    for (const QJsonValue &c : o.value("copy_history").toArray()) {
        if (!isPost(c.toObject()))
            return false;
    }
    return true;
}

bool isUser(const QJsonObject &o) {
    return o.value("id").isDouble() && o.value("first_name").isString() && o.value("last_name").isString();
}

// Group objects carry a positive id, while the same community as an owner is negative: group 2001
// owns posts and tracks as -2001.
bool isGroup(const QJsonObject &o) {
    return o.value("id").isDouble() && o.value("id").toInteger() > 0 && o.value("name").isString() &&
           o.value("screen_name").isString();
}

// Takes the item check as a function pointer, so one list check serves both tracks and posts. An
// error answer has no response object and fails at count, but an empty items array passes, which
// is why callers compare the sizes as well.
bool isList(const QJsonObject &answer, bool (*item)(const QJsonObject &)) {
    const QJsonObject response = answer.value("response").toObject();
    if (!response.value("count").isDouble() || !response.value("items").isArray())
        return false;
    for (const QJsonValue &v : response.value("items").toArray()) {
        if (!item(v.toObject()))
            return false;
    }
    return true;
}

// Gives 0 when the answer has no error object, so tests compare with 0 to mean that the call
// succeeded.
int errorCode(const QJsonObject &answer) {
    return answer.value("error").toObject().value("error_code").toInt();
}

// The total the server reports for the whole list, not the number of items in this answer. The two
// differ when the page is shorter than the list or when tracks are withheld.
qint64 count(const QJsonObject &answer) {
    return answer.value("response").toObject().value("count").toInteger();
}

QJsonArray items(const QJsonObject &answer) {
    return answer.value("response").toObject().value("items").toArray();
}

} // namespace

// Every API method against the schema's shapes, its parameters, the token checks and VK's errors.
class TestSandboxApi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // Qt Test calls this before every test function and again before every data row, so a row that
    // changes the data, such as audio.add in tokenChecks, does not affect the next.
    void init();
    void tokenChecks_data();
    void tokenChecks();
    void errorShape();
    void getAndPostAgree();
    void audioGet_data();
    void audioGet();
    void audioGetPages();
    void playlists_data();
    void playlists();
    void playlistLinksOnWalls();
    void audioSearch_data();
    void audioSearch();
    void recommendations();
    void wallGet();
    void wallGetById_data();
    void wallGetById();
    void resolveScreenName_data();
    void resolveScreenName();
    void usersGet();
    void trackVisitor();
    void audioAdd();
    void setBroadcast();
    void getById();
    void badInput_data();
    void badInput();

private:
    // Sends one API request and returns the whole answer, error or response. Pass withToken as
    // false for an anonymous request or to supply a different access_token in params.
    QJsonObject call(const QString &method, Params params, bool withToken = true);

    TBSandbox m_sandbox;
    // Token of the demo user, id 1001, shared by all tests. errorShape() revokes it and must store
    // a new one here.
    QString m_token;
};

void TestSandboxApi::initTestCase() {
    // A failed check in initTestCase() makes Qt Test skip the test functions, so none of them runs
    // against a server that did not start.
    QVERIFY(m_sandbox.start());
    m_token = m_sandbox.tokenFor("demo", "demo");
    QVERIFY(!m_token.isEmpty());
}

void TestSandboxApi::init() {
    // The reset must leave issued tokens valid, because m_token is fetched once and used after
    // many resets.
    QVERIFY(m_sandbox.control({{"reset", true}}));
}

QJsonObject TestSandboxApi::call(const QString &method, Params params, bool withToken) {
    // params is a by-value copy, so adding the version and token leaves the caller's list and the
    // fetched test data unchanged.
    params += Params{{"v", "5.24"}};
    if (withToken)
        params += Params{{"access_token", m_token}};
    return m_sandbox.api(method, params);
}

void TestSandboxApi::tokenChecks_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<Params>("params");
    // True for methods that refuse an anonymous caller. The parameters in each row must be valid
    // ones, since the last check in tokenChecks() expects the call to succeed with a good token.
    QTest::addColumn<bool>("needsToken");
    QTest::newRow("audio.search") << "audio.search" << Params{{"q", "rock"}} << true;
    QTest::newRow("audio.get") << "audio.get" << Params{{"owner_id", "1001"}} << true;
    QTest::newRow("audio.getRecommendations") << "audio.getRecommendations" << Params{} << true;
    QTest::newRow("stats.trackVisitor") << "stats.trackVisitor" << Params{} << true;
    QTest::newRow("audio.add") << "audio.add" << Params{{"audio_id", "60001"}, {"owner_id", "-2001"}} << true;
    QTest::newRow("audio.getById") << "audio.getById" << Params{{"audios", "-2001_60001"}} << true;
    QTest::newRow("audio.setBroadcast") << "audio.setBroadcast" << Params{{"audio", ""}} << true;
    QTest::newRow("wall.get") << "wall.get" << Params{{"owner_id", "-2001"}} << false;
    QTest::newRow("wall.getById") << "wall.getById" << Params{{"posts", "-2001_120"}} << false;
    QTest::newRow("utils.resolveScreenName")
        << "utils.resolveScreenName" << Params{{"screen_name", "demo"}} << false;
    QTest::newRow("users.get") << "users.get" << Params{{"user_ids", "1001"}} << false;
}

void TestSandboxApi::tokenChecks() {
    QFETCH(QString, method);
    QFETCH(Params, params);
    QFETCH(bool, needsToken);
    // Without a token a row must give either error 5 and no response, or a response and no error.
    // Checking both keeps an answer with neither from passing.
    const QJsonObject without = call(method, params, false);
    QCOMPARE(errorCode(without), needsToken ? 5 : 0);
    QCOMPARE(without.contains("response"), !needsToken);

    Params wrong = params;
    // A wrong token is refused even by methods that work without one: users.get answers an
    // anonymous caller but gives error 5 here. The token is added by hand and call() is told to
    // leave out its own, so the request carries just one.
    wrong += Params{{"access_token", "0123456789abcdef"}};
    QCOMPARE(errorCode(call(method, wrong, false)), 5);

    QCOMPARE(errorCode(call(method, params)), 0);
}

void TestSandboxApi::errorShape() {
    // A revoked token fails like a wrong one; a new grant works again.
    QVERIFY(m_sandbox.control({{"revoke_tokens", true}}));
    // The same m_token that worked before the revocation now gives error 5.
    const QJsonObject revoked = call("audio.get", {{"owner_id", "1001"}});
    QCOMPARE(errorCode(revoked), 5);
    const QJsonObject error = revoked.value("error").toObject();
    QVERIFY(error.value("error_msg").toString().startsWith("User authorization failed"));
    // The error echoes the request as a list of objects with string key and value. The method name
    // is among them, though it is not sent as a parameter, and the access token must be left out.
    const QJsonArray params = error.value("request_params").toArray();
    QStringList keys;
    for (const QJsonValue &p : params) {
        QVERIFY(p.toObject().value("key").isString());
        QVERIFY(p.toObject().value("value").isString());
        keys.append(p.toObject().value("key").toString());
    }
    QVERIFY(keys.contains("method"));
    QVERIFY(keys.contains("owner_id"));
    QVERIFY(!keys.contains("access_token"));
    // Goes into the member, not a local, because later tests send m_token too.
    m_token = m_sandbox.tokenFor("demo", "demo");
    QCOMPARE(errorCode(call("audio.get", {{"owner_id", "1001"}})), 0);

    const QJsonObject unknown = call("audio.nonexistent", {});
    QCOMPARE(errorCode(unknown), 3);
    QCOMPARE(unknown.value("error").toObject().value("error_msg").toString(),
             QString("Unknown method passed"));
    // Calls the sandbox directly because call() would add the version whose absence is tested.
    // users.get needs no token, so error 8 can only come from the missing version.
    const QJsonObject noVersion = m_sandbox.api("users.get", {{"user_ids", "1001"}});
    QCOMPARE(errorCode(noVersion), 8);
    QVERIFY(noVersion.value("error").toObject().value("error_msg").toString().startsWith("Invalid request"));
}

void TestSandboxApi::getAndPostAgree() {
    // The same query sent as a GET with its parameters in the URL must give exactly the JSON that
    // call() gets. users.get suits this because it works without a token, so none has to go into
    // the URL.
    const auto get =
        m_sandbox.fetch("GET", m_sandbox.url("/method/users.get?user_ids=1001&fields=photo_50&v=5.24"));
    QCOMPARE(get.status, 200);
    QVERIFY(get.header("Content-Type").startsWith("application/json"));
    QCOMPARE(get.json(), call("users.get", {{"user_ids", "1001"}, {"fields", "photo_50"}}, false));
}

void TestSandboxApi::audioGet_data() {
    QTest::addColumn<Params>("params");
    QTest::addColumn<int>("error");
    // total is the count the server reports, withheld tracks included, and delivered is the number
    // of items that arrive. For "own list", 300 tracks are asked for, 17 of them are withheld and
    // 283 arrive, while the total stays 340.
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("delivered");
    // The demo user has 340 tracks; every 17th is withheld (17 of the first 300).
    QTest::newRow("own list") << Params{{"owner_id", "1001"}, {"offset", "0"}, {"count", "300"}} << 0
                              << qint64(340) << 283;
    QTest::newRow("owner from the token") << Params{{"count", "300"}} << 0 << qint64(340) << 283;
    // Asking for more than there is gives the whole list: 340 / 17 = 20 tracks are withheld and
    // 320 arrive.
    QTest::newRow("everything") << Params{{"owner_id", "1001"}, {"count", "6000"}} << 0 << qint64(340) << 320;
    QTest::newRow("album") << Params{{"owner_id", "1001"}, {"album_id", "501"}} << 0 << qint64(12) << 12;
    QTest::newRow("friend") << Params{{"owner_id", "1002"}, {"count", "300"}} << 0 << qint64(45) << 43;
    QTest::newRow("community") << Params{{"owner_id", "-2001"}} << 0 << qint64(60) << 57;
    // Three different refusals: 201 for an owner who exists but keeps the list closed, 113 for a
    // user who does not exist and 114 for an album that the owner does not have.
    QTest::newRow("private list") << Params{{"owner_id", "1004"}} << 201 << qint64(0) << 0;
    QTest::newRow("unknown user") << Params{{"owner_id", "777777"}} << 113 << qint64(0) << 0;
    QTest::newRow("unknown album") << Params{{"owner_id", "1001"}, {"album_id", "999"}} << 114 << qint64(0)
                                   << 0;
    QTest::newRow("owner not a number") << Params{{"owner_id", "id1"}} << 100 << qint64(0) << 0;
    // The largest qint64 value, so adding any count to it would overflow. Expected is an empty
    // page with the usual total, not an error.
    QTest::newRow("huge offset") << Params{{"owner_id", "1001"}, {"offset", "9223372036854775807"}} << 0
                                 << qint64(340) << 0;
    // The same limit as a count is cut down to what the list holds, while the negative count in
    // the next row is refused with error 100.
    QTest::newRow("huge count") << Params{{"owner_id", "1001"}, {"count", "9223372036854775807"}} << 0
                                << qint64(340) << 320;
    QTest::newRow("negative count") << Params{{"owner_id", "1001"}, {"count", "-1"}} << 100 << qint64(0) << 0;
}

void TestSandboxApi::audioGet() {
    QFETCH(Params, params);
    QFETCH(int, error);
    QFETCH(qint64, total);
    QFETCH(int, delivered);
    const QJsonObject answer = call("audio.get", params);
    QCOMPARE(errorCode(answer), error);
    // Error answers have no response, so the list checks below apply to successful rows only.
    if (error)
        return;
    QVERIFY(isList(answer, isAudio));
    QCOMPARE(count(answer), total);
    QCOMPARE(items(answer).size(), delivered);
}

void TestSandboxApi::audioGetPages() {
    const QJsonArray all = items(call("audio.get", {{"owner_id", "1001"}, {"count", "40"}}));
    const QJsonArray page =
        items(call("audio.get", {{"owner_id", "1001"}, {"offset", "10"}, {"count", "5"}}));
    // Offsets start at 0 and the first track is 10001, so offset 10 begins with 10011 and five
    // tracks end at 10015.
    QCOMPARE(page.size(), 5);
    QCOMPARE(page.first().toObject().value("id").toInteger(), qint64(10011));
    // Track 10017 is withheld: the page of offsets 14..18 skips it.
    const QJsonArray withheld =
        items(call("audio.get", {{"owner_id", "1001"}, {"offset", "14"}, {"count", "5"}}));
    // The page is cut first and withheld tracks are dropped afterwards, without filling the gap.
    // Offsets 14 to 18 are tracks 10015 to 10019, and without 10017 four remain.
    QCOMPARE(withheld.size(), 4);
    for (const QJsonValue &v : withheld)
        QVERIFY(v.toObject().value("id").toInteger() != 10017);
    // The slash and the question mark in the first track's names must arrive unchanged.
    QCOMPARE(all.first().toObject().value("artist").toString(), QString("Rock/Pop"));
    QCOMPARE(all.first().toObject().value("title").toString(), QString("Song?"));
}

void TestSandboxApi::playlists_data() {
    QTest::addColumn<Params>("params");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("ids"); // owner_id of every delivered track, in order
    // Seen by the demo user. Radio picks (-2001_7) lists a withheld track, 60008.
    QTest::newRow("community playlist")
        << Params{{"owner_id", "-2001"}, {"playlist_id", "7"}} << 0
        << "-2001_60001,-2001_60002,-2001_60003,-2001_60004,-2001_60005,-2001_60006,-2002_70001";
    QTest::newRow("key not needed is ignored")
        << Params{{"owner_id", "-2001"}, {"playlist_id", "7"}, {"access_key", "nonsense"}} << 0
        << "-2001_60001,-2001_60002,-2001_60003,-2001_60004,-2001_60005,-2001_60006,-2002_70001";
    QTest::newRow("with its key") << Params{{"owner_id", "-2001"},
                                            {"playlist_id", "9"},
                                            {"access_key", "k3y"}}
                                  << 0
                                  << "-2001_60010,-2001_60011,-2001_60012,-2001_60013,-2001_60014,1002_20002";
    // Count applies to playlists as well, so only the first three tracks arrive.
    QTest::newRow("user's playlist with its key")
        << Params{{"owner_id", "1002"}, {"playlist_id", "3"}, {"access_key", "abc123"}, {"count", "3"}} << 0
        << "1002_20001,1002_20002,1002_20003";
    QTest::newRow("without its key") << Params{{"owner_id", "-2001"}, {"playlist_id", "9"}} << 201 << "";
    QTest::newRow("empty key") << Params{{"owner_id", "-2001"}, {"playlist_id", "9"}, {"access_key", ""}}
                               << 201 << "";
    // Keys are compared with case, so K3Y does not open the playlist whose key is k3y.
    QTest::newRow("wrong key") << Params{{"owner_id", "-2001"}, {"playlist_id", "9"}, {"access_key", "K3Y"}}
                               << 201 << "";
    // The key sent is only the beginning of abc123, and a partial match is refused like no key at
    // all.
    QTest::newRow("a friend needs the key too")
        << Params{{"owner_id", "1002"}, {"playlist_id", "3"}, {"access_key", "abc"}} << 201 << "";
    QTest::newRow("private owner, no key") << Params{{"owner_id", "1004"}, {"playlist_id", "1"}} << 201 << "";
    // This owner's full list is closed with error 201 in audioGet_data(), yet a playlist key still
    // opens the one playlist it belongs to.
    QTest::newRow("private owner, the key opens it")
        << Params{{"owner_id", "1004"}, {"playlist_id", "2"}, {"access_key", "0pen"}} << 0
        << "1004_40003,1004_40004,1004_40005";
    // A playlist may hold tracks of other owners, here -2002_70001, which is why the expected ids
    // name the owner too.
    QTest::newRow("own playlist") << Params{{"owner_id", "1001"}, {"playlist_id", "1"}} << 0
                                  << "1001_10001,1001_10002,1001_10003,-2002_70001";
    // Playlist ids count within their owner: 7 exists for -2001 but not for -2002. A wrong
    // playlist gives 100, while an owner who does not exist gives 125.
    QTest::newRow("another owner's id") << Params{{"owner_id", "-2002"}, {"playlist_id", "7"}} << 100 << "";
    QTest::newRow("unknown playlist") << Params{{"owner_id", "-2001"}, {"playlist_id", "8"}} << 100 << "";
    QTest::newRow("playlist not a number")
        << Params{{"owner_id", "-2001"}, {"playlist_id", "seven"}} << 100 << "";
    QTest::newRow("unknown owner") << Params{{"owner_id", "-777"}, {"playlist_id", "7"}} << 125 << "";
}

void TestSandboxApi::playlists() {
    QFETCH(Params, params);
    QFETCH(int, error);
    QFETCH(QString, ids);
    const QJsonObject answer = call("audio.get", params);
    QCOMPARE(errorCode(answer), error);
    // Refused rows end here, including those that ask for playlist 7 of another owner. The count
    // check at the end is therefore reached only for playlist 7 of -2001, with its 7 delivered
    // tracks and 1 withheld.
    if (error) {
        QCOMPARE(answer.value("error")["error_msg"].toString().isEmpty(), false);
        return;
    }
    QVERIFY(isList(answer, isAudio));
    QStringList delivered;
    for (const QJsonValue &v : items(answer))
        delivered << QStringLiteral("%1_%2").arg(v["owner_id"].toInteger()).arg(v["id"].toInteger());
    // Comparing the joined text checks the number, the owners and the order of the tracks in one
    // step.
    QCOMPARE(delivered.join(u','), ids);
    // The withheld track of Radio picks is counted, not delivered.
    if (params.contains({"playlist_id", "7"}))
        QCOMPARE(count(answer), qint64(8));
}

void TestSandboxApi::playlistLinksOnWalls() {
    // Posts share playlists as links of today's forms, each naming a playlist of the catalogue.
    QStringList links;
    // Links are collected in the order of these posts and, within a post, of its attachments. The
    // expected list below depends on both.
    for (const char *posts : {"-2001_2", "1002_3", "1002_5"}) {
        const QJsonArray found = items(call("wall.getById", {{"posts", posts}}, false));
        QCOMPARE(found.size(), 1);
        for (const QJsonValue &a : found.first()["attachments"].toArray()) {
            if (a["type"] == "link") {
                const QString url = a["link"]["url"].toString();
                // The address must also stand in the post's text, not only in the link attachment.
                // A failure prints the address.
                QVERIFY2(found.first()["text"].toString().contains(url), qPrintable(url));
                links << url;
            }
        }
    }
    // The forms differ in where the key stands: absent, after a slash in the z parameter, after a
    // second underscore in the path, and after a slash escaped as %2F. The keys k3y and abc123 are
    // the ones that open these playlists in playlists_data().
    QCOMPARE(links,
             QStringList({"https://vk.com/music/playlist/-2001_7",
                          "https://vk.com/audio?z=audio_playlist-2001_9/k3y",
                          "https://vk.com/music/album/1002_3_abc123",
                          "https://vk.com/audios1002?section=playlists&z=audio_playlist-2001_9%2Fk3y"}));
}

void TestSandboxApi::audioSearch_data() {
    QTest::addColumn<Params>("params");
    QTest::addColumn<int>("error");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("delivered");
    // Common parameters without the phrase and the count, which each row adds. The last row leaves
    // them out, since it tests a request with no phrase.
    const Params flags{{"auto_complete", "1"}, {"lyrics", "0"},     {"performer_only", "0"},
                       {"sort", "0"},          {"search_own", "0"}, {"offset", "0"}};
    QTest::newRow("Cyrillic, some withheld")
        << flags + Params{{"q", "Северный Ветер"}, {"count", "300"}} << 0 << qint64(22) << 20;
    QTest::newRow("case-insensitive")
        << flags + Params{{"q", "северный ветер"}, {"count", "300"}} << 0 << qint64(22) << 20;
    // Limiting the count shortens the page only: 5 tracks arrive and the total stays 22.
    QTest::newRow("count honoured") << flags + Params{{"q", "Северный Ветер"}, {"count", "5"}} << 0
                                    << qint64(22) << 5;
    // An ampersand separates parameters in a form or URL, so this phrase finds its track only if
    // it is escaped on sending and restored by the server.
    QTest::newRow("ampersand and colon")
        << flags + Params{{"q", "rock & roll: live"}, {"count", "300"}} << 0 << qint64(1) << 1;
    // A search without matches is a success with a total of 0, unlike a search without a phrase,
    // which gives error 100.
    QTest::newRow("nothing found") << flags + Params{{"q", "no such words anywhere"}, {"count", "300"}} << 0
                                   << qint64(0) << 0;
    QTest::newRow("no phrase") << Params{{"count", "300"}} << 100 << qint64(0) << 0;
}

void TestSandboxApi::audioSearch() {
    QFETCH(Params, params);
    QFETCH(int, error);
    QFETCH(qint64, total);
    QFETCH(int, delivered);
    const QJsonObject answer = call("audio.search", params);
    QCOMPARE(errorCode(answer), error);
    if (error)
        return;
    QVERIFY(isList(answer, isAudio));
    QCOMPARE(count(answer), total);
    QCOMPARE(items(answer).size(), delivered);
}

void TestSandboxApi::recommendations() {
    const QJsonObject answer =
        call("audio.getRecommendations", {{"shuffle", "0"}, {"offset", "0"}, {"count", "300"}});
    QVERIFY(isList(answer, isAudio));
    QCOMPARE(count(answer), qint64(60));
    // Recommendations follow the same rule as other lists: 4 of the 60 are withheld but still
    // counted. None of them falls within offsets 10 to 19, so the short page below is full.
    QCOMPARE(items(answer).size(), 56);
    QCOMPARE(items(call("audio.getRecommendations", {{"offset", "10"}, {"count", "10"}})).size(), 10);
}

void TestSandboxApi::wallGet() {
    const QJsonObject answer =
        call("wall.get", {{"owner_id", "-2001"}, {"offset", "0"}, {"count", "100"}}, false);
    QVERIFY(isList(answer, isPost));
    QCOMPARE(count(answer), qint64(130));
    // The wall holds 130 posts and the page stops at the 100 asked for. From offset 120 only 130 -
    // 120 = 10 posts are left, however many are asked for.
    QCOMPARE(items(answer).size(), 100);
    QCOMPARE(items(answer).first().toObject().value("id").toInteger(), qint64(130)); // newest first
    QCOMPARE(
        items(call("wall.get", {{"owner_id", "-2001"}, {"offset", "120"}, {"count", "100"}}, false)).size(),
        10);
    QCOMPARE(errorCode(call("wall.get", {{"owner_id", "-999999"}}, false)), 125);
}

void TestSandboxApi::wallGetById_data() {
    QTest::addColumn<Params>("params");
    QTest::addColumn<QStringList>("audioIds"); // the decoder's order: own attachments, then shared posts'
    QTest::newRow("two audios, a photo and a shared post")
        << Params{{"posts", "-2001_120"}, {"extended", "1"}, {"copy_history_depth", "2"}}
        << QStringList{"60001", "60002", "20007"};
    // Post 1001_3 has no audio of its own. The first shared post brings 60001 and 60002, the one
    // behind it brings 20007, and a depth of 1 in the next row cuts off the second.
    QTest::newRow("share of a share, depth 2")
        << Params{{"posts", "1001_3"}, {"extended", "1"}, {"copy_history_depth", "2"}}
        << QStringList{"60001", "60002", "20007"};
    QTest::newRow("share of a share, depth 1")
        << Params{{"posts", "1001_3"}, {"extended", "1"}, {"copy_history_depth", "1"}}
        << QStringList{"60001", "60002"};
    QTest::newRow("withheld attachment left out")
        << Params{{"posts", "1001_6"}, {"extended", "1"}} << QStringList{"10003"};
    // An unknown post is no error: the answer has an empty items array.
    QTest::newRow("unknown post") << Params{{"posts", "1001_999"}, {"extended", "1"}} << QStringList{};
}

void TestSandboxApi::wallGetById() {
    QFETCH(Params, params);
    QFETCH(QStringList, audioIds);
    const QJsonObject answer = call("wall.getById", params, false);
    const QJsonObject response = answer.value("response").toObject();
    // The three arrays must be there in every row, even when the post is unknown and they have
    // nothing to hold.
    QVERIFY(response.value("items").isArray());
    QVERIFY(response.value("profiles").isArray());
    QVERIFY(response.value("groups").isArray());
    QStringList found;
    // Adds the audio ids of one post's own attachments and does not look into its shared posts.
    // The loop below calls it for the post and then for each entry of copy_history, so a share of
    // a share must arrive as a second entry in that list, not nested in the first.
    const auto collect = [&found](const QJsonObject &post) {
        for (const QJsonValue &a : post.value("attachments").toArray()) {
            if (a.toObject().value("type").toString() == "audio")
                found.append(QString::number(a.toObject().value("audio").toObject().value("id").toInteger()));
        }
    };
    for (const QJsonValue &v : response.value("items").toArray()) {
        QVERIFY(isPost(v.toObject()));
        collect(v.toObject());
        for (const QJsonValue &c : v.toObject().value("copy_history").toArray())
            collect(c.toObject());
    }
    QCOMPARE(found, audioIds);
    for (const QJsonValue &p : response.value("profiles").toArray())
        QVERIFY(isUser(p.toObject()));
    for (const QJsonValue &g : response.value("groups").toArray())
        QVERIFY(isGroup(g.toObject()));
    // A post that was found needs the name of its author, so at least one user or group must come
    // with it.
    if (!audioIds.isEmpty())
        QVERIFY(!response.value("groups").toArray().isEmpty() ||
                !response.value("profiles").toArray().isEmpty());
}

void TestSandboxApi::resolveScreenName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("objectId"); // 0: an empty list
    QTest::addColumn<QString>("type");
    QTest::newRow("user") << "demo" << qint64(1001) << "user";
    QTest::newRow("user with a dot") << "anna.petrova" << qint64(1002) << "user";
    // The id of a community is given as a positive number with the type "group". A caller has to
    // negate it to use it as an owner_id.
    QTest::newRow("community") << "tuneboxradio" << qint64(2001) << "group";
    QTest::newRow("upper case") << "RussianRock" << qint64(2002) << "group";
    QTest::newRow("id form") << "id1003" << qint64(1003) << "user";
    QTest::newRow("club form") << "club2002" << qint64(2002) << "group";
    QTest::newRow("unknown") << "nobody.here" << qint64(0) << "";
    // The text is taken whole as a name and not cut at the question mark, so it matches nobody
    // although "demo" alone would.
    QTest::newRow("with a query part") << "demo?w=wall1001_2" << qint64(0) << "";
}

void TestSandboxApi::resolveScreenName() {
    QFETCH(QString, name);
    QFETCH(qint64, objectId);
    QFETCH(QString, type);
    const QJsonValue response =
        call("utils.resolveScreenName", {{"screen_name", name}}, false).value("response");
    // The type of the response depends on the result: an object for a match, an empty array for
    // none. That is why it is kept as a QJsonValue until here.
    if (!objectId) {
        QVERIFY(response.isArray());
        QVERIFY(response.toArray().isEmpty());
        return;
    }
    QCOMPARE(response.toObject().value("object_id").toInteger(), objectId);
    QCOMPARE(response.toObject().value("type").toString(), type);
}

void TestSandboxApi::usersGet() {
    // Ids and screen names can be mixed in one request, and the users come back in the order
    // asked.
    const QJsonArray users = call("users.get", {{"user_ids", "1001,cher"}, {"fields", "photo_50"}}, false)
                                 .value("response")
                                 .toArray();
    QCOMPARE(users.size(), 2);
    const QJsonObject demo = users.at(0).toObject();
    QVERIFY(isUser(demo));
    QCOMPARE(demo.value("id").toInteger(), qint64(1001));
    QCOMPARE(demo.value("first_name").toString(), QString("Demo"));
    QCOMPARE(demo.value("last_name").toString(), QString("User"));
    QCOMPARE(users.at(1).toObject().value("last_name").toString(), QString());
    // The picture address in the answer must really lead to a PNG image, so it is fetched as
    // given.
    const auto picture = m_sandbox.fetch("GET", QUrl(demo.value("photo_50").toString()));
    QCOMPARE(picture.status, 200);
    QCOMPARE(picture.header("Content-Type"), QByteArray("image/png"));
    QCOMPARE(errorCode(call("users.get", {{"user_ids", "999999"}}, false)), 113);
}

void TestSandboxApi::trackVisitor() {
    QCOMPARE(call("stats.trackVisitor", {}).value("response").toInt(), 1);
    QCOMPARE(call("stats.trackVisitor", {}).value("response").toInt(), 1);
    // Visits are counted per user id. Exactly 2 is expected because init() has cleared the visits
    // of earlier tests.
    QCOMPARE(m_sandbox.state().value("visits").toObject().value("1001").toInt(), 2);
}

void TestSandboxApi::audioAdd() {
    const QJsonObject added = call("audio.add", {{"audio_id", "60001"}, {"owner_id", "-2001"}});
    // The response is the id of the new copy. An error answer reads as 0 and fails, and the
    // message then shows the full answer.
    QVERIFY2(added.value("response").toInteger() > 0, QJsonDocument(added).toJson());
    const QJsonObject list = call("audio.get", {{"owner_id", "1001"}, {"count", "1"}});
    QCOMPARE(count(list), qint64(341));
    // The copy goes to the top of the user's list, under its new id and with the user as owner, so
    // a page of one track is enough to see it. The total is 340 + 1.
    QCOMPARE(items(list).first().toObject().value("id").toInteger(), added.value("response").toInteger());
    QCOMPARE(items(list).first().toObject().value("owner_id").toInteger(), qint64(1001));

    // Relies on the successful add above: the same request now gives 15.
    QCOMPARE(errorCode(call("audio.add", {{"audio_id", "60001"}, {"owner_id", "-2001"}})), 15); // twice
    QCOMPARE(errorCode(call("audio.add", {{"audio_id", "10001"}, {"owner_id", "1001"}})), 15);  // own track
    QCOMPARE(errorCode(call("audio.add", {{"audio_id", "10017"}, {"owner_id", "1001"}})), 201); // withheld
    QCOMPARE(errorCode(call("audio.add", {{"audio_id", "1"}, {"owner_id", "-2001"}})), 100); // no such track

    // Checks that a reset really removes added tracks, which the other tests rely on when they
    // expect 340.
    QVERIFY(m_sandbox.control({{"reset", true}}));
    QCOMPARE(count(call("audio.get", {{"owner_id", "1001"}, {"count", "1"}})), qint64(340));
}

void TestSandboxApi::setBroadcast() {
    const QJsonObject set = call("audio.setBroadcast", {{"audio", "-2001_60002"}});
    // The response lists the ids where the track is now broadcast. With no target in the request,
    // that is the token's own user.
    QCOMPARE(set.value("response").toArray(), QJsonArray{1001});
    QCOMPARE(m_sandbox.state().value("broadcasts").toObject().value("1001").toString(),
             QString("-2001_60002"));
    const QJsonObject user = call("users.get", {{"user_ids", "1001"}, {"fields", "status_audio"}}, false)
                                 .value("response")
                                 .toArray()
                                 .at(0)
                                 .toObject();
    // The broadcast is visible to others: an anonymous users.get returns the complete track, not
    // just its id.
    QVERIFY(isAudio(user.value("status_audio").toObject()));
    QCOMPARE(user.value("status_audio").toObject().value("id").toInteger(), qint64(60002));

    QCOMPARE(errorCode(call("audio.setBroadcast", {{"audio", ""}})), 0);
    // An empty audio value stops the broadcast, and the user's entry must disappear from the state
    // instead of staying with an empty text.
    QVERIFY(m_sandbox.state().value("broadcasts").toObject().isEmpty());
    QCOMPARE(errorCode(call("audio.setBroadcast", {{"audio", "1001_1"}})), 100);
}

void TestSandboxApi::getById() {
    // The tracks found, in the order asked; an access key after the ids is
    // taken, a withheld track, an unknown one and a malformed entry are left out.
    const QJsonArray tracks =
        call("audio.getById", {{"audios", "-2001_60002,1001_10017,1_1,junk,-2001_60001_0a1b2c"}})
            .value("response")
            .toArray();
    // Five entries are asked for and two remain. One bad entry does not fail the request, but
    // leaving out the parameter altogether gives error 100.
    QCOMPARE(tracks.size(), 2);
    QCOMPARE(tracks.at(0).toObject().value("id").toInteger(), qint64(60002));
    QCOMPARE(tracks.at(1).toObject().value("id").toInteger(), qint64(60001));
    QCOMPARE(tracks.at(1).toObject().value("owner_id").toInteger(), qint64(-2001));
    QVERIFY(isAudio(tracks.at(0).toObject()));
    QVERIFY(tracks.at(0).toObject().value("url").toString().contains("extra="));
    QCOMPARE(errorCode(call("audio.getById", {})), 100);
}

void TestSandboxApi::badInput_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("broken escapes") << QByteArray("q=%zz%&&=&v=5.24&access_token=");
    QTest::newRow("long phrase") << "v=5.24&q=" + QByteArray(7000, 'a');
    // The explicit length keeps the closing zero byte in the body: 7 bytes are written out and the
    // terminator makes 8.
    QTest::newRow("binary") << QByteArray("\x01\xff\xfe=\x80&v", 8);
}

void TestSandboxApi::badInput() {
    QFETCH(QByteArray, body);
    // The body is sent raw because call() takes proper key and value pairs and could not produce
    // these. Which error comes back is left open; it only has to be JSON with HTTP status 200, as
    // API errors are not reported through the status.
    const auto r = m_sandbox.fetch("POST", m_sandbox.url("/method/audio.search"), {}, body);
    QCOMPARE(r.status, 200);
    QVERIFY(r.json().contains("error"));
    // Still serving.
    QCOMPARE(errorCode(call("users.get", {{"user_ids", "1001"}}, false)), 0);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSandboxApi)
#include "tst_sandbox_api.moc"
