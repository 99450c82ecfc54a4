/*
 * Tests scrobbling from the sign-in to what the sandbox's Last.fm and ListenBrainz have recorded.
 * A test of sending takes a TBScrobbler from connectedScrobbler, often puts a fault on the
 * services, adds listens, and then reads the sandbox's state and request log to see what arrived,
 * in which order and in how many requests. The sandbox, the services object and the temporary
 * directory are shared by the whole run, and init clears faults, state and logs before each test.
 * Journals need different file names, since a journal carries accounts and waiting listens over to
 * the next scrobbler that opens it.
 */
#include "TBFakePlaybackEngine.h"
#include "TBPlayerTestSupport.h"
#include "TBSandbox.h"
#include "TBTestPlayer.h"

#include "core/TBAudioItem.h"
#include "core/TBConfiguration.h"
#include "core/TBNetworkManager.h"
#include "core/TBServices.h"
#include "core/TBSettings.h"
#include "player/TBPlayerController.h"
#include "scrobble/TBLastFmClient.h"
#include "scrobble/TBListenBrainzClient.h"
#include "scrobble/TBScrobbleFollower.h"
#include "scrobble/TBScrobbleQueue.h"
#include "scrobble/TBScrobbler.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace std::chrono_literals;

// One step of a listener at the player: play or pause, let time pass (it plays on when playing),
// or move the position slider.
struct PlayerStep {
    // Play and Pause click the same button; the kind tells which state the player must be in
    // before the click.
    enum Kind { Play, Pause, Wait, Seek } kind;
    qint64 value = 0; // ms for Wait, seconds for Seek
};
using PlayerSteps = QList<PlayerStep>;
// The "steps" column of playerTiming_data needs the metatype.
Q_DECLARE_METATYPE(PlayerSteps)

namespace {

// The limit for one wait. Waits end as soon as their condition holds, so the full time is spent
// only on a failure.
constexpr int kTimeoutMs = 20000;

// Every message the program logs, to check what it says and that no secret is in it.
QStringList &logLines() {
    // Lives in a function because collect is a plain function pointer for Qt and can carry no list
    // of its own.
    static QStringList lines;
    return lines;
}

// Keeps the text only: the type is ignored, so debug lines and warnings are searched alike, and
// nothing is passed on to another handler.
void collect(QtMsgType, const QMessageLogContext &, const QString &message) {
    logLines().append(message);
}

// Makes a listen whose fields follow from n, so that tests can tell listens apart and know what to
// expect. An odd n has an album and an even one has none, which covers both cases in one batch.
TBListen listen(int n, qint64 startedAt = 0) {
    TBListen one;
    one.artist = QStringLiteral("Artist %1").arg(n);
    one.title = QStringLiteral("Title %1").arg(n);
    one.album = n % 2 ? QStringLiteral("Album") : QString();
    one.durationSeconds = 180 + n;
    // By default listens start 200 s apart, in the order of n, counted from an hour ago: n = 3
    // starts 3000 s before now. A startedAt of 0 means this default.
    one.startedAt = startedAt ? startedAt : QDateTime::currentSecsSinceEpoch() - 3600 + n * 200;
    return one;
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The account's secret as the journal keeps it.
QString secretIn(const QString &journal, const QString &service) {
    // The journal is a JSON object with one object for each service. A missing file, service or
    // secret gives an empty string, which is what the check after disconnecting looks for.
    return QJsonDocument::fromJson(readAll(journal)).object()[service].toObject()["secret"].toString();
}

// Mode 0600: read and written by its owner alone.
bool isPrivate(const QString &path) {
    // The six bits of group and others must all be off. The owner's read and write bits must be
    // on; the execute bit is not looked at.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
    return (permissions & others) == 0 && (permissions & QFileDevice::ReadOwner) &&
           (permissions & QFileDevice::WriteOwner);
}

// The services have told the program this many times that they cannot take listens now.
bool refusedTimes(int times) {
    // Counts the program's own messages, which show that it has dealt with an answer; the
    // sandbox's request log shows only that a request came. Both services must reach the number.
    // The event loop runs during the wait, so retries go on, and the count starts from the
    // clearing in init.
    return QTest::qWaitFor(
        [times] {
            return logLines().filter("Last.fm cannot take listens now").size() >= times &&
                   logLines().filter("ListenBrainz cannot take listens now").size() >= times;
        },
        kTimeoutMs);
}

// A fault on both services' submissions.
QJsonArray servicesDown(int status = 503) {
    // No "times" is given, so the fault lasts until clear_faults. Last.fm's sign-in uses /2.0/
    // too, so accounts have to be connected before this fault is set.
    return QJsonArray{QJsonObject{{"path", "/2.0/"}, {"status", status}},
                      QJsonObject{{"path", "/1/submit-listens"}, {"status", status}}};
}

} // namespace

// Scrobbling against the sandbox's Last.fm and ListenBrainz.
class TestScrobbling : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void signature();
    void lastFmAuthorisation();
    void listenBrainzToken();
    void wrongSignatureKeyOrSession_data();
    void wrongSignatureKeyOrSession();
    void wrongListenBrainzToken();
    void nowPlaying();
    void playerTiming_data();
    void playerTiming();
    void batches();
    void serviceDownAndBack_data();
    void serviceDownAndBack();
    void disconnectedWhileSending();
    void networkBackSendsAtOnce();
    void refusedListenIsDropped();
    void killedWithListensWaiting();

private:
    // A scrobbler with both services connected as "demo", on its own journal.
    std::unique_ptr<TBScrobbler> connectedScrobbler(const QString &journal);
    // What the sandbox has recorded for the user "demo", read anew on each call.
    QList<QJsonObject> lastFmScrobbles();
    QList<QJsonObject> listenBrainzListens();
    // The titles of what each service has taken, in order.
    QStringList lastFmTitles();
    QStringList listenBrainzTitles();
    // Once both services have refused what waits for now, brings them back (with a fresh log) and
    // sends it all at once.
    void sendWhatWaits(TBScrobbler *scrobbler);
    // A queue for the service, whose secret the service refuses: it stops and keeps the listen.
    void keepsListenWhenAccessRefused(TBScrobbleService *service, const QString &key);

    TBSandbox m_sandbox;
    // Loaded from the sandbox's file, so the services' addresses lead to the sandbox.
    TBConfiguration m_configuration;
    // Shared by the scrobblers of all tests, so a test that turns the internet off must turn it on
    // again.
    TBServices m_services;
    // Holds the journals and is deleted with its files at the end.
    QTemporaryDir m_dir;
};

void TestScrobbling::initTestCase() {
    // Comes first, so that whatever asks QStandardPaths for a writable place gets a test directory
    // and not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_sandbox.start());
    QCOMPARE(m_configuration.load(m_sandbox.configPath()), QString());
    // From here on messages go to logLines, where refusedTimes and the searches for secrets find
    // them.
    qInstallMessageHandler(collect);
}

void TestScrobbling::init() {
    // A test that stopped at a failed check may have left its faults behind, so they are cleared
    // here and not only at the end of a test.
    QVERIFY(m_sandbox.control({{"clear_faults", true}, {"reset", true}}));
    m_sandbox.clearLog();
    logLines().clear();
}

QList<QJsonObject> TestScrobbling::lastFmScrobbles() {
    QList<QJsonObject> all;
    // A user without scrobbles is missing from the state; the chain of empty objects then ends in
    // an empty list.
    const QJsonArray list = m_sandbox.state()["lastfm"].toObject()["scrobbles"].toObject()["demo"].toArray();
    for (const QJsonValue &v : list)
        all.append(v.toObject());
    return all;
}

QList<QJsonObject> TestScrobbling::listenBrainzListens() {
    QList<QJsonObject> all;
    const QJsonArray list =
        m_sandbox.state()["listenbrainz"].toObject()["listens"].toObject()["demo"].toArray();
    for (const QJsonValue &v : list)
        all.append(v.toObject());
    return all;
}

QStringList TestScrobbling::lastFmTitles() {
    QStringList titles;
    for (const QJsonObject &s : lastFmScrobbles())
        titles.append(s["track"].toString());
    return titles;
}

QStringList TestScrobbling::listenBrainzTitles() {
    QStringList titles;
    for (const QJsonObject &l : listenBrainzListens())
        titles.append(l["track_metadata"].toObject()["track_name"].toString());
    return titles;
}

// Gives one clean sending of everything that waits, so that tests can count its requests. A failed
// check in here leaves only this function, so callers must look at currentTestFailed afterwards.
void TestScrobbling::sendWhatWaits(TBScrobbler *scrobbler) {
    // Set before the event loop runs below, so that the refusal is followed by a wait of an hour.
    // No timer can then send a part before retryNow.
    scrobbler->setWaits(1h, 1h);
    QVERIFY(refusedTimes(1));
    // Only after the refusal: the first submission may hold fewer listens than were added, and
    // with the fault gone too early it would succeed and change the number of requests.
    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    // What is logged from here on belongs to the sending alone.
    m_sandbox.clearLog();
    scrobbler->retryNow();
    QTRY_COMPARE_WITH_TIMEOUT(scrobbler->waiting(TBScrobbler::LastFm), 0, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(scrobbler->waiting(TBScrobbler::ListenBrainz), 0, kTimeoutMs);
}

void TestScrobbling::keepsListenWhenAccessRefused(TBScrobbleService *service, const QString &key) {
    TBScrobbleJournal journal(m_dir.filePath(key + "-refused.json"));
    // Declared after the journal it is given a pointer to, so it is destroyed first.
    TBScrobbleQueue queue(key, service, &journal);
    // Set up before add, so that the signal cannot be missed.
    QSignalSpy refused(&queue, &TBScrobbleQueue::accessRefused);
    const TBListen one = listen(1);
    queue.add(one);
    QVERIFY(refused.wait(kTimeoutMs));
    QVERIFY(queue.isAccessRefused());
    // Refused access says nothing about the listen itself, so the journal must still have it,
    // unchanged.
    QVERIFY(journal.listens(key) == QList<TBListen>{one});
}

// Gives null when a sign-in fails or takes too long, so callers check the result before they use
// it. An account the journal already holds is not connected again.
std::unique_ptr<TBScrobbler> TestScrobbling::connectedScrobbler(const QString &journal) {
    auto scrobbler = std::make_unique<TBScrobbler>(&m_services, m_configuration, journal);
    scrobbler->setPollInterval(20ms);
    // Short waits keep the tests quick: the first retry comes after 20 ms and the waits grow to
    // 200 ms at most.
    scrobbler->setWaits(20ms, 200ms);
    if (!scrobbler->isConnected(TBScrobbler::LastFm)) {
        QSignalSpy page(scrobbler.get(), &TBScrobbler::authorisationPageRequested);
        scrobbler->connectLastFm();
        // The signal carries the page's address. allowLastFm stands in for the user who agrees
        // there; after that the scrobbler's polling gets the session, which the next wait looks
        // for.
        if (!page.wait(kTimeoutMs) || !m_sandbox.allowLastFm(page.first().first().toUrl()))
            return {};
        if (!QTest::qWaitFor([&] { return scrobbler->isConnected(TBScrobbler::LastFm); }, kTimeoutMs))
            return {};
    }
    if (!scrobbler->isConnected(TBScrobbler::ListenBrainz)) {
        scrobbler->connectListenBrainz(QString::fromLatin1(TBSandbox::listenBrainzToken));
        if (!QTest::qWaitFor([&] { return scrobbler->isConnected(TBScrobbler::ListenBrainz); }, kTimeoutMs))
            return {};
    }
    return scrobbler;
}

// The api_sig of Last.fm's documentation example, worked by hand.
void TestScrobbling::signature() {
    const QMap<QString, QString> parameters{{"method", "auth.getSession"},
                                            {"api_key", "xxx"},
                                            {"token", "yyy"},
                                            {"format", "json"},
                                            {"callback", "f"}};
    // The signed text is each name followed by its value, in the order of the names, with the
    // secret at the end. format and callback take no part in it.
    const QByteArray text = "api_keyxxxmethodauth.getSessiontokenyyyilovecher";
    QCOMPARE(TBLastFmClient::signature(parameters, "ilovecher"),
             QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex()));
    // Names sort by their bytes: "a[10]" before "a[1]" before "b".
    const QMap<QString, QString> batch{{"b", "3"}, {"a[1]", "2"}, {"a[10]", "1"}, {"é", "4"}};
    QCOMPARE(
        TBLastFmClient::signature(batch, "s"),
        QString::fromLatin1(
            QCryptographicHash::hash(QString("a[10]1a[1]2b3é4s").toUtf8(), QCryptographicHash::Md5).toHex()));
}

void TestScrobbling::lastFmAuthorisation() {
    const QString journal = m_dir.filePath("auth.json");
    // Made directly rather than by connectedScrobbler, since the test looks at the states between
    // the steps of the sign-in.
    TBScrobbler scrobbler(&m_services, m_configuration, journal);
    scrobbler.setPollInterval(20ms);
    QVERIFY(scrobbler.isAvailable(TBScrobbler::LastFm));
    QVERIFY(!scrobbler.isConnected(TBScrobbler::LastFm));
    QSignalSpy page(&scrobbler, &TBScrobbler::authorisationPageRequested);
    scrobbler.connectLastFm();
    // True at once, before any answer has come, and false again when the account is connected.
    QVERIFY(scrobbler.isConnectingLastFm());
    QVERIFY(page.wait(kTimeoutMs));
    const QUrl url = page.first().first().toUrl();
    QCOMPARE(url.path(), QStringLiteral("/api/auth/"));
    QCOMPARE(QUrlQuery(url).queryItemValue("api_key"), m_configuration.lastFmApiKey());
    // Until the user allows it, the session is refused as not authorised yet, and asked again.
    QTRY_VERIFY_WITH_TIMEOUT(m_sandbox.requests("/2.0/").size() >= 3, kTimeoutMs);
    // Three requests are one for the token and at least two for the session, so a refusal has been
    // met and has not ended the sign-in.
    QVERIFY(!scrobbler.isConnected(TBScrobbler::LastFm));
    // A name other than "demo" shows that the account's name comes from the service.
    QVERIFY(m_sandbox.allowLastFm(url, "listener"));
    QTRY_VERIFY_WITH_TIMEOUT(scrobbler.isConnected(TBScrobbler::LastFm), kTimeoutMs);
    QVERIFY(!scrobbler.isConnectingLastFm());
    QCOMPARE(scrobbler.accountName(TBScrobbler::LastFm), QStringLiteral("listener"));

    QStringList methods;
    for (const QJsonObject &request : m_sandbox.requests("/2.0/")) {
        QCOMPARE(request["method"].toString(), QStringLiteral("POST"));
        methods.append(request["form"].toObject()["method"].toString());
    }
    QCOMPARE(methods.first(), QStringLiteral("auth.getToken"));
    QVERIFY(methods.mid(1).size() >= 2);
    // One token serves the whole sign-in: every request after the first asks for the session.
    QCOMPARE(methods.mid(1), QStringList(methods.size() - 1, QStringLiteral("auth.getSession")));

    // The session is kept in a file private to the user, and survives the run. It is in no log.
    QVERIFY(isPrivate(journal));
    // The key is read from the journal because the test has no other way to know what to search
    // the logs for.
    const QString key = secretIn(journal, TBScrobbler::LastFm);
    QVERIFY(!key.isEmpty());
    QVERIFY(logLines().filter(key).isEmpty());
    QVERIFY(!readAll(m_sandbox.logPath()).contains(key.toUtf8()));
    // A second scrobbler on the same file stands for the next run of the program: it knows the
    // account without a new sign-in.
    TBScrobbler again(&m_services, m_configuration, journal);
    QCOMPARE(again.accountName(TBScrobbler::LastFm), QStringLiteral("listener"));
    // Disconnecting forgets it.
    again.disconnectService(TBScrobbler::LastFm);
    QVERIFY(!again.isConnected(TBScrobbler::LastFm));
    // Yet another one, read anew from the file, shows that the disconnection was saved and not
    // only made in memory.
    QVERIFY(!TBScrobbler(&m_services, m_configuration, journal).isConnected(TBScrobbler::LastFm));
    QVERIFY(secretIn(journal, TBScrobbler::LastFm).isEmpty());
}

void TestScrobbling::listenBrainzToken() {
    TBScrobbler scrobbler(&m_services, m_configuration, m_dir.filePath("lb.json"));
    QSignalSpy failed(&scrobbler, &TBScrobbler::connectFailed);
    // A wrong token is tried first, on the same scrobbler, so the test also shows that a failed
    // attempt does not stand in the way of the next.
    scrobbler.connectListenBrainz("not-the-token");
    QVERIFY(failed.wait(kTimeoutMs));
    QCOMPARE(failed.first().at(0).toString(), TBScrobbler::ListenBrainz);
    QCOMPARE(failed.first().at(1).toString(), QStringLiteral("Token invalid."));
    QVERIFY(!scrobbler.isConnected(TBScrobbler::ListenBrainz));
    // The space and the newline must be cut off before the token is used.
    scrobbler.connectListenBrainz(QStringLiteral(" %1\n").arg(TBSandbox::listenBrainzToken));
    QTRY_VERIFY_WITH_TIMEOUT(scrobbler.isConnected(TBScrobbler::ListenBrainz), kTimeoutMs);
    QCOMPARE(scrobbler.accountName(TBScrobbler::ListenBrainz), QStringLiteral("demo"));
    QVERIFY(logLines().filter(TBSandbox::listenBrainzToken).isEmpty());
}

void TestScrobbling::wrongSignatureKeyOrSession_data() {
    QTest::addColumn<bool>("wrongKey");
    QTest::addColumn<bool>("wrongSecret");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");
    // Each row spoils one value. The secret is never sent, it only goes into the hash, so a wrong
    // one shows as a wrong signature.
    QTest::newRow("wrong signature") << false << true << 13 << "Invalid method signature supplied";
    QTest::newRow("wrong key") << true << false << 10
                               << "Invalid API key - You must be granted a valid key by last.fm";
}

void TestScrobbling::wrongSignatureKeyOrSession() {
    QFETCH(bool, wrongKey);
    QFETCH(bool, wrongSecret);
    QFETCH(int, error);
    QFETCH(QString, message);
    const QUrl api = TBConfiguration::below(m_configuration.lastFmBaseUrl(), "/2.0/");
    TBLastFmClient client(m_services.networkManager(),
                          wrongKey ? QStringLiteral("0123456789abcdef") : m_configuration.lastFmApiKey(),
                          wrongSecret ? QStringLiteral("not-the-secret") : m_configuration.lastFmApiSecret(),
                          api, m_configuration.lastFmAuthUrl());
    bool done = false;
    int code = 0;
    QString said;
    // The answer arrives later from the event loop and is written into the locals above, while the
    // test waits here for done. The first argument is not needed, as no token is expected.
    client.requestToken([&](const QString &, int e, const QString &m) {
        done = true;
        code = e;
        said = m;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, kTimeoutMs);
    QCOMPARE(code, error);
    QCOMPARE(said, message);
    // Without format=json the service answers its XML.
    const TBSandbox::Response xml =
        m_sandbox.fetch("POST", api, {{"Content-Type", "application/x-www-form-urlencoded"}},
                        QByteArray("method=auth.getToken&api_sig=0&api_key=") +
                            (wrongKey ? QByteArray("0123") : m_configuration.lastFmApiKey().toUtf8()));
    // The signature "0" is wrong in both rows, yet the row with the wrong key gets error 10: the
    // key is checked before the signature.
    QCOMPARE(xml.status, 403);
    QVERIFY2(xml.body.contains(QStringLiteral("<lfm status=\"failed\">\n<error code=\"%1\">%2</error>")
                                   .arg(error)
                                   .arg(message)
                                   .toUtf8()),
             xml.body.constData());

    // A session the service does not know refuses access; the listen is kept.
    TBLastFmClient good(m_services.networkManager(), m_configuration.lastFmApiKey(),
                        m_configuration.lastFmApiSecret(), api, m_configuration.lastFmAuthUrl());
    // Key and secret are right here, so the signature holds and only the session is wrong.
    good.setSessionKey("0000");
    keepsListenWhenAccessRefused(&good, TBScrobbler::LastFm);
    QVERIFY(lastFmScrobbles().isEmpty());
    // One message only: the queue stops after the refusal instead of trying again.
    QVERIFY(logLines().filter("Invalid session key").size() == 1);
}

void TestScrobbling::wrongListenBrainzToken() {
    // The service's own answer.
    const TBSandbox::Response wrong =
        m_sandbox.fetch("POST", m_sandbox.url("/1/submit-listens"), {{"Authorization", "Token nope"}},
                        TBListenBrainzClient::submission("single", {listen(1)}));
    // Asked without the client first, which pins down the very answer the client has to take as
    // refused access below.
    QCOMPARE(wrong.status, 401);
    QCOMPARE(wrong.json(), (QJsonObject{{"code", 401}, {"error", "Invalid authorization token."}}));

    TBListenBrainzClient client(m_services.networkManager(), m_configuration.listenBrainzBaseUrl());
    client.setToken("nope");
    keepsListenWhenAccessRefused(&client, TBScrobbler::ListenBrainz);
    QVERIFY(listenBrainzListens().isEmpty());
}

void TestScrobbling::nowPlaying() {
    const auto scrobbler = connectedScrobbler(m_dir.filePath("now.json"));
    QVERIFY(scrobbler);
    scrobbler->nowPlaying(listen(7));
    QTRY_VERIFY_WITH_TIMEOUT(
        !m_sandbox.state()["lastfm"].toObject()["now_playing"].toObject()["demo"].isUndefined(), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        !m_sandbox.state()["listenbrainz"].toObject()["playing_now"].toObject()["demo"].isUndefined(),
        kTimeoutMs);
    const QJsonObject lastFm =
        m_sandbox.state()["lastfm"].toObject()["now_playing"].toObject()["demo"].toObject();
    // Last.fm is sent form fields, so the duration is a text in seconds: 180 + 7 = "187".
    // ListenBrainz gets JSON with milliseconds, 187000, checked below.
    QCOMPARE(
        lastFm,
        (QJsonObject{{"artist", "Artist 7"}, {"track", "Title 7"}, {"album", "Album"}, {"duration", "187"}}));
    const QJsonObject metadata = m_sandbox.state()["listenbrainz"]
                                     .toObject()["playing_now"]
                                     .toObject()["demo"]
                                     .toObject()["track_metadata"]
                                     .toObject();
    QCOMPARE(metadata["artist_name"].toString(), QStringLiteral("Artist 7"));
    QCOMPARE(metadata["track_name"].toString(), QStringLiteral("Title 7"));
    QCOMPARE(metadata["additional_info"].toObject()["duration_ms"].toInt(), 187000);
    // Nothing is kept for later.
    QCOMPARE(scrobbler->waiting(TBScrobbler::LastFm), 0);
    QVERIFY(lastFmScrobbles().isEmpty());
}

void TestScrobbling::playerTiming_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<PlayerSteps>("steps");
    // When each listen started, in seconds after the track was first put into the player.
    QTest::addColumn<QList<qint64>>("listens");
    using S = PlayerStep;
    // Half of 180 s is 90 s: 89 s played are too few, and the next row plays the one second more.
    QTest::newRow("half not reached") << qint64(180) << PlayerSteps{{S::Wait, 89000}} << QList<qint64>{};
    QTest::newRow("half") << qint64(180) << PlayerSteps{{S::Wait, 90000}} << QList<qint64>{0};
    // Half would be 300 s, but 240 s are enough; 239 and 1 reach them exactly.
    QTest::newRow("4 minutes of a long track")
        << qint64(600) << PlayerSteps{{S::Wait, 239000}, {S::Wait, 1000}} << QList<qint64>{0};
    // The position ends at 175 s, yet only 10 + 5 = 15 s were played.
    QTest::newRow("seeking past half does not count")
        << qint64(180) << PlayerSteps{{S::Wait, 10000}, {S::Seek, 170}, {S::Wait, 5000}} << QList<qint64>{};
    // 10 + 80 = 90 s played. The jump neither adds to the time nor sets it back.
    QTest::newRow("played time after a seek counts")
        << qint64(180) << PlayerSteps{{S::Wait, 10000}, {S::Seek, 20}, {S::Wait, 80000}} << QList<qint64>{0};
    // 50 s played; the ten minutes of pause add nothing.
    QTest::newRow("paused time does not count")
        << qint64(180) << PlayerSteps{{S::Wait, 50000}, {S::Pause}, {S::Wait, 600000}} << QList<qint64>{};
    // 50 + 40 = 90 s played, and the listen keeps the start of its first part, 0.
    QTest::newRow("pauses between played parts")
        << qint64(180)
        << PlayerSteps{{S::Wait, 50000}, {S::Pause}, {S::Wait, 600000}, {S::Play}, {S::Wait, 40000}}
        << QList<qint64>{0};
    // Played to its very end, and still no listen.
    QTest::newRow("a short track never counts")
        << qint64(25) << PlayerSteps{{S::Wait, 25000}} << QList<qint64>{};
    // The first listen counts after 30 s. Going back to 0 at 60 s then opens a second one, which
    // starts at 60 and counts after 30 s more.
    QTest::newRow("repeated from its start counts again")
        << qint64(60) << PlayerSteps{{S::Wait, 30000}, {S::Wait, 30000}, {S::Seek, 0}, {S::Wait, 30000}}
        << QList<qint64>{0, 60};
    // 20 + 10 = 30 s is half of the track, added up across the jump. As the first part had not
    // counted yet, the start stays 0.
    QTest::newRow("back to the start before it counted is one listen")
        << qint64(60) << PlayerSteps{{S::Wait, 20000}, {S::Seek, 0}, {S::Wait, 10000}} << QList<qint64>{0};
}

void TestScrobbling::playerTiming() {
    QFETCH(qint64, seconds);
    QFETCH(PlayerSteps, steps);
    QFETCH(QList<qint64>, listens);
    const auto scrobbler =
        connectedScrobbler(m_dir.filePath(QStringLiteral("timing-%1.json").arg(QTest::currentDataTag())));
    QVERIFY(scrobbler);
    TBSettings::registerDefaults();
    TBTestPlayer player(m_sandbox.baseUrl());
    auto *engine = new TBFakePlaybackEngine;
    TBPlayerController controller(&player, engine);
    const QList<TBAudioItemPtr> results{TBPlayerTestSupport::makeTrack(1)};
    // The item and the engine are given the same length, so it makes no difference which of them
    // is asked.
    results[0]->setDuration(seconds);
    controller.setLists({[&] { return results; }, [&] { return results; }, [] {}});
    engine->setDurations(double(seconds), double(seconds));
    engine->setLoadedRange(TBTimeRange{0, double(seconds)});

    // The steady clock measures how long the track plays, and the wall clock made from it dates
    // the listens. Both move only with steadyMs: 30000 ms later the wall clock reads startWall +
    // 30.
    qint64 steadyMs = 5000;
    // Two hours back is more than the longest row takes, 690 s, so no listen starts in the future.
    const qint64 startWall = QDateTime::currentSecsSinceEpoch() - 7200;
    TBScrobbleFollower follower(&controller, scrobbler.get());
    // Set before the track is played, so that even the first start comes from these clocks. They
    // refer to locals declared before the follower, which therefore outlive it.
    follower.setClocks([&] { return steadyMs; }, [&] { return startWall + (steadyMs - 5000) / 1000; });
    controller.playAudioItem(0, results[0]);
    QVERIFY(TBPlayerTestSupport::becomesPlaying(&controller, engine));
    for (const PlayerStep &step : steps) {
        switch (step.kind) {
        case PlayerStep::Play:
        case PlayerStep::Pause:
            // The click toggles, so a Pause step must find the player playing and a Play step must
            // find it paused. Otherwise the rest of the row would run the wrong way round.
            QCOMPARE(controller.isPlaying(), step.kind == PlayerStep::Pause);
            controller.clickPlayerPlayPause();
            break;
        case PlayerStep::Wait:
            // The time passes in steps of a second, as the player's observer reports it.
            for (qint64 left = step.value; left > 0; left -= 1000) {
                const qint64 ms = std::min<qint64>(left, 1000);
                // Time passes while paused too; only the position below stands still. This is what
                // tells played time from time gone by.
                steadyMs += ms;
                if (controller.isPlaying())
                    engine->setCurrentTime(engine->currentTime() + double(ms) / 1000);
                engine->tick();
            }
            break;
        case PlayerStep::Seek:
            controller.sliderChanged(int(step.value));
            // Reports the new position before any more time passes.
            engine->tick();
            break;
        }
    }
    // 0 means only that nothing is left to send; it holds at once when no listen counted. The
    // lists below tell what was really sent.
    QTRY_COMPARE_WITH_TIMEOUT(scrobbler->waiting(TBScrobbler::LastFm), 0, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(scrobbler->waiting(TBScrobbler::ListenBrainz), 0, kTimeoutMs);
    QList<qint64> lastFm;
    for (const QJsonObject &s : lastFmScrobbles()) {
        QCOMPARE(s["track"].toString(), QStringLiteral("Title 1"));
        QCOMPARE(s["duration"].toString(), QString::number(seconds));
        // Seconds since the track was put in, as the table gives them.
        lastFm.append(s["timestamp"].toInteger() - startWall);
    }
    QList<qint64> listenBrainz;
    for (const QJsonObject &l : listenBrainzListens())
        listenBrainz.append(l["listened_at"].toInteger() - startWall);
    QCOMPARE(lastFm, listens);
    QCOMPARE(listenBrainz, listens);
    // Whatever the timing, the track was told as playing once it played.
    QTRY_COMPARE_WITH_TIMEOUT(m_sandbox.state()["lastfm"]
                                  .toObject()["now_playing"]
                                  .toObject()["demo"]
                                  .toObject()["track"]
                                  .toString(),
                              QStringLiteral("Title 1"), kTimeoutMs);
}

void TestScrobbling::batches() {
    const auto scrobbler = connectedScrobbler(m_dir.filePath("batches.json"));
    QVERIFY(scrobbler);
    // The services are down before the first listen is added, so that all 120 gather in the queue.
    QVERIFY(m_sandbox.control({{"faults", servicesDown()}}));
    QList<TBListen> added;
    for (int i = 0; i < 120; ++i) {
        // Kept for the comparison rather than made again: listen reads the clock, so a later call
        // could give another start.
        added.append(listen(i));
        scrobbler->add(added.last());
    }
    QCOMPARE(scrobbler->waiting(TBScrobbler::LastFm), 120);
    QCOMPARE(scrobbler->waiting(TBScrobbler::ListenBrainz), 120);
    sendWhatWaits(scrobbler.get());
    // Needed because a failed check in sendWhatWaits returns only from there.
    if (QTest::currentTestFailed())
        return;

    // Last.fm: 50, 50 and 20; ListenBrainz: one import of all.
    QList<int> sizes;
    for (const QJsonObject &request : m_sandbox.requests("/2.0/")) {
        const QJsonObject form = request["form"].toObject();
        QCOMPARE(form["method"].toString(), QStringLiteral("track.scrobble"));
        int n = 0;
        // The listens of one request are numbered from 0, so the first missing timestamp[n] gives
        // their count.
        while (form.contains(QStringLiteral("timestamp[%1]").arg(n)))
            ++n;
        sizes.append(n);
    }
    QCOMPARE(sizes, (QList<int>{50, 50, 20}));
    QCOMPARE(m_sandbox.requests("/1/submit-listens").size(), 1);

    const QList<QJsonObject> scrobbles = lastFmScrobbles();
    const QList<QJsonObject> listens = listenBrainzListens();
    QCOMPARE(scrobbles.size(), 120);
    QCOMPARE(listens.size(), 120);
    // Equal indexes must match, so the order in which listens were added is kept across the
    // batches.
    for (int i = 0; i < 120; ++i) {
        QCOMPARE(scrobbles[i]["artist"].toString(), added[i].artist);
        QCOMPARE(scrobbles[i]["track"].toString(), added[i].title);
        // Listens with an even number have no album; an empty field and a missing one read the
        // same here.
        QCOMPARE(scrobbles[i]["album"].toString(), added[i].album);
        QCOMPARE(scrobbles[i]["timestamp"].toInteger(), added[i].startedAt);
        QCOMPARE(listens[i]["listened_at"].toInteger(), added[i].startedAt);
        QCOMPARE(listens[i]["track_metadata"].toObject()["track_name"].toString(), added[i].title);
    }
}

void TestScrobbling::serviceDownAndBack_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("service unavailable") << 503;
    // A page that is not the service's answer says nothing about the listens.
    QTest::newRow("another server's page") << 404;
}

void TestScrobbling::serviceDownAndBack() {
    QFETCH(int, status);
    const auto scrobbler = connectedScrobbler(m_dir.filePath(QStringLiteral("down-%1.json").arg(status)));
    QVERIFY(scrobbler);
    QVERIFY(m_sandbox.control({{"faults", servicesDown(status)}}));
    m_sandbox.clearLog();
    for (int i = 0; i < 3; ++i)
        scrobbler->add(listen(i));
    // Tried again and again, each wait longer than the one before (20, 40, 80, 160, 200 ms at most).
    QVERIFY(refusedTimes(5));
    QList<qint64> times;
    // The sandbox's own times are used, so that the gaps are those between requests as they
    // arrived.
    for (const QJsonObject &request : m_sandbox.requests("/1/submit-listens"))
        times.append(
            QDateTime::fromString(request["time"].toString(), Qt::ISODateWithMs).toMSecsSinceEpoch());
    // Five requests have four gaps, after waits of 20, 40, 80 and 160 ms. The last gap, times[4] -
    // times[3], follows the wait of 160; asking for 150 leaves a little room for timers.
    QVERIFY2(times[2] - times[1] > times[1] - times[0] && times[4] - times[3] >= 150,
             qPrintable(QString::number(times[4] - times[3])));
    // None of the refusals, whether 503 or 404, may cost a listen.
    QCOMPARE(scrobbler->waiting(TBScrobbler::ListenBrainz), 3);
    QCOMPARE(scrobbler->waiting(TBScrobbler::LastFm), 3);

    // A listen played while the service is down joins the line behind the others.
    scrobbler->add(listen(3));
    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    // Without retryNow here: the wait that is already running, 200 ms at most, has to bring the
    // next try by itself.
    QTRY_COMPARE_WITH_TIMEOUT(scrobbler->waiting(TBScrobbler::LastFm), 0, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(scrobbler->waiting(TBScrobbler::ListenBrainz), 0, kTimeoutMs);
    const QStringList expected{"Title 0", "Title 1", "Title 2", "Title 3"};
    QCOMPARE(lastFmTitles(), expected);
    QCOMPARE(listenBrainzTitles(), expected);
}

void TestScrobbling::disconnectedWhileSending() {
    const auto scrobbler = connectedScrobbler(m_dir.filePath("disconnected.json"));
    QVERIFY(scrobbler);
    // The first submission is taken, but answered late.
    QVERIFY(m_sandbox.control(
        {{"faults",
          QJsonArray{QJsonObject{{"path", "/1/submit-listens"}, {"times", 1}, {"delay_ms", 500}}}}}));
    scrobbler->add(listen(1));
    // The request is logged while its answer is still held back, so the account is given up with a
    // submission under way.
    QTRY_COMPARE_WITH_TIMEOUT(m_sandbox.requests("/1/submit-listens").size(), 1, kTimeoutMs);
    scrobbler->disconnectService(TBScrobbler::ListenBrainz);
    scrobbler->connectListenBrainz(TBSandbox::listenBrainzToken);
    QTRY_VERIFY_WITH_TIMEOUT(scrobbler->isConnected(TBScrobbler::ListenBrainz), kTimeoutMs);
    scrobbler->add(listen(2));
    // The late answer is about the listen given up with the account before: it does not take the
    // new account's listen for it, which follows.
    QTRY_COMPARE_WITH_TIMEOUT(listenBrainzListens().size(), 2, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(scrobbler->waiting(TBScrobbler::ListenBrainz), 0, kTimeoutMs);
    // Two listens in the sandbox mean that the first was taken although its account was given up
    // meanwhile.
    QCOMPARE(listenBrainzListens().last()["track_metadata"].toObject()["track_name"].toString(),
             QStringLiteral("Title 2"));
}

void TestScrobbling::networkBackSendsAtOnce() {
    const auto scrobbler = connectedScrobbler(m_dir.filePath("network.json"));
    QVERIFY(scrobbler);
    // Long waits: only the network's return can send it in time.
    scrobbler->setWaits(1h, 1h);
    QVERIFY(m_sandbox.control({{"faults", servicesDown()}}));
    scrobbler->add(listen(1));
    // After this refusal the next try of its own is an hour away, far beyond kTimeoutMs.
    QVERIFY(refusedTimes(1));
    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    // Off and then on again, as when a lost network comes back.
    m_services.setInternetAvailable(false);
    m_services.setInternetAvailable(true);
    QTRY_COMPARE_WITH_TIMEOUT(scrobbler->waiting(TBScrobbler::LastFm), 0, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(scrobbler->waiting(TBScrobbler::ListenBrainz), 0, kTimeoutMs);
    QCOMPARE(lastFmScrobbles().size(), 1);
    QCOMPARE(listenBrainzListens().size(), 1);
}

void TestScrobbling::refusedListenIsDropped() {
    const auto scrobbler = connectedScrobbler(m_dir.filePath("refused-listen.json"));
    QVERIFY(scrobbler);
    QVERIFY(m_sandbox.control({{"faults", servicesDown()}}));
    // The middle one started in 2001: too old for Last.fm, before ListenBrainz's first day.
    scrobbler->add(listen(0));
    // 1000000000 s is 2001-09-09T01:46:40Z, the start the message below must show.
    scrobbler->add(listen(1, 1000000000));
    scrobbler->add(listen(2));
    sendWhatWaits(scrobbler.get());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(lastFmScrobbles().size(), 2);
    // The listens on both sides of the refused one arrived, so Title 2 follows Title 0 directly.
    QCOMPARE(lastFmScrobbles()[1]["track"].toString(), QStringLiteral("Title 2"));
    // ListenBrainz refused the import whole; one by one, only the bad listen was dropped.
    const QList<QJsonObject> listens = listenBrainzListens();
    QCOMPARE(listens.size(), 2);
    QCOMPARE(listens[0]["track_metadata"].toObject()["track_name"].toString(), QStringLiteral("Title 0"));
    QCOMPARE(listens[1]["track_metadata"].toObject()["track_name"].toString(), QStringLiteral("Title 2"));
    // One import of three, refused whole, and then three single submissions.
    QCOMPARE(m_sandbox.requests("/1/submit-listens").size(), 4);
    const QStringList dropped = logLines().filter("refused a listen for good");
    // One message from each service, each with its own reason, as the next checks show.
    QCOMPARE(dropped.size(), 2);
    QVERIFY(dropped[0].contains("Artist 1 - Title 1, started 2001-09-09T01:46:40Z"));
    QVERIFY(dropped.filter("Timestamp too old").size() == 1);
    QVERIFY(dropped.filter("listened_at is too low").size() == 1);
    // Not tried again.
    m_sandbox.clearLog();
    scrobbler->retryNow();
    // That nothing is sent cannot be waited for, so a wrong request gets 100 ms to show up.
    QTest::qWait(100);
    QVERIFY(m_sandbox.requests().isEmpty());
}

void TestScrobbling::killedWithListensWaiting() {
    const QString journal = m_dir.filePath("killed.json");
    {
        // Used for the sign-in only. It is gone at the end of the block, which leaves the accounts
        // in the journal before another process opens the same file.
        const auto scrobbler = connectedScrobbler(journal);
        QVERIFY(scrobbler);
    }
    // Comes after the sign-in, which would meet this fault on /2.0/.
    QVERIFY(m_sandbox.control({{"faults", servicesDown()}}));
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A process of its own, since the test is about a program that ends without any chance to
    // clean up.
    first.start(QStringLiteral(TB_SCROBBLE_RUNNER_BIN),
                {"--config", m_sandbox.configPath(), "--journal", journal, "--add", "5"});
    QStringList lines;
    // Each look at the condition first adds the output that has come since the last one. The line
    // sought tells that five listens wait for each service.
    QTRY_VERIFY_WITH_TIMEOUT((lines += QString::fromUtf8(first.readAll()).split('\n', Qt::SkipEmptyParts),
                              lines.contains("waiting 5 5")),
                             kTimeoutMs);
    // Tried at least once more while down, then killed.
    const qsizetype tried = m_sandbox.requests("/2.0/").size();
    QTRY_VERIFY_WITH_TIMEOUT(m_sandbox.requests("/2.0/").size() > tried, kTimeoutMs);
    // What the journal holds now had to be saved before this moment.
    first.kill();
    QVERIFY(first.waitForFinished());
    // Shows that the process was killed and had not ended by itself earlier.
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    QVERIFY(isPrivate(journal));
    // Nothing has arrived yet, so whatever the second run delivers comes from the journal.
    QVERIFY(lastFmScrobbles().isEmpty());

    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QStringLiteral(TB_SCROBBLE_RUNNER_BIN),
                 {"--config", m_sandbox.configPath(), "--journal", journal, "--until-empty"});
    QVERIFY(second.waitForFinished(kTimeoutMs));
    QCOMPARE(second.exitCode(), 0);
    const QStringList expected{"Title 1", "Title 2", "Title 3", "Title 4", "Title 5"};
    // Each title once and in order: the kill has neither lost a listen nor caused one to be sent
    // twice.
    QCOMPARE(lastFmTitles(), expected);
    QCOMPARE(listenBrainzTitles(), expected);
    // A third run has nothing left to send.
    m_sandbox.clearLog();
    QProcess third;
    third.start(QStringLiteral(TB_SCROBBLE_RUNNER_BIN),
                {"--config", m_sandbox.configPath(), "--journal", journal, "--until-empty"});
    QVERIFY(third.waitForFinished(kTimeoutMs));
    QVERIFY(m_sandbox.requests("/2.0/").isEmpty());
    QVERIFY(m_sandbox.requests("/1/submit-listens").isEmpty());
}

// A QCoreApplication is enough: the waits need an event loop but no display.
QTEST_GUILESS_MAIN(TestScrobbling)
#include "tst_scrobbling.moc"
