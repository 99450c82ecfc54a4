/*
 * Starts one sandbox for all its tests and checks the configuration file it leaves for the client,
 * the type and status of its web pages and the log entry of a visit. The page checks are driven by
 * the rows of pages_data(); the log test clears the shared log first, so that it counts its own
 * request only.
 */
#include "TBSandbox.h"

#include <QFile>
#include <QJsonDocument>
#include <QtTest>

// The sandbox's start-up contract and its product website.
class TestSandboxWebsite : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_sandbox.start()); }

    void writesConfiguration() {
        QFile file(m_sandbox.configPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject config = QJsonDocument::fromJson(file.readAll()).object();
        const QString base = m_sandbox.baseUrl().toString();
        QCOMPARE(m_sandbox.baseUrl().host(), QStringLiteral("127.0.0.1"));
        // Each service address must equal the sandbox's base address to the letter, so that a
        // client reading this file sends its requests here.
        QCOMPARE(config.value("API_BASE_URL").toString(), base);
        QCOMPARE(config.value("OAUTH_BASE_URL").toString(), base);
        QCOMPARE(config.value("WEBSITE_URL").toString(), base);
        // The domain stays the public one although the addresses are local.
        QCOMPARE(config.value("VK_DOMAIN").toString(), QStringLiteral("vk.com"));
        QVERIFY(config.value("APP_ID").isString());
        // The id is stored as text. toLongLong() gives 0 for text that is not a number, so this
        // rejects such a value too.
        QVERIFY(config.value("APP_ID").toString().toLongLong() > 0);
    }

    void pages_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("home") << "/" << 200 << QByteArray("text/html");
        QTest::newRow("download") << "/download/" << 200 << QByteArray("text/html");
        QTest::newRow("donate") << "/donate/" << 200 << QByteArray("text/html");
        QTest::newRow("version") << "/lastversion.php" << 200 << QByteArray("application/json");
        QTest::newRow("unknown") << "/no/such/page" << 404 << QByteArray("text/plain");
    }
    void pages() {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        const auto r = m_sandbox.fetch("GET", m_sandbox.url(path));
        QCOMPARE(r.status, status);
        // A prefix is compared, which leaves room for a charset after the type.
        QVERIFY2(r.header("Content-Type").startsWith(type), r.header("Content-Type"));
        QVERIFY(!r.body.isEmpty());
    }

    void lastVersionIsText() {
        const auto r = m_sandbox.fetch("GET", m_sandbox.url("/lastversion.php"));
        QVERIFY(r.json().value("lastVersion").isString());
        QVERIFY(!r.json().value("lastVersion").toString().isEmpty());
    }

    void requestsAreLogged() {
        m_sandbox.clearLog();
        m_sandbox.fetch("GET", m_sandbox.url("/donate/?from=test"));
        const auto lines = m_sandbox.requests();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value("method").toString(), QStringLiteral("GET"));
        // The query is split off and logged separately.
        QCOMPARE(lines.first().value("path").toString(), QStringLiteral("/donate/"));
        QCOMPARE(lines.first().value("query").toObject().value("from").toString(), QStringLiteral("test"));
    }

private:
    TBSandbox m_sandbox;
};

QTEST_GUILESS_MAIN(TestSandboxWebsite)
#include "tst_sandbox_website.moc"
