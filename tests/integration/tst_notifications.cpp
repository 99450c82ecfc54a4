/*
 * Sends notices through the desktop notification client and compares them with the Notify calls a
 * recording server receives over a private D-Bus session bus. The bus is started once, with one
 * named connection for the server and another for the client, so that the two talk over the bus as
 * separate programs would. A new server is registered before each test and destroyed after it, and
 * each test makes its own client, so neither recorded calls nor group ids carry over. Sending does
 * not wait for delivery: a test first waits for the server's record or the client's shown and
 * failed signals, then compares.
 */
#include "TBPrivateBus.h"

#include "platform/TBDesktopNotifications.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>

// The client of the desktop's notification service on a private session bus, against a stand-in
// server that records every Notify call.
class TestNotifications : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void noticeReachesTheServer();
    void noticesOfAGroupReplaceEachOther();
    void waitingNoticesOfAGroupCollapseToTheNewest();
    void bodyIsEscapedOnlyForAMarkupServer_data();
    void bodyIsEscapedOnlyForAMarkupServer();
    void withoutAServiceNothingHappensUntilOneStarts();
    void withoutABus();

private:
    TBPrivateBus m_bus;
    // QDBusConnection has no default constructor, so both connections start with a name and are
    // replaced in initTestCase() once the bus runs.
    QDBusConnection m_serverBus{QString()};
    QDBusConnection m_clientBus{QString()};
    std::unique_ptr<TBNotificationServer> m_server;
};

void TestNotifications::initTestCase() {
    QVERIFY2(m_bus.start(), "dbus-daemon could not be started");
    m_serverBus = m_bus.connect(QStringLiteral("tb-notify-server"));
    m_clientBus = m_bus.connect(QStringLiteral("tb-notify-client"));
    QVERIFY(m_serverBus.isConnected());
    QVERIFY(m_clientBus.isConnected());
}

void TestNotifications::init() {
    m_server = std::make_unique<TBNotificationServer>();
    QVERIFY(m_server->registerOn(m_serverBus));
}

void TestNotifications::cleanup() {
    m_server.reset();
}

void TestNotifications::noticeReachesTheServer() {
    TBDesktopNotifications client(m_clientBus);
    QSignalSpy shown(&client, &TBDesktopNotifications::shown);
    // In order: the summary, the body, a picture's local path and the group. The group is the key
    // under which lastId() later finds the server's id.
    client.show({QStringLiteral("Song?"), QStringLiteral("Rock/Pop"), QStringLiteral("/tmp/covers/a b.png"),
                 QStringLiteral("track")});
    QTRY_COMPARE_WITH_TIMEOUT(m_server->calls.size(), 1, 10000);
    const TBNotificationServer::Call call = m_server->calls.first();
    QCOMPARE(call.appName, QStringLiteral("Tunebox"));
    QCOMPARE(call.appIcon, QStringLiteral("tunebox"));
    QCOMPARE(call.summary, QStringLiteral("Song?"));
    QCOMPARE(call.body, QStringLiteral("Rock/Pop"));
    QCOMPARE(call.replacesId, 0u);
    QCOMPARE(call.actions, QStringList());
    // -1 leaves the time on screen to the server's own settings.
    QCOMPARE(call.expireTimeout, -1);
    // The hint is a URL, not the path given to show(), so the space in "a b.png" must arrive as
    // %20.
    QCOMPARE(call.hints.value(QStringLiteral("image-path")).toString(),
             QStringLiteral("file:///tmp/covers/a%20b.png"));
    QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("tunebox"));
    // The server records the call before its reply is back at the client. The id is in that reply,
    // so lastId() may only be compared after shown.
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 10000);
    QCOMPARE(client.lastId(QStringLiteral("track")), call.id);

    // Without a picture the application's icon stands alone.
    client.show({QStringLiteral("T"), QStringLiteral("A"), QString(), QString()});
    QTRY_COMPARE_WITH_TIMEOUT(m_server->calls.size(), 2, 10000);
    QVERIFY(!m_server->calls.last().hints.contains(QStringLiteral("image-path")));
}

// A replacement needs the id from the reply to the notice before it, hence the wait for shown
// after each show(). "Three" still names the first call's id because a replacing notice keeps the
// id it replaces.
void TestNotifications::noticesOfAGroupReplaceEachOther() {
    TBDesktopNotifications client(m_clientBus);
    QSignalSpy shown(&client, &TBDesktopNotifications::shown);
    client.show({QStringLiteral("One"), QString(), QString(), QStringLiteral("track")});
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 10000);
    client.show({QStringLiteral("Standalone"), QString(), QString(), QString()});
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 10000);
    client.show({QStringLiteral("Two"), QString(), QString(), QStringLiteral("track")});
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 3, 10000);
    client.show({QStringLiteral("Three"), QString(), QString(), QStringLiteral("track")});
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 4, 10000);

    const QList<TBNotificationServer::Call> &calls = m_server->calls;
    QCOMPARE(calls.size(), 4);
    QCOMPARE(calls.at(0).replacesId, 0u);
    QCOMPARE(calls.at(1).replacesId, 0u); // a notice of no group replaces nothing
    QVERIFY(calls.at(1).id != calls.at(0).id);
    QCOMPARE(calls.at(2).replacesId, calls.at(0).id);
    QCOMPARE(calls.at(3).replacesId, calls.at(0).id);
}

// A goes out at once. B, C and D find its id still unknown, so they wait, each taking the place of
// the one before. When A is answered only D is left, and it replaces A: four notices, two calls.
void TestNotifications::waitingNoticesOfAGroupCollapseToTheNewest() {
    TBDesktopNotifications client(m_clientBus);
    QSignalSpy shown(&client, &TBDesktopNotifications::shown);
    // All four are made before the server has answered anything.
    for (const char *title : {"A", "B", "C", "D"})
        client.show({QString::fromLatin1(title), QString(), QString(), QStringLiteral("track")});
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 10000);
    // Given time, nothing more arrives.
    client.show({QStringLiteral("probe"), QString(), QString(), QString()});
    // Messages of one connection arrive in order, so a B or C sent before the probe would be on
    // record by now and the count of calls below would be above 3.
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 3, 10000);

    const QList<TBNotificationServer::Call> &calls = m_server->calls;
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(0).summary, QStringLiteral("A"));
    QCOMPARE(calls.at(1).summary, QStringLiteral("D"));
    QCOMPARE(calls.at(1).replacesId, calls.at(0).id);
}

void TestNotifications::bodyIsEscapedOnlyForAMarkupServer_data() {
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    const QStringList plain{QStringLiteral("body")};
    const QStringList markup{QStringLiteral("body"), QStringLiteral("body-markup")};
    QTest::newRow("markup") << markup << QStringLiteral("Salt &amp; Pepper &lt;Trio&gt;");
    QTest::newRow("plain") << plain << QStringLiteral("Salt & Pepper <Trio>");
}

void TestNotifications::bodyIsEscapedOnlyForAMarkupServer() {
    QFETCH(QStringList, capabilities);
    // init() has already registered a server with default capabilities; it has to give way to one
    // with the row's.
    m_server.reset();
    m_server = std::make_unique<TBNotificationServer>(capabilities);
    QVERIFY(m_server->registerOn(m_serverBus));

    TBDesktopNotifications client(m_clientBus);
    client.show({QStringLiteral("<b>Title</b> & more"), QStringLiteral("Salt & Pepper <Trio>"), QString(),
                 QString()});
    QTRY_COMPARE_WITH_TIMEOUT(m_server->calls.size(), 1, 10000);
    // QTEST compares with the row's "body" column: the same input arrives as
    // "&amp;lt;Trio&amp;gt;" at a server that lists body-markup and as typed at one that does not.
    QTEST(m_server->calls.first().body, "body");
    // The summary is never markup.
    QCOMPARE(m_server->calls.first().summary, QStringLiteral("<b>Title</b> & more"));
}

void TestNotifications::withoutAServiceNothingHappensUntilOneStarts() {
    // The object stays alive and only leaves the bus. Its record therefore spans the whole test,
    // and the single call counted at the end shows that neither lost notice reached it.
    m_server->unregister();
    TBDesktopNotifications client(m_clientBus);
    QSignalSpy failed(&client, &TBDesktopNotifications::failed);
    QSignalSpy shown(&client, &TBDesktopNotifications::shown);
    client.show({QStringLiteral("Lost"), QString(), QString(), QStringLiteral("track")});
    client.show({QStringLiteral("Lost too"), QString(), QString(), QStringLiteral("track")});
    // Two notices of one group must give two failures: a failed call may not leave its group
    // waiting for an id that never comes.
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 2, 10000);
    QCOMPARE(shown.size(), 0);

    // A server that starts later gets the next notice, as a new one.
    QVERIFY(m_server->registerOn(m_serverBus));
    client.show({QStringLiteral("Found"), QString(), QString(), QStringLiteral("track")});
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 10000);
    QCOMPARE(m_server->calls.size(), 1);
    QCOMPARE(m_server->calls.first().summary, QStringLiteral("Found"));
    // The failed notices left no id behind for "track", so there is nothing to replace.
    QCOMPARE(m_server->calls.first().replacesId, 0u);
}

void TestNotifications::withoutABus() {
    TBDesktopNotifications client(QDBusConnection(QStringLiteral("tb-no-such-bus")));
    QSignalSpy failed(&client, &TBDesktopNotifications::failed);
    client.show({QStringLiteral("Nowhere"), QString(), QString(), QString()});
    // Compared without waiting: with no connection the failure has to be signalled from within
    // show() itself.
    QCOMPARE(failed.size(), 1);
}

QTEST_GUILESS_MAIN(TestNotifications)
#include "tst_notifications.moc"
