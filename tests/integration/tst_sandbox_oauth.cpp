/*
 * Sends plain HTTP requests to a running sandbox and checks statuses, headers, redirect fragments
 * and the request log. A typical test takes the cookie from signIn(), fetches the page behind
 * authorizeUrl() with it, lifts the form's hidden value with hash(), posts a decision to /grant
 * and reads the outcome from the Location header with fragment(). One sandbox is started for the
 * whole class and shared by the tests; init() ends its sessions, so a test that needs one has to
 * sign in itself. Remembered permissions matter too: a user who has already allowed the
 * application is redirected instead of being shown the allow page.
 */
#include "TBSandbox.h"

#include <QUrlQuery>
#include <QtTest>

using Pairs = QList<QPair<QString, QString>>;

// The OAuth implicit flow of the sandbox over plain HTTP: parameter checks, login, allow and deny,
// the session cookie, sign-out, and the request log's masking of secrets.
class TestSandboxOAuth : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void loginPageWithoutSession();
    void badParameters_data();
    void badParameters();
    void wrongPassword();
    void allowGivesToken();
    void denyGivesError();
    void sessionRedirectsAtOnce();
    void signOutBringsPagesBack();
    void staleFormIsRefused();
    void logMasksSecrets();
    void logRecordsHeaders();

private:
    Pairs oauth() const;
    QUrl authorizeUrl(const Pairs &pairs) const;
    static QByteArray form(const Pairs &pairs);
    // Signs in through the login form; returns the "remixsid=..." cookie.
    QByteArray signIn(const QString &login, const QString &password);
    static QString hash(const QByteArray &page);
    static QUrlQuery fragment(const TBSandbox::Response &r);

    TBSandbox m_sandbox;
};

void TestSandboxOAuth::initTestCase() {
    // A failed check in initTestCase() makes Qt Test skip the test functions, so none of them runs
    // against a sandbox that did not start.
    QVERIFY(m_sandbox.start());
}

void TestSandboxOAuth::init() {
    // wrongPassword() counts the sessions and expects 0, which holds only if those of the tests
    // before it are gone.
    QVERIFY(m_sandbox.control({{"end_sessions", true}}));
}

// A complete, valid set of parameters. Tests append pairs to it or take one out, so a refusal can
// be put down to the one thing they changed. The application id and the redirect address are asked
// of the sandbox on each call, not fixed here.
Pairs TestSandboxOAuth::oauth() const {
    return {{"client_id", m_sandbox.appId()},
            {"scope", "audio,status"},
            {"redirect_uri", m_sandbox.url("/blank.html").toString()},
            {"display", "mobile"},
            {"v", "5.24"},
            {"response_type", "token"}};
}

QByteArray TestSandboxOAuth::form(const Pairs &pairs) {
    QByteArray body;
    // Keys and values are encoded separately, so only the joining '=' and '&' stay literal: the
    // scope pair becomes "scope=audio%2Cstatus". The separator is written only once the body has
    // content, which keeps a leading '&' out.
    for (const auto &p : pairs)
        body += (body.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(p.first) + '=' +
                QUrl::toPercentEncoding(p.second);
    return body;
}

QUrl TestSandboxOAuth::authorizeUrl(const Pairs &pairs) const {
    // As the client builds it: the parameters in order, nothing percent-encoded.
    QString query;
    for (const auto &p : pairs)
        query += (query.isEmpty() ? "" : "&") + p.first + '=' + p.second;
    // Since nothing is encoded, a value must not contain '&' or '#': the first would start another
    // parameter, the second would cut the query off and begin the fragment. The ':' and '/' of the
    // redirect address are legal in a query.
    return QUrl(m_sandbox.url("/authorize").toString() + '?' + query);
}

QByteArray TestSandboxOAuth::signIn(const QString &login, const QString &password) {
    // The OAuth parameters travel with the credentials, as the login request has to carry on the
    // same authorization.
    const auto r = m_sandbox.fetch("POST", m_sandbox.url("/login"), {},
                                   form(oauth() + Pairs{{"email", login}, {"pass", password}}));
    // Attributes follow the first ';' and do not belong in a request: "remixsid=abc; Path=/" is
    // cut to "remixsid=abc". A status other than 302 counts as a failed login and gives an empty
    // array.
    const QByteArray cookie = r.header("Set-Cookie");
    return r.status == 302 ? cookie.left(cookie.indexOf(';')) : QByteArray();
}

QString TestSandboxOAuth::hash(const QByteArray &page) {
    // The pattern relies on the markup having value directly after name, with one space and double
    // quotes. Without a match captured(1) is empty, so a page of another kind gives an empty hash
    // and not an error.
    const QRegularExpression re("name=\"hash\" value=\"([^\"]*)\"");
    return re.match(QString::fromUtf8(page)).captured(1);
}

QUrlQuery TestSandboxOAuth::fragment(const TBSandbox::Response &r) {
    // The implicit flow returns its values after the '#', not in the query. A fragment
    // "error=access_denied&error_reason=user_denied" is laid out like a query, so QUrlQuery can
    // split it into items.
    return QUrlQuery(QUrl(QString::fromUtf8(r.header("Location"))).fragment());
}

void TestSandboxOAuth::loginPageWithoutSession() {
    const auto r = m_sandbox.fetch("GET", authorizeUrl(oauth()));
    QCOMPARE(r.status, 200);
    QVERIFY(r.header("Content-Type").startsWith("text/html"));
    QVERIFY(r.body.contains("action=\"/login\""));
    QVERIFY(r.body.contains("name=\"pass\""));
    // Showing the page must not open a session; the cookie comes with a successful login.
    QVERIFY(r.header("Set-Cookie").isEmpty());
}

// Each row spoils a single parameter of oauth(): `key` names it, `value` replaces it, and `error`
// is the code expected in the redirect's fragment.
void TestSandboxOAuth::badParameters_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // empty: the parameter is left out
    QTest::addColumn<QString>("error");
    QTest::newRow("wrong client") << "client_id"
                                  << "1"
                                  << "invalid_client";
    QTest::newRow("no client") << "client_id"
                               << ""
                               << "invalid_client";
    QTest::newRow("foreign redirect") << "redirect_uri"
                                      << "https://evil.example/blank.html"
                                      << "invalid_request";
    // The host is right and only the path differs, so this row shows that the page is checked as
    // well. badParameters() puts the sandbox's base address in place of REDIRECT.
    QTest::newRow("other page") << "redirect_uri"
                                << "REDIRECT/other.html"
                                << "invalid_request";
    QTest::newRow("code flow") << "response_type"
                               << "code"
                               << "unsupported_response_type";
    QTest::newRow("no scope") << "scope"
                              << ""
                              << "invalid_request";
    QTest::newRow("no display") << "display"
                                << ""
                                << "invalid_request";
    QTest::newRow("no version") << "v"
                                << ""
                                << "invalid_request";
}

void TestSandboxOAuth::badParameters() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, error);
    Pairs pairs;
    // Rebuilding the list pair by pair keeps the order of the parameters. "no scope" sends five of
    // the six pairs, "code flow" sends six with response_type changed.
    for (const auto &p : oauth()) {
        if (p.first != key)
            pairs.append(p);
        else if (!value.isEmpty())
            pairs.append({key, QString(value).replace("REDIRECT", m_sandbox.baseUrl().toString())});
    }
    const auto r = m_sandbox.fetch("GET", authorizeUrl(pairs));
    // Even a refused request is answered with a redirect, because the client learns of the error
    // from the fragment.
    QCOMPARE(r.status, 302);
    // Always to the sandbox's own blank page, never to a foreign address.
    QVERIFY2(r.header("Location").startsWith(m_sandbox.url("/blank.html#error=").toEncoded()),
             r.header("Location"));
    QCOMPARE(fragment(r).queryItemValue("error"), error);
    QVERIFY(!fragment(r).queryItemValue("error_description").isEmpty());
}

void TestSandboxOAuth::wrongPassword() {
    const auto r = m_sandbox.fetch("POST", m_sandbox.url("/login"), {},
                                   form(oauth() + Pairs{{"email", "demo"}, {"pass", "wrong"}}));
    QCOMPARE(r.status, 200);
    QVERIFY(r.body.contains("Invalid login or password"));
    QVERIFY(r.header("Set-Cookie").isEmpty());
    // The count comes from the sandbox itself, so a session opened without a cookie being sent
    // would be noticed too.
    QCOMPARE(m_sandbox.state().value("sessions").toInt(), 0);
}

// Expects the allow page, so the demo user must not have allowed the application yet. No earlier
// test signs in as demo successfully; keep that in mind when reordering the slots.
void TestSandboxOAuth::allowGivesToken() {
    const QByteArray cookie = signIn("demo", "demo");
    // signIn() reports failure as an empty array; stopping here keeps a failed login from showing
    // up as a puzzling page check below.
    QVERIFY(cookie.startsWith("remixsid="));
    const auto page = m_sandbox.fetch("GET", authorizeUrl(oauth()), {{"Cookie", cookie}});
    QCOMPARE(page.status, 200);
    QVERIFY(page.body.contains("value=\"allow\""));
    // The hash has to come from the page just fetched with this cookie; staleFormIsRefused() shows
    // what happens to another value.
    const auto allowed =
        m_sandbox.fetch("POST", m_sandbox.url("/grant"), {{"Cookie", cookie}},
                        form(oauth() + Pairs{{"hash", hash(page.body)}, {"decision", "allow"}}));
    QCOMPARE(allowed.status, 302);
    QVERIFY(allowed.header("Location").startsWith(m_sandbox.url("/blank.html#").toEncoded()));
    const QUrlQuery values = fragment(allowed);
    // OAuth gives this lifetime in seconds: 86400 is 24 hours of 3600 seconds.
    QCOMPARE(values.queryItemValue("expires_in"), QString("86400"));
    QCOMPARE(values.queryItemValue("user_id"), QString("1001"));
    const QString token = values.queryItemValue("access_token");
    QVERIFY(token.size() >= 32);
    // Calling an API method with the token proves that the service accepts it, which its length
    // alone cannot.
    const QJsonObject answer = m_sandbox.api("stats.trackVisitor", {{"access_token", token}, {"v", "5.24"}});
    QCOMPARE(answer.value("response").toInt(), 1);
}

void TestSandboxOAuth::denyGivesError() {
    // Uses an account that has not allowed the application in an earlier test; otherwise
    // /authorize would redirect and there would be no form to deny.
    const QByteArray cookie = signIn("anna", "anna");
    const auto page = m_sandbox.fetch("GET", authorizeUrl(oauth()), {{"Cookie", cookie}});
    QCOMPARE(page.status, 200);
    const auto denied =
        m_sandbox.fetch("POST", m_sandbox.url("/grant"), {{"Cookie", cookie}},
                        form(oauth() + Pairs{{"hash", hash(page.body)}, {"decision", "deny"}}));
    QCOMPARE(denied.status, 302);
    const QUrlQuery values = fragment(denied);
    QCOMPARE(values.queryItemValue("error"), QString("access_denied"));
    QCOMPARE(values.queryItemValue("error_reason"), QString("user_denied"));
    QVERIFY(!values.queryItemValue("error_description").isEmpty());
    QVERIFY(!values.hasQueryItem("access_token"));
    // Denied is not remembered as allowed: the allow page comes again.
    QCOMPARE(m_sandbox.fetch("GET", authorizeUrl(oauth()), {{"Cookie", cookie}}).status, 200);
}

void TestSandboxOAuth::sessionRedirectsAtOnce() {
    QString firstUser;
    // Run for its side effect as well: it leaves the user's permission in the sandbox, and the
    // immediate redirect below depends on that.
    const QString first = m_sandbox.tokenFor("cher", "cher", &firstUser);
    QVERIFY(!first.isEmpty());
    QCOMPARE(firstUser, QString("1003"));
    // Allowed before and signed in: the next /authorize redirects at once, with a new token.
    const QByteArray cookie = signIn("cher", "cher");
    const auto again = m_sandbox.fetch("GET", authorizeUrl(oauth()), {{"Cookie", cookie}});
    QCOMPARE(again.status, 302);
    const QString second = fragment(again).queryItemValue("access_token");
    QVERIFY(!second.isEmpty());
    QVERIFY(second != first);
    QCOMPARE(fragment(again).queryItemValue("user_id"), QString("1003"));
}

void TestSandboxOAuth::signOutBringsPagesBack() {
    // With the permission in place, a valid session gives 302. A later 200 therefore means that
    // the session is missing, not that permission is still to be asked.
    QVERIFY(!m_sandbox.tokenFor("demo", "demo").isEmpty());
    const QByteArray cookie = signIn("demo", "demo");
    QCOMPARE(m_sandbox.fetch("GET", authorizeUrl(oauth()), {{"Cookie", cookie}}).status, 302);

    // The client deletes its cookie: the login page again.
    QCOMPARE(m_sandbox.fetch("GET", authorizeUrl(oauth())).status, 200);

    // The sign-out page deletes the cookie and ends the session on the server as well.
    const auto out = m_sandbox.fetch("GET", m_sandbox.url("/logout"), {{"Cookie", cookie}});
    QCOMPARE(out.status, 302);
    // Max-Age=0 tells the client to drop the cookie at once.
    QVERIFY(out.header("Set-Cookie").contains("Max-Age=0"));
    // The old cookie is sent again on purpose. Had only the client's copy been deleted, the server
    // would still know the session and answer 302.
    const auto after = m_sandbox.fetch("GET", authorizeUrl(oauth()), {{"Cookie", cookie}});
    QCOMPARE(after.status, 200);
    // Status 200 would fit the allow page too, so the form's target settles which page came.
    QVERIFY(after.body.contains("action=\"/login\""));
}

void TestSandboxOAuth::staleFormIsRefused() {
    // The session is valid and the decision is "allow", which leaves the wrong hash as the reason
    // for the 403.
    const QByteArray cookie = signIn("ivan", "ivan");
    const auto r = m_sandbox.fetch("POST", m_sandbox.url("/grant"), {{"Cookie", cookie}},
                                   form(oauth() + Pairs{{"hash", "forged"}, {"decision", "allow"}}));
    QCOMPARE(r.status, 403);
}

void TestSandboxOAuth::logMasksSecrets() {
    // The size checks below expect exactly one login and one audio.get, so earlier entries have to
    // go first.
    m_sandbox.clearLog();
    QString userId;
    const QString token = m_sandbox.tokenFor("demo", "demo", &userId);
    QVERIFY(!token.isEmpty());
    // Read straight after the token was issued, so this number belongs to that token. With 3
    // grants the log has to show "token#3" in its place.
    const int grant = m_sandbox.state().value("grants").toInt();
    m_sandbox.api("audio.get",
                  {{"owner_id", userId}, {"count", "1"}, {"v", "5.24"}, {"access_token", token}});
    // Covers two more cases at once: a token in the query instead of the form, and one that was
    // never issued, which the log writes as "token#?".
    m_sandbox.fetch("GET", m_sandbox.url("/method/users.get?v=5.24&access_token=not-a-grant"));

    QFile file(m_sandbox.logPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Searching the raw text finds a secret in whatever field it may have landed, unlike the
    // checks of single fields below.
    const QByteArray text = file.readAll();
    QVERIFY(!text.contains(token.toUtf8()));
    QVERIFY(!text.contains("not-a-grant"));
    // The login is "demo" as well and may be logged, so the search is for the key and value
    // together.
    QVERIFY(!text.contains("\"pass\":\"demo\""));

    const auto calls = m_sandbox.requests("/method/audio.get");
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().value("form").toObject().value("access_token").toString(),
             QString("token#%1").arg(grant));
    QCOMPARE(calls.first().value("form").toObject().value("owner_id").toString(), userId);
    QCOMPARE(m_sandbox.requests("/method/users.get")
                 .first()
                 .value("query")
                 .toObject()
                 .value("access_token")
                 .toString(),
             QString("token#?"));
    const auto logins = m_sandbox.requests("/login");
    QCOMPARE(logins.size(), 1);
    QCOMPARE(logins.first().value("form").toObject().value("pass").toString(), QString("***"));
    QCOMPARE(logins.first().value("form").toObject().value("email").toString(), QString("demo"));
    // Cookie names only.
    bool sawCookie = false;
    // The first visit may come before there is a session and carry no cookie, so one entry that
    // has it is enough.
    for (const QJsonObject &line : m_sandbox.requests("/authorize")) {
        if (line.value("cookies").toArray() == QJsonArray{"remixsid"})
            sawCookie = true;
    }
    QVERIFY(sawCookie);
    // The name alone is expected in the log; followed by '=' it would mean that the value was
    // written too.
    QVERIFY(!text.contains("remixsid="));
    // The control endpoint is not logged.
    QVERIFY(m_sandbox.requests("/__control").isEmpty());
}

void TestSandboxOAuth::logRecordsHeaders() {
    m_sandbox.clearLog();
    // The quotes, commas and semicolons in these values must come back from the JSON log
    // unchanged.
    m_sandbox.fetch("GET", m_sandbox.url("/audio/1001_10001.mp3?extra=abc"),
                    {{"Range", "bytes=10-"},
                     {"If-Range", "\"tag\""},
                     {"User-Agent", "tunebox/1.0 (Linux)"},
                     {"Accept-Language", "ru;q=1, en;q=0.9"}});
    const auto lines = m_sandbox.requests();
    QCOMPARE(lines.size(), 1);
    const QJsonObject line = lines.first();
    QCOMPARE(line.value("method").toString(), QString("GET"));
    // The logged path ends before the '?'; the parameters are kept apart under "query".
    QCOMPARE(line.value("path").toString(), QString("/audio/1001_10001.mp3"));
    QCOMPARE(line.value("query").toObject().value("extra").toString(), QString("abc"));
    // The time differs from run to run, so only its presence is checked.
    QVERIFY(!line.value("time").toString().isEmpty());
    const QJsonObject headers = line.value("headers").toObject();
    QCOMPARE(headers.value("Range").toString(), QString("bytes=10-"));
    QCOMPARE(headers.value("If-Range").toString(), QString("\"tag\""));
    QCOMPARE(headers.value("User-Agent").toString(), QString("tunebox/1.0 (Linux)"));
    QCOMPARE(headers.value("Accept-Language").toString(), QString("ru;q=1, en;q=0.9"));
}

// Needs an event loop for the network but no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestSandboxOAuth)
#include "tst_sandbox_oauth.moc"
