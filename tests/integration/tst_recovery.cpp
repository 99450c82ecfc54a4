// The main window against the sandbox when things go wrong and come right
// again by themselves: a token VK stops accepting, a session that ended, a
// service that does not answer at start, a refused sign-in.
#include "account/TBCookieJar.h"
#include "account/TBSignIn.h"
#include "app/TBMainWindow.h"
#include "application/TBApplication.h"
#include "core/TBAudioItem.h"
#include "core/TBConfiguration.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "search/TBSearchRequests.h"
#include "ui/TBAlertView.h"
#include "ui/TBSearchBar.h"
#include "ui/TBSearchPane.h"
#include "ui/TBSignInView.h"
#include "ui/TBWebPage.h"

#include "TBFakePlaybackEngine.h"
#include "TBSandbox.h"
#include "TestEnv.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QNetworkCookie>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Each test calls makeWindow() itself, because what is done before it decides how the program
// starts: with a remembered session, with the service stopped, or with neither, which leads to the
// sign-in page.
class TestRecovery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void refusedTokenSignsInAgainAndRepeats_data();
    void refusedTokenSignsInAgainAndRepeats();
    void serviceDownAtStartSignsInWhenItAnswers();
    void deniedBannerStaysInSight();

private:
    void rememberSession();
    void makeWindow();
    bool runScript(const QString &script);
    // Logs in as demo on the page, then presses the button (if any).
    bool signInOnThePage(const char *button);
    // Whether the banner is shown and stands above the sign-in page.
    bool bannerAbovePage() const;
    // Usable only after makeWindow(), since it goes through the window.
    QLineEdit *searchField() const { return m_window->searchPane()->searchBar()->searchField(); }

    QTemporaryDir m_settings;
    // Declared before the window, so the window is destroyed first, in the same order that
    // cleanup() follows.
    std::unique_ptr<TBSandbox> m_sandbox;
    std::unique_ptr<TBMainWindow> m_window;
};

void TestRecovery::initTestCase() {
    QVERIFY(m_settings.isValid());
    TestEnv::keepSettingsIn(m_settings.path());
    TBSettings::registerDefaults();
    TBTranslations::install(QLocale(QLocale::English));
}

void TestRecovery::init() {
    // A cookie file from the previous test would sign the window in without the page, which
    // deniedBannerStaysInSight() waits for.
    QFile::remove(TBCookieJar::defaultFilePath());
    m_sandbox = std::make_unique<TBSandbox>();
    QVERIFY(m_sandbox->start());
    // Loaded again for each test because each sandbox writes its own configuration; it has to be
    // in place before a window is made.
    QCOMPARE(TBConfiguration::shared().load(m_sandbox->configPath()), QString());
}

void TestRecovery::cleanup() {
    m_window.reset();
    m_sandbox.reset();
}

// Signs in outside the program and puts the session cookie into the default cookie file. It must
// run before makeWindow(), so that the program finds the session when it starts.
void TestRecovery::rememberSession() {
    QByteArray cookie;
    QVERIFY(!m_sandbox->tokenFor(TBSandbox::demoLogin, TBSandbox::demoPassword, nullptr, &cookie).isEmpty());
    TBCookieJar jar(TBCookieJar::defaultFilePath());
    QVERIFY(jar.setCookiesFromUrl(QNetworkCookie::parseCookies(cookie), m_sandbox->baseUrl()));
}

void TestRecovery::makeWindow() {
    m_window = std::make_unique<TBMainWindow>(new TBFakePlaybackEngine);
    // The network counts as found from the start (the watcher reports later).
    m_window->application()->setInternetAvailable(true);
    // The first and the longest wait between tries, in milliseconds. They are kept short so that
    // serviceDownAtStartSignsInWhenItAnswers() sees four tries within its time limit.
    m_window->application()->signIn()->setRetryIntervals(40, 160);
    m_window->signInView()->setFadeDuration(20);
    m_window->resize(1000, 700);
    m_window->show();
}

// For scripts that make the page load another one: the result is true once a load has finished,
// and false when there is no page or none finishes within 30 seconds. It does not tell whether the
// load itself succeeded.
bool TestRecovery::runScript(const QString &script) {
    TBSignInView *view = m_window->signInView();
    if (!view->page())
        return false;
    // The page comes from the browser plugin: its signal is known by name only.
    QSignalSpy loaded(view->webView(), SIGNAL(loadFinished(bool)));
    // The spy above is already listening, so even a quick load is noticed.
    view->page()->runJavaScript(script);
    return loaded.wait(30000);
}

// Works in two steps, because the button is on the page that follows the login and can be pressed
// only after that page has loaded. With a null button it stops after the login.
bool TestRecovery::signInOnThePage(const char *button) {
    const bool loggedIn =
        runScript(QStringLiteral("document.querySelector('input[name=email]').value = 'demo';"
                                 "document.querySelector('input[name=pass]').value = 'demo';"
                                 "document.getElementById('login').click();"));
    // A user who allowed access before goes from the login to the token.
    if (!loggedIn || !button)
        return loggedIn;
    return runScript(QStringLiteral("document.getElementById('%1').click();").arg(QLatin1String(button)));
}

bool TestRecovery::bannerAbovePage() const {
    TBAlertView *banner = m_window->alertView();
    QWidget *page = m_window->signInView()->webView();
    // Stacking order has a meaning only between widgets with the same parent, so a banner placed
    // elsewhere counts as not above the page.
    if (!banner->isShown() || !banner->isVisible() || !page || page->parentWidget() != banner->parentWidget())
        return false;
    // Qt keeps child widgets in stacking order, with the topmost last, so a higher index means
    // nearer to the user.
    const QObjectList stack = banner->parentWidget()->children();
    return stack.indexOf(banner) > stack.indexOf(page);
}

// Combines two kinds of request with two degrees of loss: when only the token is revoked the
// cookies can still bring a new one, and when the session has ended too the user has to log in on
// the page.
void TestRecovery::refusedTokenSignsInAgainAndRepeats_data() {
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("sessionEnded"); // the cookies no longer sign in either
    QTest::newRow("search, token revoked") << "Neon"
                                           << "/method/audio.search" << false;
    QTest::newRow("my music, token revoked") << "%mymusic%"
                                             << "/method/audio.get" << false;
    QTest::newRow("search, session ended") << "Neon"
                                           << "/method/audio.search" << true;
    QTest::newRow("my music, session ended") << "%mymusic%"
                                             << "/method/audio.get" << true;
}

void TestRecovery::refusedTokenSignsInAgainAndRepeats() {
    QFETCH(QString, phrase);
    QFETCH(QString, path);
    QFETCH(bool, sessionEnded);

    rememberSession();
    makeWindow();
    TBSearchRequests *search = m_window->application()->searchRequests();
    // All spies are attached before startUp(), so the counts below cover the whole life of the
    // window.
    QSignalSpy signedIn(m_window->application()->signIn(), &TBSignIn::signedIn);
    QSignalSpy renewed(m_window->application()->signIn(), &TBSignIn::sessionRenewed);
    QSignalSpy shown(m_window->application()->signIn(), &TBSignIn::webViewShown);
    QSignalSpy finished(search, &TBSearchRequests::searchFinished);
    m_window->startUp();
    // The remembered session lists my music.
    QVERIFY(finished.wait(30000));
    QCOMPARE(signedIn.count(), 1);
    QVERIFY(!search->resultList()->results().isEmpty());
    // Remembers whether the list was empty at any change. A look at the end would miss a list that
    // was cleared and then filled again.
    bool emptied = false;
    connect(search->resultList(), &TBResultList::resultsChanged, this,
            [&emptied, search] { emptied = emptied || search->resultList()->results().isEmpty(); });

    QJsonObject command{{"revoke_tokens", true}};
    if (sessionEnded)
        command.insert("end_sessions", true);
    QVERIFY(m_sandbox->control(command));
    // Log and spy are cleared after the start-up listing, so what is counted from here on belongs
    // to the refused request and its repeat.
    m_sandbox->clearLog();
    finished.clear();
    // The refusal has to be logged: the test fails if this message does not appear.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                        "^VK API Error Code: 5, description: User authorization failed")));
    search->startSearchWithPhrase(phrase);

    if (sessionEnded) {
        // The page, with the banner that tells why, above it.
        QVERIFY(shown.wait(60000));
        QCOMPARE(m_window->alertView()->text(), qtTrId("ALERT_SESSION_ENDED"));
        QVERIFY(bannerAbovePage());
        QVERIFY(!searchField()->isEnabled());
        QCOMPARE(searchField()->placeholderText(), qtTrId("SEARCHFIELD_PLACEHOLDER_SIGN_IN"));
        // No button is needed, because demo has allowed access before and goes straight from the
        // login to the token.
        QVERIFY(signInOnThePage(nullptr));
    }
    // Signed in again, and what was asked for is asked again with the new token.
    QTRY_COMPARE_WITH_TIMEOUT(renewed.count(), 1, 30000);
    // Two requests are sent but the search finishes once: the refused one is not reported as a
    // result, and the repeat ends with success.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    // Still the one from the start. A sign-in that replaces a lost token is told by
    // sessionRenewed, and signedIn does not fire a second time.
    QCOMPARE(signedIn.count(), 1);
    QCOMPARE(shown.count(), sessionEnded ? 1 : 0);
    const QList<QJsonObject> asked = m_sandbox->requests(path);
    // The refused request and its repeat, which must carry a different token.
    QCOMPARE(asked.size(), 2);
    QVERIFY(asked[0].value("form").toObject().value("access_token") !=
            asked[1].value("form").toObject().value("access_token"));
    QVERIFY(!search->resultList()->results().isEmpty());
    QVERIFY(!emptied);
    QVERIFY(searchField()->isEnabled());
    // "%mymusic%" is an internal phrase and not something the user typed, so the field stays empty
    // for it.
    QCOMPARE(searchField()->text(), phrase == QLatin1String("Neon") ? phrase : QString());
}

void TestRecovery::serviceDownAtStartSignsInWhenItAnswers() {
    // Read while the sandbox runs, because it has to come back on this same port: the program goes
    // on trying the address it was configured with.
    const QString port = QString::number(m_sandbox->baseUrl().port());
    m_sandbox->stop();
    makeWindow();
    QSignalSpy unreachable(m_window->application()->signIn(), &TBSignIn::serviceUnreachable);
    QSignalSpy shown(m_window->application()->signIn(), &TBSignIn::webViewShown);
    // Each call accounts for one message, so there are four of them for the four failed tries that
    // the test waits for.
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral("^###NETWORK_ERROR: .*\\(code -1004\\)$")));
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral("^###NETWORK_ERROR: .*\\(code -1004\\)$")));
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral("^###NETWORK_ERROR: .*\\(code -1004\\)$")));
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral("^###NETWORK_ERROR: .*\\(code -1004\\)$")));
    m_window->startUp();

    // Tried again by itself, waiting longer each time up to the longest wait.
    QTRY_VERIFY_WITH_TIMEOUT(unreachable.count() >= 4, 10000);
    QList<int> waits;
    for (const QList<QVariant> &call : std::as_const(unreachable))
        waits << call.at(1).toInt();
    // The wait doubles from 40 to 80 to 160; the next would be 320 but is held at the longest
    // wait, 160.
    QCOMPARE(waits.mid(0, 4), (QList<int>{40, 80, 160, 160}));
    QCOMPARE(unreachable.at(0).at(0).toString(), qtTrId("NETWORK_CAUSE_REFUSED"));
    QCOMPARE(m_window->alertView()->text(),
             tbFormat("ALERT_VK_UNREACHABLE", qtTrId("NETWORK_CAUSE_REFUSED")));
    QVERIFY(m_window->alertView()->isShown());
    QVERIFY(!searchField()->isEnabled());
    QCOMPARE(searchField()->placeholderText(), qtTrId("SEARCHFIELD_PLACEHOLDER_UNREACHABLE"));

    // The service answers again on the same address: the page follows, with
    // nothing done by the user.
    QVERIFY(m_sandbox->start({QStringLiteral("--port"), port}));
    QVERIFY(shown.wait(30000));
    QVERIFY(!m_sandbox->requests(QStringLiteral("/authorize")).isEmpty());
    QCOMPARE(searchField()->placeholderText(), qtTrId("SEARCHFIELD_PLACEHOLDER_SIGN_IN"));
    // Once the page is there no retry may remain planned, or it would start the sign-in again
    // under the user's hands.
    QVERIFY(!m_window->application()->signIn()->isRetryPlanned());
}

void TestRecovery::deniedBannerStaysInSight() {
    makeWindow();
    QSignalSpy shown(m_window->application()->signIn(), &TBSignIn::webViewShown);
    QSignalSpy failed(m_window->application()->signIn(), &TBSignIn::signInFailed);
    m_window->startUp();
    QVERIFY(shown.wait(60000));
    // No session was remembered, so the page appears first; the login leads to the page that asks
    // for access, and there it is refused.
    QVERIFY(signInOnThePage("deny"));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
    // The page comes back for a new try; the red banner stays above it.
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, 30000);
    QCOMPARE(m_window->alertView()->text(), qtTrId("ALERT_CONNECTION_VK_DENIED"));
    QCOMPARE(m_window->alertView()->color(), QColor(0xE8, 0x34, 0x25));
    QVERIFY(bannerAbovePage());
}

// Widgets and the page need a full QApplication, which QTEST_MAIN provides here.
QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
