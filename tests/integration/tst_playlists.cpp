/*
 * Drives a TBPlaylists object against a local sandbox service and checks three things: the list it
 * keeps, the notices it raises and the requests the sandbox logged. Each test builds its own rig,
 * starts an action, then waits for that action's finished signal before looking at any result. The
 * sandbox and its tokens are shared by the tests, so init() resets its data, faults and log before
 * every test row. Signals are consumed in the order they arrive, so a test must wait for its
 * actions in the order they end.
 */
#include "TBSandbox.h"
#include "TBTestPlayer.h"
#include "TestEnv.h"
#include "core/TBAudioItem.h"
#include "core/TBConfiguration.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "search/TBPlaylists.h"
#include "search/TBResultList.h"
#include "search/TBSearchRequests.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Makes a new item holding just an owner and an id. Two calls with the same arguments give two
// distinct objects, so a test that compares items later has to keep the pointer it passed in.
TBAudioItemPtr track(const QString &owner, qint64 id) {
    auto item = std::make_shared<TBAudioItem>();
    item->setOwnerId(owner);
    item->setVkID(QString::number(id));
    return item;
}

// Flattens a list to names of the form owner_id, such as "1001_1", so that one comparison checks
// both membership and order.
QStringList names(const QList<TBPlaylist> &playlists) {
    QStringList out;
    for (const TBPlaylist &p : playlists)
        out << p.name();
    return out;
}

} // namespace

// The playlists against the sandbox: a TBPlaylists with a test player's services, and spies on what
// it reports.
class PlaylistsRig {
public:
    // The spies are attached before any action can start, so no signal is missed. The session
    // lambda holds its own copies of the id and token, so it does not depend on the caller's
    // arguments living on.
    PlaylistsRig(const QUrl &api, const QString &userId, const QString &token)
        : player(api), playlists(&player), finished(&playlists, &TBPlaylists::finished),
          notices(&player, &TBServices::notice) {
        playlists.setSessionProvider([userId, token] { return TBPlaylists::Session{userId, token}; });
    }
    // Waits for the next action to end (unless it has); whether it was this one and succeeded.
    bool done(TBPlaylists::Action action) {
        // Looks at the count first, so a signal that came before this call is taken without
        // waiting. False can mean three things: nothing ended within 20 seconds, a different
        // action ended, or this one failed.
        if (!QTest::qWaitFor([&] { return finished.size() > m_seen; }, 20000))
            return false;
        // Each call takes exactly one signal. If one action sets off another, as a follow does
        // with a listing, the test must call done() for both, or the next call reads the wrong
        // signal.
        const QList<QVariant> next = finished.at(m_seen++);
        return next.at(0).value<TBPlaylists::Action>() == action && next.at(1).toBool();
    }
    QString lastNotice() const {
        return notices.isEmpty() ? QString() : notices.last().at(0).value<TBNotice>().text;
    }

    // The order of these members matters: playlists is built on the address of player, and the
    // spies on both. Being destroyed in reverse order, the spies go first and the player last.
    TBTestPlayer player;
    TBPlaylists playlists;
    QSignalSpy finished;
    QSignalSpy notices;

private:
    // Index of the first finished signal not yet taken by done(). The spy itself is never cleared,
    // so this only grows.
    qsizetype m_seen = 0;
};

class TestPlaylists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void listsToTheEnd_data();
    void listsToTheEnd();
    void createRenameDelete();
    void someoneElsesCannotBeEdited_data();
    void someoneElsesCannotBeEdited();
    void deletedPlaylist();
    void addsInChunks();
    void removeAndReorder();
    void tracksAsResults_data();
    void tracksAsResults();
    void follow_data();
    void follow();
    void deleteWithUndo();
    void undoBringsBackTheWholeRemoval_data();
    void undoBringsBackTheWholeRemoval();
    void undoPutsTracksBackInTheirPlaylist_data();
    void undoPutsTracksBackInTheirPlaylist();
    void failuresKeepTheList_data();
    void failuresKeepTheList();

private:
    void listFirst(PlaylistsRig &rig);
    // The id of a playlist that Anna made and deleted; empty when the sandbox refused either.
    QString deletedPlaylistOfAnna();

    // Declared before the sandbox, so the directory is removed only after the sandbox object has
    // been destroyed.
    QTemporaryDir m_settingsDir;
    TBSandbox m_sandbox;
    QString m_token;
    QString m_userId;
    QString m_annaToken;
};

// Runs once. The order counts: the settings location is set before the configuration is loaded,
// and the sandbox has to be running before it can give a config path or tokens.
void TestPlaylists::initTestCase() {
    QVERIFY(m_settingsDir.isValid());
    TestEnv::keepSettingsIn(m_settingsDir.path());
    // A fixed language keeps the texts independent of the locale of the machine that runs the
    // tests.
    QVERIFY(TBTranslations::install(QLocale(QLocale::English)));
    QVERIFY(m_sandbox.start());
    // load() answers with a string, and an empty one is what the test accepts as success.
    QCOMPARE(TBConfiguration::shared().load(m_sandbox.configPath()), QString());
    m_token = m_sandbox.tokenFor("demo", "demo", &m_userId);
    m_annaToken = m_sandbox.tokenFor("anna", "anna");
    QVERIFY(!m_token.isEmpty() && !m_annaToken.isEmpty());
}

// Runs before every data row, not just every test function, so a row may delete or reorder things
// without upsetting the next. It also lifts the faults that failuresKeepTheList() leaves set.
void TestPlaylists::init() {
    QVERIFY(m_sandbox.control({{"reset", true}, {"clear_faults", true}}));
    m_sandbox.clearLog();
}

// Called from the test body and not from a _data function, because the id is known only once the
// sandbox has answered, and init() resets the sandbox before each row.
QString TestPlaylists::deletedPlaylistOfAnna() {
    const QJsonObject made = m_sandbox.api("audio.createPlaylist",
                                           {{"title", "Gone"}, {"access_token", m_annaToken}, {"v", "5.24"}});
    // If creation was refused there is no response object and toInteger() gives 0, so the id
    // becomes "0". The emptiness of the result is decided by the deletion alone.
    const QString id = QString::number(made["response"]["id"].toInteger());
    const QJsonObject deleted = m_sandbox.api(
        "audio.deletePlaylist", {{"playlist_id", id}, {"access_token", m_annaToken}, {"v", "5.24"}});
    return deleted.contains("response") ? id : QString();
}

// Gives a test the starting list, then clears the log, so that requests counted afterwards leave
// this listing out.
void TestPlaylists::listFirst(PlaylistsRig &rig) {
    rig.playlists.refresh();
    QVERIFY(rig.done(TBPlaylists::Action::List));
    m_sandbox.clearLog();
}

// The sandbox starts with four playlists for this user. Pages of 3 need offsets 0 and 3. Pages of
// 1 need 0 to 3 and no fifth request, so the end has to be recognised even when the last page is
// full.
void TestPlaylists::listsToTheEnd_data() {
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<QStringList>("offsets");
    QTest::newRow("one page") << 50 << QStringList{"0"};
    QTest::newRow("a page of each") << 1 << QStringList{"0", "1", "2", "3"};
    QTest::newRow("past the first page") << 3 << QStringList{"0", "3"};
}

void TestPlaylists::listsToTheEnd() {
    QFETCH(int, pageSize);
    QFETCH(QStringList, offsets);
    PlaylistsRig rig(m_sandbox.baseUrl(), m_userId, m_token);
    rig.playlists.setPageSize(pageSize);
    // Attached before refresh() so that it would also catch a change reported after an early page.
    QSignalSpy changed(&rig.playlists, &TBPlaylists::playlistsChanged);
    rig.playlists.refresh();
    QVERIFY(rig.done(TBPlaylists::Action::List));
    // Once, with the whole list.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(names(rig.playlists.playlists()), QStringList({"1001_1", "1001_2", "-2001_7", "-2002_11"}));
    // The log keeps the order of the requests, so comparing the collected offsets checks their
    // sequence as well as their number.
    QStringList sent;
    for (const QJsonObject &r : m_sandbox.requests("/method/audio.getPlaylists")) {
        sent << r["form"]["offset"].toString();
        QCOMPARE(r["form"]["count"].toString(), QString::number(pageSize));
        QCOMPARE(r["form"]["owner_id"].toString(), m_userId);
    }
    QCOMPARE(sent, offsets);

    // The first two entries are the user's own, the third is followed and the fourth is an album.
    // Other tests pick playlists by these positions.
    const QList<TBPlaylist> &all = rig.playlists.playlists();
    QCOMPARE(all.at(0).title, QString("Demo mix"));
    QCOMPARE(all.at(0).count, 4);
    QVERIFY(all.at(0).cover.isValid());
    QVERIFY(rig.playlists.isEditable(all.at(0)));
    QVERIFY(all.at(2).following && !rig.playlists.isEditable(all.at(2)));
    QVERIFY(all.at(3).album && !all.at(0).album);
}

void TestPlaylists::createRenameDelete() {
    PlaylistsRig rig(m_sandbox.baseUrl(), m_userId, m_token);
    listFirst(rig);
    // The title is given with spaces around it and is expected back trimmed, as "Evening".
    rig.playlists.create("  Evening ", "calm");
    QVERIFY(rig.done(TBPlaylists::Action::Create));
    // A copy, since the list changes below. A new playlist is expected at the front of the list.
    const TBPlaylist made = rig.playlists.playlists().first();
    QCOMPARE(made.title, QString("Evening"));
    QCOMPARE(made.count, 0);
    QCOMPARE(m_sandbox.requests("/method/audio.createPlaylist").at(0)["form"]["description"].toString(),
             QString("calm"));

    rig.playlists.rename(made, "Night");
    QVERIFY(rig.done(TBPlaylists::Action::Rename));
    QCOMPARE(rig.playlists.playlists().first().title, QString("Night"));
    rig.playlists.refresh();
    QVERIFY(rig.done(TBPlaylists::Action::List));
    QCOMPARE(rig.playlists.playlists().first().title, QString("Night")); // the service agrees

    // The copy still carries the title "Evening" although the playlist is now called "Night", so
    // removal must go by the playlist's identity and not by its title.
    rig.playlists.remove(made);
    QVERIFY(rig.done(TBPlaylists::Action::Delete));
    QCOMPARE(names(rig.playlists.playlists()), QStringList({"1001_1", "1001_2", "-2001_7", "-2002_11"}));
}

void TestPlaylists::someoneElsesCannotBeEdited_data() {
    QTest::addColumn<int>("action");
    QTest::newRow("rename") << int(TBPlaylists::Action::Rename);
    QTest::newRow("delete") << int(TBPlaylists::Action::Delete);
    QTest::newRow("add") << int(TBPlaylists::Action::AddTracks);
    QTest::newRow("remove") << int(TBPlaylists::Action::RemoveTracks);
    QTest::newRow("reorder") << int(TBPlaylists::Action::Reorder);
}

// Tries each editing action on a playlist that is followed but not owned. Every row expects the
// same notice, an unchanged list and all 7 tracks still in the playlist on the service.
void TestPlaylists::someoneElsesCannotBeEdited() {
    QFETCH(int, action);
    PlaylistsRig rig(m_sandbox.baseUrl(), m_userId, m_token);
    listFirst(rig);
    const QList<TBPlaylist> before = rig.playlists.playlists();
    const TBPlaylist radio = before.at(2); // followed, the community's own
    const auto a = track("-2001", 60001);
    const auto b = track("-2001", 60002);
    switch (TBPlaylists::Action(action)) {
    case TBPlaylists::Action::Rename:
        rig.playlists.rename(radio, "Mine now");
        break;
    case TBPlaylists::Action::Delete:
        rig.playlists.remove(radio);
        break;
    case TBPlaylists::Action::AddTracks:
        rig.playlists.addTracks(radio, {track("1001", 10001)});
        break;
    case TBPlaylists::Action::RemoveTracks:
        rig.playlists.removeTracks(radio, {a});
        break;
    // Reorder is the one remaining row: it asks to move the second track before the first.
    default:
        rig.playlists.moveTrack(radio, b, a, true);
        break;
    }
    QVERIFY(!rig.done(TBPlaylists::Action(action)));
    QCOMPARE(rig.lastNotice(), tbText("PLAYLISTS_ERROR_NOT_YOURS"));
    QCOMPARE(rig.playlists.playlists(), before);
    QCOMPARE(m_sandbox.playlistTracks(m_token, "-2001", "7").size(), 7);
}

// The deletion goes straight to the sandbox, so the rig's list still shows the playlist. The
// failed add must report it as deleted without touching the list; the entry goes only with the
// next refresh.
void TestPlaylists::deletedPlaylist() {
    PlaylistsRig rig(m_sandbox.baseUrl(), m_userId, m_token);
    listFirst(rig);
    const TBPlaylist road = rig.playlists.playlists().at(1);
    // Deleted elsewhere (another device) while the list shows it.
    QVERIFY(m_sandbox
                .api("audio.deletePlaylist", {{"playlist_id", "2"}, {"access_token", m_token}, {"v", "5.24"}})
                .contains("response"));
    const QList<TBPlaylist> before = rig.playlists.playlists();
    rig.playlists.addTracks(road, {track("1001", 10009)});
    QVERIFY(!rig.done(TBPlaylists::Action::AddTracks));
    QCOMPARE(rig.lastNotice(), tbText("PLAYLISTS_ERROR_DELETED"));
    QCOMPARE(rig.playlists.playlists(), before);
    rig.playlists.refresh();
    QVERIFY(rig.done(TBPlaylists::Action::List));
    QVERIFY(!names(rig.playlists.playlists()).contains("1001_2"));
}

// Sends 150 tracks, more than one request may carry, and checks the split, the new count and the
// number told to the user.
void TestPlaylists::addsInChunks() {
    PlaylistsRig rig(m_sandbox.baseUrl(), m_userId, m_token);
    listFirst(rig);
    const TBPlaylist road = rig.playlists.playlists().at(1);
    // 150 of the demo's tracks, 10101..10250: one already in it (10104 is not; 10005 is), 9 withheld.
    QList<TBAudioItemPtr> tracks{track("1001", 10005)};
    for (int i = 10101; i < 10250; ++i)
        tracks << track("1001", i);
    rig.playlists.addTracks(road, tracks);
    QVERIFY(rig.done(TBPlaylists::Action::AddTracks));
    const QList<QJsonObject> calls = m_sandbox.requests("/method/audio.addToPlaylist");
    // 150 ids in two calls: the first is filled to AudioIdsChunk and the second takes the 50 left
    // over. The order given is kept, so 10005 leads the first call.
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0)["form"]["audio_ids"].toString().split(',').size(), TBPlaylists::AudioIdsChunk);
    QCOMPARE(calls.at(0)["form"]["audio_ids"].toString().split(',').first(), QString("1001_10005"));
    QCOMPARE(calls.at(1)["form"]["audio_ids"].toString().split(',').size(), 50);
    // Two tracks were there before, 149 new ones were sent and 9 of those are withheld: 2 + 149 -
    // 9 = 142. The withheld ids run from 10102 to 10238 in steps of 17.
    const int held = 2 + 149 - 9; // 10102, 10119, ..., 10238 withheld
    QCOMPARE(rig.playlists.playlists().at(1).count, held);
    // Told in the banner, with what the service took (not the one it held already, nor the withheld).
    QCOMPARE(rig.lastNotice(), tbCount("PLAYLISTS_TRACKS_ADDED", held - 2).arg("Road songs"));
    QCOMPARE(m_sandbox.playlistTracks(m_token, "1001", "2").size(), held);
}

void TestPlaylists::removeAndReorder() {
    PlaylistsRig rig(m_sandbox.baseUrl(), m_userId, m_token);
    listFirst(rig);
    const TBPlaylist mix = rig.playlists.playlists().at(0);
    // The last argument chooses the side: true puts the track before the reference track, false
    // after it. The last track, 70001, thus goes to the front here and then, in the next move,
    // behind 10002.
    rig.playlists.moveTrack(mix, track("-2002", 70001), track("1001", 10001), true);
    QVERIFY(rig.done(TBPlaylists::Action::Reorder));
    QCOMPARE(m_sandbox.requests("/method/audio.reorder").at(0)["form"]["before"].toString(),
             QString("1001_10001"));
    QCOMPARE(m_sandbox.playlistTracks(m_token, "1001", "1"),
             QStringList({"-2002_70001", "1001_10001", "1001_10002", "1001_10003"}));
    rig.playlists.moveTrack(mix, track("-2002", 70001), track("1001", 10002), false);
    QVERIFY(rig.done(TBPlaylists::Action::Reorder));
    QCOMPARE(m_sandbox.playlistTracks(m_token, "1001", "1"),
             QStringList({"1001_10001", "1001_10002", "-2002_70001", "1001_10003"}));

    rig.playlists.removeTracks(mix, {track("1001", 10001), track("-2002", 70001)});
    QVERIFY(rig.done(TBPlaylists::Action::RemoveTracks));
    // The list's own count must drop from 4 to 2 without a new listing, since no refresh is made
    // here.
    QCOMPARE(rig.playlists.playlists().at(0).count, 2);
    QCOMPARE(m_sandbox.playlistTracks(m_token, "1001", "1"), QStringList({"1001_10002", "1001_10003"}));
}

// Playlist 9 opens only with its exact key: "k3y" gives 6 tracks, while no key and "K3Y" are both
// refused, so case matters.
void TestPlaylists::tracksAsResults_data() {
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("tracks"); // -1: the service refuses
    QTest::newRow("own") << "1001"
                         << "1"
                         << "" << 4;
    QTest::newRow("followed") << "-2001"
                              << "7"
                              << "" << 7;
    QTest::newRow("someone else's with its key") << "-2001"
                                                 << "9"
                                                 << "k3y" << 6;
    QTest::newRow("someone else's without its key") << "-2001"
                                                    << "9"
                                                    << "" << -1;
    QTest::newRow("wrong key") << "-2001"
                               << "9"
                               << "K3Y" << -1;
    QTest::newRow("deleted") << "1002"
                             << "DELETED"
                             << "" << -1;
}

void TestPlaylists::tracksAsResults() {
    QFETCH(QString, owner);
    QFETCH(QString, id);
    QFETCH(QString, key);
    QFETCH(int, tracks);
    // This row has no fixed id; a playlist is made and deleted here and its real id used from then
    // on.
    if (id == "DELETED") {
        id = deletedPlaylistOfAnna();
        QVERIFY(!id.isEmpty());
    }
    // Filled by hand with owner, id and key only, so the request must be buildable from these,
    // without the playlist being in the user's list.
    TBPlaylist playlist;
    playlist.ownerId = owner;
    playlist.id = id;
    playlist.accessKey = key;

    PlaylistsRig rig(m_sandbox.baseUrl(), m_userId, m_token);
    TBSearchRequests search(&rig.player);
    search.setSessionProvider([this] { return TBSearchRequests::Session{true, m_userId, m_token}; });
    QSignalSpy finished(&search, &TBSearchRequests::searchFinished);
    search.startSearchMethod(QStringLiteral("audio.get"), rig.playlists.tracksRequest(playlist), QString());
    // wait() counts only signals that arrive while it runs, so this relies on the search ending
    // from the event loop and not within startSearchMethod().
    QVERIFY(finished.wait(20000));
    const QJsonObject form = m_sandbox.requests("/method/audio.get").at(0)["form"].toObject();
    QCOMPARE(form["playlist_id"].toString(), id);
    // With no key the parameter must be left out altogether, not sent empty.
    QCOMPARE(form.contains("access_key"), !key.isEmpty());
    // A refused one is listed as a refused link is: nothing, and the search says it found nothing.
    QCOMPARE(search.resultList()->results().size(), qMax(tracks, 0));
    if (tracks < 0)
        QCOMPARE(rig.lastNotice(), tbText("PROCESS_SEARCH_EMPTY_TEXT"));
}

// A refusal has to be told apart: a missing or wrong key gives the no-access notice, a deleted
// playlist its own, even though that row also has no key.
void TestPlaylists::follow_data() {
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("notice"); // empty: followed
    QTest::newRow("with its key") << "-2001"
                                  << "9"
                                  << "k3y"
                                  << "";
    QTest::newRow("a friend's with its key") << "1002"
                                             << "3"
                                             << "abc123"
                                             << "";
    QTest::newRow("without its key") << "-2001"
                                     << "9"
                                     << ""
                                     << "PLAYLISTS_ERROR_NO_ACCESS";
    QTest::newRow("wrong key") << "-2001"
                               << "9"
                               << "K3Y"
                               << "PLAYLISTS_ERROR_NO_ACCESS";
    QTest::newRow("deleted") << "1002"
                             << "DELETED"
                             << ""
                             << "PLAYLISTS_ERROR_DELETED";
}

void TestPlaylists::follow() {
    QFETCH(QString, owner);
    QFETCH(QString, id);
    QFETCH(QString, key);
    QFETCH(QString, notice);
    if (id == "DELETED") {
        id = deletedPlaylistOfAnna();
        QVERIFY(!id.isEmpty());
    }
    PlaylistsRig rig(m_sandbox.baseUrl(), m_userId, m_token);
    listFirst(rig);
    const QList<TBPlaylist> before = rig.playlists.playlists();
    rig.playlists.follow(owner, id, key);
    // A refused follow must leave the list as it was, so these rows stop here.
    if (!notice.isEmpty()) {
        QVERIFY(!rig.done(TBPlaylists::Action::Follow));
        QCOMPARE(rig.lastNotice(), tbText(notice.toLatin1().constData()));
        QCOMPARE(rig.playlists.playlists(), before);
        return;
    }
    // A successful follow ends as two actions, first Follow and then List. Both are waited for in
    // that order, and the new entry is looked up only after the second.
    QVERIFY(rig.done(TBPlaylists::Action::Follow));
    // The list is fetched again and holds it, with its key to list its tracks.
    QVERIFY(rig.done(TBPlaylists::Action::List));
    const QList<TBPlaylist> &after = rig.playlists.playlists();
    QCOMPARE(after.size(), before.size() + 1);
    const auto followed = std::find_if(after.cbegin(), after.cend(),
                                       [&](const TBPlaylist &p) { return p.name() == owner + "_" + id; });
    QVERIFY(followed != after.cend());
    QVERIFY(followed->following);
    QCOMPARE(followed->accessKey, key);
}

void TestPlaylists::deleteWithUndo() {
    PlaylistsRig rig(m_sandbox.baseUrl(), m_userId, m_token);
    QSignalSpy deleted(&rig.playlists, &TBPlaylists::trackDeleted);
    QSignalSpy restored(&rig.playlists, &TBPlaylists::trackRestored);
    // Kept in a variable because the restored signal is compared with this very item below.
    const auto second = track("1001", 10002);
    rig.playlists.deleteFromMyMusic({second});
    QVERIFY(rig.done(TBPlaylists::Action::DeleteTrack));
    QCOMPARE(deleted.size(), 1);
    // Copied out now, because the undo may add notices of its own and last() would then be another
    // one.
    const TBNotice offer = rig.notices.last().at(0).value<TBNotice>();
    QCOMPARE(offer.text, tbText("PLAYLISTS_TRACK_DELETED"));
    QCOMPARE(offer.actionText, tbText("PLAYLISTS_UNDO"));
    const QJsonObject gone =
        m_sandbox.api("audio.get", {{"count", "2"}, {"access_token", m_token}, {"v", "5.24"}});
    // With a count of 2, index 1 is the second track. Once 10002 is deleted, 10003 moves up into
    // that slot; after the undo 10002 must be back in it.
    QCOMPARE(gone["response"]["items"][1]["id"].toInteger(), qint64(10003));

    // The banner's button hands the action back through the services.
    rig.player.triggerNoticeAction(offer.action);
    QVERIFY(rig.done(TBPlaylists::Action::RestoreTrack));
    QCOMPARE(restored.size(), 1);
    QCOMPARE(restored.at(0).at(0).value<TBAudioItemPtr>(), second);
    QVERIFY(rig.playlists.undoable().isEmpty());
    const QJsonObject back =
        m_sandbox.api("audio.get", {{"count", "2"}, {"access_token", m_token}, {"v", "5.24"}});
    QCOMPARE(back["response"]["items"][1]["id"].toInteger(), qint64(10002));
    QCOMPARE(m_sandbox.requests("/method/audio.restore").size(), 1);
    // Nothing left to undo: a second press sends nothing.
    rig.player.triggerNoticeAction(offer.action);
    QVERIFY(!rig.done(TBPlaylists::Action::RestoreTrack));
    QCOMPARE(m_sandbox.requests("/method/audio.restore").size(), 1);
}

// Removals made while the offer stands add up: the second row deletes three times, and one Undo
// brings back all 3. In the last row the offer for 10002 lapses first, so Undo restores just
// 10003.
void TestPlaylists::undoBringsBackTheWholeRemoval_data() {
    QTest::addColumn<QStringList>("removals"); // the ids of each removal, joined by commas
    QTest::addColumn<bool>("lapse");           // the Undo offer goes between removals
    QTest::addColumn<QStringList>("stillGone");
    QTest::newRow("a selection at once") << QStringList{"10002,10003,10005"} << false << QStringList();
    QTest::newRow("one after another") << QStringList{"10002", "10005", "10003"} << false << QStringList();
    QTest::newRow("after the offer went") << QStringList{"10002", "10003"} << true << QStringList{"10002"};
}

void TestPlaylists::undoBringsBackTheWholeRemoval() {
    QFETCH(QStringList, removals);
    QFETCH(bool, lapse);
    QFETCH(QStringList, stillGone);
    // Reads the first 6 tracks straight from the service, enough to reach 10005, the furthest one
    // that is deleted.
    const auto myMusic = [this] {
        const QJsonObject answer =
            m_sandbox.api("audio.get", {{"count", "6"}, {"access_token", m_token}, {"v", "5.24"}});
        QStringList ids;
        for (const QJsonValue &item : answer["response"]["items"].toArray())
            ids << QString::number(item["id"].toInteger());
        return ids;
    };
    const QStringList before = myMusic();
    QVERIFY(before.contains("10005"));
    PlaylistsRig rig(m_sandbox.baseUrl(), m_userId, m_token);
    qsizetype offered = 0;
    for (const QString &removal : removals) {
        QList<TBAudioItemPtr> tracks;
        for (const QString &id : removal.split(','))
            tracks << track("1001", id.toLongLong());
        // On the first pass nothing can be undone yet, so there is nothing to let lapse. Later the
        // time is cut to 1 ms until the offer is gone, then set back so that the next removal's
        // offer lasts until it is pressed.
        if (lapse && !rig.playlists.undoable().isEmpty()) {
            rig.playlists.setUndoOfferTime(std::chrono::milliseconds(1));
            QTRY_VERIFY(rig.playlists.undoable().isEmpty());
            rig.playlists.setUndoOfferTime(TBPlaylists::DefaultUndoOfferTime);
            // Tracks of a lapsed offer no longer count towards what the next Undo restores.
            offered = 0;
        }
        rig.playlists.deleteFromMyMusic(tracks);
        // One finished signal per removal, even for a selection of three tracks. A signal for each
        // track would make the wait for RestoreTrack below read a leftover DeleteTrack.
        QVERIFY(rig.done(TBPlaylists::Action::DeleteTrack));
        offered += tracks.size();
    }
    // The last notice counts what its Undo brings back.
    const TBNotice offer = rig.notices.last().at(0).value<TBNotice>();
    QCOMPARE(offer.text, offered == 1 ? tbText("PLAYLISTS_TRACK_DELETED")
                                      : tbFormat("PLAYLISTS_TRACKS_DELETED", offered));
    QCOMPARE(rig.playlists.undoable().size(), offered);
    rig.player.triggerNoticeAction(offer.action);
    QVERIFY(rig.done(TBPlaylists::Action::RestoreTrack));
    QCOMPARE(rig.lastNotice(), offered == 1 ? tbText("PLAYLISTS_TRACK_RESTORED")
                                            : tbFormat("PLAYLISTS_TRACKS_RESTORED", offered));
    QStringList expected = before;
    for (const QString &id : stillGone)
        expected.removeOne(id);
    // Each in its place again (the sandbox keeps a deleted track's place, as VK does).
    QCOMPARE(myMusic().mid(0, expected.size()), expected);
    // Restoring takes one request per track, so three tracks mean three calls.
    QCOMPARE(m_sandbox.requests("/method/audio.restore").size(), offered);
}

// Tracks added back land at the end, which sets the moves needed. The last two are in place at
// once: 0. For first and last, 10002, 10003, 10001, 70001 needs only 10001 moved: 1. With 10001
// and 10003 both behind 70001, each has to move: 2.
void TestPlaylists::undoPutsTracksBackInTheirPlaylist_data() {
    QTest::addColumn<QStringList>("removals"); // the tracks of each removal, joined by commas
    QTest::addColumn<int>("moves");            // audio.reorder calls that Undo needs
    QTest::newRow("one in the middle") << QStringList{"1001_10002"} << 1;
    QTest::newRow("the last two") << QStringList{"1001_10003,-2002_70001"} << 0;
    QTest::newRow("first and last") << QStringList{"1001_10001,-2002_70001"} << 1;
    QTest::newRow("one after another") << QStringList{"1001_10003", "1001_10001"} << 2;
}

void TestPlaylists::undoPutsTracksBackInTheirPlaylist() {
    QFETCH(QStringList, removals);
    QFETCH(int, moves);
    PlaylistsRig rig(m_sandbox.baseUrl(), m_userId, m_token);
    listFirst(rig);
    const TBPlaylist mix = rig.playlists.playlists().at(0);
    const QStringList before = m_sandbox.playlistTracks(m_token, "1001", "1");
    QCOMPARE(before.size(), 4);
    QList<TBAudioItemPtr> order;
    // Splits a name at its underscore: "-2002_70001" gives owner "-2002" and id 70001.
    for (const QString &name : before)
        order << track(name.section('_', 0, 0), name.section('_', 1).toLongLong());
    // The tracks as a view would show them at the time of each removal. It shares its items with
    // order, so finding and removing them works on the same objects.
    QList<TBAudioItemPtr> listed = order;
    qsizetype removed = 0;
    for (const QString &removal : removals) {
        QList<TBAudioItemPtr> tracks;
        for (const QString &name : removal.split(','))
            tracks << order.at(before.indexOf(name));
        // The list passed along still holds the tracks being removed, which shows where they
        // stood. They are taken out of it only after the action has ended, ready for the next
        // removal.
        rig.playlists.removeTracks(mix, tracks, listed);
        QVERIFY(rig.done(TBPlaylists::Action::RemoveTracks));
        listed.removeIf([&](const TBAudioItemPtr &t) { return tracks.contains(t); });
        removed += tracks.size();
    }
    QCOMPARE(m_sandbox.playlistTracks(m_token, "1001", "1").size(), 4 - removed);
    const TBNotice offer = rig.notices.last().at(0).value<TBNotice>();
    QCOMPARE(offer.text, tbCount("PLAYLISTS_TRACKS_REMOVED", removed).arg("Demo mix"));
    QCOMPARE(offer.actionText, tbText("PLAYLISTS_UNDO"));

    QSignalSpy restored(&rig.playlists, &TBPlaylists::playlistTracksRestored);
    // Cleared after the removals so that the counts below cover the undo alone.
    m_sandbox.clearLog();
    rig.player.triggerNoticeAction(offer.action);
    QVERIFY(rig.done(TBPlaylists::Action::RestoreToPlaylist));
    // Added back in one call, then each moved to its place.
    QCOMPARE(m_sandbox.requests("/method/audio.addToPlaylist").size(), 1);
    QCOMPARE(m_sandbox.requests("/method/audio.reorder").size(), moves);
    QCOMPARE(m_sandbox.playlistTracks(m_token, "1001", "1"), before);
    QCOMPARE(rig.playlists.playlists().at(0).count, 4);
    QCOMPARE(restored.size(), 1);
    // The second argument of the signal is the whole playlist in its old order, not just the
    // tracks put back, and made of the same items.
    QCOMPARE(restored.first().at(1).value<QList<TBAudioItemPtr>>(), order);
    QCOMPARE(rig.lastNotice(), tbCount("PLAYLISTS_TRACKS_PUT_BACK", removed).arg("Demo mix"));
    // Nothing left to undo.
    rig.player.triggerNoticeAction(offer.action);
    QVERIFY(!rig.done(TBPlaylists::Action::RestoreToPlaylist));
}

// Covers both ways a failure is reported: a transport failure lands in the player's errors, while
// an error answered by VK is shown as a notice.
void TestPlaylists::failuresKeepTheList_data() {
    QTest::addColumn<QJsonObject>("fault"); // empty: offline
    QTest::addColumn<long>("code");         // the transport failure reported, 0 for a VK error
    QTest::newRow("service down") << QJsonObject{{"path", "/method/*"}, {"status", 503}} << 503L;
    QTest::newRow("no answer") << QJsonObject{{"path", "/method/*"}, {"drop_after", 0}} << -1005L;
    QTest::newRow("VK error") << QJsonObject{{"path", "/method/*"}, {"vk_error", 10}} << 0L;
    QTest::newRow("offline") << QJsonObject{} << -1009L;
}

void TestPlaylists::failuresKeepTheList() {
    QFETCH(QJsonObject, fault);
    QFETCH(long, code);
    PlaylistsRig rig(m_sandbox.baseUrl(), m_userId, m_token);
    // Pages of 2 make the listing of four playlists take two requests.
    rig.playlists.setPageSize(2);
    listFirst(rig);
    const QList<TBPlaylist> before = rig.playlists.playlists();
    // The failure is set up only after the first listing, which has to succeed so that there is a
    // list to keep.
    if (fault.isEmpty())
        rig.player.setInternetAvailable(false);
    else
        QVERIFY(m_sandbox.control({{"faults", QJsonArray{fault}}}));
    QSignalSpy changed(&rig.playlists, &TBPlaylists::playlistsChanged);
    rig.playlists.refresh();
    QVERIFY(!rig.done(TBPlaylists::Action::List));
    rig.playlists.create("Lost");
    QVERIFY(!rig.done(TBPlaylists::Action::Create));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(rig.playlists.playlists(), before);
    if (code) {
        // One error for the failed refresh and one for the failed create. An HTTP failure is read
        // from httpStatus, the others from code().
        QCOMPARE(rig.player.errors.size(), 2);
        const TBError &last = rig.player.errors.last().error;
        QCOMPARE(code == 503 ? long(last.httpStatus) : last.code(), code);
    } else {
        QCOMPARE(rig.lastNotice(), tbFormat("API Error", 10));
    }
    // Offline, both actions must fail without sending anything. The log was cleared by
    // listFirst(), so even one request would show here.
    if (fault.isEmpty())
        QCOMPARE(m_sandbox.requests().size(), 0);
}

// Runs the tests with a core application and no GUI, which still provides the event loop the waits
// depend on. The moc include is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPlaylists)
#include "tst_playlists.moc"
