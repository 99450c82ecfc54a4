/*
 * Runs the sign-in object, its web view and its cookie jar end to end against a sandbox server,
 * driving the pages by JavaScript. QtTest calls init() and cleanup() around every test function
 * and data row, so each starts with a new server and an empty directory. The tests usually build
 * their objects with makeRun(), connect signal spies, call login() and then compare signals,
 * banner text, the server's request log and the cookie file. Within one test that file is what
 * carries a session from one set of objects to the next.
 */
#include "account/TBCookieJar.h"
#include "account/TBSignIn.h"
#include "core/TBConfiguration.h"
#include "core/TBTranslations.h"
#include "ui/TBAlertView.h"
#include "ui/TBSignInView.h"

#include "TBSandbox.h"
#include "TBTestPlayer.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Sign-in against the sandbox's OAuth pages with the real web view (offscreen).
class TestSignIn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void signInThroughThePage();
    void denyShowsTheDeniedBannerAndThePageAgain();
    void serviceErrorIsToldAndRetriedOnlyAFewTimes();
    void unusableAppIdSendsNothing_data();
    void unusableAppIdSendsNothing();
    void rememberedSessionSignsInWithoutWebView();
    void secondLoginWhileAskingWaitsForTheAnswer_data();
    void secondLoginWhileAskingWaitsForTheAnswer();
    void signOutDeletesTheSessionAndShowsTheLoginForm();

private:
    // The order of the members matters, because they are destroyed in reverse: the view goes
    // before the sign-in object it was given, and that one before its player.
    struct Run {
        std::unique_ptr<TBTestPlayer> player;
        std::unique_ptr<QWidget> window;
        // Owned by window through the Qt parent link, so it must not be deleted separately.
        QWidget *covered = nullptr;
        std::unique_ptr<TBSignIn> signIn;
        std::unique_ptr<TBSignInView> view;
    };
    Run makeRun();
    bool runScript(TBSignInView &view, const QString &script);
    bool fillLoginFormAndAllow(TBSignInView &view);

    std::unique_ptr<TBSandbox> m_sandbox;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_cookieFile;
};

void TestSignIn::initTestCase() {
    // Asks for English rather than the system locale, since the tests compare banners with
    // qtTrId() texts.
    TBTranslations::install(QLocale(QLocale::English));
}

// A check that fails here makes QtTest skip the test function itself, so no test runs against a
// half-built setup.
void TestSignIn::init() {
    m_sandbox = std::make_unique<TBSandbox>();
    QVERIFY(m_sandbox->start());
    // The configuration is a shared object that outlives a single test, so it is loaded again for
    // each new sandbox. An empty string is the expected result; any other text is printed by
    // QCOMPARE.
    QCOMPARE(TBConfiguration::shared().load(m_sandbox->configPath()), QString());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only the path is formed here. The directory is new, so no session exists until a test signs
    // in.
    m_cookieFile = m_dir->filePath(QStringLiteral("data/cookies"));
}

// Runs after the test function has returned and its local Run is gone. Deleting the QTemporaryDir
// also removes the cookie file.
void TestSignIn::cleanup() {
    m_sandbox.reset();
    m_dir.reset();
}

// Each call uses the same m_cookieFile, so a second Run in one test finds the session that the
// first one saved. Returning the struct moves the unique_ptrs while the objects stay in place,
// which keeps the raw pointers between them valid.
TestSignIn::Run TestSignIn::makeRun() {
    Run run;
    run.player = std::make_unique<TBTestPlayer>(m_sandbox->baseUrl());
    run.window = std::make_unique<QWidget>();
    run.window->resize(800, 600);
    run.covered = new QWidget(run.window.get());
    run.covered->setGeometry(0, 40, 800, 560);
    run.window->show();
    run.signIn = std::make_unique<TBSignIn>(run.player.get(), new TBCookieJar(m_cookieFile));
    run.view = std::make_unique<TBSignInView>(run.signIn.get());
    run.view->setCoveredWidget(run.covered);
    run.view->setFadeDuration(20);
    return run;
}

// The script has to cause a page load: without one this waits 30 seconds and returns false. True
// means that a load ended; the signal's own success flag is not looked at. Before the view has a
// page the result is false at once.
bool TestSignIn::runScript(TBSignInView &view, const QString &script) {
    if (!view.page())
        return false;
    // The page comes from the browser plugin: its signal is known by name only.
    QSignalSpy loaded(view.webView(), SIGNAL(loadFinished(bool)));
    // runJavaScript() returns before the script has run, so the spy must already be connected here
    // to catch the load that follows.
    view.page()->runJavaScript(script);
    return loaded.wait(30000);
}

// The && keeps the order: the allow button is looked for only after the load started by the login
// click has ended. True means that the page after the allow click has loaded, not that sign-in is
// complete, so callers still wait for signedIn.
bool TestSignIn::fillLoginFormAndAllow(TBSignInView &view) {
    // The login form, then the allow page.
    return runScript(view, QStringLiteral("document.querySelector('input[name=email]').value = 'demo';"
                                          "document.querySelector('input[name=pass]').value = 'demo';"
                                          "document.getElementById('login').click();")) &&
           runScript(view, QStringLiteral("document.getElementById('allow').click();"));
}

void TestSignIn::signInThroughThePage() {
    Run run = makeRun();
    QSignalSpy shown(run.signIn.get(), &TBSignIn::webViewShown);
    QSignalSpy signedIn(run.signIn.get(), &TBSignIn::signedIn);
    QSignalSpy hidden(run.signIn.get(), &TBSignIn::webViewHidden);
    run.signIn->login();
    // Compared with no wait in between, so login() has to set this text before it returns.
    QCOMPARE(run.player->alertView()->text(), qtTrId("ALERT_CONNECTION_TRY_API"));
    QVERIFY(shown.wait(60000));
    QVERIFY(run.view->isWebViewShown());
    QCOMPARE(run.view->webView()->geometry(), run.covered->geometry());
    QVERIFY(!run.signIn->isUserLoggedIn());
    // After the fade a picture of the page is ready for hiding; showing the
    // shown page again does nothing, and the page follows the covered widget.
    QTRY_VERIFY(run.view->webViewSnapshot());
    run.view->showWebView();
    QCOMPARE(shown.count(), 1);
    run.covered->setGeometry(0, 50, 700, 500);
    // Also compared without waiting: the web view must follow within the setGeometry() call.
    QCOMPARE(run.view->webView()->geometry(), QRect(0, 50, 700, 500));

    QVERIFY(fillLoginFormAndAllow(*run.view));
    // Polls the count instead of calling wait(), because the signal may already have arrived while
    // the helper was waiting for the page load, and wait() needs a new one.
    QTRY_COMPARE_WITH_TIMEOUT(signedIn.count(), 1, 30000);
    QVERIFY(run.signIn->isUserLoggedIn());
    QVERIFY(!run.signIn->userId().isEmpty());
    QCOMPARE(hidden.count(), 1);
    QVERIFY(!run.view->isWebViewShown());
    QCOMPARE(run.player->alertView()->text(), qtTrId("ALERT_CONNECTION_ON"));
    QCOMPARE(shown.count(), 1); // the allow page did not animate a second time

    // The token works against the API.
    const QJsonObject answer = m_sandbox->api(QStringLiteral("audio.get"),
                                              {{QStringLiteral("owner_id"), run.signIn->userId()},
                                               {QStringLiteral("count"), QStringLiteral("1")},
                                               {QStringLiteral("v"), QStringLiteral("5.24")},
                                               {QStringLiteral("access_token"), run.signIn->accessToken()}});
    QVERIFY2(answer.contains(QStringLiteral("response")), QJsonDocument(answer).toJson().constData());

    // The pre-fetch sent exactly the authorisation query.
    const QList<QJsonObject> authorize = m_sandbox->requests(QStringLiteral("/authorize"));
    QVERIFY(!authorize.isEmpty());
    // Later requests may use the same path, so only the first is examined. A missing key gives an
    // empty string and fails its comparison.
    const QJsonObject query = authorize.first().value(QStringLiteral("query")).toObject();
    QCOMPARE(query.value(QStringLiteral("client_id")).toString(), m_sandbox->appId());
    QCOMPARE(query.value(QStringLiteral("scope")).toString(), QStringLiteral("audio,status"));
    QCOMPARE(query.value(QStringLiteral("redirect_uri")).toString(),
             m_sandbox->url(QStringLiteral("/blank.html")).toString());
    QCOMPARE(query.value(QStringLiteral("display")).toString(), QStringLiteral("mobile"));
    QCOMPARE(query.value(QStringLiteral("v")).toString(), QStringLiteral("5.24"));
    QCOMPARE(query.value(QStringLiteral("response_type")).toString(), QStringLiteral("token"));

    // The session cookie the page got is in the private cookie file.
    QTRY_VERIFY(QFile::exists(m_cookieFile));
    // Every bit that a private file must not have, including execute for the owner. Masking is
    // used instead of comparing the whole value, because Qt may also report the separate ReadUser
    // and WriteUser bits. Mode 0600 leaves nothing after the mask, while 0640 would leave
    // ReadGroup.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
        QFileDevice::WriteOther | QFileDevice::ExeOther | QFileDevice::ExeOwner;
    QCOMPARE(QFile::permissions(m_cookieFile) & others, QFileDevice::Permissions());
    QVERIFY(QFile::permissions(m_cookieFile).testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QFile file(m_cookieFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("remixsid="));
}

void TestSignIn::denyShowsTheDeniedBannerAndThePageAgain() {
    Run run = makeRun();
    QSignalSpy shown(run.signIn.get(), &TBSignIn::webViewShown);
    QSignalSpy failed(run.signIn.get(), &TBSignIn::signInFailed);
    run.signIn->login();
    QVERIFY(shown.wait(60000));
    QVERIFY(runScript(*run.view, QStringLiteral("document.querySelector('input[name=email]').value = 'demo';"
                                                "document.querySelector('input[name=pass]').value = 'demo';"
                                                "document.getElementById('login').click();")));
    QVERIFY(runScript(*run.view, QStringLiteral("document.getElementById('deny').click();")));
    // The denial has to arrive as signInFailed, and the banner is read only after that.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
    QVERIFY(!run.signIn->isUserLoggedIn());
    QCOMPARE(run.player->alertView()->text(), qtTrId("ALERT_CONNECTION_VK_DENIED"));
    QCOMPARE(run.player->alertView()->color(), QColor(0xE8, 0x34, 0x25));
    // A new sign-in brings the page back (the allow page of the session),
    // and the denied message stays.
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, 30000);
    QVERIFY(run.view->isWebViewShown());
    QCOMPARE(run.player->alertView()->text(), qtTrId("ALERT_CONNECTION_VK_DENIED"));
    QCOMPARE(failed.count(), 1);
}

// An application id unknown to the sandbox gives an error answer instead of a page, so the web
// view must never be created.
void TestSignIn::serviceErrorIsToldAndRetriedOnlyAFewTimes() {
    Run run = makeRun();
    run.signIn->setAppId(QStringLiteral("999999")); // not the sandbox's application
    QSignalSpy failed(run.signIn.get(), &TBSignIn::signInFailed);
    // Must be registered before login(). QtTest fails the test if the message never comes, so this
    // also checks that the retries stop.
    QTest::ignoreMessage(QtInfoMsg,
                         "Sign-in stopped: the authorisation service keeps answering with an error");
    run.signIn->login();
    // The first attempt counts as well as the retries: a limit of 3 would give 4 failures and 4
    // requests.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1 + TBSignIn::maxImmediateRetries, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_sandbox->requests(QStringLiteral("/authorize")).size(),
                              1 + TBSignIn::maxImmediateRetries, 30000);
    const QString banner = run.player->alertView()->text();
    // Only the start is compared: the translated text, the error code and the separator. The
    // description after them is left open.
    QVERIFY2(banner.startsWith(qtTrId("ALERT_CONNECTION_VK_ERROR") + QStringLiteral(": invalid_client, ")),
             qPrintable(banner));
    QVERIFY(!run.view->isWebViewCreated());
    QVERIFY(!run.signIn->isUserLoggedIn());
}

void TestSignIn::unusableAppIdSendsNothing_data() {
    QTest::addColumn<QString>("appId");
    QTest::newRow("missing") << QString();
    // This value and the next begin with digits, so a check of the first characters alone would
    // accept them.
    QTest::newRow("query injection") << QStringLiteral("1&redirect_uri=https://evil.example/");
    QTest::newRow("space") << QStringLiteral("12 34");
}

void TestSignIn::unusableAppIdSendsNothing() {
    QFETCH(QString, appId);
    Run run = makeRun();
    run.signIn->setAppId(appId);
    QTest::ignoreMessage(QtInfoMsg, "Sign-in is not possible: the configuration has no usable APP_ID");
    run.signIn->login();
    QCOMPARE(run.player->alertView()->text(), qtTrId("ALERT_CONNECTION_VK_ERROR"));
    QVERIFY(m_sandbox->requests(QStringLiteral("/authorize")).isEmpty());
    QVERIFY(!run.view->isWebViewCreated());
}

// The first Run lives in an inner block, so its sign-in object and view are destroyed before the
// second Run is built.
void TestSignIn::rememberedSessionSignsInWithoutWebView() {
    {
        Run first = makeRun();
        QSignalSpy shown(first.signIn.get(), &TBSignIn::webViewShown);
        QSignalSpy signedIn(first.signIn.get(), &TBSignIn::signedIn);
        first.signIn->login();
        QVERIFY(shown.wait(60000));
        QVERIFY(fillLoginFormAndAllow(*first.view));
        QTRY_COMPARE_WITH_TIMEOUT(signedIn.count(), 1, 30000);
    }
    // The next run: only the cookie file is left of the first one.
    Run next = makeRun();
    QSignalSpy created(next.view.get(), &TBSignInView::webViewCreated);
    QSignalSpy signedIn(next.signIn.get(), &TBSignIn::signedIn);
    next.signIn->login();
    QVERIFY(signedIn.wait(30000));
    QVERIFY(next.signIn->isUserLoggedIn());
    QVERIFY(!next.view->isWebViewCreated());
    // The spy also rules out a web view that was created and removed again during the sign-in.
    QCOMPARE(created.count(), 0);
    QCOMPARE(next.player->alertView()->text(), qtTrId("ALERT_CONNECTION_ON"));
}

void TestSignIn::secondLoginWhileAskingWaitsForTheAnswer_data() {
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("authorizeRequests");
    QTest::addColumn<int>("errors");
    // The start and the network found at once: one question, one answer.
    QTest::newRow("answered") << 0 << 1 << 0;
    // The first question failed: the second login asks again.
    QTest::newRow("first failed") << 1 << 2 << 1;
}

void TestSignIn::secondLoginWhileAskingWaitsForTheAnswer() {
    QFETCH(int, failures);
    QFETCH(int, authorizeRequests);
    QFETCH(int, errors);
    // The fault must be in place before login(), and it applies to as many requests as the row
    // asks for.
    if (failures > 0) {
        QVERIFY(m_sandbox->control(
            {{"faults",
              QJsonArray{QJsonObject{{"path", "/authorize"}, {"status", 500}, {"times", failures}}}}}));
    }
    // Built by hand without a TBSignInView, so no web view loads the page and the request log
    // holds only what the sign-in object sends.
    TBTestPlayer player(m_sandbox->baseUrl());
    TBSignIn signIn(&player, new TBCookieJar(m_cookieFile));
    QSignalSpy pageRequested(&signIn, &TBSignIn::pageRequested);
    signIn.login();
    // No event loop runs between the two calls, so the second one comes before any answer can be
    // handled.
    signIn.login();
    QVERIFY(pageRequested.wait(30000));
    // A second question would have gone out with the first: its answer would be here by now.
    QVERIFY(!pageRequested.wait(1500));
    // Catches two signals that came together before the first wait() returned, which the second
    // wait() would not notice.
    QCOMPARE(pageRequested.count(), 1);
    QCOMPARE(m_sandbox->requests(QStringLiteral("/authorize")).size(), authorizeRequests);
    QCOMPARE(player.errors.size(), errors);
}

void TestSignIn::signOutDeletesTheSessionAndShowsTheLoginForm() {
    Run run = makeRun();
    QSignalSpy shown(run.signIn.get(), &TBSignIn::webViewShown);
    QSignalSpy signedIn(run.signIn.get(), &TBSignIn::signedIn);
    QSignalSpy signedOut(run.signIn.get(), &TBSignIn::signedOut);
    run.signIn->login();
    QVERIFY(shown.wait(60000));
    QVERIFY(fillLoginFormAndAllow(*run.view));
    QTRY_COMPARE_WITH_TIMEOUT(signedIn.count(), 1, 30000);
    QTRY_VERIFY(!run.view->isWebViewShown());

    // Drops the requests of the first sign-in, so the cookie check at the end sees only those made
    // from the logout on.
    m_sandbox->clearLog();
    run.signIn->logout();
    // The signal, the cleared user id and the banner are all checked without waiting, so logout()
    // has to finish these before it returns.
    QCOMPARE(signedOut.count(), 1);
    QVERIFY(!run.signIn->isUserLoggedIn());
    QVERIFY(run.signIn->userId().isEmpty());
    QCOMPARE(run.player->alertView()->text(), qtTrId("ALERT_LOGOUT"));
    for (const QNetworkCookie &cookie : run.signIn->cookieJar()->cookies())
        QVERIFY(cookie.name() != "remixsid");
    QFile file(m_cookieFile);
    // The file must still exist after the logout, already rewritten without the session cookie.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("remixsid="));

    // The new sign-in goes to the login form, without the old session.
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, 30000);
    const QList<QJsonObject> authorize = m_sandbox->requests(QStringLiteral("/authorize"));
    QVERIFY(!authorize.isEmpty());
    // The log keeps the cookies of a request as an array, and contains() matches a whole entry,
    // here the bare cookie name.
    for (const QJsonObject &request : authorize)
        QVERIFY(!request.value(QStringLiteral("cookies")).toArray().contains(QStringLiteral("remixsid")));
}

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // Qt derives default settings and data locations from these names, so the test gets its own.
    // They are set before any test object exists.
    QApplication::setOrganizationName(QStringLiteral("tunebox-test"));
    QApplication::setApplicationName(QStringLiteral("tst_signin"));
    TestSignIn test;
    // The result is zero only when no test failed, and it becomes the exit code of the process.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_signin.moc"
