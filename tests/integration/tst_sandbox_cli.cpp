/*
 * Starts the sandbox binary with various command lines and checks what it prints, how it exits and
 * what it serves. Cases that should end by themselves go through run(), which turns a process into
 * an exit code and two captured outputs. Cases that need a live server use TBSandbox, and the
 * shared-cache test drives two QProcess objects directly. Table-driven cases take their rows from
 * the _data slot of the same name. State outlives a row in one place: audioClient() keeps its
 * sandbox and token in members, so its first row pays for the start and later rows reuse both.
 */
#include "TBSandbox.h"
#include "TestEnv.h"

#include <QJsonArray>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

// A catalogue with one user, the first half of a JSON object: the second
// half is "}" or more entries.
const QByteArray kOneUser = R"({"app_id": 42, "users": [
    {"id": 7, "login": "solo", "password": "pw",
     "tracks": [{"id": 70, "artist": "A", "title": "B", "duration": 19, "kbps": 64}]})";

} // namespace

// The command line of tunebox-sandbox: help, refused arguments and
// catalogues, a port in use, --tracks, --catalog and the client that the
// audio methods demand.
class TestSandboxCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls the private slots in declaration order and treats a name ending in _data as the
    // table for the slot it is named after, so the two must be renamed together.
    void help();
    void refusedArguments_data();
    void refusedArguments();
    void refusedCatalogues_data();
    void refusedCatalogues();
    void portInUse_data();
    void portInUse();
    void generatedTracks();
    void generatedTracksAfterTheOldestDate();
    void ownCatalogue();
    void concurrentStartsShareTheCache();
    void audioClient_data();
    void audioClient();

private:
    // Both pointers are written on each path, so neither may be null.
    static int run(const QStringList &args, QByteArray *out, QByteArray *err);

    // Filled by the first audioClient() row and kept until the test object is destroyed, since
    // QtTest uses one object for the whole table.
    std::unique_ptr<TBSandbox> m_audioSandbox;
    QString m_audioToken;
};

// Its exit code, or -1 when it did not end: when it started serving (its
// address is in *out) or hung.
int TestSandboxCli::run(const QStringList &args, QByteArray *out, QByteArray *err) {
    QProcess process;
    process.start(QString::fromUtf8(TestEnv::sandboxBinary), args);
    // A serving sandbox prints its address first; any other output (the help
    // text) comes from a process about to end.
    const auto serving = [&process] { return process.canReadLine() && process.peek(7) == "http://"; };
    // qWaitFor() runs the event loop between its checks, which lets QProcess notice output and the
    // exit. Two minutes is the upper bound; the wait stops as soon as the process ends or a full
    // line starting with the address is there. The check peeks, so the address stays in the buffer
    // for *out.
    const bool ended =
        QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning || serving(); }, 120000);
    // The wait also succeeds for a serving sandbox, so the state has to be asked again: ended is
    // true there although the process still runs.
    if (!ended || process.state() != QProcess::NotRunning) {
        process.kill();
        // The process has to be gone before its output is read, so that everything it wrote until
        // then is included.
        process.waitForFinished();
        *out = process.readAllStandardOutput();
        *err = process.readAllStandardError();
        return -1;
    }
    *out = process.readAllStandardOutput();
    *err = process.readAllStandardError();
    // A crash has no meaningful exit code, so it becomes -1 and cannot pass for the 0 or 2 that
    // the callers expect.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TestSandboxCli::help() {
    QByteArray out;
    QByteArray err;
    QCOMPARE(run({"--help"}, &out, &err), 0);
    // These are plain substring searches, so the help text may be reworded or reordered as long as
    // the words stay. A new option is not checked until it is added to this list.
    for (const char *word : {"--port", "--data", "--catalog", "--log", "--tracks", "--fault", "--drop-after",
                             "--ignore-range", "--no-content-length", "--vk-error", "--drip", "--delivery",
                             "--require-user-agent", "--min-api-version", "/__control", "demo"})
        QVERIFY2(out.contains(word), word);
}

// Apart from the row that omits the data folder, the rows supply both a port and a folder, so that
// the argument named by the row is what gets refused.
void TestSandboxCli::refusedArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no data folder") << QStringList{"--port", "0"};
    QTest::newRow("bad port") << QStringList{"--port", "http", "--data", "/tmp"};
    // generatedTracks() starts with 6000 tracks, which is accepted; 10001 must not be.
    QTest::newRow("too many tracks") << QStringList{"--port", "0", "--data", "/tmp", "--tracks", "10001"};
    QTest::newRow("unknown option") << QStringList{"--port", "0", "--data", "/tmp", "--colour"};
    QTest::newRow("fault not JSON") << QStringList{"--port", "0", "--data", "/tmp", "--fault", "drop"};
    QTest::newRow("fault without value")
        << QStringList{"--port", "0", "--data", "/tmp", "--delay", "/audio/*"};
    QTest::newRow("fault with unknown key")
        << QStringList{"--port", "0", "--data", "/tmp", "--fault", R"({"path": "*", "explode": true})"};
    QTest::newRow("unknown delivery") << QStringList{"--port", "0", "--data", "/tmp", "--delivery", "dash"};
    // The value is a single blank, not an empty string, so a check of the length alone would let
    // it through.
    QTest::newRow("empty user agent")
        << QStringList{"--port", "0", "--data", "/tmp", "--require-user-agent", " "};
    QTest::newRow("version without minor")
        << QStringList{"--port", "0", "--data", "/tmp", "--min-api-version", "5"};
    QTest::newRow("version with a letter")
        << QStringList{"--port", "0", "--data", "/tmp", "--min-api-version", "v5.131"};
    QTest::newRow("missing catalogue")
        << QStringList{"--port", "0", "--data", "/tmp", "--catalog", "/nonexistent.json"};
}

void TestSandboxCli::refusedArguments() {
    QFETCH(QStringList, args);
    QByteArray out;
    QByteArray err;
    // run() gives -1 for a sandbox that begins to serve, so an argument accepted by mistake shows
    // up here as -1 against 2.
    QCOMPARE(run(args, &out, &err), 2);
    QVERIFY(out.isEmpty()); // no address: nothing was served
    QVERIFY(err.startsWith("tunebox-sandbox: "));
}

// The rows build on kOneUser, which leaves the user list and the outer object open: appending "]}"
// closes both, and putting user8 before that adds a second user. Each row spoils one thing, so the
// expected message can be traced to it.
void TestSandboxCli::refusedCatalogues_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("messagePart");
    // It starts with a comma because it is appended straight after the user in kOneUser.
    const QByteArray user8 = R"(, {"id": 8, "login": "duo", "password": "pw"})";
    // This is well-formed JSON with the wrong outermost type, unlike the next row, which stops
    // before its closing brackets.
    QTest::newRow("array") << "[" + kOneUser + "]}]"
                           << "holds a JSON array";
    QTest::newRow("not JSON") << kOneUser << "is not valid JSON";
    // QByteArray::replace() changes the object it is called on, hence the copy of the constant. It
    // also replaces every match, which is harmless here because "42" occurs once in the text.
    QTest::newRow("app_id a text") << QByteArray(kOneUser).replace("42", "\"42\"") + "]}"
                                   << "\"app_id\" must be a whole number of 0 or more";
    QTest::newRow("app_id fractional") << QByteArray(kOneUser).replace("42", "4.2") + "]}"
                                       << "\"app_id\" must be a whole number";
    QTest::newRow("app_id negative") << QByteArray(kOneUser).replace("42", "-42") + "]}"
                                     << "\"app_id\" must be a whole number";
    QTest::newRow("no app_id") << QByteArray(kOneUser).replace(R"("app_id": 42,)", "") + "]}"
                               << "\"app_id\" must be a whole number";
    // The second user's id 8 becomes 7, which "solo" already has, while the logins still differ.
    QTest::newRow("one id twice") << kOneUser + QByteArray(user8).replace("8", "7") + "]}"
                                  << "two users have the id 7";
    // The id stays 8, so the login alone clashes. The message must quote the second spelling,
    // "SOLO".
    QTest::newRow("one login twice, in other case")
        << kOneUser + QByteArray(user8).replace("duo", "SOLO") + "]}"
        << "two users have the login \"SOLO\"";
    // Valid JSON, but padded past the largest catalogue.
    QTest::newRow("too large") << kOneUser + "]}" + QByteArray(16 * 1024 * 1024, ' ')
                               << "larger than a catalogue";
}

void TestSandboxCli::refusedCatalogues() {
    QFETCH(QByteArray, contents);
    QFETCH(QString, messagePart);
    QTemporaryDir dir;
    QFile file(dir.filePath("catalog.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    // Closing writes out the buffered text, which must happen before another process reads the
    // file.
    file.close();
    QByteArray out;
    QByteArray err;
    // The data and audio folders lie inside the temporary folder, so whatever a run leaves there
    // is removed with dir.
    QCOMPARE(run({"--port", "0", "--data", dir.filePath("data"), "--audio-cache", dir.filePath("audio"),
                  "--catalog", file.fileName()},
                 &out, &err),
             2);
    QVERIFY(out.isEmpty());
    const QString message = QString::fromUtf8(err);
    QVERIFY2(message.startsWith("tunebox-sandbox: " + file.fileName()), qPrintable(message));
    QVERIFY2(message.contains(messagePart), qPrintable(message));

    // The same catalogue, mended, is taken.
    if (QTest::currentDataTag() == QLatin1String("one id twice")) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(kOneUser + "]}");
        file.close();
        // run() gives -1 both to a sandbox that serves and to one that hangs, so it cannot show
        // that a catalogue was taken; a TBSandbox is started instead.
        TBSandbox sandbox;
        QVERIFY(sandbox.start({"--catalog", file.fileName()}));
    }
}

void TestSandboxCli::portInUse_data() {
    QTest::addColumn<bool>("bySandbox"); // else by a plain listening socket
    QTest::newRow("another sandbox") << true;
    QTest::newRow("another program") << false;
}

void TestSandboxCli::portInUse() {
    QFETCH(bool, bySandbox);
    // Both possible holders are declared outside the branches, so whichever takes the port keeps
    // it until the test ends.
    TBSandbox first;
    QTcpServer listener;
    int port = 0;
    if (bySandbox) {
        QVERIFY(first.start());
        port = first.baseUrl().port();
    } else {
        // No port is passed, so the system picks a free one, which serverPort() then reports.
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        port = listener.serverPort();
    }
    QTemporaryDir dir;
    QByteArray out;
    QByteArray err;
    QCOMPARE(run({"--port", QString::number(port), "--data", dir.path(), "--audio-cache",
                  TBSandbox::audioCacheDir()},
                 &out, &err),
             2);
    QVERIFY2(out.isEmpty(), out.constData());
    const QString message = QString::fromUtf8(err);
    QVERIFY2(
        message.contains(
            QStringLiteral("tunebox-sandbox: cannot listen on 127.0.0.1:%1: port %1 is in use").arg(port)),
        qPrintable(message));
    if (bySandbox) {
        // The first one still answers all by itself.
        QCOMPARE(first.fetch("GET", first.url("/lastversion.php")).status, 200);
    }
}

void TestSandboxCli::generatedTracks() {
    TBSandbox sandbox;
    QVERIFY(sandbox.start({"--tracks", "6000"}));
    const QString token = sandbox.tokenFor("demo", "demo");
    const QJsonObject response =
        sandbox
            .api("audio.get",
                 {{"owner_id", "1001"}, {"count", "6000"}, {"v", "5.24"}, {"access_token", token}})
            .value("response")
            .toObject();
    // The count includes withheld tracks while the items leave them out: 6000 / 17 is 352, so 5648
    // items are expected.
    QCOMPARE(response.value("count").toInt(), 6000);
    // Every 17th is withheld, in the catalogue's tracks and the generated ones alike.
    QCOMPARE(response.value("items").toArray().size(), 6000 - 6000 / 17);
    const QJsonObject last = response.value("items").toArray().last().toObject();
    const auto head = sandbox.fetch("HEAD", QUrl(last.value("url").toString()));
    QCOMPARE(head.status, 200);
    // Bytes per second times 8 / 1000 gives kbps, then the check rounds down to a multiple of 32
    // to absorb any overhead in the file. For example, 163000 bytes over 10 seconds are 16300
    // bytes a second, or 130 kbps, which rounds to 128.
    const qint64 kbps =
        (head.header("Content-Length").toLongLong() / last.value("duration").toInt()) * 8 / 1000;
    QVERIFY2(QList<qint64>({64, 96, 128, 192, 320}).contains(kbps / 32 * 32),
             qPrintable(QString::number(kbps)));
}

// Generated tracks are a minute apart and older than the catalogue's own, even
// when its last track already has the oldest date there is.
void TestSandboxCli::generatedTracksAfterTheOldestDate() {
    QTemporaryDir dir;
    QFile file(dir.filePath("catalog.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"app_id": 1, "users": [{"id": 1, "login": "a", "password": "a", "tracks": [
        {"id": 1, "artist": "A", "title": "B", "duration": 7, "kbps": 160, "date": -9223372036854775807}]}]})");
    file.close();
    TBSandbox sandbox;
    QVERIFY(sandbox.start({"--catalog", file.fileName(), "--tracks", "3"}));
    const QString token = sandbox.tokenFor("a", "a");
    const QJsonArray items =
        sandbox.api("audio.get", {{"count", "3"}, {"v", "5.24"}, {"access_token", token}})
            .value("response")
            .toObject()
            .value("items")
            .toArray();
    QCOMPARE(items.size(), 3);
    // The date is one above the smallest qint64. toInteger() keeps it exact, whereas a double
    // would round it to -9223372036854775808.
    const qint64 own = items.at(0).toObject().value("date").toInteger();
    QCOMPARE(own, Q_INT64_C(-9223372036854775807));
    // Equal dates pass, because there is no room for whole minutes below the first one. A
    // subtraction that wrapped around would give a huge positive date and fail.
    for (qsizetype i = 1; i < items.size(); ++i)
        QVERIFY2(items.at(i).toObject().value("date").toInteger() <= own, qPrintable(QString::number(i)));
}

void TestSandboxCli::ownCatalogue() {
    QTemporaryDir dir;
    QFile file(dir.filePath("catalog.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"app_id": 42, "last_version": "3.1",
        "users": [{"id": 7, "first_name": "Solo", "last_name": "Tester", "login": "solo", "password": "pw",
                   "tracks": [{"id": 70, "artist": "A", "title": "B", "duration": 19, "kbps": 64}]}]})");
    file.close();
    TBSandbox sandbox;
    QVERIFY(sandbox.start({"--catalog", file.fileName()}));
    QCOMPARE(sandbox.appId(), QString("42"));
    QCOMPARE(sandbox.fetch("GET", sandbox.url("/lastversion.php")).json().value("lastVersion").toString(),
             QString("3.1"));
    QString userId;
    const QString token = sandbox.tokenFor("solo", "pw", &userId);
    QVERIFY(!token.isEmpty());
    QCOMPARE(userId, QString("7"));
    // Other tests log in as demo without naming a catalogue; here that login must fail, which
    // shows that --catalog replaces the default users instead of adding to them.
    QVERIFY(sandbox.tokenFor("demo", "demo").isEmpty());
    const QJsonObject answer = sandbox.api("audio.get", {{"v", "5.24"}, {"access_token", token}});
    QCOMPARE(answer.value("response").toObject().value("count").toInt(), 1);
}

void TestSandboxCli::audioClient_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("userAgent"); // empty: the HTTP client's own
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("error");
    const QByteArray agent = "Agent/1 (test)";
    QTest::newRow("the client asked for") << "audio.get" << agent << "5.100" << 0;
    QTest::newRow("a newer version") << "audio.get" << agent << "5.131" << 0;
    // The minor 0 is below 100, but the higher major decides.
    QTest::newRow("a newer major version") << "audio.get" << agent << "6.0" << 0;
    QTest::newRow("minor compared as a number") << "audio.get" << agent << "5.1000" << 0;
    // This row catches a wrong comparison: as text or as a decimal fraction 5.99 is above 5.100,
    // but as a minor number 99 is below 100.
    QTest::newRow("older by its minor") << "audio.get" << agent << "5.99" << 3;
    QTest::newRow("the old default") << "audio.get" << agent << "5.24" << 3;
    // The reverse of 6.0: a minor of 200 does not make up for the lower major.
    QTest::newRow("an older major") << "audio.get" << agent << "4.200" << 3;
    QTest::newRow("not a version") << "audio.get" << agent << "latest" << 3;
    QTest::newRow("another agent") << "audio.get" << QByteArray("Agent/2 (test)") << "5.131" << 3;
    QTest::newRow("agent compared exactly") << "audio.get" << QByteArray("agent/1 (test)") << "5.131" << 3;
    QTest::newRow("no agent of ours") << "audio.get" << QByteArray() << "5.131" << 3;
    QTest::newRow("every audio method") << "audio.search" << QByteArray() << "5.131" << 3;
    // Neither the agent nor the version meets the demand, yet the call succeeds, so the demand
    // must not reach beyond the audio methods.
    QTest::newRow("other methods answer anyone") << "users.get" << QByteArray() << "5.24" << 0;
    // An empty version makes audioClient() leave out the v parameter altogether.
    QTest::newRow("a missing version stays error 8") << "audio.get" << agent << "" << 8;
}

void TestSandboxCli::audioClient() {
    QFETCH(QString, method);
    QFETCH(QByteArray, userAgent);
    QFETCH(QString, version);
    QFETCH(int, error);
    // One sandbox for every row, demanding the client of the first row.
    if (!m_audioSandbox) {
        m_audioSandbox = std::make_unique<TBSandbox>();
        QVERIFY(
            m_audioSandbox->start({"--require-user-agent", "Agent/1 (test)", "--min-api-version", "5.100"}));
        m_audioToken = m_audioSandbox->tokenFor("demo", "demo");
    }
    // This stands outside the block above on purpose: if the start or login fails in the first
    // row, the sandbox pointer is already set and later rows skip the block, so they have to stop
    // here.
    QVERIFY(!m_audioToken.isEmpty());
    TBSandbox *sandbox = m_audioSandbox.get();
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!userAgent.isEmpty())
        headers.append({"User-Agent", userAgent});
    // One body serves the whole table: q is for audio.search and user_ids for users.get.
    QByteArray body = "q=rock&user_ids=1001&access_token=" + m_audioToken.toUtf8();
    if (!version.isEmpty())
        body += "&v=" + version.toUtf8();
    const QJsonObject answer =
        sandbox->fetch("POST", sandbox->url("/method/" + method), headers, body).json();
    // A missing error object reads as 0, so 0 in the table means no error; the last branch then
    // makes sure that a response really came.
    QCOMPARE(answer.value("error").toObject().value("error_code").toInt(), error);
    if (error == 3)
        QCOMPARE(answer.value("error").toObject().value("error_msg").toString(),
                 QString("Unknown method passed"));
    else if (!error)
        QVERIFY(answer.contains("response"));
}

void TestSandboxCli::concurrentStartsShareTheCache() {
    QTemporaryDir dir;
    QFile file(dir.filePath("catalog.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"app_id": 1, "users": [{"id": 1, "login": "a", "password": "a", "tracks": [
        {"id": 1, "artist": "A", "title": "B", "duration": 7, "kbps": 160},
        {"id": 2, "artist": "C", "title": "D", "duration": 9, "kbps": 256}]}]})");
    file.close();
    // Two sandboxes making the same files into one empty folder at the same time.
    const QString cache = dir.filePath("cache");
    // Both processes are started before either is waited for, so that their work on the cache can
    // overlap.
    QList<QProcess *> processes;
    for (int i = 0; i < 2; ++i) {
        // The test object owns the process, so one left running by a failed check is killed when
        // that object is destroyed.
        auto *process = new QProcess(this);
        // The data folders differ (data0 and data1), which leaves the audio cache as the one
        // folder the two share.
        process->start(QString::fromUtf8(TestEnv::sandboxBinary),
                       {"--port", "0", "--data", dir.filePath(QString("data%1").arg(i)), "--audio-cache",
                        cache, "--catalog", file.fileName()});
        QVERIFY(process->waitForStarted());
        processes.append(process);
    }
    for (QProcess *process : processes) {
        // A process that dies early also ends the wait; the next check then fails on an empty line
        // instead of after a full minute.
        QTRY_VERIFY_WITH_TIMEOUT(process->canReadLine() || process->state() != QProcess::Running, 60000);
        QVERIFY(process->readLine().startsWith("http://127.0.0.1:"));
        process->terminate();
        process->waitForFinished();
    }
    // The folder is listed after both processes were told to end and waited for, so a file still
    // being written is not mistaken for a leftover.
    const QStringList files = QDir(cache).entryList(QDir::Files);
    QCOMPARE(files.size(), 2); // no temporary leftovers
    for (const QString &name : files) {
        // The file name carries the bitrate and the duration, which tells the two tracks apart.
        const qint64 kbps = name.contains("b160") ? 160 : 256;
        const qint64 seconds = name.contains("d7") ? 7 : 9;
        // 160 kbps for 7 seconds are 140000 bytes: 20000 a second, 160 kbps, a multiple of 32. One
        // byte less gives 19999 a second and 159 kbps, which rounds down to 128 and fails, so a
        // file cut short is noticed.
        QVERIFY(((QFileInfo(QDir(cache).filePath(name)).size() / seconds) * 8 / 1000 / 32) * 32 ==
                kbps / 32 * 32);
    }
}

// A QCoreApplication is enough here: processes and sockets need an event loop but no display.
QTEST_GUILESS_MAIN(TestSandboxCli)
#include "tst_sandbox_cli.moc"
