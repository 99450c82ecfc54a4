/*
 * Checks global hot keys end to end: xdotool sends key presses to an X server, and signal spies
 * confirm that TBHotKeys turns F7, F8 and F9 into its previous, play/pause and next signals. One
 * xcb connection is opened before the tests and lent to a fresh TBHotKeys in each key test. With
 * no usable display that connection stays null and the key tests skip, while the test of the
 * missing connection still runs.
 */
#include "platform/TBHotKeys.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

// Real key grabs on the X server named by $DISPLAY (Xvfb in the test run),
// pressed with xdotool. The application itself runs offscreen, so the test
// hands the hot keys an X connection of its own.
class TestHotKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs initTestCase first wherever it is declared, so this test runs after it but uses
    // neither the connection nor the display.
    void withoutX11ConnectionOnlyLogs();
    void initTestCase();
    void cleanupTestCase();
    void keysReachTheirActions();
    void lockKeysDoNotGetInTheWay();
    void otherModifiersAreNotOurs();
    void turningOffReleasesTheKeys();

private:
    static bool press(const QStringList &keys);
    xcb_connection_t *m_connection = nullptr;
    int m_screen = 0;
};

// True means xdotool ran and exited with 0 within 10 seconds. It does not mean the signal has
// arrived, so callers wait on a spy afterwards. Several keys in one call are pressed in list
// order.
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
    QVERIFY(!keys.turnGlobalHotKeysTo(true));
    QVERIFY(!keys.isRegistered());
    // Turning off is expected to return false too: the result tells whether the keys are held, not
    // whether the call worked.
    QVERIFY(!keys.turnGlobalHotKeysTo(false));
}

void TestHotKeys::initTestCase() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    m_connection = xcb_connect(nullptr, &m_screen);
    // xcb_connect reports failure through an error state, not a null pointer, and even a failed
    // connection has to be disconnected to free it.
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
    // NumLock is still on from the previous press, so this F8 arrives with both locks active.
    QVERIFY(press({QStringLiteral("Caps_Lock"), QStringLiteral("F8")}));
    QTRY_COMPARE_WITH_TIMEOUT(playPause.count(), 2, 5000);
    // Lock state lives in the X server and would otherwise carry over into the next test.
    QVERIFY(press({QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")}));
}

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
    // Key grabs conflict only between different X clients, so the second holder needs its own
    // connection.
    xcb_connection_t *other = xcb_connect(nullptr, &screen);
    QVERIFY(!xcb_connection_has_error(other));
    {
        // This scope closes before the disconnect below, so second is destroyed while its
        // connection is still open.
        TBHotKeys first;
        first.useConnection(m_connection, m_screen);
        QVERIFY(first.turnGlobalHotKeysTo(true));

        // Another program cannot have the keys while they are held.
        TBHotKeys second;
        second.useConnection(other, screen);
        // One message per key is expected: a refused F7 must not stop the attempts at F8 and F9.
        for (const char *key : {"F7", "F8", "F9"})
            QTest::ignoreMessage(QtInfoMsg, QStringLiteral("Global hot key %1 is held by another program")
                                                .arg(QLatin1String(key))
                                                .toUtf8()
                                                .constData());
        QVERIFY(!second.turnGlobalHotKeysTo(true));

        QVERIFY(!first.turnGlobalHotKeysTo(false));
        // The same object succeeds after its earlier refusal, which also requires the release to
        // have reached the server over the other connection.
        QVERIFY(second.turnGlobalHotKeysTo(true));
        QSignalSpy playPause(&second, &TBHotKeys::playPause);
        QSignalSpy firstPlayPause(&first, &TBHotKeys::playPause);
        QVERIFY(press({QStringLiteral("F8")}));
        QVERIFY(playPause.wait(5000));
        QCOMPARE(firstPlayPause.count(), 0);
    }
    xcb_disconnect(other);
}

QTEST_GUILESS_MAIN(TestHotKeys)
#include "tst_hotkeys.moc"
