#include "TBSandbox.h"
#include "TBTestPlayer.h"
#include "TestEnv.h"

#include "account/TBCookieJar.h"
#include "account/TBSignIn.h"
#include "core/TBAudioItem.h"
#include "core/TBConfiguration.h"
#include "core/TBNetworkManager.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadQueue.h"
#include "player/TBMpvEngine.h"
#include "player/TBPlayerController.h"
#include "search/TBCoverCache.h"
#include "search/TBSearchRequests.h"
#include "ui/TBSignInView.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

constexpr int kTimeoutMs = 30000;

// What a service that lets only one client at audio would want to see.
const QString kAgent =
    QStringLiteral("KateMobileAndroid/56 lite-460 (Android 4.4.2; SDK 19; x86; unknown; en)");
const QString kVersion = QStringLiteral("5.131");
// A playlist of the sandbox's catalogue, no key needed; with --delivery mixed
// its even track ids are HLS, the odd ones mp3 files.
const QString kPlaylist = QStringLiteral("https://vk.com/music/playlist/-2001_7");

QString userAgentOf(const QJsonObject &request) {
    return request.value("headers").toObject().value("User-Agent").toString();
}

// "METHOD path agent" of each logged request whose user agent is not `agent`.
QStringList withOtherAgent(const QList<QJsonObject> &log, const QString &agent) {
    QStringList out;
    for (const QJsonObject &request : log) {
        if (userAgentOf(request) != agent)
            out << request.value("method").toString() + u' ' + request.value("path").toString() + u' ' +
                       userAgentOf(request);
    }
    return out;
}

QList<QJsonObject> only(const QList<QJsonObject> &log, const QString &method, const QString &pathPrefix) {
    QList<QJsonObject> out;
    for (const QJsonObject &request : log) {
        if (request.value("method").toString() == method &&
            request.value("path").toString().startsWith(pathPrefix))
            out << request;
    }
    return out;
}

bool isHls(const TBAudioItemPtr &item) {
    return QUrl(item->url()).path().startsWith(QLatin1String("/hls/"));
}

} // namespace

// The client's identity from the configuration (USER_AGENT and API_VERSION)
// against a sandbox that lets only that identity at the audio methods: every
// kind of request the client makes carries it (API calls, HEAD probes, the
// GETs of HLS probes, covers, downloads and the player's stream, mp3 and HLS
// alike); the sign-in page asks for the configured version but is loaded with
// the web engine's own agent. Without the whole identity the client is refused.
class TestIdentity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void audioNeedsTheWholeIdentity_data();
    void audioNeedsTheWholeIdentity();
    void everyRequestCarriesTheConfiguredIdentity();
    void signInAsksForTheConfiguredVersion();

private:
    // Loads the sandbox's configuration with the extra entries.
    bool configure(const QJsonObject &extra);
    // Runs a search of the phrase with the shared client of `player` and
    // waits until each result has been probed.
    QList<TBAudioItemPtr> search(TBTestPlayer *player, const QString &phrase);

    QTemporaryDir m_dir;
    TBSandbox m_sandbox;
    QString m_token;
    QString m_userId;
};

void TestIdentity::initTestCase() {
    QVERIFY(m_dir.isValid());
    TestEnv::keepSettingsIn(m_dir.filePath(QStringLiteral("settings")));
    QStandardPaths::setTestModeEnabled(true);
    TBSettings::registerDefaults();
    TBTranslations::install(QLocale(QLocale::English));
    QVERIFY(m_sandbox.start(
        {"--require-user-agent", kAgent, "--min-api-version", kVersion, "--delivery", "mixed"}));
    m_token = m_sandbox.tokenFor(TBSandbox::demoLogin, TBSandbox::demoPassword, &m_userId);
    QVERIFY(!m_token.isEmpty());
}

void TestIdentity::init() {
    m_sandbox.clearLog();
}

void TestIdentity::cleanup() {
    // The next test, and any later code, start from the sandbox's own configuration.
    QCOMPARE(TBConfiguration::shared().load(m_sandbox.configPath()), QString());
}

bool TestIdentity::configure(const QJsonObject &extra) {
    QFile in(m_sandbox.configPath());
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QJsonObject object = QJsonDocument::fromJson(in.readAll()).object();
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    const QString error = TBConfiguration::shared().loadFromData(QJsonDocument(object).toJson(),
                                                                 QStringLiteral("identity.json"));
    if (!error.isEmpty())
        qWarning().noquote() << error;
    return error.isEmpty();
}

QList<TBAudioItemPtr> TestIdentity::search(TBTestPlayer *player, const QString &phrase) {
    TBSearchRequests controller(player);
    controller.setSessionProvider([this] { return TBSearchRequests::Session{true, m_userId, m_token}; });
    QSignalSpy finished(&controller, &TBSearchRequests::searchFinished);
    QSignalSpy probes(controller.resultList(), &TBResultList::probeFinished);
    controller.startSearchWithPhrase(phrase);
    if (!finished.wait(kTimeoutMs))
        return {};
    const QList<TBAudioItemPtr> results = controller.resultList()->results();
    // Every listed track is probed before the controller goes.
    if (!QTest::qWaitFor([&] { return probes.size() >= results.size(); }, kTimeoutMs))
        return {};
    return results;
}

void TestIdentity::audioNeedsTheWholeIdentity_data() {
    QTest::addColumn<QJsonObject>("entries");
    QTest::addColumn<bool>("answered");
    QTest::newRow("built in") << QJsonObject() << false;
    QTest::newRow("agent only") << QJsonObject{{"USER_AGENT", kAgent}} << false;
    QTest::newRow("version only") << QJsonObject{{"API_VERSION", kVersion}} << false;
    QTest::newRow("older version") << QJsonObject{{"USER_AGENT", kAgent}, {"API_VERSION", "5.130"}} << false;
    QTest::newRow("another agent") << QJsonObject{{"USER_AGENT", kAgent + u'x'}, {"API_VERSION", kVersion}}
                                   << false;
    QTest::newRow("both") << QJsonObject{{"USER_AGENT", kAgent}, {"API_VERSION", kVersion}} << true;
    QTest::newRow("both, a newer version")
        << QJsonObject{{"USER_AGENT", kAgent}, {"API_VERSION", "5.1310"}} << true;
}

void TestIdentity::audioNeedsTheWholeIdentity() {
    QFETCH(QJsonObject, entries);
    QFETCH(bool, answered);
    QVERIFY(configure(entries));
    const QString version = entries.value("API_VERSION").toString(QStringLiteral("5.24"));
    QCOMPARE(TBConfiguration::shared().apiVersion(), version);

    TBTestPlayer player;
    if (!answered)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^VK API Error Code: 3, ")));
    const QList<TBAudioItemPtr> results = search(&player, kPlaylist);
    QCOMPARE(results.isEmpty(), !answered);

    const QList<QJsonObject> calls = m_sandbox.requests(QStringLiteral("/method/audio.get"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0]["form"]["v"].toString(), version);
    QCOMPARE(calls[0]["form"]["playlist_id"].toString(), QStringLiteral("7"));
    const QString agent = entries.value("USER_AGENT").toString();
    const QString sent = userAgentOf(calls[0]);
    if (agent.isEmpty()) {
        // The built-in one.
        QCOMPARE(sent, QString::fromUtf8(player.networkManager()->userAgent()));
        QVERIFY(sent != kAgent);
    } else {
        QCOMPARE(sent, agent);
    }
}

void TestIdentity::everyRequestCarriesTheConfiguredIdentity() {
    QVERIFY(configure({{"USER_AGENT", kAgent}, {"API_VERSION", kVersion}}));
    TBTestPlayer player;

    // The API call, then a probe per listed track: HEAD of an mp3 file, GETs
    // of an HLS playlist and of one of its segments.
    const QList<TBAudioItemPtr> results = search(&player, kPlaylist);
    QVERIFY(results.size() >= 4);
    const auto hls = std::find_if(results.cbegin(), results.cend(), isHls);
    const auto mp3 = std::find_if_not(results.cbegin(), results.cend(), isHls);
    QVERIFY(hls != results.cend());
    QVERIFY(mp3 != results.cend());
    const auto mp3Count =
        std::count_if(results.cbegin(), results.cend(), [](const auto &i) { return !isHls(i); });
    QList<QJsonObject> log = m_sandbox.requests();
    const QList<QJsonObject> api = only(log, QStringLiteral("POST"), QStringLiteral("/method/"));
    QCOMPARE(api.size(), 1);
    QCOMPARE(api[0]["form"]["v"].toString(), kVersion);
    QCOMPARE(only(log, QStringLiteral("HEAD"), QStringLiteral("/audio/")).size(), mp3Count);
    QVERIFY(only(log, QStringLiteral("GET"), QStringLiteral("/hls/")).size() >= results.size() - mp3Count);
    QCOMPARE(withOtherAgent(log, kAgent), QStringList());

    // A cover (of the demo user's album; the playlist's tracks have none),
    // through the shared client's queue.
    m_sandbox.clearLog();
    const QString cover = m_sandbox.url(QStringLiteral("/covers/1001_501_300.png")).toString();
    QTemporaryDir covers;
    TBCoverCache coverCache([&player] { return player.networkManager(); }, covers.path());
    QSignalSpy coverReady(&coverCache, &TBCoverCache::coverReady);
    QVERIFY(coverCache.cover(cover).isEmpty());
    QVERIFY(coverReady.wait(kTimeoutMs));
    log = m_sandbox.requests();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0]["path"].toString(), QUrl(cover).path());
    QCOMPARE(withOtherAgent(log, kAgent), QStringList());

    // The player's stream of each (before they are downloaded: the player
    // plays a downloaded track from its file), and the account calls that
    // follow a track that plays.
    TBSettings::setValue(TBSettings::AutoPlayNextTrack, false);
    auto *engine = new TBMpvEngine;
    engine->setAudioOutput(QStringLiteral("null"));
    TBPlayerController controller(&player, engine);
    controller.setLists({[&results] { return results; }, [] { return QList<TBAudioItemPtr>(); }, [] {}});
    controller.setSessionProvider([this] { return TBSearchRequests::Session{true, m_userId, m_token}; });
    for (const auto &item : {*mp3, *hls}) {
        m_sandbox.clearLog();
        controller.playFromActionsCell({int(results.indexOf(item)), item});
        QVERIFY(QTest::qWaitFor([&controller] { return controller.isPlaying(); }, kTimeoutMs));
        // The file, or the playlist and then a segment of it.
        const QString path = QUrl(item->url()).path();
        const QString prefix = isHls(item) ? path.left(path.lastIndexOf(u'/') + 1) : path;
        const int expected = isHls(item) ? 2 : 1;
        QVERIFY(QTest::qWaitFor(
            [&] { return only(m_sandbox.requests(), QStringLiteral("GET"), prefix).size() >= expected; },
            kTimeoutMs));
        log = m_sandbox.requests();
        QCOMPARE(withOtherAgent(log, kAgent), QStringList());
        for (const QJsonObject &call : only(log, QStringLiteral("POST"), QStringLiteral("/method/")))
            QCOMPARE(call["form"]["v"].toString(), kVersion);
        controller.stopMusic();
    }
    TBSettings::remove(TBSettings::AutoPlayNextTrack);

    // The GETs of two downloads, an mp3 file and an HLS track.
    m_sandbox.clearLog();
    QTemporaryDir downloads;
    TBDownloadQueue queue(&player);
    queue.setDownloadsDirectory([&downloads] { return downloads.path(); });
    queue.setSizeProbeHandler([](const TBHeadResponse &, const QString &) {});
    queue.addDownloadFromAudioItem(*mp3);
    queue.addDownloadFromAudioItem(*hls);
    QCOMPARE(queue.downloads().size(), 2);
    for (int i = 0; i < 2; ++i)
        QTRY_COMPARE_WITH_TIMEOUT(queue.downloads().at(i)->status(), DownloadStatusCompleted, kTimeoutMs);
    log = m_sandbox.requests();
    QVERIFY(!only(log, QStringLiteral("GET"), QUrl((*mp3)->url()).path()).isEmpty());
    QVERIFY(!only(log, QStringLiteral("GET"), QUrl((*hls)->url()).path()).isEmpty());
    QCOMPARE(withOtherAgent(log, kAgent), QStringList());
}

void TestIdentity::signInAsksForTheConfiguredVersion() {
    QVERIFY(configure({{"USER_AGENT", kAgent}, {"API_VERSION", kVersion}}));
    TBTestPlayer player(m_sandbox.baseUrl());
    QWidget window;
    window.resize(800, 600);
    auto *covered = new QWidget(&window);
    covered->setGeometry(0, 40, 800, 560);
    window.show();
    TBSignIn signIn(&player, new TBCookieJar(m_dir.filePath(QStringLiteral("cookies"))));
    TBSignInView view(&signIn);
    view.setCoveredWidget(covered);
    view.setFadeDuration(20);
    QCOMPARE(QUrlQuery(signIn.authorizeUrl()).queryItemValue(QStringLiteral("v")), kVersion);

    QSignalSpy shown(&signIn, &TBSignIn::webViewShown);
    signIn.login();
    QVERIFY(shown.wait(60000));
    // Our pre-fetch of the page carries the configured agent; the web engine
    // then loads the page with its own. Both ask for the configured version.
    const QList<QJsonObject> authorize = m_sandbox.requests(QStringLiteral("/authorize"));
    QVERIFY(authorize.size() >= 2);
    QCOMPARE(userAgentOf(authorize.first()), kAgent);
    const QString engineAgent = userAgentOf(authorize.last());
    QVERIFY2(engineAgent != kAgent && engineAgent.contains(QLatin1String("QtWebEngine")),
             qPrintable(engineAgent));
    for (const QJsonObject &request : authorize)
        QCOMPARE(request["query"]["v"].toString(), kVersion);
}

QTEST_MAIN(TestIdentity)
#include "tst_identity.moc"
