/*
 * Tests the global hot keys F7, F8 and F9 along both ways they can be had: key grabs on an X
 * server and the desktop portal's shortcuts. For the portal, a private bus carries an object that
 * answers on its own thread, and the tests wait in the event loop for the signals that follow. For
 * X, one connection opened before the tests is handed to the hot keys, real key presses come from
 * xdotool, and those tests are skipped without a display. Texts and D-Bus types are set up in
 * main() before a test runs.
 */
#include "TBPrivateBus.h"

#include "core/TBTranslations.h"
#include "platform/TBHotKeys.h"
#include "platform/TBPortalShortcuts.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

} // namespace

// The desktop portal's GlobalShortcuts, a stand-in on the test's own bus. CreateSession and
// BindShortcuts answer as the real portal does: the method returns the Request object's path and
// the outcome follows as that object's Response signal, with the code the test chose (0 granted,
// 1 the user said no, 2 failed). The bound shortcuts are recorded; activate() sends Activated for
// the session. It answers on a thread of its own, since the program asks it with blocking calls.
class StandInPortal : public QDBusVirtualObject {
    Q_OBJECT
public:
    // Response codes for the two steps. Both default to 0, granted, so a test names just the step
    // that should fail.
    struct Outcome {
        uint session = 0;
        uint bind = 0;
    };

    StandInPortal(Outcome outcome) : m_outcome(outcome) {}

    // Empty, as nothing here relies on introspection; calls are recognised by interface and member
    // name alone.
    QString introspect(const QString &) const override { return {}; }

    // Runs on the portal's thread for the portal path and the paths below it. Returning true means
    // a reply has been sent; on false QtDBus answers the caller with an error.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        const QString member = message.member();
        // Whatever property is asked for, the answer is the number 1. It is wrapped in a
        // QDBusVariant because Properties.Get returns a variant.
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == "Get") {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.portal.Session") && member == "Close") {
            connection.send(message.createReply());
            const QMutexLocker lock(&m_mutex);
            // Recorded after the reply has gone out, so the caller can carry on before the path is
            // in the list. Tests therefore wait for closed() instead of reading it once.
            m_closed.append(message.path());
            return true;
        }
        if (message.interface() != shortcutsInterface)
            return false;
        // Turns the caller's unique bus name into the form used in object paths, where colons and
        // dots are not allowed: ":1.42" becomes "1_42".
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        const QList<QVariant> arguments = message.arguments();
        if (member == QLatin1String("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(0));
            // Built from the caller's name and the token it chose, for example
            // /org/freedesktop/portal/desktop/session/1_42/abc.
            const QString session = portalPath + QStringLiteral("/session/") + sender + u'/' +
                                    options.value(QStringLiteral("session_handle_token")).toString();
            respond(message, connection, options.value(QStringLiteral("handle_token")).toString(),
                    m_outcome.session, {{QStringLiteral("session_handle"), session}});
            const QMutexLocker lock(&m_mutex);
            // Set after the response is sent, yet in time for the tests: calls are handled one
            // after another on this thread, so it is stored before BindShortcuts is looked at.
            m_session = session;
            return true;
        }
        if (member == QLatin1String("BindShortcuts")) {
            QList<TBPortalShortcutEntry> entries;
            // The arguments are session, shortcuts, parent window and options, hence index 1 here
            // and index 3 below. The list arrives still marshalled and is unpacked by streaming it
            // out.
            arguments.value(1).value<QDBusArgument>() >> entries;
            {
                const QMutexLocker lock(&m_mutex);
                // Each bind replaces the record of the one before. It is complete before the
                // response goes out, so a test that has seen the shortcuts bound can read it at
                // once.
                m_bound.clear();
                for (const TBPortalShortcutEntry &entry : std::as_const(entries))
                    m_bound.append(entry.id + u'=' +
                                   entry.options.value(QStringLiteral("preferred_trigger")).toString());
            }
            const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(3));
            respond(message, connection, options.value(QStringLiteral("handle_token")).toString(),
                    m_outcome.bind, {});
            return true;
        }
        return false;
    }

    // This getter and the two after it are called from the test's thread while the portal's thread
    // may be writing, so they return a copy made under the lock.
    QStringList bound() const {
        const QMutexLocker lock(&m_mutex);
        return m_bound;
    }
    QString session() const {
        const QMutexLocker lock(&m_mutex);
        return m_session;
    }
    QStringList closed() const {
        const QMutexLocker lock(&m_mutex);
        return m_closed;
    }

private:
    // Sends the method's reply first and the Response signal second. The signal's path follows
    // from the caller's own name and token, so a caller can work it out and subscribe before it
    // makes the call.
    void respond(const QDBusMessage &call, const QDBusConnection &connection, const QString &token,
                 uint response, const QVariantMap &results) {
        QString sender = call.service().mid(1);
        sender.replace(u'.', u'_');
        const QString request = portalPath + QStringLiteral("/request/") + sender + u'/' + token;
        connection.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage signal = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        // The types matter: the signal carries an unsigned number and a map, and a receiver
        // connected for that signature would not get one with a signed number.
        signal << response << results;
        connection.send(signal);
    }

    // Constant after construction, so it can be read without the lock; the members below the mutex
    // are guarded by it.
    const Outcome m_outcome;
    mutable QMutex m_mutex;
    QStringList m_bound;
    QString m_session;
    QStringList m_closed;
};

// A private bus with the stand-in portal on it (when `present`), answering from its own thread.
class PortalBus {
public:
    // On any failure m_ready stays false, and the tests check isReady() before going on.
    explicit PortalBus(StandInPortal::Outcome outcome, bool present = true) : m_portal(outcome) {
        if (!m_bus.start())
            return;
        m_client = m_bus.connect(QStringLiteral("tb-hotkeys-client"));
        // Without a portal the bus still runs, so a client finds a working bus on which nobody
        // owns the portal's name.
        if (!present) {
            m_ready = m_client.isConnected();
            return;
        }
        // The hot keys make blocking calls from the test's thread. With the portal on that thread
        // too, it could not answer until the call had timed out.
        m_portal.moveToThread(&m_thread);
        m_thread.start();
        m_service = m_bus.connect(QStringLiteral("tb-hotkeys-portal"));
        // Registration runs on the portal's thread while this one waits, so m_ready is settled
        // when the constructor returns. The thread must already be running, or the wait would not
        // end.
        QMetaObject::invokeMethod(
            &m_portal,
            [this] {
                // The object is registered before the name, so whoever sees the name finds
                // something that answers. SubPath lets the same object take Close calls on session
                // paths below its own.
                m_ready = m_service.registerVirtualObject(portalPath, &m_portal, QDBusConnection::SubPath) &&
                          m_service.registerService(portalService);
            },
            Qt::BlockingQueuedConnection);
    }
    ~PortalBus() {
        // The thread runs just when a portal was put on the bus; otherwise there is nothing to
        // unregister.
        if (m_thread.isRunning()) {
            // Unregistering on the portal's own thread means no call is being handled at that
            // moment. The thread is then ended and waited for, because destroying a running
            // QThread aborts the program, and the bus goes last.
            QMetaObject::invokeMethod(
                &m_portal,
                [this] { m_service.unregisterObject(portalPath, QDBusConnection::UnregisterTree); },
                Qt::BlockingQueuedConnection);
            m_thread.quit();
            m_thread.wait();
        }
        m_bus.stop();
    }

    bool isReady() const { return m_ready; }
    QDBusConnection client() const { return m_client; }
    StandInPortal &portal() { return m_portal; }
    // The portal's Activated signal for this session (the portal's own, or another).
    void activate(const QString &id, const QString &session) {
        QDBusMessage signal =
            QDBusMessage::createSignal(portalPath, shortcutsInterface, QStringLiteral("Activated"));
        // The order is session path, shortcut id, timestamp and options. The receiver tells its
        // own activations from others by the session path.
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0) << QVariantMap();
        m_service.send(signal);
    }

private:
    TBPrivateBus m_bus;
    QThread m_thread;
    StandInPortal m_portal;
    // QDBusConnection has no default constructor; an empty name gives an unconnected one until the
    // constructor body assigns the real connection.
    QDBusConnection m_client{QString()};
    QDBusConnection m_service{QString()};
    bool m_ready = false;
};

// Real key grabs on the X server named by $DISPLAY (Xvfb in the test run),
// pressed with xdotool. The application itself runs offscreen, so the test
// hands the hot keys an X connection of its own.
class TestHotKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutX11ConnectionOnlyLogs();
    void portalActivationsAct();
    void portalThatDoesNotServe_data();
    void portalThatDoesNotServe();
    // QtTest calls this before the first test wherever it is declared, so the connection also
    // exists for tests listed above it.
    void initTestCase();
    void cleanupTestCase();
    void keysReachTheirActions();
    void lockKeysDoNotGetInTheWay();
    void otherModifiersAreNotOurs();
    void turningOffReleasesTheKeys();
    void heldKeysAreToldAndThePortalIsTried();

private:
    static bool press(const QStringList &keys);
    // Stays null without a usable X server, and the tests that need one skip themselves on that.
    xcb_connection_t *m_connection = nullptr;
    int m_screen = 0;
};

// Presses and releases each argument in turn; "shift+F8" is one combination. The call blocks
// without running the event loop, so the signals it causes are seen in a later wait(). False also
// covers a missing xdotool, a crash and a timeout.
bool TestHotKeys::press(const QStringList &keys) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
}

void TestHotKeys::withoutX11ConnectionOnlyLogs() {
    // Under the offscreen platform there is no X11 connection of the
    // application: registering must say so and change nothing.
    TBHotKeys keys;
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral("^Global hot keys could not be registered")));
    // The return value is the state reached, not whether the call worked, so turning the keys off
    // is expected to give false as well.
    QVERIFY(!keys.turnGlobalHotKeysTo(true));
    QVERIFY(!keys.isRegistered());
    QVERIFY(!keys.turnGlobalHotKeysTo(false));
}

void TestHotKeys::portalActivationsAct() {
    // No X11 connection: the portal binds F7, F8 and F9, and its Activated
    // signals for our session drive previous, play/pause and next.
    PortalBus bus({0, 0});
    QVERIFY(bus.isReady());
    TBHotKeys keys;
    // The bus has to be handed over before the keys are turned on, since that is when the portal
    // is asked.
    keys.usePortalBus(bus.client());
    QSignalSpy status(&keys, &TBHotKeys::statusChanged);
    QVERIFY(keys.turnGlobalHotKeysTo(true));
    // The portal's answers come as signals through the event loop, so the bound state is waited
    // for.
    QTRY_COMPARE_WITH_TIMEOUT(keys.status(), TBHotKeys::Status::PortalBound, 10000);
    QCOMPARE(bus.portal().bound(), (QStringList{QStringLiteral("previous=F7"), QStringLiteral("playpause=F8"),
                                                QStringLiteral("next=F9")}));
    // No text is shown when all three keys work.
    QCOMPARE(keys.statusText(), QString());

    QSignalSpy activated(&keys, &TBHotKeys::activated);
    QSignalSpy previous(&keys, &TBHotKeys::previousTrack);
    QSignalSpy playPause(&keys, &TBHotKeys::playPause);
    QSignalSpy next(&keys, &TBHotKeys::nextTrack);
    // Another program's session is not ours; signals arrive in order.
    bus.activate(QStringLiteral("next"), portalPath + QStringLiteral("/session/other/1"));
    bus.activate(QStringLiteral("previous"), bus.portal().session());
    bus.activate(QStringLiteral("playpause"), bus.portal().session());
    bus.activate(QStringLiteral("next"), bus.portal().session());
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 3, 10000);
    QCOMPARE(activated.at(0).constFirst().value<TBHotKeys::Action>(), TBHotKeys::Action::PreviousTrack);
    QCOMPARE(activated.at(1).constFirst().value<TBHotKeys::Action>(), TBHotKeys::Action::PlayPause);
    QCOMPARE(activated.at(2).constFirst().value<TBHotKeys::Action>(), TBHotKeys::Action::NextTrack);
    // Together the three separate signals fired as often as the common one, so no action was told
    // twice.
    QCOMPARE(previous.size() + playPause.size() + next.size(), 3);

    // Off: the session is closed and activations no longer act.
    QVERIFY(!keys.turnGlobalHotKeysTo(false));
    QCOMPARE(keys.status(), TBHotKeys::Status::Off);
    // Exactly one Close, on the path of the session that was opened.
    QTRY_COMPARE_WITH_TIMEOUT(bus.portal().closed(), QStringList{bus.portal().session()}, 10000);
}

// Each row stops at another point: at the binding, at the session, or before either because nobody
// owns the portal's name. Codes for steps that are not reached have no effect.
void TestHotKeys::portalThatDoesNotServe_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<uint>("sessionResponse");
    QTest::addColumn<uint>("bindResponse");
    QTest::addColumn<TBHotKeys::Status>("status");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("the user says no to the shortcuts")
        << true << 0u << 1u << TBHotKeys::Status::PortalRefused << QByteArray("HOTKEYS_PORTAL_REFUSED");
    QTest::newRow("no session") << true << 2u << 0u << TBHotKeys::Status::PortalRefused
                                << QByteArray("HOTKEYS_PORTAL_REFUSED");
    QTest::newRow("no portal") << false << 0u << 0u << TBHotKeys::Status::Unavailable
                               << QByteArray("HOTKEYS_UNAVAILABLE");
}

void TestHotKeys::portalThatDoesNotServe() {
    QFETCH(bool, present);
    QFETCH(uint, sessionResponse);
    QFETCH(uint, bindResponse);
    QFETCH(TBHotKeys::Status, status);
    QFETCH(QByteArray, message);
    PortalBus bus({sessionResponse, bindResponse}, present);
    QVERIFY(bus.isReady());
    TBHotKeys keys;
    keys.usePortalBus(bus.client());
    // Either wording is accepted, since the rows fail at different points. QtTest fails the test
    // if neither is logged.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                        "^Global hot keys (could not be registered|were not bound)")));
    // The result is not checked here, as a refusal arrives later by signal; the status reached
    // afterwards is what counts.
    keys.turnGlobalHotKeysTo(true);
    QTRY_COMPARE_WITH_TIMEOUT(keys.status(), status, 10000);
    QVERIFY(!keys.isRegistered());
    // The options window shows this text under the switch.
    QCOMPARE(keys.statusText(), tbText(message.constData()));
    // Guards the comparison above, which two empty strings would also pass.
    QVERIFY(!keys.statusText().isEmpty());
}

// Without a display this leaves the connection null and does not fail, so the portal tests run on
// a machine that has no X server.
void TestHotKeys::initTestCase() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    m_connection = xcb_connect(nullptr, &m_screen);
    // xcb_connect() returns an object even when it fails, so the error has to be asked for, and
    // the failed connection still has to be released with xcb_disconnect().
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
}

void TestHotKeys::cleanupTestCase() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

void TestHotKeys::keysReachTheirActions() {
    if (!m_connection)
        QSKIP("no X display");
    TBHotKeys keys;
    keys.useConnection(m_connection, m_screen);
    QVERIFY(keys.turnGlobalHotKeysTo(true));
    QSignalSpy previous(&keys, &TBHotKeys::previousTrack);
    QSignalSpy playPause(&keys, &TBHotKeys::playPause);
    QSignalSpy next(&keys, &TBHotKeys::nextTrack);

    // Each press is followed by a wait for its own signal, so a key tied to the wrong action fails
    // at that key. The counts at the end show that none fired twice.
    QVERIFY(press({QStringLiteral("F8")}));
    QVERIFY(playPause.wait(5000));
    QVERIFY(press({QStringLiteral("F7")}));
    QVERIFY(previous.wait(5000));
    QVERIFY(press({QStringLiteral("F9")}));
    QVERIFY(next.wait(5000));
    QCOMPARE(playPause.count(), 1);
    QCOMPARE(previous.count(), 1);
    QCOMPARE(next.count(), 1);
}

// X matches a grab against the exact modifier state, and NumLock and CapsLock are part of it. A
// grab of plain F8 alone would miss the key whenever a lock is on.
void TestHotKeys::lockKeysDoNotGetInTheWay() {
    if (!m_connection)
        QSKIP("no X display");
    TBHotKeys keys;
    keys.useConnection(m_connection, m_screen);
    QVERIFY(keys.turnGlobalHotKeysTo(true));
    QSignalSpy playPause(&keys, &TBHotKeys::playPause);
    // NumLock, then CapsLock as well, switched on and back off around F8.
    QVERIFY(press({QStringLiteral("Num_Lock"), QStringLiteral("F8")}));
    QVERIFY(playPause.wait(5000));
    // NumLock is still on from the press before, so this F8 comes with both locks set.
    QVERIFY(press({QStringLiteral("Caps_Lock"), QStringLiteral("F8")}));
    QTRY_COMPARE_WITH_TIMEOUT(playPause.count(), 2, 5000);
    // Lock state belongs to the X server, not to this test, so both are switched off again for the
    // tests that follow.
    QVERIFY(press({QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")}));
}

// The counterpart to the lock keys: combinations with Shift or Ctrl belong to other programs and
// must not trigger play/pause.
void TestHotKeys::otherModifiersAreNotOurs() {
    if (!m_connection)
        QSKIP("no X display");
    TBHotKeys keys;
    keys.useConnection(m_connection, m_screen);
    QVERIFY(keys.turnGlobalHotKeysTo(true));
    QSignalSpy playPause(&keys, &TBHotKeys::playPause);
    QSignalSpy next(&keys, &TBHotKeys::nextTrack);
    // Events arrive in order: once F9 is seen, shift+F8 has been passed over.
    QVERIFY(press({QStringLiteral("shift+F8"), QStringLiteral("ctrl+F8"), QStringLiteral("F9")}));
    QVERIFY(next.wait(5000));
    QCOMPARE(playPause.count(), 0);
}

void TestHotKeys::turningOffReleasesTheKeys() {
    if (!m_connection)
        QSKIP("no X display");
    int screen = 0;
    // A second connection plays the other program. X refuses a grab held by a different client,
    // but not one repeated by the same client, so a shared connection would show no conflict.
    xcb_connection_t *other = xcb_connect(nullptr, &screen);
    QVERIFY(!xcb_connection_has_error(other));
    {
        TBHotKeys first;
        first.useConnection(m_connection, m_screen);
        QVERIFY(first.turnGlobalHotKeysTo(true));

        // Another program cannot have the keys while they are held.
        TBHotKeys second;
        second.useConnection(other, screen);
        for (const char *key : {"F7", "F8", "F9"})
            QTest::ignoreMessage(QtInfoMsg, QStringLiteral("Global hot key %1 is held by another program")
                                                .arg(QLatin1String(key))
                                                .toUtf8()
                                                .constData());
        // All three keys are refused, each with its own message, so nothing is registered and the
        // result is false.
        QVERIFY(!second.turnGlobalHotKeysTo(true));

        QVERIFY(!first.turnGlobalHotKeysTo(false));
        // The same object tries again and now gets the keys, which shows that turning the first
        // one off really gave them back to the server.
        QVERIFY(second.turnGlobalHotKeysTo(true));
        QSignalSpy playPause(&second, &TBHotKeys::playPause);
        QSignalSpy firstPlayPause(&first, &TBHotKeys::playPause);
        QVERIFY(press({QStringLiteral("F8")}));
        QVERIFY(playPause.wait(5000));
        // The press must reach the new holder alone.
        QCOMPARE(firstPlayPause.count(), 0);
    }
    // Closed after the block above, so the hot keys using this connection are destroyed before it
    // is.
    xcb_disconnect(other);
}

void TestHotKeys::heldKeysAreToldAndThePortalIsTried() {
    // Another program holds F7 to F9 on the X server: the keys say so, and
    // all three are asked of the desktop's portal instead.
    if (!m_connection)
        QSKIP("no X display");
    int screen = 0;
    xcb_connection_t *other = xcb_connect(nullptr, &screen);
    QVERIFY(!xcb_connection_has_error(other));
    {
        // Holds the keys on the second connection until the block ends, so both attempts below
        // find them taken.
        TBHotKeys holder;
        holder.useConnection(other, screen);
        QVERIFY(holder.turnGlobalHotKeysTo(true));

        PortalBus bus({0, 0});
        QVERIFY(bus.isReady());
        TBHotKeys keys;
        keys.useConnection(m_connection, m_screen);
        keys.usePortalBus(bus.client());
        for (const char *key : {"F7", "F8", "F9"})
            QTest::ignoreMessage(QtInfoMsg, QStringLiteral("Global hot key %1 is held by another program")
                                                .arg(QLatin1String(key))
                                                .toUtf8()
                                                .constData());
        // True although no key could be grabbed, because the portal has been asked for them.
        QVERIFY(keys.turnGlobalHotKeysTo(true));
        QCOMPARE(keys.heldKeys(),
                 (QStringList{QStringLiteral("F7"), QStringLiteral("F8"), QStringLiteral("F9")}));
        QTRY_COMPARE_WITH_TIMEOUT(keys.status(), TBHotKeys::Status::PortalBound, 10000);
        QCOMPARE(bus.portal().bound().size(), 3);
        // The text has two parts: which keys are held, and that the portal serves them instead.
        QCOMPARE(keys.statusText(),
                 tbFormat("HOTKEYS_HELD", "F7, F8, F9") + u' ' + tbText("HOTKEYS_HELD_PORTAL"));

        // Without a portal the held keys are told all the same.
        TBHotKeys alone;
        alone.useConnection(m_connection, m_screen);
        // An unconnected bus stands for a desktop without a portal, and keeps this object off the
        // portal set up above.
        alone.usePortalBus(QDBusConnection(QString()));
        for (const char *key : {"F7", "F8", "F9"})
            QTest::ignoreMessage(QtInfoMsg, QStringLiteral("Global hot key %1 is held by another program")
                                                .arg(QLatin1String(key))
                                                .toUtf8()
                                                .constData());
        QVERIFY(!alone.turnGlobalHotKeysTo(true));
        // The status still names the grab, though no key was won; it is the text that tells of the
        // held keys and the missing portal.
        QCOMPARE(alone.status(), TBHotKeys::Status::Grabbed);
        QCOMPARE(alone.statusText(),
                 tbFormat("HOTKEYS_HELD", "F7, F8, F9") + u' ' + tbText("HOTKEYS_NO_PORTAL"));
    }
    xcb_disconnect(other);
}

// Written out instead of using a QtTest macro because of the setup before the tests. English is
// fixed so the texts do not depend on the machine's language.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    TBTranslations::install(QLocale(QLocale::English));
    // QtDBus can pack and unpack its own types only; the entry and the list of entries must be
    // registered before a bind call carries them.
    qDBusRegisterMetaType<TBPortalShortcutEntry>();
    qDBusRegisterMetaType<QList<TBPortalShortcutEntry>>();
    TestHotKeys test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_hotkeys.moc"
