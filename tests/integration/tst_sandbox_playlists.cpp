/*
 * Calls the sandbox's playlist and track methods as the user demo, id 1001, and compares the
 * answers with the sandbox's starting data. One sandbox and one token, made in initTestCase, serve
 * the whole run, while init resets the state before each test function and each data row, so a
 * test may change lists freely. The method calls go through call, which adds version and token;
 * errorCode, response and names then pick out the parts to compare. The ids and counts expected
 * here are facts about that starting data and have to change with it.
 */
#include "TBSandbox.h"

#include <QJsonArray>
#include <QtTest>

using Params = QList<QPair<QString, QString>>;
// addColumn<Params> and QFETCH need a metatype. The alias is needed as well: the comma in
// QPair<QString, QString> would split the macro's argument in two.
Q_DECLARE_METATYPE(Params)

namespace {

// Gives 0 for an answer without an error, as a missing JSON value reads as an empty object and
// then as 0. The tests use 0 for success.
int errorCode(const QJsonObject &answer) {
    return answer.value("error").toObject().value("error_code").toInt();
}

// Empty for an error, and also for a method that answers a bare 1 or an array: those are read with
// value("response") directly.
QJsonObject response(const QJsonObject &answer) {
    return answer.value("response").toObject();
}

// "OWNER_ID_ID" of each item of a list of tracks or playlists.
QStringList names(const QJsonObject &answer) {
    // The sign of the owner is kept, so a community's list reads "-2001_7". An error answer gives
    // an empty list.
    QStringList result;
    for (const QJsonValue &v : response(answer).value("items").toArray())
        result.append(QStringLiteral("%1_%2")
                          .arg(v.toObject().value("owner_id").toInteger())
                          .arg(v.toObject().value("id").toInteger()));
    return result;
}

} // namespace

// The playlist methods and audio.delete / audio.restore: their answers, VK's errors, state kept for the
// run and undone by reset.
class TestSandboxPlaylists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void getPlaylists();
    void getPlaylistsOfOthers_data();
    void getPlaylistsOfOthers();
    void createEditDelete();
    void editErrors_data();
    void editErrors();
    void addAndRemove();
    void reorder();
    void follow_data();
    void follow();
    void deleteAndRestore();
    void resetUndoesAll();

private:
    QJsonObject call(const QString &method, Params params);
    QStringList tracks(const QString &owner, const QString &playlist, const QString &key = {});

    TBSandbox m_sandbox;
    // Taken once and used after every reset, so a reset has to leave it valid.
    QString m_token;
};

void TestSandboxPlaylists::initTestCase() {
    // If a check in here fails, QTest runs none of the test functions.
    QVERIFY(m_sandbox.start());
    m_token = m_sandbox.tokenFor("demo", "demo");
    QVERIFY(!m_token.isEmpty());
}

void TestSandboxPlaylists::init() {
    // Done before a test rather than after it, so that one which stopped at a failed check leaves
    // nothing behind for the next.
    QVERIFY(m_sandbox.control({{"reset", true}}));
}

QJsonObject TestSandboxPlaylists::call(const QString &method, Params params) {
    // params is a copy: the caller's list stays without the token and can be passed again, as
    // follow does.
    params += Params{{"v", "5.24"}, {"access_token", m_token}};
    return m_sandbox.api(method, params);
}

QStringList TestSandboxPlaylists::tracks(const QString &owner, const QString &playlist, const QString &key) {
    Params params{{"owner_id", owner}, {"playlist_id", playlist}};
    // Without a key the parameter is left out altogether, not sent empty.
    if (!key.isEmpty())
        params.append({"access_key", key});
    return names(call("audio.get", params));
}

void TestSandboxPlaylists::getPlaylists() {
    // Own lists first, then the followed ones under their owners' ids; the album among them.
    const QJsonObject all = call("audio.getPlaylists", {{"owner_id", "1001"}});
    QCOMPARE(names(all), QStringList({"1001_1", "1001_2", "-2001_7", "-2002_11"}));
    QCOMPARE(response(all).value("count").toInteger(), qint64(4));
    const QJsonArray items = response(all).value("items").toArray();
    // The indexes 0, 2 and 3 used below rest on the order checked above.
    const QJsonObject mix = items.at(0).toObject();
    QCOMPARE(mix.value("title").toString(), QString("Demo mix"));
    QCOMPARE(mix.value("count").toInt(), 4);
    QCOMPARE(mix.value("type").toInt(), 0);
    QCOMPARE(mix.value("is_following").toBool(), false);
    // Its first tracks' album gives its picture.
    QVERIFY(mix.value("thumbs").toArray().at(0).toObject().value("photo_300").toString().startsWith("http"));
    const QJsonObject radio = items.at(2).toObject();
    QCOMPARE(radio.value("is_following").toBool(), true);
    // The item keeps the id of its owner, -2001; the followed object names the user who follows
    // it.
    QCOMPARE(radio.value("followed").toObject().value("owner_id").toInteger(), qint64(1001));
    // Index 3 is -2002_11, the album: type 1 sets it apart from the type 0 of a plain playlist.
    QCOMPARE(items.at(3).toObject().value("type").toInt(), 1);

    // Pages: offset and count, the count of all on every page; the owner defaults to the user.
    const QJsonObject second = call("audio.getPlaylists", {{"offset", "2"}, {"count", "1"}});
    QCOMPARE(names(second), QStringList({"-2001_7"}));
    QCOMPARE(response(second).value("count").toInteger(), qint64(4));
    QVERIFY(names(call("audio.getPlaylists", {{"offset", "4"}})).isEmpty());
    QCOMPARE(errorCode(call("audio.getPlaylists", {{"count", "-1"}})), 100);
}

void TestSandboxPlaylists::getPlaylistsOfOthers_data() {
    QTest::addColumn<QString>("owner");
    // 0 where no error is expected, as errorCode gives it.
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("expected");
    // Someone else's list shows the owner's playlists without a key, never the followed ones.
    QTest::newRow("community") << "-2001" << 0 << QStringList({"-2001_7"});
    // A playlist that needs a key is left out silently: the list is empty and there is no error,
    // unlike the private owner's 201.
    QTest::newRow("friend, key-only playlist") << "1002" << 0 << QStringList();
    QTest::newRow("private owner") << "1004" << 201 << QStringList();
    // Users have positive ids and communities negative ones, and an unknown id has its own error
    // for each kind.
    QTest::newRow("unknown user") << "4242" << 113 << QStringList();
    QTest::newRow("unknown community") << "-4242" << 125 << QStringList();
}

void TestSandboxPlaylists::getPlaylistsOfOthers() {
    QFETCH(QString, owner);
    QFETCH(int, error);
    QFETCH(QStringList, expected);
    const QJsonObject answer = call("audio.getPlaylists", {{"owner_id", owner}});
    // The code has to be compared too, since an error answer and an empty list both give no names.
    QCOMPARE(errorCode(answer), error);
    QCOMPARE(names(answer), expected);
}

void TestSandboxPlaylists::createEditDelete() {
    // The spaces around the title are part of the test: the answer must carry it trimmed.
    const QJsonObject made = call("audio.createPlaylist", {{"title", " Evening "}, {"description", "calm"}});
    const qint64 id = response(made).value("id").toInteger();
    // Ids 1 and 2 belong to the user's lists from the start. If the call failed, id is 0 and the
    // whole answer is printed.
    QVERIFY2(id > 2, QJsonDocument(made).toJson());
    QCOMPARE(response(made).value("title").toString(), QString("Evening"));
    QCOMPARE(response(made).value("count").toInt(), 0);
    // A new list stands first, before 1001_1; the request with count 1 below relies on it to get
    // this list.
    QCOMPARE(names(call("audio.getPlaylists", {})).first(), QString("1001_%1").arg(id));

    QCOMPARE(call("audio.editPlaylist", {{"playlist_id", QString::number(id)}, {"title", "Night"}})
                 .value("response")
                 .toInt(),
             1);
    const QJsonObject edited =
        response(call("audio.getPlaylists", {{"count", "1"}})).value("items").toArray().at(0).toObject();
    QCOMPARE(edited.value("title").toString(), QString("Night"));
    // The edit sent no description, so the old one must stay.
    QCOMPARE(edited.value("description").toString(), QString("calm"));

    QCOMPARE(call("audio.deletePlaylist", {{"playlist_id", QString::number(id)}}).value("response").toInt(),
             1);
    QCOMPARE(names(call("audio.getPlaylists", {})).size(), 4);
    // Gone for good: listing, editing and deleting again say so; a new one gets a new id.
    QCOMPARE(errorCode(call("audio.get", {{"owner_id", "1001"}, {"playlist_id", QString::number(id)}})), 104);
    QCOMPARE(errorCode(call("audio.editPlaylist", {{"playlist_id", QString::number(id)}, {"title", "x"}})),
             104);
    QCOMPARE(errorCode(call("audio.deletePlaylist", {{"playlist_id", QString::number(id)}})), 104);
    // Greater, not merely different: ids go up, and that of a deleted list is not given out again.
    QVERIFY(response(call("audio.createPlaylist", {{"title", "Again"}})).value("id").toInteger() > id);
}

void TestSandboxPlaylists::editErrors_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<Params>("params");
    QTest::addColumn<int>("error");
    // Common starts for the rows. radio belongs to the community -2001, which the user follows but
    // does not own; mix is the user's own 1001_1, with the owner left to its default.
    const Params radio{{"owner_id", "-2001"}, {"playlist_id", "7"}};
    const Params mix{{"playlist_id", "1"}};
    // 15 refuses a change to what belongs to someone else. 100 refuses a parameter that is missing
    // or wrong, the id of an unknown playlist included.
    QTest::newRow("create for someone else")
        << "audio.createPlaylist" << Params{{"owner_id", "1002"}, {"title", "x"}} << 15;
    // Two spaces count as no title, because titles are trimmed.
    QTest::newRow("create without title") << "audio.createPlaylist" << Params{{"title", "  "}} << 100;
    QTest::newRow("rename someone else's") << "audio.editPlaylist" << (radio + Params{{"title", "x"}}) << 15;
    QTest::newRow("rename to nothing") << "audio.editPlaylist" << (mix + Params{{"title", ""}}) << 100;
    QTest::newRow("delete someone else's") << "audio.deletePlaylist" << radio << 15;
    QTest::newRow("delete unknown") << "audio.deletePlaylist" << Params{{"playlist_id", "77"}} << 100;
    QTest::newRow("add to someone else's")
        << "audio.addToPlaylist" << (radio + Params{{"audio_ids", "1001_10001"}}) << 15;
    QTest::newRow("add nothing") << "audio.addToPlaylist" << mix << 100;
    // Owner and id are joined by a hyphen here instead of an underscore.
    QTest::newRow("add a bad name") << "audio.addToPlaylist" << (mix + Params{{"audio_ids", "1001-10001"}})
                                    << 100;
    QTest::newRow("remove from someone else's")
        << "audio.removeFromPlaylist" << (radio + Params{{"audio_ids", "-2001_60001"}}) << 15;
    QTest::newRow("reorder someone else's")
        << "audio.reorder" << (radio + Params{{"audio_id", "-2001_60001"}, {"after", "-2001_60002"}}) << 15;
    QTest::newRow("reorder without playlist") << "audio.reorder" << Params{{"audio_id", "1001_10001"}} << 100;
    // The track to go before is in the playlist and the one to move is not, so the error is about
    // audio_id.
    QTest::newRow("reorder a track not in it")
        << "audio.reorder" << (mix + Params{{"audio_id", "1001_10009"}, {"before", "1001_10001"}}) << 100;
}

void TestSandboxPlaylists::editErrors() {
    QFETCH(QString, method);
    QFETCH(Params, params);
    QFETCH(int, error);
    QCOMPARE(errorCode(call(method, params)), error);
    // Nothing changed.
    QCOMPARE(tracks("1001", "1"), QStringList({"1001_10001", "1001_10002", "1001_10003", "-2002_70001"}));
    QCOMPARE(tracks("-2001", "7").size(), 7); // and one withheld
    // A create or delete that went through in spite of its error would give 5 or 3.
    QCOMPARE(names(call("audio.getPlaylists", {})).size(), 4);
}

void TestSandboxPlaylists::addAndRemove() {
    // Added at the end; one it holds, a withheld one and an unknown one are passed over.
    const QJsonObject added =
        call("audio.addToPlaylist",
             {{"playlist_id", "2"}, {"audio_ids", "-2001_60001,1001_10004,1001_10017,1001_1"}});
    // Of four tracks one is added: 1001_10004 is there already, 1001_10017 is withheld and 1001_1
    // is unknown. The answer holds an entry for the added one only, and the others cause no error.
    QCOMPARE(added.value("response").toArray().size(), 1);
    QCOMPARE(tracks("1001", "2"), QStringList({"1001_10004", "1001_10005", "-2001_60001"}));

    // At most 100 at once.
    QStringList many;
    // Makes 101 names, 1001_10101 to 1001_10201, one over the limit. The call is refused whole:
    // had it added a part, the next call would answer with fewer tracks.
    for (int i = 1; i <= 101; ++i)
        many.append(QStringLiteral("1001_%1").arg(10100 + i));
    QCOMPARE(errorCode(call("audio.addToPlaylist", {{"playlist_id", "2"}, {"audio_ids", many.join(',')}})),
             100);
    // Drops 1001_10201, which leaves exactly the 100 allowed.
    many.removeLast();
    QCOMPARE(call("audio.addToPlaylist", {{"playlist_id", "2"}, {"audio_ids", many.join(',')}})
                 .value("response")
                 .toArray()
                 .size(),
             100 - 6); // every 17th of the demo's tracks is withheld: 10102, 10119, ..., 10187

    // Removing answers a bare 1, where adding answers an array.
    QCOMPARE(call("audio.removeFromPlaylist", {{"playlist_id", "2"}, {"audio_ids", "1001_10004,-2001_60001"}})
                 .value("response")
                 .toInt(),
             1);
    QCOMPARE(tracks("1001", "2").first(), QString("1001_10005"));
    // 3 tracks and 94 added make 97; the two removed leave 95.
    QCOMPARE(tracks("1001", "2").size(), 95);
}

void TestSandboxPlaylists::reorder() {
    // The place is given by a neighbour, not by an index. Here the last track goes to the front
    // and the others move down by one.
    QCOMPARE(
        call("audio.reorder", {{"playlist_id", "1"}, {"audio_id", "-2002_70001"}, {"before", "1001_10001"}})
            .value("response")
            .toInt(),
        1);
    QCOMPARE(tracks("1001", "1"), QStringList({"-2002_70001", "1001_10001", "1001_10002", "1001_10003"}));
    // Starts from the order the first move left: 1001_10001, now second, goes behind the last.
    QCOMPARE(
        call("audio.reorder", {{"playlist_id", "1"}, {"audio_id", "1001_10001"}, {"after", "1001_10003"}})
            .value("response")
            .toInt(),
        1);
    QCOMPARE(tracks("1001", "1"), QStringList({"-2002_70001", "1001_10002", "1001_10003", "1001_10001"}));
}

void TestSandboxPlaylists::follow_data() {
    // Each row must give the owner first and the playlist second: follow builds the list's name
    // from params.at(0) and params.at(1).
    QTest::addColumn<Params>("params");
    QTest::addColumn<int>("error");
    QTest::newRow("public playlist") << Params{{"owner_id", "-2001"}, {"playlist_id", "7"}} << 0;
    QTest::newRow("with its key") << Params{{"owner_id", "-2001"},
                                            {"playlist_id", "9"},
                                            {"access_key", "k3y"}}
                                  << 0;
    QTest::newRow("without its key") << Params{{"owner_id", "-2001"}, {"playlist_id", "9"}} << 201;
    // Differs from the right key in case only, so keys have to match exactly.
    QTest::newRow("wrong key") << Params{{"owner_id", "-2001"}, {"playlist_id", "9"}, {"access_key", "K3Y"}}
                               << 201;
    QTest::newRow("private owner") << Params{{"owner_id", "1004"}, {"playlist_id", "1"}} << 201;
    QTest::newRow("own playlist") << Params{{"owner_id", "1001"}, {"playlist_id", "1"}} << 100;
    QTest::newRow("unknown playlist") << Params{{"owner_id", "-2001"}, {"playlist_id", "8"}} << 100;
}

void TestSandboxPlaylists::follow() {
    QFETCH(Params, params);
    QFETCH(int, error);
    const QJsonObject answer = call("audio.followPlaylist", params);
    QCOMPARE(errorCode(answer), error);
    const QString followed = QStringLiteral("%1_%2").arg(params.at(0).second, params.at(1).second);
    const QStringList lists = names(call("audio.getPlaylists", {}));
    // Two lists are there whatever the answer: -2001_7 is followed from the start and 1001_1 is
    // the user's own. So "own playlist" fails with 100 and its name is still found, while after
    // "wrong key" -2001_9 must be missing.
    QCOMPARE(lists.contains(followed), error == 0 || followed == "-2001_7" || followed == "1001_1");
    if (error)
        return;
    // The answer names the user's copy, so its owner is 1001 and not the followed -2001.
    QCOMPARE(response(answer).value("owner_id").toInteger(), qint64(1001));
    // Following again gives the same copy.
    QCOMPARE(response(call("audio.followPlaylist", params)).value("playlist_id"),
             response(answer).value("playlist_id"));
    // The same lists in the same order: following twice adds no second entry.
    QCOMPARE(names(call("audio.getPlaylists", {})), lists);
}

void TestSandboxPlaylists::deleteAndRestore() {
    QCOMPARE(call("audio.delete", {{"audio_id", "10002"}, {"owner_id", "1001"}}).value("response").toInt(),
             1);
    const QJsonObject list = call("audio.get", {{"count", "3"}});
    QCOMPARE(names(list), QStringList({"1001_10001", "1001_10003", "1001_10004"}));
    // Counts all tracks that are left, not the three of this page.
    QCOMPARE(response(list).value("count").toInt(), 339);
    // Without owner_id the user's own track is meant, the same one as above.
    QCOMPARE(errorCode(call("audio.delete", {{"audio_id", "10002"}})), 100); // already gone
    QCOMPARE(errorCode(call("audio.delete", {{"audio_id", "60001"}, {"owner_id", "-2001"}})), 15); // not mine
    QCOMPARE(errorCode(call("audio.restore", {{"audio_id", "10003"}})), 100); // never deleted

    const QJsonObject restored = call("audio.restore", {{"audio_id", "10002"}, {"owner_id", "1001"}});
    QCOMPARE(response(restored).value("id").toInteger(), qint64(10002));
    // Back in its old place, second, not at either end of the list.
    QCOMPARE(names(call("audio.get", {{"count", "3"}})),
             QStringList({"1001_10001", "1001_10002", "1001_10003"}));
    QCOMPARE(errorCode(call("audio.restore", {{"audio_id", "10002"}})), 100);
}

void TestSandboxPlaylists::resetUndoesAll() {
    // The sizes of 1 below must count the calls of this test alone.
    m_sandbox.clearLog();
    // Four changes to undo: a list made, a list deleted, a list followed and a track deleted. The
    // checks after the reset look for a trace of each.
    const qint64 id = response(call("audio.createPlaylist", {{"title", "Temp"}})).value("id").toInteger();
    QVERIFY(call("audio.deletePlaylist", {{"playlist_id", "2"}}).contains("response"));
    QVERIFY(call("audio.followPlaylist", {{"owner_id", "-2001"}, {"playlist_id", "9"}, {"access_key", "k3y"}})
                .contains("response"));
    QVERIFY(call("audio.delete", {{"audio_id", "10001"}}).contains("response"));
    // Each call in the request log, the token masked.
    const QList<QJsonObject> logged = m_sandbox.requests("/method/audio.createPlaylist");
    QCOMPARE(logged.size(), 1);
    // The log keeps a call's parameters by name in the form of its request.
    QCOMPARE(logged.first().value("form").toObject().value("title").toString(), QString("Temp"));
    QCOMPARE(m_sandbox.requests("/method/audio.deletePlaylist").size(), 1);

    QVERIFY(m_sandbox.control({{"reset", true}}));
    QCOMPARE(names(call("audio.getPlaylists", {})), QStringList({"1001_1", "1001_2", "-2001_7", "-2002_11"}));
    QCOMPARE(tracks("1001", "2"), QStringList({"1001_10004", "1001_10005"}));
    QCOMPARE(names(call("audio.get", {{"count", "1"}})), QStringList({"1001_10001"}));
    // 100 and not the 104 of a deleted playlist: after the reset the id counts as one never given
    // out.
    QCOMPARE(errorCode(call("audio.get", {{"owner_id", "1001"}, {"playlist_id", QString::number(id)}})), 100);
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the class with Q_OBJECT stands in a .cpp file.
QTEST_GUILESS_MAIN(TestSandboxPlaylists)
#include "tst_sandbox_playlists.moc"
