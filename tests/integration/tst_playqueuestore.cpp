/*
 * Checks that a play queue and its history survive being written to a JSON file and read by a
 * later run. Most tests join a queue and a store over one path, change the queue, and then build
 * another pair over the same file, sometimes after editing the JSON to make addresses look old or
 * entries incomplete. A local sandbox supplies the tracks and logs requests, so the tests can also
 * count the calls made to renew addresses. Two tests drive a whole application with a fake
 * playback engine at the store's default path. Sandbox, token and services are made once and
 * shared, while init() resets the file, the request log and the error list before each test.
 */
#include "TBFakePlaybackEngine.h"
#include "TBSandbox.h"
#include "TBTestPlayer.h"
#include "TestEnv.h"

#include "account/TBCookieJar.h"
#include "application/TBApplication.h"
#include "core/TBConfiguration.h"
#include "player/TBPlayerController.h"

#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "player/TBPlayQueue.h"
#include "player/TBPlayQueueStore.h"
#include "search/TBAudioDecoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Joins owner and track id, so owner -2001 with track 60001 gives "-2001_60001", the same form
// audio.getById takes in its audios field. Tests compare these strings because the tracks a later
// run reads are not the objects that were saved.
QStringList idsOf(const QList<TBAudioItemPtr> &tracks) {
    QStringList ids;
    for (const TBAudioItemPtr &track : tracks)
        ids.append(track->ownerId() + QLatin1Char('_') + track->vkID());
    return ids;
}

// One run of the program's queue: the queue and its store over the file.
struct Run {
    // The queue has to be declared before the store: the store is built with its address, and
    // members are destroyed in reverse order, so the store goes first while the queue still
    // exists.
    TBPlayQueue queue;
    TBPlayQueueStore store;
    // Loading is part of construction, so a Run already holds the file's tracks and history when
    // the next statement looks at it.
    Run(TBServices *services, const QString &path) : store(&queue, services, path) { store.load(); }
};

} // namespace

// The play queue across a restart, against the local VK stand-in: the tracks
// come back in their order, and those whose address has expired are asked
// for again by their ids.
class TestPlayQueueStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    // Qt Test runs the slots in the order they are declared. This one expects a single file in the
    // data directory, so it has to come before unreadableFileIsMovedAside(), which leaves a
    // .broken file there that init() does not remove.
    void queueComesBackAfterARestart();
    void expiredAddressesAreFetchedAgainById();
    void failedRefetchKeepsTheTracks();
    void unreadableFileIsMovedAside();
    void theProgramRestoresItsQueueAndAsksForExpiredOnesAfterSignIn();
    void historyComesBackAfterARestart();
    void expiredPlayedTracksAreFetchedAgain();
    void previousGoesBackIntoTheLastRun();

private:
    // The community's first tracks, decoded from its audio.get answer.
    QList<TBAudioItemPtr> communityTracks(int count);
    // The stored file's tracks, for editing it between runs.
    QJsonArray storedTracks() const;
    void writeStoredTracks(const QJsonArray &tracks) const;
    QJsonObject stored() const;
    void writeStored(const QJsonObject &object) const;

    TBSandbox m_sandbox;
    QString m_token;
    // Built in initTestCase() and not in the constructor, because it takes the sandbox's base URL,
    // which is read after the sandbox has started.
    std::unique_ptr<TBTestPlayer> m_services;
    QTemporaryDir m_dir;
    // The file under test, which stored() and writeStored() also use. init() sets it for each
    // test; the two tests that run the whole application point it at the default path instead, and
    // must do so before calling those helpers.
    QString m_path;
};

void TestPlayQueueStore::initTestCase() {
    // Test mode makes QStandardPaths give out separate test locations, so it is set before any
    // default path is asked for.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    TestEnv::keepSettingsIn(m_dir.filePath(QStringLiteral("settings")));
    TBSettings::registerDefaults();
    TBTranslations::install(QLocale(QLocale::English));
    // A failed check here makes Qt Test skip all the test functions, so they can count on a
    // running sandbox and, after the next check, on a token.
    QVERIFY(m_sandbox.start());
    m_token = m_sandbox.tokenFor(QStringLiteral("demo"), QStringLiteral("demo"));
    QVERIFY(!m_token.isEmpty());
    m_services = std::make_unique<TBTestPlayer>(m_sandbox.baseUrl());
}

void TestPlayQueueStore::init() {
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("data/playqueue.json"));
    // The directory is shared by all the tests, so a file left by the previous one would be loaded
    // as an earlier run. The result is ignored because the file is often not there.
    QFile::remove(m_path);
    m_sandbox.clearLog();
    m_services->errors.clear();
}

QList<TBAudioItemPtr> TestPlayQueueStore::communityTracks(int count) {
    const QJsonObject answer =
        m_sandbox.api(QStringLiteral("audio.get"), {{QStringLiteral("owner_id"), QStringLiteral("-2001")},
                                                    {QStringLiteral("count"), QString::number(count)},
                                                    {QStringLiteral("access_token"), m_token},
                                                    {QStringLiteral("v"), QStringLiteral("5.24")}});
    return TBAudioDecoder::audioItemsFromJSON(answer);
}

// A file that cannot be opened and one that is not a JSON object both give an empty object, which
// callers notice as a wrong number of tracks.
QJsonObject TestPlayQueueStore::stored() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A failed QVERIFY in this helper marks the test as failed but returns only from the helper; the
// calling test goes on. The file is closed on return, so a Run built afterwards reads all of it.
void TestPlayQueueStore::writeStored(const QJsonObject &object) const {
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(object).toJson());
}

QJsonArray TestPlayQueueStore::storedTracks() const {
    return stored().value(QStringLiteral("tracks")).toArray();
}

// As a run before the history was kept wrote it.
void TestPlayQueueStore::writeStoredTracks(const QJsonArray &tracks) const {
    // The whole file is replaced by an object with this one key, so a stored history is lost.
    // Tests that need to keep it edit stored() and call writeStored().
    writeStored(QJsonObject{{QStringLiteral("tracks"), tracks}});
}

void TestPlayQueueStore::queueComesBackAfterARestart() {
    const QList<TBAudioItemPtr> tracks = communityTracks(4);
    QCOMPARE(tracks.size(), 4);
    {
        Run first(m_services.get(), m_path);
        QVERIFY(first.queue.isEmpty());
        first.queue.add(tracks);
        // Moves the track at index 3 up one place, so 0, 1, 2, 3 becomes 0, 1, 3, 2. The order
        // then differs from the server's and can only come back from the file.
        first.queue.shift({3}, -1);
        // Checked while the first pair still lives, so the save does not depend on its destructor.
        QVERIFY(first.store.written());
        // Written in one step: no temporary file is left beside it.
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("data"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("playqueue.json")});
    }
    Run second(m_services.get(), m_path);
    const QList<TBAudioItemPtr> expected{tracks[0], tracks[1], tracks[3], tracks[2]};
    QCOMPARE(idsOf(second.queue.tracks()), idsOf(expected));
    // Equal ids would not show that the other fields were stored, so each is compared by itself.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(second.queue.tracks().at(i)->artist(), expected.at(i)->artist());
        QCOMPARE(second.queue.tracks().at(i)->title(), expected.at(i)->title());
        QCOMPARE(second.queue.tracks().at(i)->url(), expected.at(i)->url());
        QCOMPARE(second.queue.tracks().at(i)->duration(), expected.at(i)->duration());
    }
    // Fresh addresses are not asked for.
    QVERIFY(second.store.expiredTracks().isEmpty());
    // With nothing expired the call returns false, and the log confirms that no request went out.
    QVERIFY(!second.store.refreshExpired(m_token));
    QVERIFY(m_sandbox.requests(QStringLiteral("/method/audio.getById")).isEmpty());
}

void TestPlayQueueStore::expiredAddressesAreFetchedAgainById() {
    const QList<TBAudioItemPtr> tracks = communityTracks(3);
    QCOMPARE(tracks.size(), 3);
    {
        Run first(m_services.get(), m_path);
        first.queue.add(tracks);
    }
    // Between the runs: the second address grew old, the third was never
    // had, and a fourth track is one VK no longer gives.
    QJsonArray stored = storedTracks();
    QCOMPARE(stored.size(), 3);
    QJsonObject old = stored.at(1).toObject();
    // Both fields change: fetched to make the entry old, and url so that the comparison with
    // tracks[1] at the end passes only once a new address has arrived.
    old.insert(QStringLiteral("fetched"), 1000.0);
    old.insert(QStringLiteral("url"), QStringLiteral("http://127.0.0.1:9/gone.mp3"));
    // QJsonArray::at() gives a value, not a reference, so the edited object has to be put back.
    stored.replace(1, old);
    QJsonObject bare = stored.at(2).toObject();
    bare.remove(QStringLiteral("url"));
    // The artist goes too, to show that the new answer fills in the other fields and not just the
    // address.
    bare.remove(QStringLiteral("artist"));
    stored.replace(2, bare);
    stored.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("1")},
                              {QStringLiteral("owner_id"), QStringLiteral("1")}});
    writeStoredTracks(stored);

    Run second(m_services.get(), m_path);
    // Incomplete entries are loaded like the others; the bare pair of ids counts as a track until
    // VK has been asked.
    QCOMPARE(second.queue.size(), 4);
    // Tracks 1, 2 and 3 are expired, in queue order; the fresh first one is left out.
    QCOMPARE(idsOf(second.store.expiredTracks()), idsOf(second.queue.tracks().mid(1)));
    // Kept to prove later that a refresh leaves a track with a good address as the same object and
    // does not replace it.
    const TBAudioItemPtr untouched = second.queue.tracks().at(0);
    // The spy is attached before the request starts, so the signal cannot be missed.
    QSignalSpy refreshed(&second.store, &TBPlayQueueStore::refreshed);
    QVERIFY(second.store.refreshExpired(m_token));
    QVERIFY(refreshed.wait(10000));
    // The signal's first argument tells whether the request succeeded; it is true even though one
    // of the three ids brought no track.
    QCOMPARE(refreshed.constFirst().at(0).toBool(), true);

    // One call for the three, by their ids; the unknown track left the queue.
    const QList<QJsonObject> calls = m_sandbox.requests(QStringLiteral("/method/audio.getById"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).value(QStringLiteral("form")).toObject().value(QStringLiteral("audios")).toString(),
             idsOf({tracks[1], tracks[2]}).join(QLatin1Char(',')) + QStringLiteral(",1_1"));
    QCOMPARE(idsOf(second.queue.tracks()), idsOf(tracks));
    QCOMPARE(second.queue.tracks().at(0), untouched);
    for (qsizetype i = 1; i < 3; ++i) {
        QCOMPARE(second.queue.tracks().at(i)->url(), tracks.at(i)->url());
        QCOMPARE(second.queue.tracks().at(i)->artist(), tracks.at(i)->artist());
    }
    QVERIFY(second.store.expiredTracks().isEmpty());

    // The file holds the fresh addresses: the next run asks for nothing.
    Run third(m_services.get(), m_path);
    QCOMPARE(idsOf(third.queue.tracks()), idsOf(tracks));
    QVERIFY(third.store.expiredTracks().isEmpty());
}

void TestPlayQueueStore::failedRefetchKeepsTheTracks() {
    writeStoredTracks({QJsonObject{{QStringLiteral("id"), QStringLiteral("60001")},
                                   {QStringLiteral("owner_id"), QStringLiteral("-2001")},
                                   {QStringLiteral("artist"), QStringLiteral("Kept")}}});
    Run run(m_services.get(), m_path);
    QCOMPARE(run.store.expiredTracks().size(), 1);
    QSignalSpy refreshed(&run.store, &TBPlayQueueStore::refreshed);
    // VK refuses the token: the banner says so and the track stays to be asked for next time.
    QVERIFY(run.store.refreshExpired(QStringLiteral("not-a-token")));
    // The call above returned true because a request was started. That it failed is known only
    // from the signal, whose argument is false.
    QVERIFY(refreshed.wait(10000));
    QCOMPARE(refreshed.constFirst().at(0).toBool(), false);
    QCOMPARE(run.queue.size(), 1);
    QCOMPARE(run.queue.tracks().at(0)->artist(), QStringLiteral("Kept"));
    // Still listed as expired, so a later call with a good token can ask for the track again.
    QCOMPARE(run.store.expiredTracks().size(), 1);
}

void TestPlayQueueStore::unreadableFileIsMovedAside() {
    // QFile does not create directories, and no store has made this one if the test is run alone.
    QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The array and object are never closed, as in a file cut short. The block ends before the
        // Run is built, so the text is on disk by then.
        file.write("{\"tracks\": [");
    }
    Run run(m_services.get(), m_path);
    QVERIFY(run.queue.isEmpty());
    // The damaged file is kept under another name, which leaves the usual name free for the save
    // that the next add() causes.
    QVERIFY(QFile::exists(m_path + QStringLiteral(".broken")));
    run.queue.add(communityTracks(1));
    QCOMPARE(storedTracks().size(), 1);
}

void TestPlayQueueStore::theProgramRestoresItsQueueAndAsksForExpiredOnesAfterSignIn() {
    // A run of the program left two tracks queued; the second one's address is old.
    const QList<TBAudioItemPtr> tracks = communityTracks(2);
    QCOMPARE(tracks.size(), 2);
    // TBApplication is given no path here, so the prepared file has to lie where the store looks
    // by default. init() removed only the file in the temporary directory, so this one is removed
    // separately.
    m_path = TBPlayQueueStore::defaultPath();
    QFile::remove(m_path);
    {
        Run first(m_services.get(), m_path);
        first.queue.add(tracks);
    }
    QJsonArray stored = storedTracks();
    QJsonObject old = stored.at(1).toObject();
    old.insert(QStringLiteral("fetched"), 1000.0);
    old.insert(QStringLiteral("url"), QStringLiteral("http://127.0.0.1:9/expired.mp3"));
    stored.replace(1, old);
    writeStoredTracks(stored);

    // The next start: the queue is there before the sign-in, which a
    // remembered session makes without the page; then the old address is renewed.
    QCOMPARE(TBConfiguration::shared().load(m_sandbox.configPath()), QString());
    QByteArray cookie;
    QVERIFY(!m_sandbox.tokenFor(TBSandbox::demoLogin, TBSandbox::demoPassword, nullptr, &cookie).isEmpty());
    {
        // The jar object is gone before the application is built, so the session can reach it only
        // through the cookie file.
        TBCookieJar jar(TBCookieJar::defaultFilePath());
        QVERIFY(jar.setCookiesFromUrl(QNetworkCookie::parseCookies(cookie), m_sandbox.baseUrl()));
    }
    TBApplication app(new TBFakePlaybackEngine);
    // Checked before startUp(): the queue comes from the file during construction, and the second
    // track still has its old address.
    QCOMPARE(idsOf(app.playQueue()->tracks()), idsOf(tracks));
    QCOMPARE(app.playQueue()->tracks().at(1)->url(), QStringLiteral("http://127.0.0.1:9/expired.mp3"));
    app.setInternetAvailable(true);
    app.startUp();
    QTRY_VERIFY_WITH_TIMEOUT(app.isUserLoggedIn(), 20000);
    // Renewal needs the token that the sign-in brings, so the address changes some time after the
    // login and is waited for separately.
    QTRY_COMPARE_WITH_TIMEOUT(app.playQueue()->tracks().at(1)->url(), tracks.at(1)->url(), 20000);
    const QList<QJsonObject> calls = m_sandbox.requests(QStringLiteral("/method/audio.getById"));
    // One id in one call: the track whose address was still good is not asked for.
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).value(QStringLiteral("form")).toObject().value(QStringLiteral("audios")).toString(),
             idsOf({tracks.at(1)}).constFirst());
    // Next takes the restored queue, with no list shown.
    app.playerController()->clickPlayerNext();
    QCOMPARE(app.playerController()->currentAudioItem(), app.playQueue()->playing());
    QCOMPARE(idsOf({app.playerController()->currentAudioItem()}), idsOf({tracks.at(0)}));
    // Neither file lies at the path init() clears, so they are removed here; a remembered session
    // or queue would otherwise be found by a later start.
    QFile::remove(TBCookieJar::defaultFilePath());
    QFile::remove(m_path);
}

void TestPlayQueueStore::historyComesBackAfterARestart() {
    const QList<TBAudioItemPtr> tracks = communityTracks(3);
    QCOMPARE(tracks.size(), 3);
    // More played than are kept: the latest come back, those of the queue told from those of a list.
    const qsizetype played = TBPlayQueueStore::historyStored + 5;
    {
        Run first(m_services.get(), m_path);
        first.queue.add({tracks[2]});
        // The track repeats every three entries and the flag every two, so a pair recurs only
        // after six. History that came back shifted by one to five places would not match.
        for (qsizetype i = 0; i < played; ++i)
            first.queue.pushPlayed(tracks.at(i % 3), i % 2 == 1);
        QVERIFY(first.store.written());
    }
    Run second(m_services.get(), m_path);
    QCOMPARE(idsOf(second.queue.tracks()), idsOf({tracks[2]}));
    const QList<TBPlayQueue::Played> history = second.queue.history();
    QCOMPARE(history.size(), TBPlayQueueStore::historyStored);
    for (qsizetype i = 0; i < history.size(); ++i) {
        // The entry's index in the first run. Five are dropped, so entry 0 was number 5:
        // tracks[2], since 5 % 3 is 2, and from the queue, since 5 is odd.
        const qsizetype was = played - TBPlayQueueStore::historyStored + i;
        QCOMPARE(idsOf({history.at(i).track}), idsOf({tracks.at(was % 3)}));
        QCOMPARE(history.at(i).track->url(), tracks.at(was % 3)->url());
        QCOMPARE(history.at(i).fromQueue, was % 2 == 1);
    }
    QVERIFY(second.store.expiredTracks().isEmpty());
    // Previous takes the last one off, and the file follows.
    second.queue.popPlayed();
    // A temporary Run reads the file while the second one is still alive, so removing an entry
    // must have saved the history at once.
    QCOMPARE(Run(m_services.get(), m_path).queue.history().size(), TBPlayQueueStore::historyStored - 1);

    // The file of a run that kept no history still gives its queue.
    writeStoredTracks(storedTracks());
    Run older(m_services.get(), m_path);
    QCOMPARE(idsOf(older.queue.tracks()), idsOf({tracks[2]}));
    QVERIFY(older.queue.history().isEmpty());
}

void TestPlayQueueStore::expiredPlayedTracksAreFetchedAgain() {
    const QList<TBAudioItemPtr> tracks = communityTracks(2);
    QCOMPARE(tracks.size(), 2);
    {
        Run first(m_services.get(), m_path);
        // Only the history is filled; the queue stays empty, so every track asked for later comes
        // from the history.
        first.queue.pushPlayed(tracks[0], false);
        first.queue.pushPlayed(tracks[1], true);
    }
    // Between the runs the first one's address grew old, and a track VK no longer gives was played last.
    QJsonObject file = stored();
    QJsonArray history = file.value(QStringLiteral("history")).toArray();
    QCOMPARE(history.size(), 2);
    QJsonObject old = history.at(0).toObject();
    old.insert(QStringLiteral("fetched"), 1000.0);
    old.insert(QStringLiteral("url"), QStringLiteral("http://127.0.0.1:9/gone.mp3"));
    history.replace(0, old);
    history.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("1")},
                               {QStringLiteral("owner_id"), QStringLiteral("1")},
                               {QStringLiteral("from_queue"), true}});
    // Replaces the history inside the object that was read, so the file's other keys stay as the
    // store wrote them.
    file.insert(QStringLiteral("history"), history);
    writeStored(file);

    Run second(m_services.get(), m_path);
    QCOMPARE(second.queue.history().size(), 3);
    // Played tracks are listed from the latest back. The history is tracks[0], tracks[1], 1_1;
    // tracks[1] is still fresh, which leaves 1_1 and then tracks[0].
    QCOMPARE(idsOf(second.store.expiredTracks()),
             QStringList({QStringLiteral("1_1"), idsOf({tracks[0]}).first()}));
    QSignalSpy refreshed(&second.store, &TBPlayQueueStore::refreshed);
    QVERIFY(second.store.refreshExpired(m_token));
    QVERIFY(refreshed.wait(10000));
    QVERIFY(refreshed.constFirst().at(0).toBool());
    QCOMPARE(m_sandbox.requests(QStringLiteral("/method/audio.getById")).size(), 1);
    QList<TBAudioItemPtr> after;
    for (const TBPlayQueue::Played &played : second.queue.history())
        after.append(played.track);
    // The track VK did not give is dropped from the history, and the other two keep their order,
    // oldest first.
    QCOMPARE(idsOf(after), idsOf(tracks));
    QCOMPARE(after.at(0)->url(), tracks.at(0)->url());
    QVERIFY(second.store.expiredTracks().isEmpty());
    QCOMPARE(Run(m_services.get(), m_path).queue.history().size(), 2);
}

void TestPlayQueueStore::previousGoesBackIntoTheLastRun() {
    const QList<TBAudioItemPtr> tracks = communityTracks(3);
    QCOMPARE(tracks.size(), 3);
    m_path = TBPlayQueueStore::defaultPath();
    QFile::remove(m_path);
    {
        // A run plays two queued tracks and quits while the second plays.
        TBApplication app(new TBFakePlaybackEngine);
        app.setInternetAvailable(true);
        app.playQueue()->add(tracks);
        // The first click plays tracks[0] and the second tracks[1], which leaves only tracks[2] in
        // the queue.
        app.playerController()->clickPlayerNext();
        app.playerController()->clickPlayerNext();
        QVERIFY(app.playerController()->currentAudioItem());
        QCOMPARE(idsOf({app.playerController()->currentAudioItem()}), idsOf({tracks[1]}));
        // Called while tracks[1] is playing, so that this track too can be reached with Previous
        // in the next run, although it had not been left for another one.
        app.storePlayerState();
    }
    TBApplication app(new TBFakePlaybackEngine);
    app.setInternetAvailable(true);
    // Tracks that were started do not return to the queue; they are found only by going back.
    QCOMPARE(idsOf(app.playQueue()->tracks()), idsOf({tracks[2]}));
    app.playerController()->clickPlayerNext();
    QVERIFY(app.playerController()->currentAudioItem());
    QCOMPARE(idsOf({app.playerController()->currentAudioItem()}), idsOf({tracks[2]}));
    // Previous goes back through what the last run played, the one playing at its end first.
    app.playerController()->clickPlayerPrev();
    QCOMPARE(idsOf({app.playerController()->currentAudioItem()}), idsOf({tracks[1]}));
    app.playerController()->clickPlayerPrev();
    QCOMPARE(idsOf({app.playerController()->currentAudioItem()}), idsOf({tracks[0]}));
    QFile::remove(m_path);
}

// The guiless main creates a QCoreApplication, so nothing used here may need widgets. The moc file
// is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPlayQueueStore)
#include "tst_playqueuestore.moc"
