/*
 * Runs a sandbox server, sets fault rules on it and checks how they change the answers an HTTP
 * client receives. initTestCase starts the server and keeps the clean bytes and ETag of one track,
 * which later tests compare against. init clears the rules before every test function and every
 * data row, so a rule left behind by a failed test cannot reach the next one. A typical test posts
 * one rule, fetches a path that the rule matches and checks the answer. startFlags needs a server
 * of its own, because its rules come from the command line.
 */
#include "TBSandbox.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QtTest>

// Every fault of the sandbox, switched through the control endpoint and by start flags, seen by a plain
// HTTP client over real sockets.
class TestSandboxFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void status_data();
    void status();
    void delayHoldsTheAnswerBack();
    void dropAfter();
    void ignoreRange();
    void changedEtag();
    void noContentLength();
    void vkError();
    void malformedJson();
    void contentType();
    void drip();
    void limitedTimes();
    void methodFilter();
    void badCommands_data();
    void badCommands();
    void startFlags();

private:
    // Wraps the rule in a list, because the control command takes "faults" as an array and turns a
    // bare object down. Callers check the result: with a refused rule they would be testing an
    // unchanged answer.
    bool fault(const QJsonObject &rule) { return m_sandbox.control({{"faults", QJsonArray{rule}}}); }
    QUrl track() const { return m_sandbox.url("/audio/1001_10003.mp3"); }

    TBSandbox m_sandbox;
    // Body and ETag of track() as served before any rule is set. They stay unchanged for the whole
    // run.
    QByteArray m_whole;
    QByteArray m_etag;
};

void TestSandboxFaults::initTestCase() {
    QVERIFY(m_sandbox.start());
    const auto r = m_sandbox.fetch("GET", track());
    QCOMPARE(r.status, 200);
    m_whole = r.body;
    m_etag = r.header("ETag");
}

// limitedTimes and badCommands count the rules the server lists and expect exactly one, so they
// depend on this reset.
void TestSandboxFaults::init() {
    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
}

// A code must differ from what the path answers without a rule, since status() ends by checking
// that the code is gone.
void TestSandboxFaults::status_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("code");
    QTest::newRow("track file") << "/audio/1001_10003.mp3" << 503;
    QTest::newRow("API") << "/method/users.get" << 500;
    QTest::newRow("website") << "/lastversion.php" << 404;
    QTest::newRow("sign-in page") << "/authorize" << 502;
}

void TestSandboxFaults::status() {
    QFETCH(QString, path);
    QFETCH(int, code);
    QVERIFY(fault({{"path", path}, {"status", code}}));
    // The rule names the bare path while the request carries a query, so this also shows that the
    // query takes no part in the match.
    QCOMPARE(m_sandbox.fetch("GET", m_sandbox.url(path + "?user_ids=1&v=5.24")).status, code);
    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    QVERIFY(m_sandbox.fetch("GET", m_sandbox.url(path + "?user_ids=1&v=5.24")).status != code);
}

// The delayed request is sent first and must still finish last. That shows the delay holds back
// its own answer without blocking a request that arrives after it.
void TestSandboxFaults::delayHoldsTheAnswerBack() {
    QVERIFY(fault({{"path", "/donate/"}, {"delay_ms", 1500}}));
    QNetworkAccessManager network;
    // Keeps an application-wide proxy from standing between the client and the sandbox.
    network.setProxy(QNetworkProxy::NoProxy);
    QStringList finished;
    QNetworkReply *slow = network.get(QNetworkRequest(m_sandbox.url("/donate/")));
    connect(slow, &QNetworkReply::finished, this, [&finished] { finished.append("donate"); });
    QNetworkReply *fast = network.get(QNetworkRequest(m_sandbox.url("/download/")));
    connect(fast, &QNetworkReply::finished, this, [&finished] { finished.append("download"); });
    // Runs the event loop that both replies need. The default limit of this macro is 5 seconds,
    // well above the 1500 ms delay; a longer delay would need a longer limit.
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(finished, (QStringList{"download", "donate"}));
    QCOMPARE(slow->error(), QNetworkReply::NoError);
    slow->deleteLater();
    fast->deleteLater();
}

void TestSandboxFaults::dropAfter() {
    QVERIFY(fault({{"path", "/audio/*"}, {"drop_after", 1000}}));
    const auto r = m_sandbox.fetch("GET", track());
    QCOMPARE(r.error, QNetworkReply::RemoteHostClosedError);
    // Just an upper bound, because the number of bytes that reach the client before the connection
    // closes can vary. Whatever did arrive must be the beginning of the file.
    QVERIFY(r.body.size() <= 1000);
    QCOMPARE(r.body, m_whole.left(r.body.size()));
}

// The server answers as one that knows nothing of ranges: 200 with the whole file instead of 206
// from byte 1000, and no Accept-Ranges header.
void TestSandboxFaults::ignoreRange() {
    QVERIFY(fault({{"path", "/audio/*"}, {"ignore_range", true}}));
    const auto r = m_sandbox.fetch("GET", track(), {{"Range", "bytes=1000-"}});
    QCOMPARE(r.status, 200);
    QCOMPARE(r.body, m_whole);
    QVERIFY(r.header("Accept-Ranges").isEmpty());
}

void TestSandboxFaults::changedEtag() {
    // The quotes belong to the tag itself, so the rule's value has to carry them.
    QVERIFY(fault({{"path", "/audio/*"}, {"etag", "\"changed\""}}));
    QCOMPARE(m_sandbox.fetch("HEAD", track()).header("ETag"), QByteArray("\"changed\""));
    // A resume against the tag of the first answer now gets the whole file again.
    const auto r = m_sandbox.fetch("GET", track(), {{"Range", "bytes=1000-"}, {"If-Range", m_etag}});
    QCOMPARE(r.status, 200);
    QCOMPARE(r.body, m_whole);
}

void TestSandboxFaults::noContentLength() {
    QVERIFY(fault({{"path", "/audio/*"}, {"no_content_length", true}}));
    const auto head = m_sandbox.fetch("HEAD", track());
    QCOMPARE(head.status, 200);
    QVERIFY(head.header("Content-Length").isEmpty());
    const auto get = m_sandbox.fetch("GET", track());
    // Without a length the client must learn the end of the body in another way. No error together
    // with the full body shows that the transfer still counts as complete.
    QCOMPARE(get.error, QNetworkReply::NoError);
    QVERIFY(get.header("Content-Length").isEmpty());
    QCOMPARE(get.body, m_whole);
}

void TestSandboxFaults::vkError() {
    QVERIFY(fault({{"path", "/method/users.get"}, {"vk_error", 6}}));
    const QJsonObject error =
        m_sandbox.api("users.get", {{"user_ids", "1001"}, {"v", "5.24"}}).value("error").toObject();
    QCOMPARE(error.value("error_code").toInt(), 6);
    QCOMPARE(error.value("error_msg").toString(), QString("Too many requests per second"));
    QVERIFY(error.value("request_params").isArray());
    // The rule names a single method, so another API method must still give a normal response.
    QVERIFY(m_sandbox.api("utils.resolveScreenName", {{"screen_name", "demo"}, {"v", "5.24"}})
                .contains("response"));
}

void TestSandboxFaults::malformedJson() {
    QVERIFY(fault({{"path", "/method/*"}, {"malformed_json", true}}));
    const auto r = m_sandbox.fetch("GET", m_sandbox.url("/method/users.get?user_ids=1001&v=5.24"));
    // Status and content type stay those of a good answer. A client finds the fault only when it
    // parses the body.
    QCOMPARE(r.status, 200);
    QVERIFY(r.header("Content-Type").startsWith("application/json"));
    QJsonParseError error;
    QJsonDocument::fromJson(r.body, &error);
    QVERIFY(error.error != QJsonParseError::NoError);
}

void TestSandboxFaults::contentType() {
    QVERIFY(fault({{"path", "/method/*"}, {"content_type", "text/html"}}));
    const auto r = m_sandbox.fetch("GET", m_sandbox.url("/method/users.get?user_ids=1001&v=5.24"));
    QCOMPARE(r.header("Content-Type"), QByteArray("text/html"));
    // The rule changes the header alone; the body is still the JSON answer.
    QVERIFY(r.json().contains("response"));
}

void TestSandboxFaults::drip() {
    // Fetched before the rule is set, so this copy arrives at full speed and serves as the
    // reference.
    const QByteArray picture = m_sandbox.fetch("GET", m_sandbox.url("/images/photo-1.png")).body;
    // At 200 bytes a step, more than 1000 bytes need at least six steps. That leaves room for some
    // of them to merge into one readyRead and still reach the three pieces asked for below.
    QVERIFY(picture.size() > 1000);
    QVERIFY(fault({{"path", "/images/*"}, {"drip_bps", 2000}}));
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *reply = network.get(QNetworkRequest(m_sandbox.url("/images/photo-1.png")));
    QByteArray body;
    int pieces = 0;
    connect(reply, &QNetworkReply::readyRead, this, [&] {
        body += reply->readAll();
        ++pieces;
    });
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // At 2000 bytes a second, 20 seconds are enough for about 40,000 bytes. A larger picture would
    // need a longer wait or a higher rate.
    QVERIFY(finished.wait(20000));
    // Takes whatever is still buffered when the reply finishes, so that the comparison sees the
    // whole body.
    body += reply->readAll();
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(body, picture);
    // 200 bytes a tenth of a second: the body arrives in many pieces.
    QVERIFY2(pieces >= 3, qPrintable(QString::number(pieces)));
    reply->deleteLater();
}

void TestSandboxFaults::limitedTimes() {
    // The rule is spent by the two requests it matches: the third gets a normal 200, and the spent
    // rule is gone from the state.
    QVERIFY(fault({{"path", "/download/"}, {"status", 500}, {"times", 2}}));
    QCOMPARE(m_sandbox.state().value("faults").toArray().size(), 1);
    QCOMPARE(m_sandbox.fetch("GET", m_sandbox.url("/download/")).status, 500);
    QCOMPARE(m_sandbox.fetch("GET", m_sandbox.url("/download/")).status, 500);
    QCOMPARE(m_sandbox.fetch("GET", m_sandbox.url("/download/")).status, 200);
    QVERIFY(m_sandbox.state().value("faults").toArray().isEmpty());
}

void TestSandboxFaults::methodFilter() {
    QVERIFY(fault({{"path", "/audio/*"}, {"method", "HEAD"}, {"status", 500}}));
    QCOMPARE(m_sandbox.fetch("HEAD", track()).status, 500);
    QCOMPARE(m_sandbox.fetch("GET", track()).status, 200);
}

// The bodies are raw bytes because fault() can send only well-formed commands. The misspelt keys
// are what their rows test: an unknown name must be refused, not skipped.
void TestSandboxFaults::badCommands_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("not JSON") << QByteArray("faults=1");
    QTest::newRow("unknown command") << QByteArray(R"({"fualts": []})");
    QTest::newRow("unknown rule key") << QByteArray(R"({"faults": [{"path": "*", "stauts": 500}]})");
    QTest::newRow("rule without effect") << QByteArray(R"({"faults": [{"path": "*"}]})");
    QTest::newRow("bad value") << QByteArray(R"({"faults": [{"path": "*", "status": "500"}]})");
    QTest::newRow("status out of range") << QByteArray(R"({"faults": [{"path": "*", "status": 42}]})");
    QTest::newRow("rules not a list") << QByteArray(R"({"faults": {"path": "*", "status": 500}})");
}

void TestSandboxFaults::badCommands() {
    QFETCH(QByteArray, body);
    // Puts one rule in place first, so that a refused command which still emptied the list or
    // added to it would change the count at the end.
    QVERIFY(fault({{"path", "/donate/"}, {"status", 503}}));
    const auto r =
        m_sandbox.fetch("POST", m_sandbox.url("/__control"), {{"Content-Type", "application/json"}}, body);
    QCOMPARE(r.status, 400);
    QCOMPARE(r.json().value("ok").toBool(), false);
    QVERIFY(!r.json().value("error").toString().isEmpty());
    // Nothing changed.
    QCOMPARE(m_sandbox.state().value("faults").toArray().size(), 1);
}

void TestSandboxFaults::startFlags() {
    TBSandbox flagged;
    // --status takes path=code, --vk-error takes method=code, and --fault takes a rule in the same
    // JSON form as the control endpoint.
    QVERIFY(flagged.start({"--status", "/donate/=503", "--vk-error", "users.get=6", "--fault",
                           R"({"path": "/download/", "content_type": "text/x-test"})", "--last-version",
                           "2.0b"}));
    QCOMPARE(flagged.fetch("GET", flagged.url("/donate/")).status, 503);
    QCOMPARE(flagged.api("users.get", {{"user_ids", "1001"}, {"v", "5.24"}})
                 .value("error")
                 .toObject()
                 .value("error_code")
                 .toInt(),
             6);
    QCOMPARE(flagged.fetch("GET", flagged.url("/download/")).header("Content-Type"),
             QByteArray("text/x-test"));
    QCOMPARE(flagged.fetch("GET", flagged.url("/lastversion.php")).json().value("lastVersion").toString(),
             QString("2.0b"));
    // The first three flags made one rule each. None has a "times" limit, so all are still listed
    // after the requests; --last-version sets a value and adds no rule.
    QCOMPARE(flagged.state().value("faults").toArray().size(), 3);
}

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestSandboxFaults)
#include "tst_sandbox_faults.moc"
