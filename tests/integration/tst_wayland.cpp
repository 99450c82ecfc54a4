// The program as a native Wayland client: its own run (TBProgram::run, all
// that main() does) in a child process under a headless weston, with a
// remembered session against a tunebox-sandbox. Its window maps and my music
// is listed. There is no xdotool under Wayland: the child follows its window
// and prints what the test waits for ("platform:", "mapped", "listed:");
// nothing of that is in the program.
#include "app/TBMainWindow.h"
#include "app/TBProgram.h"
#include "application/TBApplication.h"
#include "search/TBSearchRequests.h"

#include "TBChildProgram.h"
#include "TBPrivateBus.h"
#include "TBSandbox.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Only its presence matters: main() takes the child's path when it is set.
const char *const kChildVariable = "TB_WAYLAND_CHILD";
constexpr int kTimeoutMs = 120000;
// Serves both as the socket's file name in the runtime directory and as the child's
// WAYLAND_DISPLAY, so the two sides meet.
const QString kSocket = QStringLiteral("wayland-tunebox-test");

int runChild(int argc, char *argv[]) {
    return TBProgram::run(argc, argv, [](TBMainWindow &window) {
        TBChildProgram::say(QStringLiteral("platform: %1").arg(QGuiApplication::platformName()));
        TBSearchRequests *search = window.application()->searchRequests();
        // The window is the context object, so the connection ends with it. A failed search prints
        // nothing, and the test then runs into its timeout.
        QObject::connect(search, &TBSearchRequests::searchFinished, &window, [search](bool succeeded) {
            if (succeeded)
                TBChildProgram::say(
                    QStringLiteral("listed: %1").arg(search->resultList()->unsortedResults().size()));
        });
        // Mapped: the compositor has shown the window's surface.
        auto *poll = new QTimer(&window);
        // windowHandle() is null until the native window exists, so both conditions are tested.
        // Stopping the timer keeps "mapped" to a single line.
        QObject::connect(poll, &QTimer::timeout, &window, [&window, poll] {
            if (window.windowHandle() && window.windowHandle()->isExposed()) {
                poll->stop();
                TBChildProgram::say(QStringLiteral("mapped"));
            }
        });
        poll->start(50);
    });
}

} // namespace

class TestWayland : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void windowMapsAndListsMyMusic();

private:
    // Declared before m_weston and so destroyed after it: the directory holding the socket
    // outlives the compositor.
    QTemporaryDir m_runtime;
    QProcess m_weston;
    TBPrivateBus m_bus;
    TBSandbox m_sandbox;
};

void TestWayland::initTestCase() {
    // A skip in initTestCase() skips the test function as well, and cleanupTestCase() then finds
    // weston not running.
    if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty())
        QSKIP("weston is not installed (scripts/setup installs it)");
    QVERIFY(m_runtime.isValid());
    // A Wayland runtime directory is meant to be open to its owner alone.
    QVERIFY(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    m_weston.setProcessEnvironment(env);
    m_weston.setProcessChannelMode(QProcess::MergedChannels);
    // The headless backend needs no screen, and an idle time of 0 keeps weston from going idle
    // during a long wait.
    m_weston.start(QStringLiteral("weston"),
                   {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + kSocket,
                    QStringLiteral("--idle-time=0"), QStringLiteral("--width=1280"),
                    QStringLiteral("--height=800")});
    QVERIFY(m_weston.waitForStarted());
    // A started process is not yet a listening one; the socket file shows that clients can
    // connect. Weston's merged output becomes the failure message.
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(m_runtime.filePath(kSocket)), m_weston.readAll().constData(),
                              30000);
    QVERIFY(m_bus.start());
    QVERIFY(m_sandbox.start());
}

void TestWayland::cleanupTestCase() {
    if (m_weston.state() != QProcess::NotRunning) {
        m_weston.terminate();
        m_weston.waitForFinished(30000);
    }
}

void TestWayland::windowMapsAndListsMyMusic() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QByteArray sessionCookie;
    // Signs in from the test process to obtain a session cookie, which is stored in the child's
    // home before the child starts.
    QVERIFY(!m_sandbox.tokenFor(QStringLiteral("demo"), QStringLiteral("demo"), nullptr, &sessionCookie)
                 .isEmpty());
    QVERIFY(TBChildProgram::rememberSession(home.path(), sessionCookie, m_sandbox.baseUrl()));
    // Drops what the sign-in above left in the log, so that the checks for /login and audio.get
    // see the child's requests alone.
    m_sandbox.clearLog();
    QProcessEnvironment env = TBChildProgram::environment(home.path(), m_bus.address());
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), kSocket);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    // Nothing of X may serve instead.
    env.remove(QStringLiteral("DISPLAY"));
    // Starts this same executable again; the variable in env makes it run the program instead of
    // the test.
    TBChildProgram program(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--config"), m_sandbox.configPath()}, env);
    // Waits for any platform first, so that a wrong one fails at once on the next line instead of
    // after the full 120 seconds.
    QTRY_VERIFY2_WITH_TIMEOUT(program.said("platform: "), program.errTail().constData(), kTimeoutMs);
    QVERIFY2(program.said("platform: wayland\n"), program.out().constData());
    QTRY_VERIFY2_WITH_TIMEOUT(program.said("mapped\n"), program.errTail().constData(), kTimeoutMs);
    QTRY_VERIFY2_WITH_TIMEOUT(program.said("listed: "), program.errTail().constData(), kTimeoutMs);
    // The remembered session signed in without the page, and my music came.
    QVERIFY(m_sandbox.requests(QStringLiteral("/login")).isEmpty());
    QVERIFY2(!m_sandbox.requests(QStringLiteral("/method/audio.get")).isEmpty(), program.out().constData());
    // A search can succeed with no tracks, so the count is checked as well.
    QVERIFY2(!program.said("listed: 0\n"), program.out().constData());
}

int main(int argc, char *argv[]) {
    // Decided before any application object exists, because TBProgram::run() does all of the
    // program's own start-up.
    if (qEnvironmentVariableIsSet(kChildVariable))
        return runChild(argc, argv);
    // The test process opens no window, so a core application is enough and needs no display.
    QCoreApplication app(argc, argv);
    TestWayland test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland.moc"
