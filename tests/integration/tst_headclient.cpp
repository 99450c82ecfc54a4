// HEAD requests and small GETs of the shared client as they go over libcurl:
// answers, redirects, failures, kept-alive connections, time-outs and
// cancellation; small GETs answer as the access manager's GETs do.
#include "core/TBHeadClient.h"
#include "core/TBNetworkManager.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A loopback server on its own threads: files, redirects, and a held answer.
class FileServer {
public:
    // Sets up the routes, binds a port and starts listening. A server passed in is borrowed: it
    // must outlive this object, and m_owned then stays empty. The routes are registered with
    // Get(), which httplib also uses to answer HEAD, so one set of handlers serves both kinds of
    // request.
    explicit FileServer(httplib::Server *server = nullptr)
        : m_owned(server ? nullptr : new httplib::Server), m_server(server ? server : m_owned.get()) {
        m_server->Get(R"(/file/([a-z0-9]+)\.mp3)",
                      [this](const httplib::Request &req, httplib::Response &res) {
                          // Each handler records its request before it answers, so a test that has
                          // seen an answer also finds the request in requests().
                          record(req);
                          res.set_content(std::string(1234, 'x'), "audio/mpeg");
                      });
        // Counts down by redirects: /chain/3 leads over /chain/2 and /chain/1 to /chain/0, which
        // makes three redirects and four requests. Only /chain/0 has a body, of 77 bytes, so its
        // length tells it from a /file answer of 1234.
        m_server->Get(R"(/chain/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            const int left = std::stoi(req.matches[1]);
            if (left == 0) {
                res.set_content(std::string(77, 'x'), "audio/mpeg");
                return;
            }
            res.status = 302;
            res.set_header("Location", "/chain/" + std::to_string(left - 1));
        });
        m_server->Get(R"(/redirect/([a-z]+))", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            const std::string kind = req.matches[1];
            // The relative Location is resolved against /redirect/relative and so becomes
            // /file/rel.mp3?x=1. Any kind other than "relative" and "ftp", such as "none", gets a
            // 301 with no Location at all.
            res.status = kind == "relative" ? 307 : 301;
            if (kind == "relative")
                res.set_header("Location", "../file/rel.mp3?x=1");
            else if (kind == "ftp")
                res.set_header("Location", "ftp://127.0.0.1/a.mp3");
        });
        // Content-Length values that are no usable number: letters, a negative one, and for any
        // other name one with more digits than 64 bits can hold. No body is set, so these are for
        // HEAD, where none is expected.
        m_server->Get(R"(/length/([a-z]+))", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            const std::string kind = req.matches[1];
            const std::string value = kind == "letters"    ? "abc"
                                      : kind == "negative" ? "-5"
                                                           : "99999999999999999999999";
            res.set_header("Content-Length", value);
        });
        m_server->Get("/headers", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            // httplib keeps repeated headers as separate entries, so both X-Dup spellings and both
            // cookies go out as lines of their own and the client has to combine them.
            res.set_header("X-Dup", "a");
            res.set_header("x-dup", "b");
            res.set_header("Set-Cookie", "a=1");
            res.set_header("Set-Cookie", "b=2");
            res.set_content("", "audio/mpeg");
        });
        m_server->Get(R"(/status/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            res.status = std::stoi(req.matches[1]);
        });
        m_server->Get("/hold", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            // The request is recorded before the wait, so requestCount() tells a test that it has
            // arrived here. The wait gives up the mutex, which lets other handlers record and the
            // test count meanwhile.
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_released; });
            res.set_content("", "audio/mpeg");
        });
        // httplib closes a connection after this many requests. It has to stay above the 20 that
        // keptAliveInOrder expects on one connection.
        m_server->set_keep_alive_max_count(1000);
        // Binding happens before the thread starts, so the port is known and url() can be used as
        // soon as the constructor returns.
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
    }
    ~FileServer() {
        // The release must come first: a handler still waiting in /hold would keep the listening
        // thread from finishing, and join() would then hang.
        release();
        m_server->stop();
        m_thread.join();
    }

    // An empty path gives the bare address of the server, which the tests hand to the manager as
    // its base. The scheme is only written into the URL; it does not change what the server
    // speaks.
    QUrl url(const QString &path, const QString &scheme = QStringLiteral("http")) const {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_port).arg(path));
    }
    // Lasts for the life of the server: m_released is never set back, so later requests for /hold
    // are answered at once. A test that needs another held answer needs another server.
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    int requestCount() {
        std::lock_guard lock(m_mutex);
        return int(m_requests.size());
    }
    std::vector<httplib::Request> requests() {
        // Hands out a copy made under the lock, because server threads may still be appending
        // while the test looks through it.
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    // Called on the server's threads while the test reads on its own, hence the lock. The request
    // is copied, as httplib's own lives only as long as its handler runs.
    void record(const httplib::Request &req) {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(req);
    }

    // Declared before m_server, whose initializer reads it; members are initialized in the order
    // of declaration.
    std::unique_ptr<httplib::Server> m_owned;
    httplib::Server *m_server = nullptr;
    std::thread m_thread;
    int m_port = 0;
    // Guards m_released and m_requests, the two members shared between the test's thread and the
    // handlers.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    std::vector<httplib::Request> m_requests;
};

// What the handlers of one request reported.
struct Outcome {
    // Counters and not flags, so that a handler called twice, or both handlers called for one
    // request, shows up when a test compares the sum with 1.
    int successes = 0;
    int failures = 0;
    TBHeadResponse response;
    QByteArray body;
    // Left untouched by a success. smallGetAnswers relies on that and expects the code of an
    // untouched error to be 0.
    TBError error;
    bool done() const { return successes + failures > 0; }
};

// The handlers keep the bare pointer, so the outcome must stay alive until the request has ended
// or been dropped. The tests let the event loop run and poll done() to see the result.
void head(TBNetworkManager &manager, const QUrl &url, QObject *context, Outcome *outcome) {
    manager.head(
        url, context,
        [outcome](const TBHeadResponse &response) {
            ++outcome->successes;
            outcome->response = response;
        },
        [outcome](const TBError &error) {
            ++outcome->failures;
            outcome->error = error;
        });
}

// A GET through the access manager ("get") or libcurl ("small get").
void get(TBNetworkManager &manager, const QString &how, const QUrl &url, QObject *context, Outcome *outcome,
         const QList<QPair<QByteArray, QByteArray>> &headers = {}) {
    // Both ways of sending get the very same handlers, so differences between two outcomes come
    // from the transport and not from the bookkeeping here.
    const auto success = [outcome](const QByteArray &body) {
        ++outcome->successes;
        outcome->body = body;
    };
    const auto failure = [outcome](const TBError &error) {
        ++outcome->failures;
        outcome->error = error;
    };
    // Only the exact name "get" selects the access manager; any other name goes through
    // getSmall().
    if (how == QLatin1String("get"))
        manager.get(url, context, success, failure, headers);
    else
        manager.getSmall(url, context, success, failure, headers);
}

// A HEAD, or a GET as get() sends it.
void send(TBNetworkManager &manager, const QString &how, const QUrl &url, QObject *context,
          Outcome *outcome) {
    // The names are the ones used in the rows of timeout_data.
    if (how == QLatin1String("head"))
        head(manager, url, context, outcome);
    else
        get(manager, how, url, context, outcome);
}

} // namespace

// Holds no state of its own: the tests keep servers, managers and outcomes as locals, so no row of
// a data table depends on the one before. Qt Test runs the private slots and calls a test once for
// each row that the slot of the same name with _data added.
class TestHeadClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void handles_data();
    void handles();
    void answers_data();
    void answers();
    void headersCombined();
    void requestHeaders();
    void keptAliveInOrder_data();
    void keptAliveInOrder();
    void transportFailures_data();
    void transportFailures();
    void foldedFirstHeaderAfterAnAnswer_data();
    void foldedFirstHeaderAfterAnAnswer();
    void certificateVerified();
    void timeout_data();
    void timeout();
    void smallGetAnswers_data();
    void smallGetAnswers();
    void smallGetRequestHeaders();
    void smallGetCutShort();
    void cancelAndDestroy();
    void handlerDestroysManager();
};

void TestHeadClient::handles_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("handled");
    QTest::newRow("http") << "http://cs1.example/a.mp3" << true;
    QTest::newRow("https") << "https://cs1.example/a.mp3?x=1" << true;
    QTest::newRow("ftp") << "ftp://cs1.example/a.mp3" << false;
    QTest::newRow("file") << "file:///tmp/a.mp3" << false;
    // The scheme is a good one here, but three slashes leave the host empty, and that alone must
    // be enough to turn the URL down.
    QTest::newRow("no host") << "http:///a.mp3" << false;
    QTest::newRow("empty") << "" << false;
}

void TestHeadClient::handles() {
    QFETCH(QString, url);
    QFETCH(bool, handled);
    // A static check on the URL alone: no manager or server exists in this test, so the example
    // hosts are not contacted.
    QCOMPARE(TBHeadClient::handles(QUrl(url)), handled);
}

// A code of 0 marks a row that must succeed. For the other rows finalPath is searched for in the
// error's description, and length is not looked at.
void TestHeadClient::answers_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<long>("code");
    QTest::addColumn<QString>("finalPath"); // or a part of the error's description
    QTest::addColumn<qint64>("length");
    QTest::newRow("file") << "/file/a.mp3" << 0L << "/file/a.mp3" << qint64(1234);
    QTest::newRow("redirects followed") << "/chain/3" << 0L << "/chain/0" << qint64(77);
    // The limit from both sides: /chain/50 needs exactly 50 redirects and arrives, while /chain/51
    // needs one more and fails with the 302 at which the client stopped.
    QTest::newRow("fifty redirects") << "/chain/50" << 0L << "/chain/0" << qint64(77);
    QTest::newRow("too many redirects")
        << "/chain/51" << -1011L << "Request failed: Found (302)" << qint64(0);
    QTest::newRow("relative redirect") << "/redirect/relative" << 0L << "/file/rel.mp3?x=1" << qint64(1234);
    QTest::newRow("redirect without location")
        << "/redirect/none" << -1011L << "Request failed: Moved Permanently (301)" << qint64(0);
    QTest::newRow("redirect to ftp") << "/redirect/ftp" << -1011L << "(301)" << qint64(0);
    QTest::newRow("not found") << "/status/404" << -1011L << "Request failed: Not Found (404)" << qint64(0);
    QTest::newRow("server error") << "/status/500" << -1011L << "Internal Server Error (500)" << qint64(0);
    // A 304 is neither a success nor a redirect to follow, so it fails with the same code as the
    // 4xx and 5xx answers.
    QTest::newRow("not modified") << "/status/304" << -1011L << "(304)" << qint64(0);
    QTest::newRow("no content") << "/status/204" << 0L << "/status/204" << qint64(0);
    // A length that cannot be read does not fail the request: the answer is a success whose
    // expectedContentLength is -1, for unknown. A caller must therefore be ready for -1 as well as
    // for 0.
    QTest::newRow("length of letters") << "/length/letters" << 0L << "/length/letters" << qint64(-1);
    QTest::newRow("negative length") << "/length/negative" << 0L << "/length/negative" << qint64(-1);
    QTest::newRow("length beyond 64 bits") << "/length/huge" << 0L << "/length/huge" << qint64(-1);
}

void TestHeadClient::answers() {
    QFETCH(QString, path);
    QFETCH(long, code);
    QFETCH(QString, finalPath);
    QFETCH(qint64, length);
    // The server is declared before the manager, so it is destroyed after it: the client goes away
    // first, then the server stops.
    FileServer server;
    TBNetworkManager manager(server.url(QString()));
    Outcome outcome;
    head(manager, server.url(path), this, &outcome);
    QTRY_VERIFY(outcome.done());
    // Checks that exactly one handler ran, and ran once; done() alone would also be true after two
    // calls.
    QCOMPARE(outcome.successes + outcome.failures, 1);
    if (code != 0) {
        QCOMPARE(outcome.failures, 1);
        QCOMPARE(outcome.error.code(), code);
        // A part is enough: the row for the ftp redirect, for one, only asks for "(301)".
        QVERIFY2(outcome.error.description.contains(finalPath), qPrintable(outcome.error.description));
        return;
    }
    QCOMPARE(outcome.successes, 1);
    // The response carries the URL at the end of the chain and not the one asked for: /chain/3 is
    // reported as /chain/0.
    QCOMPARE(outcome.response.url, server.url(finalPath));
    QCOMPARE(outcome.response.statusCode, path == QLatin1String("/status/204") ? 204 : 200);
    QCOMPARE(outcome.response.expectedContentLength, length);
    // Every request of a redirect chain was a HEAD.
    for (const auto &request : server.requests())
        QCOMPARE(request.method, std::string("HEAD"));
}

void TestHeadClient::headersCombined() {
    FileServer server;
    TBNetworkManager manager(server.url(QString()));
    Outcome outcome;
    head(manager, server.url(QStringLiteral("/headers")), this, &outcome);
    QTRY_VERIFY(outcome.done());
    QCOMPARE(outcome.successes, 1);
    // Asked for in a third spelling, so the lookup has to ignore case, and so does the joining of
    // X-Dup with x-dup.
    QCOMPARE(outcome.response.header("X-DUP"), QByteArray("a, b"));
    // Cookies are joined with a line break and not with ", ", because a cookie may hold a comma
    // itself, as in an Expires date.
    QCOMPARE(outcome.response.header("set-cookie"), QByteArray("a=1\nb=2"));
    QCOMPARE(outcome.response.header("Content-Type"), QByteArray("audio/mpeg"));
    QCOMPARE(outcome.response.expectedContentLength, 0);
}

void TestHeadClient::requestHeaders() {
    FileServer server;
    TBNetworkManager manager(server.url(QString()));
    Outcome outcome;
    // One redirect is enough to see both kinds of request: the first for /chain/1 and the
    // redirected one for /chain/0.
    head(manager, server.url(QStringLiteral("/chain/1")), this, &outcome);
    QTRY_VERIFY(outcome.done());
    const auto requests = server.requests();
    QCOMPARE(requests.size(), size_t(2));
    // Our two headers on every request, the redirected one too; nothing asks
    // for a compressed answer, whose length would not be the file's.
    for (const auto &request : requests) {
        QCOMPARE(QByteArray::fromStdString(request.get_header_value("User-Agent")), manager.userAgent());
        QCOMPARE(QByteArray::fromStdString(request.get_header_value("Accept-Language")),
                 manager.acceptLanguage());
        QVERIFY(!request.has_header("Accept-Encoding"));
        // libcurl adds an Accept header by itself unless told not to, so its absence has to be
        // checked.
        QVERIFY(!request.has_header("Accept"));
    }
}

void TestHeadClient::keptAliveInOrder_data() {
    QTest::addColumn<bool>("withBody");
    QTest::newRow("head") << false;
    QTest::newRow("small get") << true;
}

void TestHeadClient::keptAliveInOrder() {
    QFETCH(bool, withBody);
    FileServer server;
    TBNetworkManager manager(server.url(QString()));
    // With one request at a time the order is fixed and a single connection can serve them all.
    // With more at once, neither check below would have to hold.
    manager.setRequestsAtOnce(1);
    QStringList answered;
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("t%1").arg(i);
        const QUrl url = server.url(QStringLiteral("/file/%1.mp3").arg(name));
        if (withBody) {
            manager.getSmall(
                url, this,
                [&answered, name](const QByteArray &body) {
                    // A body of the wrong size is not counted. With no failure handler given, a
                    // failed request is silent too; either way the list stays short of 20 and the
                    // wait below runs out.
                    if (body.size() == 1234)
                        answered << name;
                },
                nullptr);
        } else {
            manager.head(
                url, this, [&answered, name](const TBHeadResponse &) { answered << name; }, nullptr);
        }
    }
    // operationCount() includes requests that are still waiting their turn: at most one of these
    // 20 can be running. No handler has run yet either, since the event loop gets no turn inside
    // the loop above.
    QCOMPARE(manager.operationCount(), 20);
    QTRY_COMPARE(answered.size(), 20);
    QCOMPARE(manager.operationCount(), 0);
    const auto requests = server.requests();
    QCOMPARE(requests.size(), size_t(20));
    QStringList expected;
    for (int i = 0; i < 20; ++i) {
        expected << QStringLiteral("t%1").arg(i);
        // Looks at the order in which the server saw the requests; the comparison after the loop
        // looks at the order in which the handlers ran.
        QCOMPARE(QString::fromStdString(requests[i].path), QStringLiteral("/file/t%1.mp3").arg(i));
        // One connection for all of them.
        QCOMPARE(requests[i].remote_port, requests[0].remote_port);
    }
    QCOMPARE(answered, expected);
}

void TestHeadClient::transportFailures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<long>("code");
    QTest::addColumn<QString>("description");
    QTest::newRow("refused") << "refused" << -1004L << "Connection refused";
    QTest::newRow("closed without answer") << "closed" << -1005L << "Connection closed";
    // An answer that is not HTTP gets the same code as an HTTP error status, so the code alone
    // does not tell the two apart.
    QTest::newRow("garbage answer") << "garbage" << -1011L << "";
    QTest::newRow("tls to a plain server") << "plain-tls" << -1200L << "SSL handshake failed";
    QTest::newRow("unknown host") << "host" << -1003L << "Host nothing.invalid not found";
}

void TestHeadClient::transportFailures() {
    QFETCH(QString, kind);
    QFETCH(long, code);
    QFETCH(QString, description);
    // A raw server that closes every connection after its answer.
    QTcpServer raw;
    QVERIFY(raw.listen(QHostAddress::LocalHost));
    // Garbage for the plain request; an HTTP answer to a TLS greeting.
    QByteArray answer;
    if (kind == QLatin1String("garbage"))
        answer = "NOT HTTP AT ALL\r\n\r\n";
    else if (kind == QLatin1String("plain-tls"))
        answer = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
    // This server lives in the test's own thread: its slots run only while the wait below turns
    // the event loop, which drives the client as well. A blocking wait in their place would stall
    // the server.
    connect(&raw, &QTcpServer::newConnection, this, [&raw, answer] {
        while (QTcpSocket *socket = raw.nextPendingConnection()) {
            socket->setParent(&raw);
            connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
                // With no answer to give, the connection is closed only once the request's blank
                // line has come. With an answer, the first bytes are enough: a TLS greeting has no
                // blank line to wait for.
                if (!socket->readAll().contains("\r\n\r\n") && answer.isEmpty())
                    return;
                socket->write(answer);
                socket->disconnectFromHost();
            });
        }
    });
    QUrl url = QUrl(QStringLiteral("http://127.0.0.1:%1/a.mp3").arg(raw.serverPort()));
    if (kind == QLatin1String("refused")) {
        // The port was taken and is now given up, so nobody listens on the address already put
        // into the URL.
        raw.close();
    } else if (kind == QLatin1String("plain-tls")) {
        url.setScheme(QStringLiteral("https"));
    } else if (kind == QLatin1String("host")) {
        // The .invalid domain is reserved and never resolves, so this fails in the name lookup.
        url = QUrl(QStringLiteral("http://nothing.invalid/a.mp3"));
    }
    TBNetworkManager manager(url);
    Outcome outcome;
    head(manager, url, this, &outcome);
    // Twenty seconds in place of the usual five, as a name lookup that fails can be slow.
    QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 20000);
    QCOMPARE(outcome.failures, 1);
    QCOMPARE(outcome.error.code(), code);
    QVERIFY2(outcome.error.description.contains(description), qPrintable(outcome.error.description));
}

void TestHeadClient::foldedFirstHeaderAfterAnAnswer_data() {
    QTest::addColumn<bool>("redirect");
    QTest::newRow("after a good answer") << false;
    QTest::newRow("after a redirect") << true;
}

void TestHeadClient::foldedFirstHeaderAfterAnAnswer() {
    // An answer whose headers begin with a folded line holding a colon, after
    // an earlier answer: it fails like any malformed answer (libcurl used to
    // read freed memory here, and take the answer, on a reused easy handle).
    QFETCH(bool, redirect);
    // The length describes the file, and no body follows an answer to HEAD, so the connection can
    // be used again at once.
    const QByteArray good = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";
    const QByteArray moved = "HTTP/1.1 302 Found\r\nLocation: /b.mp3\r\nContent-Length: 0\r\n\r\n";
    // The leading space marks a continuation of the header before it, but here only the status
    // line comes before, so there is no header to continue.
    const QByteArray folded = "HTTP/1.1 200 OK\r\n x: 2\r\n\r\n";
    const QList<QByteArray> answers{redirect ? moved : good, folded};
    // A raw server keeping its connections open, with the next answer for
    // each request, on whichever connection it comes.
    QTcpServer raw;
    QVERIFY(raw.listen(QHostAddress::LocalHost));
    int answered = 0;
    connect(&raw, &QTcpServer::newConnection, this, [&raw, &answers, &answered] {
        while (QTcpSocket *socket = raw.nextPendingConnection()) {
            socket->setParent(&raw);
            // Each connection gathers its input in a buffer of its own, since a request may arrive
            // in pieces. The buffer is freed when its socket is destroyed.
            auto *pending = new QByteArray;
            connect(socket, &QObject::destroyed, socket, [pending] { delete pending; });
            connect(socket, &QTcpSocket::readyRead, socket, [socket, pending, &answers, &answered] {
                *pending += socket->readAll();
                qsizetype end = 0;
                // A HEAD ends at its blank line, so each one found is one whole request: it is cut
                // off with its four bytes and answered. The rest stays for the next round or the
                // next readyRead.
                while ((end = pending->indexOf("\r\n\r\n")) >= 0) {
                    pending->remove(0, end + 4);
                    socket->write(answered < answers.size() ? answers.at(answered) : QByteArray());
                    // Counts across connections, so the second request gets the second answer even
                    // if the client opens a new connection for it.
                    ++answered;
                }
            });
        }
    });
    const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(raw.serverPort()));
    TBNetworkManager manager(base);
    // Without a redirect, two requests are needed to bring out both answers. With it, the one
    // request below is enough, as following the Location asks for the second answer.
    if (!redirect) {
        Outcome first;
        head(manager, base.resolved(QUrl(QStringLiteral("/a.mp3"))), this, &first);
        QTRY_VERIFY_WITH_TIMEOUT(first.done(), 20000);
        QCOMPARE(first.successes, 1);
        QCOMPARE(first.response.expectedContentLength, 5);
    }
    Outcome outcome;
    head(manager, base.resolved(QUrl(QStringLiteral("/a.mp3"))), this, &outcome);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 20000);
    // Both answers were used and no third request came: the malformed answer was not asked for
    // again.
    QCOMPARE(answered, 2);
    QCOMPARE(outcome.successes, 0);
    QCOMPARE(outcome.failures, 1);
    QCOMPARE(outcome.error.code(), -1011L);
}

void TestHeadClient::certificateVerified() {
    // A server whose certificate nobody vouches for is refused.
    QTemporaryDir dir;
    QProcess openssl;
    // Makes a self-signed certificate and a key without a pass phrase, so that the server can load
    // both. The test needs the openssl program on the path.
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                   "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
    // Also false when the program could not be started, so a missing openssl fails the test here.
    QVERIFY(openssl.waitForFinished(60000));
    QCOMPARE(openssl.exitCode(), 0);
    httplib::SSLServer tls(dir.filePath("cert.pem").toLocal8Bit().constData(),
                           dir.filePath("key.pem").toLocal8Bit().constData());
    // Certificate and key must have loaded; otherwise the refusal below would say nothing about
    // verification.
    QVERIFY(tls.is_valid());
    // Only a pointer to tls is kept, so tls has to be declared first and thereby be destroyed
    // last.
    FileServer server(&tls);
    TBNetworkManager manager(server.url(QString()));
    Outcome outcome;
    head(manager, server.url(QStringLiteral("/file/a.mp3"), QStringLiteral("https")), this, &outcome);
    QTRY_VERIFY(outcome.done());
    QCOMPARE(outcome.failures, 1);
    QCOMPARE(outcome.error.code(), -1200L);
    // The client gave up during the handshake: no request reached a handler, so neither path nor
    // headers were sent to the unverified server.
    QCOMPARE(server.requestCount(), 0);
}

void TestHeadClient::timeout_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("head") << "head";
    QTest::newRow("small get") << "small get";
}

void TestHeadClient::timeout() {
    QFETCH(QString, how);
    FileServer server;
    TBNetworkManager manager(server.url(QString()));
    // Set before anything is sent, and short enough for the held request to fail within the five
    // seconds that QTRY_VERIFY waits.
    manager.setRequestTimeout(200);
    Outcome held;
    send(manager, how, server.url(QStringLiteral("/hold")), this, &held);
    Outcome next;
    send(manager, how, server.url(QStringLiteral("/file/a.mp3")), this, &next);
    QTRY_VERIFY(held.done());
    QCOMPARE(held.failures, 1);
    QCOMPARE(held.error.code(), -1001L);
    QCOMPARE(held.error.description, QStringLiteral("The request timed out."));
    // Lets the handler out of /hold, although its client has given up by now.
    server.release();
    // One request timing out must not take the other one with it.
    QTRY_VERIFY(next.done());
    QCOMPARE(next.successes, 1);
}

void TestHeadClient::smallGetAnswers_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<long>("code");
    QTest::addColumn<QString>("said"); // a part of the error's description
    QTest::addColumn<int>("bodySize");
    QTest::addColumn<bool>("asAccessManager"); // the access manager's GET answers the same
    QTest::newRow("file") << "/file/a.mp3" << 0L << "" << 1234 << true;
    QTest::newRow("redirects followed") << "/chain/3" << 0L << "" << 77 << true;
    QTest::newRow("relative redirect") << "/redirect/relative" << 0L << "" << 1234 << true;
    // An empty body is still a success, so a caller cannot take it as a sign of failure.
    QTest::newRow("no content") << "/status/204" << 0L << "" << 0 << true;
    QTest::newRow("not found") << "/status/404" << -1011L << "Request failed: Not Found (404)" << 0 << true;
    QTest::newRow("server error") << "/status/500" << -1011L << "Internal Server Error (500)" << 0 << true;
    QTest::newRow("redirect without location")
        << "/redirect/none" << -1011L << "Request failed: Moved Permanently (301)" << 0 << true;
    // As for a HEAD, a redirect that is not followed fails with its own status.
    QTest::newRow("too many redirects")
        << "/chain/51" << -1011L << "Request failed: Found (302)" << 0 << false;
    // The last two rows are not compared with the access manager; their expected values hold for
    // the small GET alone.
    QTest::newRow("redirect to ftp") << "/redirect/ftp" << -1011L << "(301)" << 0 << false;
}

void TestHeadClient::smallGetAnswers() {
    QFETCH(QString, path);
    QFETCH(long, code);
    QFETCH(QString, said);
    QFETCH(int, bodySize);
    QFETCH(bool, asAccessManager);
    FileServer server;
    TBNetworkManager manager(server.url(QString()));
    Outcome small;
    get(manager, QStringLiteral("small get"), server.url(path), this, &small);
    QTRY_VERIFY(small.done());
    QCOMPARE(small.successes + small.failures, 1);
    // For rows that succeed this compares 0 with the code of an error no handler has set.
    QCOMPARE(small.error.code(), code);
    QVERIFY2(small.error.description.contains(said), qPrintable(small.error.description));
    // The body is compared byte by byte and not only by size; after a failure it must have stayed
    // empty.
    QCOMPARE(small.body, code == 0 ? QByteArray(bodySize, 'x') : QByteArray());
    // Every request, the redirected ones too, was a GET.
    for (const auto &request : server.requests())
        QCOMPARE(request.method, std::string("GET"));
    if (!asAccessManager)
        return;
    Outcome reference;
    get(manager, QStringLiteral("get"), server.url(path), this, &reference);
    QTRY_VERIFY(reference.done());
    QCOMPARE(small.successes, reference.successes);
    QCOMPARE(small.error.code(), reference.error.code());
    // The whole text has to match here, while the row gives only a part of it.
    QCOMPARE(small.error.description, reference.error.description);
    QCOMPARE(small.body, reference.body);
}

void TestHeadClient::smallGetRequestHeaders() {
    // The headers given and the user agent go out as with the access
    // manager's GET: its own agent when none is set, else the one set.
    FileServer server;
    TBNetworkManager manager(server.url(QString()));
    const QList<QPair<QByteArray, QByteArray>> range{{"Range", "bytes=0-99"}};
    // Two rounds on one manager: the first with no agent set, the second after setUserAgent(),
    // which must take effect for requests sent from then on.
    for (const QByteArray &agent : {QByteArray(), QByteArray("KateMobileAndroid/56 lite-460")}) {
        if (!agent.isEmpty())
            manager.setUserAgent(agent);
        Outcome small;
        Outcome reference;
        // Paths of their own for each round: "s" is ours, "r" the access manager's.
        const std::string smallPath = agent.isEmpty() ? "/file/s.mp3" : "/file/sa.mp3";
        const std::string managerPath = agent.isEmpty() ? "/file/r.mp3" : "/file/ra.mp3";
        get(manager, QStringLiteral("small get"), server.url(QString::fromStdString(smallPath)), this, &small,
            range);
        get(manager, QStringLiteral("get"), server.url(QString::fromStdString(managerPath)), this, &reference,
            range);
        QTRY_VERIFY(small.done() && reference.done());
        QCOMPARE(small.successes, 1);
        // Both ends of the range count, so bytes=0-99 is 100 bytes of the file's 1234. A partial
        // answer is thus a success for both transports.
        QCOMPARE(small.body, QByteArray(100, 'x'));
        QCOMPARE(small.body, reference.body);
        const auto requests = server.requests();
        // Copies the first request with that path, and relies on there being one: call it only
        // after both answers have come. As the list still holds the first round's requests, a path
        // used twice would find the old one.
        const auto find = [&requests](const std::string &path) {
            return *std::find_if(requests.cbegin(), requests.cend(),
                                 [&path](const httplib::Request &request) { return request.path == path; });
        };
        const httplib::Request sent = find(smallPath);
        const httplib::Request byManager = find(managerPath);
        QCOMPARE(sent.get_header_value("User-Agent"), byManager.get_header_value("User-Agent"));
        if (!agent.isEmpty())
            QCOMPARE(QByteArray::fromStdString(sent.get_header_value("User-Agent")), agent);
        QCOMPARE(sent.get_header_value("Range"), std::string("bytes=0-99"));
        // The exact bytes asked for: nothing compressed.
        QVERIFY(!sent.has_header("Accept-Encoding"));
        QVERIFY(!sent.has_header("Accept"));
    }
}

void TestHeadClient::smallGetCutShort() {
    // A body shorter than its Content-Length: the connection closed, as the
    // access manager reports it.
    QTcpServer raw;
    QVERIFY(raw.listen(QHostAddress::LocalHost));
    connect(&raw, &QTcpServer::newConnection, this, [&raw] {
        while (QTcpSocket *socket = raw.nextPendingConnection()) {
            socket->setParent(&raw);
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                // Promises 100 bytes and sends 10. The disconnect that follows first writes out
                // what is pending, so the client does get the headers and part of the body before
                // the end.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
                socket->disconnectFromHost();
            });
        }
    });
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/index.m3u8").arg(raw.serverPort()));
    TBNetworkManager manager(url);
    // The same broken answer goes through both transports, and both must report it with the same
    // code, not as a success with a short body.
    for (const QString &how : {QStringLiteral("small get"), QStringLiteral("get")}) {
        Outcome outcome;
        get(manager, how, url, this, &outcome);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 20000);
        QCOMPARE(outcome.failures, 1);
        QCOMPARE(outcome.error.code(), -1005L);
    }
}

void TestHeadClient::cancelAndDestroy() {
    FileServer server;
    auto *manager = new TBNetworkManager(server.url(QString()));
    // One slot only, so a request held by /hold keeps all later ones waiting. The steps below
    // depend on it.
    manager->setRequestsAtOnce(1);
    auto *context = new QObject;
    Outcome gone, waiting, cancelled, queued, destroyed;
    head(*manager, server.url(QStringLiteral("/hold")), context, &gone);
    // Waits until the request has reached the server, so that it is really running, and not just
    // queued, when its context is deleted.
    QTRY_COMPARE(server.requestCount(), 1);
    // The running request's context goes away: its answer is dropped and the
    // queue moves on.
    delete context;
    head(*manager, server.url(QStringLiteral("/file/a.mp3")), this, &waiting);
    server.release();
    QTRY_VERIFY(waiting.done());
    // The held answer was released, yet neither handler of the first request ran.
    QVERIFY(!gone.done());

    // cancelAll drops running and waiting requests without a word.
    FileServer second;
    head(*manager, second.url(QStringLiteral("/hold")), this, &cancelled);
    head(*manager, second.url(QStringLiteral("/file/b.mp3")), this, &queued);
    // Only /hold has arrived; /file/b.mp3 waits behind it, so cancelAll() meets one running and
    // one waiting request. This takes a new server, because the first one no longer holds
    // anything.
    QTRY_COMPARE(second.requestCount(), 1);
    manager->cancelAll();
    // The count is 0 at once, without a turn of the event loop.
    QCOMPARE(manager->operationCount(), 0);

    // A manager destroyed with a request in flight calls nothing.
    head(*manager, second.url(QStringLiteral("/hold")), this, &destroyed);
    QTRY_COMPARE(second.requestCount(), 2);
    delete manager;
    // Only now are the two held answers let go, with nobody left to take them.
    second.release();
    TBNetworkManager later(second.url(QString()));
    Outcome after;
    // Serves as a marker: while this request runs its course the event loop turns, so a stray call
    // for one of the dropped requests would have its chance to show up before the checks below.
    head(later, second.url(QStringLiteral("/file/c.mp3")), this, &after);
    QTRY_VERIFY(after.done());
    QCOMPARE(after.successes, 1);
    QVERIFY(!cancelled.done());
    QVERIFY(!queued.done());
    QVERIFY(!destroyed.done());
    QCOMPARE(waiting.successes, 1);
    // Two for /hold and one for /file/c.mp3: the cancelled /file/b.mp3 was never sent.
    QCOMPARE(second.requestCount(), 3);
}

void TestHeadClient::handlerDestroysManager() {
    FileServer server;
    auto *manager = new TBNetworkManager(server.url(QString()));
    manager->setRequestsAtOnce(1);
    bool called = false;
    Outcome second;
    // Calls the manager directly and not through head(), since the success handler itself has to
    // delete the manager.
    manager->head(
        server.url(QStringLiteral("/file/a.mp3")), this,
        [&called, manager](const TBHeadResponse &) {
            called = true;
            // The manager goes away while it is still delivering this answer, so the code that
            // calls a handler must not touch the manager, or anything it owns, once the handler
            // returns.
            delete manager;
        },
        nullptr);
    // With one slot this one is still queued behind the first when the manager is deleted.
    head(*manager, server.url(QStringLiteral("/file/b.mp3")), this, &second);
    QTRY_VERIFY(called);
    // The second request, started before the handler ran, died with its
    // manager: once a later request has been answered, it still has not.
    TBNetworkManager later(server.url(QString()));
    Outcome after;
    head(later, server.url(QStringLiteral("/file/c.mp3")), this, &after);
    QTRY_VERIFY(after.done());
    QVERIFY(!second.done());
}

// Supplies main() with a core application, enough for the event loop the tests need and without
// any GUI. The moc file is included after it because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestHeadClient)
#include "tst_headclient.moc"
