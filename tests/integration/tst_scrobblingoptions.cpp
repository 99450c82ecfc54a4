/*
 * Drives the scrobbling options with simulated clicks and key presses while a TBScrobbler talks to
 * the sandbox's services, then reads the outcome from the labels, buttons and token field. A test
 * builds a scrobbler, hands it to the options with setScrobbler() and checks both sides as the
 * connection state changes. The sandbox, its configuration and the services object are shared and
 * set up once in initTestCase(). The scrobblers get files of different names in one temporary
 * directory, so the tests do not share them.
 */
#include "TBSandbox.h"

#include "core/TBConfiguration.h"
#include "core/TBServices.h"
#include "core/TBTranslations.h"
#include "scrobble/TBScrobbler.h"
#include "ui/TBScrobblingOptions.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// An upper bound for one wait on the sandbox; a wait ends as soon as its condition holds, so a
// large value costs time only when a test fails.
constexpr int kTimeoutMs = 20000;
// Loads without an error but holds no scrobbling entries, which is the case
// unavailableWithoutTheServices() needs.
const QByteArray kWithoutServices = "{\"APP_ID\": \"1\", \"API_BASE_URL\": \"http://127.0.0.1:1\", "
                                    "\"OAUTH_BASE_URL\": \"http://127.0.0.1:1\", \"VK_DOMAIN\": \"vk.com\", "
                                    "\"WEBSITE_URL\": \"http://127.0.0.1:1\"}";
} // namespace

// The scrobbling accounts in the options, against the sandbox's services.
class TestScrobblingOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void connectAndDisconnectLastFm();
    void listenBrainzToken();
    void waitingListensAreShown();
    void unavailableWithoutTheServices();

private:
    TBSandbox m_sandbox;
    TBConfiguration m_configuration;
    TBServices m_services;
    QTemporaryDir m_dir;
};

void TestScrobblingOptions::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // The tests compare literal English texts, so the language must not follow the machine's
    // locale.
    QVERIFY(TBTranslations::install(QLocale(QLocale::English)));
    QVERIFY(m_sandbox.start());
    // load() returns an error text; an empty one means success.
    QCOMPARE(m_configuration.load(m_sandbox.configPath()), QString());
}

void TestScrobblingOptions::connectAndDisconnectLastFm() {
    TBScrobbler scrobbler(&m_services, m_configuration, m_dir.filePath("lastfm.json"));
    // The permission given on the sandbox is noticed by polling, so a short interval keeps the
    // test quick.
    scrobbler.setPollInterval(20ms);
    TBScrobblingOptions options;
    options.setScrobbler(&scrobbler);
    QCOMPARE(options.lastFmStatus()->text(), QStringLiteral("Not connected"));
    QCOMPARE(options.lastFmButton()->text(), QStringLiteral("Connect"));

    QSignalSpy page(&scrobbler, &TBScrobbler::authorisationPageRequested);
    QTest::mouseClick(options.lastFmButton(), Qt::LeftButton);
    QCOMPARE(options.lastFmButton()->text(), QStringLiteral("Cancel"));
    QCOMPARE(options.lastFmStatus()->text(),
             QStringLiteral("Allow Tunebox on the page that opened in your browser"));
    // wait() counts only signals that arrive after it starts, so the page request has to come
    // after the click has returned.
    QVERIFY(page.wait(kTimeoutMs));
    // Cancelled, then connected on a second try.
    QTest::mouseClick(options.lastFmButton(), Qt::LeftButton);
    // Read without a wait: cancelling takes effect within the click.
    QVERIFY(!scrobbler.isConnectingLastFm());
    QCOMPARE(options.lastFmButton()->text(), QStringLiteral("Connect"));
    QTest::mouseClick(options.lastFmButton(), Qt::LeftButton);
    QVERIFY(page.wait(kTimeoutMs));
    // last() is the page of the second try, as the spy still holds the cancelled one. The name
    // carries markup on purpose, for the format check below.
    QVERIFY(m_sandbox.allowLastFm(page.last().first().toUrl(), "<b>listener</b>"));
    QTRY_COMPARE_WITH_TIMEOUT(options.lastFmStatus()->text(),
                              QStringLiteral("<b>listener</b> · listens waiting: 0"), kTimeoutMs);
    // text() would return the tags under automatic format detection too, though the label would
    // draw them as bold, so the format needs its own check.
    QCOMPARE(options.lastFmStatus()->textFormat(), Qt::PlainText);
    QCOMPARE(options.lastFmButton()->text(), QStringLiteral("Disconnect"));

    QTest::mouseClick(options.lastFmButton(), Qt::LeftButton);
    QVERIFY(!scrobbler.isConnected(TBScrobbler::LastFm));
    QCOMPARE(options.lastFmStatus()->text(), QStringLiteral("Not connected"));
}

void TestScrobblingOptions::listenBrainzToken() {
    TBScrobbler scrobbler(&m_services, m_configuration, m_dir.filePath("lb.json"));
    TBScrobblingOptions options;
    options.setScrobbler(&scrobbler);
    // isHidden() rather than isVisible(): the options are not shown here, and a child of an
    // unshown window is not visible whatever its own state.
    QVERIFY(!options.listenBrainzToken()->isHidden());
    QCOMPARE(options.listenBrainzToken()->echoMode(), QLineEdit::Password);

    QTest::keyClicks(options.listenBrainzToken(), "wrong");
    QTest::mouseClick(options.listenBrainzButton(), Qt::LeftButton);
    // The field is emptied as the token is submitted, before the service has answered, so the next
    // token is typed into an empty field.
    QCOMPARE(options.listenBrainzToken()->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(options.listenBrainzStatus()->text(),
                              QStringLiteral("Not connected: Token invalid."), kTimeoutMs);

    QTest::keyClicks(options.listenBrainzToken(), TBSandbox::listenBrainzToken);
    // Return submits the token just as the button did above.
    QTest::keyClick(options.listenBrainzToken(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(options.listenBrainzStatus()->text(),
                              QStringLiteral("demo · listens waiting: 0"), kTimeoutMs);
    QVERIFY(options.listenBrainzToken()->isHidden());
    QCOMPARE(options.listenBrainzButton()->text(), QStringLiteral("Disconnect"));
    QTest::mouseClick(options.listenBrainzButton(), Qt::LeftButton);
    QCOMPARE(options.listenBrainzStatus()->text(), QStringLiteral("Not connected"));
    QVERIFY(!options.listenBrainzToken()->isHidden());
}

void TestScrobblingOptions::waitingListensAreShown() {
    TBScrobbler scrobbler(&m_services, m_configuration, m_dir.filePath("waiting.json"));
    // Both waits lie far beyond kTimeoutMs, so the count falls at the end because of retryNow()
    // and not because of a timer.
    scrobbler.setWaits(1h, 1h);
    scrobbler.connectListenBrainz(TBSandbox::listenBrainzToken);
    QTRY_VERIFY_WITH_TIMEOUT(scrobbler.isConnected(TBScrobbler::ListenBrainz), kTimeoutMs);
    // Created after the connection stands, so setScrobbler() has to show a state that existed
    // before it.
    TBScrobblingOptions options;
    options.setScrobbler(&scrobbler);
    // The fault has no "times" limit and lasts until clear_faults, so both listens stay waiting.
    QVERIFY(m_sandbox.control(
        {{"faults", QJsonArray{QJsonObject{{"path", "/1/submit-listens"}, {"status", 503}}}}}));
    TBListen listen;
    listen.artist = "Artist";
    listen.title = "Title";
    listen.durationSeconds = 200;
    listen.startedAt = QDateTime::currentSecsSinceEpoch();
    scrobbler.add(listen);
    // The same listen again: equal entries are counted separately, giving 2.
    scrobbler.add(listen);
    QCOMPARE(options.listenBrainzStatus()->text(), QStringLiteral("demo · listens waiting: 2"));
    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    scrobbler.retryNow();
    QTRY_COMPARE_WITH_TIMEOUT(options.listenBrainzStatus()->text(),
                              QStringLiteral("demo · listens waiting: 0"), kTimeoutMs);
}

void TestScrobblingOptions::unavailableWithoutTheServices() {
    TBConfiguration plain;
    QCOMPARE(plain.loadFromData(kWithoutServices, "plain"), QString());
    // The services object is the same as in the other tests; the configuration alone makes the
    // accounts unavailable.
    TBScrobbler scrobbler(&m_services, plain, m_dir.filePath("none.json"));
    TBScrobblingOptions options;
    options.setScrobbler(&scrobbler);
    QCOMPARE(options.lastFmStatus()->text(), QStringLiteral("Not offered by this configuration"));
    QVERIFY(!options.lastFmButton()->isEnabled());
    QVERIFY(!options.listenBrainzButton()->isEnabled());
    QVERIFY(options.listenBrainzToken()->isHidden());
}

QTEST_MAIN(TestScrobblingOptions)
#include "tst_scrobblingoptions.moc"
