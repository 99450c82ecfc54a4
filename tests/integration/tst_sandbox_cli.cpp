#include "TBSandbox.h"
#include "TestEnv.h"

#include <QJsonArray>
#include <QProcess>
#include <QtTest>

// The command line of tunebox-sandbox: help, refused arguments, --tracks and --catalog.
class TestSandboxCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void help();
    void refusedArguments_data();
    void refusedArguments();
    void generatedTracks();
    void generatedTracksAfterTheOldestDate();
    void ownCatalogue();
    void concurrentStartsShareTheCache();

private:
    static int run(const QStringList &args, QByteArray *out, QByteArray *err);
};

int TestSandboxCli::run(const QStringList &args, QByteArray *out, QByteArray *err) {
    QProcess process;
    process.start(QString::fromUtf8(TestEnv::sandboxBinary), args);
    if (!process.waitForFinished(60000))
        return -1;
    *out = process.readAllStandardOutput();
    *err = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TestSandboxCli::help() {
    QByteArray out;
    QByteArray err;
    QCOMPARE(run({"--help"}, &out, &err), 0);
    for (const char *word :
         {"--port", "--data", "--catalog", "--log", "--tracks", "--fault", "--drop-after", "--ignore-range",
          "--no-content-length", "--vk-error", "--drip", "--delivery", "/__control", "demo"})
        QVERIFY2(out.contains(word), word);
}

void TestSandboxCli::refusedArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no data folder") << QStringList{"--port", "0"};
    QTest::newRow("bad port") << QStringList{"--port", "http", "--data", "/tmp"};
    QTest::newRow("too many tracks") << QStringList{"--port", "0", "--data", "/tmp", "--tracks", "10001"};
    QTest::newRow("unknown option") << QStringList{"--port", "0", "--data", "/tmp", "--colour"};
    QTest::newRow("fault not JSON") << QStringList{"--port", "0", "--data", "/tmp", "--fault", "drop"};
    QTest::newRow("fault without value")
        << QStringList{"--port", "0", "--data", "/tmp", "--delay", "/audio/*"};
    QTest::newRow("fault with unknown key")
        << QStringList{"--port", "0", "--data", "/tmp", "--fault", R"({"path": "*", "explode": true})"};
    QTest::newRow("unknown delivery") << QStringList{"--port", "0", "--data", "/tmp", "--delivery", "dash"};
    QTest::newRow("missing catalogue")
        << QStringList{"--port", "0", "--data", "/tmp", "--catalog", "/nonexistent.json"};
}

void TestSandboxCli::refusedArguments() {
    QFETCH(QStringList, args);
    QByteArray out;
    QByteArray err;
    QCOMPARE(run(args, &out, &err), 2);
    QVERIFY(out.isEmpty()); // no address: nothing was served
    QVERIFY(err.startsWith("tunebox-sandbox: "));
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
    QCOMPARE(response.value("count").toInt(), 6000);
    // Every 17th is withheld, in the catalogue's tracks and the generated ones alike.
    QCOMPARE(response.value("items").toArray().size(), 6000 - 6000 / 17);
    const QJsonObject last = response.value("items").toArray().last().toObject();
    const auto head = sandbox.fetch("HEAD", QUrl(last.value("url").toString()));
    QCOMPARE(head.status, 200);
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
    const qint64 own = items.at(0).toObject().value("date").toInteger();
    QCOMPARE(own, Q_INT64_C(-9223372036854775807));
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
    QVERIFY(sandbox.tokenFor("demo", "demo").isEmpty());
    const QJsonObject answer = sandbox.api("audio.get", {{"v", "5.24"}, {"access_token", token}});
    QCOMPARE(answer.value("response").toObject().value("count").toInt(), 1);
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
    QList<QProcess *> processes;
    for (int i = 0; i < 2; ++i) {
        auto *process = new QProcess(this);
        process->start(QString::fromUtf8(TestEnv::sandboxBinary),
                       {"--port", "0", "--data", dir.filePath(QString("data%1").arg(i)), "--audio-cache",
                        cache, "--catalog", file.fileName()});
        QVERIFY(process->waitForStarted());
        processes.append(process);
    }
    for (QProcess *process : processes) {
        QTRY_VERIFY_WITH_TIMEOUT(process->canReadLine() || process->state() != QProcess::Running, 60000);
        QVERIFY(process->readLine().startsWith("http://127.0.0.1:"));
        process->terminate();
        process->waitForFinished();
    }
    const QStringList files = QDir(cache).entryList(QDir::Files);
    QCOMPARE(files.size(), 2); // no temporary leftovers
    for (const QString &name : files) {
        const qint64 kbps = name.contains("b160") ? 160 : 256;
        const qint64 seconds = name.contains("d7") ? 7 : 9;
        QVERIFY(((QFileInfo(QDir(cache).filePath(name)).size() / seconds) * 8 / 1000 / 32) * 32 ==
                kbps / 32 * 32);
    }
}

QTEST_GUILESS_MAIN(TestSandboxCli)
#include "tst_sandbox_cli.moc"
