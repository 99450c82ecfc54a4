/*
 * Drives TBNetworkManager over real loopback sockets and compares what a server received and what
 * the handlers reported with expected values. A threaded HTTP server picks its answer from the
 * tail of the request path and can hold a request open, so a test decides how many are in flight
 * at once. A second, raw TCP server covers exchanges that break off or lack a length. Handler
 * results land in Outcome records, which tests poll with QTRY macros while the event loop runs.
 * The HTTP server is shared by the test functions, so its record and its hold state are reset
 * before each run.
 */
#include "core/TBNetworkManager.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A loopback HTTP server on its own threads that records what it received.
class RecordingServer {
public:
    // A copy of the parts the tests look at, because httplib's request object is only there while
    // its handler runs.
    struct Request {
        std::string method;
        std::string path;
        std::string body;
        std::multimap<std::string, std::string> params;
        httplib::Headers headers;
    };

    RecordingServer() {
        // The last path part picks the answer. record() comes first, so a request is counted
        // before it blocks, and leave() last, before httplib writes the answer. A client that
        // waits for an answer before sending again therefore never shows two requests in flight.
        m_server.Post(R"(/method/(.*))", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            const std::string method = req.matches[1];
            if (method == "hold" || method == "slow") {
                wait(method == "hold");
                res.set_content(R"({"response":1})", "application/json");
            } else if (method == "wrongtype") {
                // The body is valid JSON, so only the content type can make this answer fail.
                res.set_content(R"({"response":1})", "text/html");
            } else if (method == "notjson") {
                res.set_content("nope", "application/json");
            } else if (method == "array") {
                res.set_content("[1,2]", "application/json");
            } else if (method == "empty") {
                // Gives a JSON content type with no body, so the failure comes from parsing and
                // not from the type check.
                res.set_header("Content-Type", "application/json");
            } else if (method == "http500") {
                res.status = 500;
                // The body is a well-formed VK error on purpose: the test expects the HTTP status
                // to win over it.
                res.set_content(R"({"error":{"error_code":10}})", "application/json");
            } else if (method == "vkerror") {
                res.set_content(R"({"error":{"error_code":15,"error_msg":"Access denied"}})",
                                "application/json");
            } else if (method == "http404") {
                res.status = 404;
                res.set_content("{}", "application/json");
            } else if (method == "textjson") {
                res.set_content(R"({"response":"t"})", "text/json");
            } else if (method == "textjs") {
                res.set_content(R"({"response":"j"})", "text/javascript; charset=utf-8");
            } else {
                res.set_content(R"({"response":{"ok":1}})", "application/json; charset=utf-8");
            }
            leave();
        });
        // httplib sends HEAD requests to the GET handlers too and leaves the body out, so this
        // route serves both; the recorded method still says HEAD.
        m_server.Get(R"(/file/(.*))", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            if (req.matches[1] == "slow")
                wait(false);
            if (req.matches[1] == "hold")
                wait(true);
            if (req.matches[1] == "missing")
                res.status = 404;
            else
                res.set_content(std::string(1234, 'x'), "audio/mpeg");
            leave();
        });
        // Binding happens here, before the thread starts, so m_port is set and url() is usable as
        // soon as the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }

    ~RecordingServer() {
        // Held handlers must be let go first: one still blocked in wait(true) would keep the
        // listening thread from finishing, and join() would hang.
        release();
        m_server.stop();
        m_thread.join();
    }

    QUrl url(const QString &path = QString()) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }

    // Lets the requests that an earlier test left held answer and waits for
    // them, so that they do not count as in flight in the next test.
    void reset() {
        // The wait gives up the mutex while it sleeps, which lets the held handlers take it in
        // leave(). m_released goes back to false only after they are gone, or a handler waking
        // late would block again. m_inFlight is not cleared, since each handler takes back its own
        // count.
        std::unique_lock lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_inFlight == 0; });
        m_requests.clear();
        m_released = false;
        m_maxInFlight = 0;
    }
    // Lets every held request answer.
    void release() {
        // The flag stays set until the next reset(), so a "hold" request that arrives later in the
        // same test is answered at once.
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    // Returns a copy made under the lock, because server threads may append while a test reads.
    std::vector<Request> requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Gives "METHOD path" strings in order of arrival. It takes no lock itself: requests() does,
    // and std::mutex must not be locked twice by one thread.
    QStringList paths() {
        QStringList out;
        for (const auto &r : requests())
            out << QString::fromStdString(r.method + " " + r.path);
        return out;
    }
    // The highest number of handlers that were between record() and leave() at one moment since
    // the last reset().
    int maxInFlight() {
        std::lock_guard lock(m_mutex);
        return m_maxInFlight;
    }

private:
    void record(const httplib::Request &req) {
        std::lock_guard lock(m_mutex);
        m_requests.push_back({req.method, req.path, req.body, req.params, req.headers});
        ++m_inFlight;
        m_maxInFlight = std::max(m_maxInFlight, m_inFlight);
        // Wakes a "slow" handler, whose condition is that a second request has arrived.
        m_changed.notify_all();
    }
    void leave() {
        std::lock_guard lock(m_mutex);
        --m_inFlight;
        // Wakes reset(), which waits for the count to reach zero.
        m_changed.notify_all();
    }
    // "hold" waits for release(); "slow" waits until a second request is in
    // flight (which a queue of width one never allows) or for a short while.
    void wait(bool untilReleased) {
        // Other handlers can record and leave during the wait, as the condition variable releases
        // the mutex. A lone "slow" request costs 100 ms; with two in flight, the first wakes as
        // soon as the second is recorded.
        std::unique_lock lock(m_mutex);
        if (untilReleased)
            m_changed.wait(lock, [this] { return m_released; });
        else
            m_changed.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_inFlight > 1; });
    }

    httplib::Server m_server;
    std::thread m_thread;
    // Needs no lock, as it is written before the server thread starts and not changed afterwards.
    int m_port = 0;
    // Guards the fields below it. A change to m_released or m_inFlight must also notify m_changed,
    // or a waiting handler or reset() may miss it.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Request> m_requests;
    bool m_released = false;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
};

// A raw server for answers httplib will not give: a closed connection, or a
// canned response.
class RawServer : public QObject {
public:
    // An empty response means that the connection is closed without an answer. The server lives on
    // the test's own thread, so it only works while the event loop runs, for example inside a QTRY
    // macro.
    explicit RawServer(const QByteArray &response) : m_response(response) {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, hence the loop.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces, so the bytes are collected until the blank
                    // line that ends the headers. A request body is not waited for.
                    m_received += socket->readAll();
                    if (!m_received.contains("\r\n\r\n"))
                        return;
                    if (!m_response.isEmpty())
                        socket->write(m_response);
                    // Closes only after the pending bytes are written, so a canned response still
                    // goes out whole.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url(const QString &path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

private:
    QTcpServer m_server;
    QByteArray m_response;
    QByteArray m_received;
};

// The lookup ignores case, and an absent header gives an empty array. A "differs from ours" check
// thus passes both for a missing header and for another value.
QByteArray header(const RecordingServer::Request &request, const char *name) {
    return QByteArray::fromStdString(httplib::detail::get_header_value(request.headers, name, 0, ""));
}

// What the handlers of one request reported.
struct Outcome {
    // Counters rather than flags, so that a handler called twice, or both handlers called for one
    // request, shows up in a comparison with 1.
    int successes = 0;
    int failures = 0;
    QJsonObject json;
    QByteArray data;
    TBHeadResponse head;
    TBError error;
    // Turns true at the first report of either kind; it does not say that the request succeeded.
    bool done() const { return successes + failures > 0; }
};

// Qt Test runs the private slots in the order declared here, and a slot ending in _data supplies
// the rows for the slot of the same name. init() runs before each row, not just before each
// function.
class TestNetworkManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void formEncoding_data();
    void formEncoding();
    void postAsReceived();
    void acceptLanguage_data();
    void acceptLanguage();
    void userAgent_data();
    void userAgent();
    void methodUrl_data();
    void methodUrl();
    void answers_data();
    void answers();
    void vkErrorIsAFailure();
    void refused();
    void remoteClosed();
    void timeout();
    void headAndGet();
    void headWithoutLength();
    void widthOneSerialisesInOrder();
    void widerQueueRunsInParallel();
    void trackFileLaneSixPerHost();
    void transferBypassesQueue();
    void destroyedContext();
    void cancelAll();
    void destroyingManagerWithRequestsInFlight();
    void errorMapping_data();
    void errorMapping();

private:
    // Without a context the test object itself is used. The returned pointer stays valid until the
    // next init() clears m_outcomes.
    Outcome *call(TBNetworkManager &manager, const QString &method, const QMap<QString, QString> &params = {},
                  QObject *context = nullptr);
    std::unique_ptr<RecordingServer> m_server;
    // Held by pointer because the handlers keep the raw address of their Outcome, which must not
    // move when the vector grows.
    std::vector<std::unique_ptr<Outcome>> m_outcomes;
};

Outcome *TestNetworkManager::call(TBNetworkManager &manager, const QString &method,
                                  const QMap<QString, QString> &params, QObject *context) {
    m_outcomes.push_back(std::make_unique<Outcome>());
    Outcome *outcome = m_outcomes.back().get();
    manager.callMethod(
        method, params, context ? context : this,
        [outcome](const QJsonObject &json) {
            ++outcome->successes;
            outcome->json = json;
        },
        [outcome](const TBError &error) {
            ++outcome->failures;
            outcome->error = error;
        });
    return outcome;
}

void TestNetworkManager::initTestCase() {
    m_server = std::make_unique<RecordingServer>();
}

void TestNetworkManager::init() {
    // Requests that the previous test left blocked end here, so their late leave() cannot disturb
    // the new counts.
    m_server->reset();
    m_outcomes.clear();
}

// Each row lists keys and values in turn in one flat list.
void TestNetworkManager::formEncoding_data() {
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<QByteArray>("expected");
    // Given as q, count, access_token and expected as access_token, count, q: QMap iterates by
    // key, so the order of insertion is lost.
    QTest::newRow("sorted by key") << QStringList{"q", "b", "count", "300", "access_token", "t0k"}
                                   << QByteArray("access_token=t0k&count=300&q=b");
    // A space must become %20 and a literal plus %2B, because a form decoder reads a bare plus as
    // a space.
    QTest::newRow("reserved characters") << QStringList{"q", "rock & roll+pop=1;x/y?z#"}
                                         << QByteArray("q=rock%20%26%20roll%2Bpop%3D1%3Bx%2Fy%3Fz%23");
    // Each UTF-8 byte is escaped by itself, so é becomes %C3%A9.
    QTest::newRow("non-ascii") << QStringList{"q", QString::fromUtf8("Кино é")}
                               << QByteArray("q=%D0%9A%D0%B8%D0%BD%D0%BE%20%C3%A9");
    QTest::newRow("unreserved kept") << QStringList{"a", "A-z_0.9~"} << QByteArray("a=A-z_0.9~");
    // The percent sign is escaped too, and an empty value keeps its key and equals sign.
    QTest::newRow("percent and empty") << QStringList{"p", "100%", "e", ""} << QByteArray("e=&p=100%25");
    QTest::newRow("escaped key") << QStringList{"a b", "1"} << QByteArray("a%20b=1");
}

void TestNetworkManager::formEncoding() {
    QFETCH(QStringList, pairs);
    QFETCH(QByteArray, expected);
    QMap<QString, QString> params;
    // Steps by two and stops before a key that has no value.
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        params.insert(pairs.at(i), pairs.at(i + 1));
    QCOMPARE(TBNetworkManager::formEncode(params), expected);

    // The server decodes exactly what was given, plus the version.
    TBNetworkManager manager(m_server->url());
    // The server has no branch for "echo", so it falls through to the default answer, an object
    // with "ok" set to 1.
    Outcome *outcome = call(manager, QStringLiteral("echo"), params);
    QTRY_VERIFY(outcome->done());
    QCOMPARE(outcome->successes, 1);
    const auto requests = m_server->requests();
    QCOMPARE(requests.size(), size_t(1));
    params.insert(QStringLiteral("v"), QStringLiteral("5.24"));
    // The version follows the encoded parameters, as in "q=x&v=5.24", with no leading ampersand if
    // there are none. The keys in the table all sort before "v", so this check holds whether the
    // version is appended or sorted in.
    QCOMPARE(requests[0].body, (expected.isEmpty() ? QByteArray() : expected + '&').toStdString() + "v=5.24");
    // Equal sizes, together with the lookup of each key below, mean that nothing was added, lost
    // or sent twice.
    QCOMPARE(requests[0].params.size(), size_t(params.size()));
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const auto found = requests[0].params.find(it.key().toStdString());
        QVERIFY2(found != requests[0].params.end(), qPrintable(it.key()));
        QCOMPARE(QString::fromStdString(found->second), it.value());
    }
}

// The caller passes v=4 and the body must still say v=5.24, so the manager's version replaces one
// given by the caller.
void TestNetworkManager::postAsReceived() {
    TBNetworkManager manager(m_server->url());
    Outcome *outcome =
        call(manager, QStringLiteral("audio.search"),
             {{QStringLiteral("q"), QStringLiteral("x")}, {QStringLiteral("v"), QStringLiteral("4")}});
    QTRY_VERIFY(outcome->done());
    QCOMPARE(outcome->successes, 1);
    QCOMPARE(outcome->json.value(QStringLiteral("response")).toObject().value(QStringLiteral("ok")).toInt(),
             1);

    // Takes a copy, since requests() returns a temporary and a reference into it would dangle.
    const auto request = m_server->requests().at(0);
    QCOMPARE(request.method, std::string("POST"));
    QCOMPARE(request.path, std::string("/method/audio.search"));
    QCOMPARE(request.body, std::string("q=x&v=5.24"));
    // The lambda hides the free function of the same name inside this test, which is why it calls
    // that one with a leading "::".
    const auto header = [&](const char *name) { return ::header(request, name); };
    QCOMPARE(header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(header("User-Agent"), manager.userAgent());
    QCOMPARE(header("Accept-Language"), manager.acceptLanguage());
    // The system part must start with "Linux" and hold only printable ASCII, from space to tilde,
    // so this check is tied to running on Linux.
    static const QRegularExpression agent(QStringLiteral("^tst_networkmanager/[0-9.]+ \\(Linux [ -~]+\\)$"));
    QVERIFY2(agent.match(QString::fromLatin1(header("User-Agent"))).hasMatch(),
             header("User-Agent").constData());
    QCOMPARE(header("Accept-Language"),
             TBNetworkManager::makeAcceptLanguage(QLocale::system().uiLanguages()));
    // Holds whatever the machine's locale is, because an empty or "C" language list falls back to
    // "en;q=1".
    QVERIFY(header("Accept-Language").contains(";q=1"));
}

void TestNetworkManager::acceptLanguage_data() {
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("one") << QStringList{"ru-RU"} << QByteArray("ru-RU;q=1");
    QTest::newRow("two") << QStringList{"en-GB", "en"} << QByteArray("en-GB;q=1, en;q=0.9");
    // Weights fall by 0.1 per entry. The sixth language would get 0.5, so it and the seventh are
    // left out and the list ends with e;q=0.6.
    QTest::newRow("stops above 0.5") << QStringList{"a", "b", "c", "d", "e", "f", "g"}
                                     << QByteArray("a;q=1, b;q=0.9, c;q=0.8, d;q=0.7, e;q=0.6");
    QTest::newRow("C locale") << QStringList{"C"} << QByteArray("en;q=1");
    QTest::newRow("empty") << QStringList{} << QByteArray("en;q=1");
    // Without the line break the text stays part of one header value and cannot start a new header
    // line.
    QTest::newRow("no header injection") << QStringList{"de\r\nX-Evil: 1"} << QByteArray("deX-Evil: 1;q=1");
}

void TestNetworkManager::acceptLanguage() {
    QFETCH(QStringList, languages);
    QFETCH(QByteArray, expected);
    QCOMPARE(TBNetworkManager::makeAcceptLanguage(languages), expected);
}

// The parts are, in order, application name, application version, system name and system version.
void TestNetworkManager::userAgent_data() {
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("plain") << QStringList{"tunebox", "1.0.0", "Linux", "6.1.0-18-amd64"}
                           << QByteArray("tunebox/1.0.0 (Linux 6.1.0-18-amd64)");
    // The letter ü splits into u and a combining mark, so u remains; ø has no such decomposition
    // and disappears whole.
    QTest::newRow("accents dropped") << QStringList{QString::fromUtf8("Tünebøx"), "1.0", "Linux", "6"}
                                     << QByteArray("Tunebx/1.0 (Linux 6)");
    // A name with no usable letters leaves nothing before the slash, and the rest of the string is
    // still built.
    QTest::newRow("cyrillic removed")
        << QStringList{QString::fromUtf8("Плеер"), "1", "Linux", "6"} << QByteArray("/1 (Linux 6)");
    QTest::newRow("control characters removed")
        << QStringList{"a\r\nb", "1", "Linux", "6\t"} << QByteArray("ab/1 (Linux 6)");
}

void TestNetworkManager::userAgent() {
    QFETCH(QStringList, parts);
    QFETCH(QByteArray, expected);
    QCOMPARE(TBNetworkManager::makeUserAgent(parts[0], parts[1], parts[2], parts[3]), expected);
}

void TestNetworkManager::methodUrl_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    QTest::newRow("host") << "https://api.vk.com"
                          << "https://api.vk.com/method/users.get";
    // The base may end in a slash or not; the result has a single one before "method".
    QTest::newRow("trailing slash") << "https://api.vk.com/"
                                    << "https://api.vk.com/method/users.get";
    // A path in the base is kept and the method path goes behind it, not in its place.
    QTest::newRow("prefix path") << "http://127.0.0.1:9/vk/"
                                 << "http://127.0.0.1:9/vk/method/users.get";
}

void TestNetworkManager::methodUrl() {
    QFETCH(QString, base);
    QFETCH(QString, expected);
    QCOMPARE(TBNetworkManager::methodUrl(QUrl(base), QStringLiteral("users.get")).toString(), expected);
}

// Code 0 marks a row that must succeed. The L suffix matters, because the column is declared as
// long and QFETCH requires exactly that type.
void TestNetworkManager::answers_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<long>("code");
    QTest::addColumn<QString>("descriptionPart");
    QTest::newRow("json") << "echo" << 0L << "";
    QTest::newRow("text/json") << "textjson" << 0L << "";
    QTest::newRow("text/javascript") << "textjs" << 0L << "";
    QTest::newRow("wrong content type") << "wrongtype" << -1017L << "text/html";
    QTest::newRow("not json") << "notjson" << -1017L << "not valid JSON";
    QTest::newRow("empty body") << "empty" << -1017L << "not valid JSON";
    QTest::newRow("array") << "array" << -1017L << "not a JSON object";
    QTest::newRow("http 500") << "http500" << -1011L << "(500)";
    QTest::newRow("http 404") << "http404" << -1011L << "(404)";
}

// Sends each request twice, through callMethod and callMethodRaw, and requires the same result
// from both. For "wrongtype" the body is valid JSON that parseAnswer would accept, so the raw call
// has to report the content type itself; the HTTP error rows need the same for the status.
void TestNetworkManager::answers() {
    QFETCH(QString, method);
    QFETCH(long, code);
    QFETCH(QString, descriptionPart);
    TBNetworkManager manager(m_server->url());
    Outcome *outcome = call(manager, method);
    // The same call for the answer's bytes, which parseAnswer makes into what
    // callMethod gives.
    int rawCalls = 0;
    QByteArray rawBody;
    TBError rawError;
    manager.callMethodRaw(
        method, {}, this,
        [&](const QByteArray &body) {
            ++rawCalls;
            rawBody = body;
        },
        [&](const TBError &error) {
            ++rawCalls;
            rawError = error;
        });
    QTRY_VERIFY(outcome->done() && rawCalls > 0);
    QCOMPARE(outcome->successes + outcome->failures, 1);
    QCOMPARE(rawCalls, 1);
    // Code 0 means that the raw call delivered bytes, and parsing may still fail. In that case
    // both objects must be empty, and the parse error is compared below with the one callMethod
    // gave.
    if (rawError.code() == 0) {
        QJsonObject parsed;
        rawError = TBNetworkManager::parseAnswer(rawBody, &parsed);
        QCOMPARE(parsed, outcome->json);
    }
    QCOMPARE(rawError.code(), outcome->error.code());
    QCOMPARE(rawError.description, outcome->error.description);
    if (code == 0) {
        QCOMPARE(outcome->successes, 1);
        QVERIFY(outcome->json.contains(QStringLiteral("response")));
        return;
    }
    QCOMPARE(outcome->failures, 1);
    QCOMPARE(outcome->error.code(), code);
    QVERIFY2(outcome->error.description.contains(descriptionPart), qPrintable(outcome->error.description));
}

// VK's "error" entry in a successful exchange reaches the failure handler,
// typed, so no caller checks the answer by hand; the bytes' caller meets it
// in the bytes.
void TestNetworkManager::vkErrorIsAFailure() {
    TBNetworkManager manager(m_server->url());
    Outcome *outcome = call(manager, QStringLiteral("vkerror"));
    QTRY_VERIFY(outcome->done());
    QCOMPARE(outcome->successes, 0);
    QCOMPARE(outcome->failures, 1);
    // The exchange itself is an HTTP 200 with valid JSON, so this kind can come only from the
    // "error" entry in the body.
    QCOMPARE(outcome->error.kind, TBError::Kind::VkApi);
    QVERIFY(outcome->error.isVkError(15));
    QCOMPARE(outcome->error.description, QStringLiteral("Access denied"));
    QCOMPARE(outcome->error.host, m_server->url().host());

    QByteArray rawBody;
    bool rawFailed = false;
    manager.callMethodRaw(
        QStringLiteral("vkerror"), {}, this, [&](const QByteArray &body) { rawBody = body; },
        [&](const TBError &) { rawFailed = true; });
    // Stops at either outcome, so a wrong call of the failure handler is reported by the next
    // check and not by a timeout.
    QTRY_VERIFY(!rawBody.isEmpty() || rawFailed);
    QVERIFY(!rawFailed);
    QJsonObject parsed;
    // parseAnswer judges only whether the bytes are a JSON object. The VK error inside is found by
    // the separate fromAnswer step, which a raw caller has to run.
    QVERIFY(!TBNetworkManager::parseAnswer(rawBody, &parsed).isFailure());
    QVERIFY(TBError::fromAnswer(parsed).isVkError(15));
}

void TestNetworkManager::refused() {
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    // Must be read before close(), after which serverPort() returns 0. The probe only serves to
    // find a port on which nothing listens.
    const quint16 port = probe.serverPort();
    probe.close();
    TBNetworkManager manager(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    Outcome *outcome = call(manager, QStringLiteral("users.get"));
    QTRY_VERIFY(outcome->done());
    QCOMPARE(outcome->failures, 1);
    QCOMPARE(outcome->error.code(), -1004L);
}

void TestNetworkManager::remoteClosed() {
    // The empty response makes the server read the request headers and hang up, which must map to
    // -1005 and not to the -1004 of a refused connection.
    RawServer raw{QByteArray()};
    TBNetworkManager manager(raw.url(QString()));
    Outcome *outcome = call(manager, QStringLiteral("users.get"));
    QTRY_VERIFY(outcome->done());
    QCOMPARE(outcome->failures, 1);
    QCOMPARE(outcome->error.code(), -1005L);
}

void TestNetworkManager::timeout() {
    TBNetworkManager manager(m_server->url());
    QCOMPARE(manager.requestTimeout(), 30000);
    // The "hold" answer does not come until release(), so the 200 ms limit is what ends this
    // request.
    manager.setRequestTimeout(200);
    Outcome *outcome = call(manager, QStringLiteral("hold"));
    QTRY_VERIFY(outcome->done());
    QCOMPARE(outcome->failures, 1);
    QCOMPARE(outcome->error.code(), -1001L);
    QCOMPARE(outcome->error.description, QStringLiteral("The request timed out."));
    m_server->release();
}

void TestNetworkManager::headAndGet() {
    TBNetworkManager manager(m_server->url());
    // Local records instead of call(), because head() and get() hand their handlers other types
    // than callMethod does. The three requests run together.
    Outcome head, get, missing;
    manager.head(
        m_server->url(QStringLiteral("/file/a.mp3")), this,
        [&head](const TBHeadResponse &r) {
            ++head.successes;
            head.head = r;
        },
        [&head](const TBError &e) {
            ++head.failures;
            head.error = e;
        });
    manager.get(
        m_server->url(QStringLiteral("/file/lastversion")), this,
        [&get](const QByteArray &data) {
            ++get.successes;
            get.data = data;
        },
        [&get](const TBError &) { ++get.failures; });
    manager.head(
        m_server->url(QStringLiteral("/file/missing")), this,
        [&missing](const TBHeadResponse &) { ++missing.successes; },
        [&missing](const TBError &e) {
            ++missing.failures;
            missing.error = e;
        });
    QTRY_VERIFY(head.done() && get.done() && missing.done());
    QCOMPARE(head.successes, 1);
    QCOMPARE(head.head.statusCode, 200);
    // The length comes from the Content-Length header; a HEAD answer carries no body to measure.
    QCOMPARE(head.head.expectedContentLength, 1234);
    // Asked for in lower case while the server sets "Content-Type", so the lookup must ignore
    // case.
    QCOMPARE(head.head.header("content-type"), QByteArray("audio/mpeg"));
    QCOMPARE(get.successes, 1);
    QCOMPARE(get.data, QByteArray(1234, 'x'));
    QCOMPARE(missing.failures, 1);
    QCOMPARE(missing.error.code(), -1011L);
    QVERIFY(missing.error.description.contains(QStringLiteral("(404)")));

    // HEAD carries our headers; a plain GET carries none of them.
    const auto requests = m_server->requests();
    QCOMPARE(requests.size(), size_t(3));
    for (const auto &r : requests) {
        // The order of arrival is not assumed; the method tells the requests apart. Comparing with
        // isHead checks both directions: our headers must be on a HEAD and must be missing from a
        // GET.
        const bool isHead = r.method == "HEAD";
        QCOMPARE(header(r, "User-Agent") == manager.userAgent(), isHead);
        QCOMPARE(header(r, "Accept-Language") == manager.acceptLanguage(), isHead);
    }
}

void TestNetworkManager::headWithoutLength() {
    RawServer raw{"HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: close\r\n\r\n"};
    TBNetworkManager manager(raw.url(QString()));
    Outcome outcome;
    manager.head(
        raw.url(QStringLiteral("/x.mp3")), this,
        [&outcome](const TBHeadResponse &r) {
            ++outcome.successes;
            outcome.head = r;
        },
        [&outcome](const TBError &e) {
            ++outcome.failures;
            outcome.error = e;
        });
    QTRY_VERIFY(outcome.done());
    QCOMPARE(outcome.successes, 1);
    // An unknown length is reported as -1, which keeps it apart from a file of length 0.
    QCOMPARE(outcome.head.expectedContentLength, -1);
}

void TestNetworkManager::widthOneSerialisesInOrder() {
    TBNetworkManager manager(m_server->url());
    manager.setRequestsAtOnce(1);
    QStringList finished;
    // The name is captured by value because the inner handler runs long after onHead has returned;
    // the list is captured by reference to collect the order.
    const auto onHead = [&finished](const QString &name) {
        return [&finished, name](const TBHeadResponse &) { finished << name; };
    };
    // Each "slow" request stays open for up to 100 ms waiting for company. A second request sent
    // too early would be caught by maxInFlight(), at a cost of about half a second for the five.
    Outcome *first = call(manager, QStringLiteral("slow"));
    manager.head(m_server->url(QStringLiteral("/file/slow")), this, onHead(QStringLiteral("probe1")),
                 nullptr);
    manager.head(m_server->url(QStringLiteral("/file/slow")), this, onHead(QStringLiteral("probe2")),
                 nullptr);
    // A new search made while probes wait is sent after them.
    Outcome *second = call(manager, QStringLiteral("slow"), {{QStringLiteral("q"), QStringLiteral("2")}});
    manager.get(
        m_server->url(QStringLiteral("/file/slow")), this,
        [&finished](const QByteArray &) { finished << "get"; }, nullptr);
    // The count covers the running request as well as the four waiting ones; nothing has been
    // answered yet, as the event loop has not run.
    QCOMPARE(manager.operationCount(), 5);
    QTRY_VERIFY(second->done() && finished.size() == 3);
    QCOMPARE(first->successes, 1);
    QCOMPARE(second->successes, 1);
    QCOMPARE(finished, (QStringList{"probe1", "probe2", "get"}));
    QCOMPARE(m_server->paths(), (QStringList{"POST /method/slow", "HEAD /file/slow", "HEAD /file/slow",
                                             "POST /method/slow", "GET /file/slow"}));
    // Index 3 is the second API call, which shows that it was sent after both probes and not ahead
    // of them.
    QCOMPARE(m_server->requests().at(3).body, std::string("q=2&v=5.24"));
    QCOMPARE(m_server->maxInFlight(), 1);
    QCOMPARE(manager.operationCount(), 0);
}

void TestNetworkManager::widerQueueRunsInParallel() {
    // The counterpart of the test above: the server does see parallel
    // requests when the queue allows them.
    TBNetworkManager manager(m_server->url());
    manager.setRequestsAtOnce(3);
    QList<Outcome *> outcomes;
    for (int i = 0; i < 3; ++i)
        outcomes << call(manager, QStringLiteral("slow"));
    QTRY_VERIFY(std::all_of(outcomes.cbegin(), outcomes.cend(), [](Outcome *o) { return o->done(); }));
    // Not compared with 3, because a "slow" request may leave as soon as the second one arrives,
    // before the third is recorded.
    QVERIFY(m_server->maxInFlight() > 1);
}

void TestNetworkManager::trackFileLaneSixPerHost() {
    // The queue runs one request at a time and is held by an API call; the
    // track-file lane sends six requests to a host at once all the same, and
    // a request to another host does not wait behind them.
    TBNetworkManager manager(m_server->url());
    manager.setRequestsAtOnce(1);
    Outcome *held = call(manager, QStringLiteral("hold"));
    Outcome *queued = call(manager, QStringLiteral("echo"));
    int answered = 0;
    // A generic lambda, so the same counter can take the answer of head() and that of getSmall().
    const auto count = [&answered](const auto &) { ++answered; };
    // Four HEAD and four GET requests share the lane, so the limit has to count both kinds
    // together.
    for (int i = 0; i < 8; ++i) {
        if (i % 2 == 0)
            manager.head(m_server->url(QStringLiteral("/file/hold")), this, count, nullptr,
                         TBNetworkManager::Lane::TrackFile);
        else
            manager.getSmall(m_server->url(QStringLiteral("/file/hold")), this, count, nullptr, {},
                             TBNetworkManager::Lane::TrackFile);
    }
    QUrl other = m_server->url(QStringLiteral("/file/hold"));
    // The name leads to the same server but counts as another host, so it gets an allowance of its
    // own.
    other.setHost(QStringLiteral("localhost"));
    manager.head(other, this, count, nullptr, TBNetworkManager::Lane::TrackFile);
    // The load includes requests still waiting for a place: all 8 count here, though only 6 can be
    // sent.
    QCOMPARE(manager.trackFileLoad(QStringLiteral("127.0.0.1")), 8);
    QCOMPARE(manager.trackFileLoad(QStringLiteral("localhost")), 1);
    // Two API calls, eight lane requests to the first host and one to the second.
    QCOMPARE(manager.operationCount(), 11);
    QTRY_COMPARE(m_server->requests().size(), size_t(8));
    // The two beyond six wait for their host; the queued API call for the queue.
    QCOMPARE(m_server->paths().count(QStringLiteral("HEAD /file/hold")) +
                 m_server->paths().count(QStringLiteral("GET /file/hold")),
             7);
    QVERIFY(!m_server->paths().contains(QStringLiteral("POST /method/echo")));
    m_server->release();
    QTRY_COMPARE(answered, 9);
    QTRY_VERIFY(queued->done());
    QCOMPARE(held->successes, 1);
    // The peak does not rise after the release, since a waiting request is sent only when an
    // earlier one has been answered and so has left the count.
    QCOMPARE(m_server->maxInFlight(), 8);
    QCOMPARE(manager.trackFileLoad(QStringLiteral("127.0.0.1")), 0);
    QCOMPARE(manager.operationCount(), 0);
}

void TestNetworkManager::transferBypassesQueue() {
    TBNetworkManager manager(m_server->url());
    manager.setRequestsAtOnce(1);
    Outcome *held = call(manager, QStringLiteral("hold"));
    // Waits until the API call really occupies the single place, or the transfer could get ahead
    // of it and prove nothing.
    QTRY_COMPARE(m_server->requests().size(), size_t(1));
    QNetworkReply *reply =
        manager.startTransfer(QNetworkRequest(m_server->url(QStringLiteral("/file/track.mp3"))));
    QVERIFY(reply);
    // The spy is set up before the event loop runs again, so the finished signal cannot slip past
    // it.
    QSignalSpy spy(reply, &QNetworkReply::finished);
    QVERIFY(spy.wait());
    // The API call is still blocked, so the transfer cannot have waited for its place in the
    // queue.
    QVERIFY(!held->done());
    QCOMPARE(TBNetworkManager::errorFromReply(reply).code(), 0L);
    // The body is left unread for the caller, who also disposes of the reply below.
    QCOMPARE(reply->readAll().size(), 1234);
    // No header of ours on a transfer.
    QVERIFY(header(m_server->requests().at(1), "User-Agent") != manager.userAgent());
    reply->deleteLater();
    m_server->release();
    QTRY_VERIFY(held->done());
    QCOMPARE(held->successes, 1);
}

void TestNetworkManager::destroyedContext() {
    TBNetworkManager manager(m_server->url());
    manager.setRequestsAtOnce(1);
    // One context belongs to the request in flight and the other to one still waiting, so both
    // stages of a request are covered.
    auto *running = new QObject;
    auto *waiting = new QObject;
    Outcome *first = call(manager, QStringLiteral("hold"), {}, running);
    Outcome *dropped = call(manager, QStringLiteral("dropped"), {}, waiting);
    Outcome *last = call(manager, QStringLiteral("echo"));
    // Makes sure that the first request has reached the server before its context is deleted.
    QTRY_COMPARE(m_server->requests().size(), size_t(1));
    delete running;
    delete waiting;
    m_server->release();
    // The last request finishing shows that neither dead context leaves the queue stuck.
    QTRY_VERIFY(last->done());
    QCOMPARE(last->successes, 1);
    QVERIFY(!first->done());
    QVERIFY(!dropped->done());
    // The request whose context went away while it waited was never sent.
    QCOMPARE(m_server->paths(), (QStringList{"POST /method/hold", "POST /method/echo"}));
}

void TestNetworkManager::cancelAll() {
    TBNetworkManager manager(m_server->url());
    manager.setRequestsAtOnce(1);
    Outcome *held = call(manager, QStringLiteral("hold"));
    Outcome *queued = call(manager, QStringLiteral("queued"));
    QTRY_COMPARE(m_server->requests().size(), size_t(1));
    manager.cancelAll();
    // Running and waiting requests are gone from the count at once, without a turn of the event
    // loop.
    QCOMPARE(manager.operationCount(), 0);
    m_server->release();
    // The manager stays usable after cancelAll(), and this round trip gives any wrongly kept
    // handler time to run before the checks below.
    Outcome *after = call(manager, QStringLiteral("echo"));
    QTRY_VERIFY(after->done());
    QCOMPARE(after->successes, 1);
    QVERIFY(!held->done());
    QVERIFY(!queued->done());
    QVERIFY(!m_server->paths().contains(QStringLiteral("POST /method/queued")));
}

void TestNetworkManager::destroyingManagerWithRequestsInFlight() {
    auto *manager = new TBNetworkManager(m_server->url());
    Outcome *held = call(*manager, QStringLiteral("hold"));
    Outcome *other = call(*manager, QStringLiteral("hold"));
    // Both must arrive before the delete, which relies on the default width letting at least two
    // requests run at once.
    QTRY_COMPARE(m_server->requests().size(), size_t(2));
    delete manager;
    m_server->release();
    // Once a later request has gone through, the aborted ones would have
    // answered too: their handlers must not have run.
    TBNetworkManager later(m_server->url());
    Outcome *after = call(later, QStringLiteral("echo"));
    QTRY_VERIFY(after->done());
    QVERIFY(!held->done());
    QVERIFY(!other->done());

    // A handler that destroys the manager that called it.
    auto *selfDeleting = new TBNetworkManager(m_server->url());
    bool called = false;
    selfDeleting->callMethod(
        QStringLiteral("echo"), {}, this,
        [&called, selfDeleting](const QJsonObject &) {
            // Set before the delete, so that nothing captured is touched once the manager, and
            // perhaps the handler with it, is gone.
            called = true;
            delete selfDeleting;
        },
        nullptr);
    QTRY_VERIFY(called);
}

// Network errors are stored as int and cast back in the test.
void TestNetworkManager::errorMapping_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<long>("code");
    QTest::newRow("none") << int(QNetworkReply::NoError) << false << 0L;
    QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << false << -1004L;
    QTest::newRow("closed") << int(QNetworkReply::RemoteHostClosedError) << false << -1005L;
    QTest::newRow("host") << int(QNetworkReply::HostNotFoundError) << false << -1003L;
    QTest::newRow("timeout") << int(QNetworkReply::TimeoutError) << false << -1001L;
    // Qt reports an aborted request with the same error whoever aborted it, so the timedOut flag
    // decides: true gives -1001, false gives the -999 of the next row.
    QTest::newRow("transfer timeout") << int(QNetworkReply::OperationCanceledError) << true << -1001L;
    QTest::newRow("cancelled") << int(QNetworkReply::OperationCanceledError) << false << -999L;
    QTest::newRow("network down") << int(QNetworkReply::TemporaryNetworkFailureError) << false << -1009L;
    QTest::newRow("session") << int(QNetworkReply::NetworkSessionFailedError) << false << -1009L;
    QTest::newRow("unreachable") << int(QNetworkReply::UnknownNetworkError) << false << -1009L;
    QTest::newRow("tls") << int(QNetworkReply::SslHandshakeFailedError) << false << -1200L;
    QTest::newRow("redirects") << int(QNetworkReply::TooManyRedirectsError) << false << -1007L;
    QTest::newRow("scheme") << int(QNetworkReply::ProtocolUnknownError) << false << -1002L;
    // From here on, different protocol and server errors share the one code -1011.
    QTest::newRow("protocol") << int(QNetworkReply::ProtocolFailure) << false << -1011L;
    QTest::newRow("server") << int(QNetworkReply::InternalServerError) << false << -1011L;
    QTest::newRow("not found") << int(QNetworkReply::ContentNotFoundError) << false << -1011L;
    QTest::newRow("insecure redirect") << int(QNetworkReply::InsecureRedirectError) << false << -1011L;
}

void TestNetworkManager::errorMapping() {
    QFETCH(int, error);
    QFETCH(bool, timedOut);
    QFETCH(long, code);
    // Goes from the Qt error to a kind and from the kind to a code, so a row fails if either step
    // changes.
    QCOMPARE(TBError::of(TBNetworkManager::errorKind(QNetworkReply::NetworkError(error), timedOut)).code(),
             code);
}

// Runs on a QCoreApplication, which supplies the event loop the sockets need without requiring a
// display.
QTEST_GUILESS_MAIN(TestNetworkManager)
#include "tst_networkmanager.moc"
