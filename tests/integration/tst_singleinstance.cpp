// One Tunebox per settings file. The program's own run (TBProgram::run, all
// that main() does) runs in a child process with a remembered session against
// a tunebox-sandbox; later starts are the shipped tunebox binary with the same
// home, which hand their command line to the running window and end. Once over
// a private session bus, once with no bus at all (the local socket).
//
// The child follows its window and prints what the test waits for ("listed:",
// "state:"); nothing of that is in the program. When its first list arrives it
// starts the first row, as a click would, so the player commands have a track.
#include "app/TBMainWindow.h"
#include "app/TBProgram.h"
#include "application/TBApplication.h"
#include "player/TBPlayerController.h"
#include "search/TBSearchRequests.h"
#include "ui/TBSearchBar.h"
#include "ui/TBSearchPane.h"

#include "TBChildProgram.h"
#include "TBPrivateBus.h"
#include "TBSandbox.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const char *const kChildVariable = "TB_SINGLEINSTANCE_CHILD";
constexpr int kTimeoutMs = 120000;
// The demo user's album "Favourites": 12 tracks.
const QString kAlbumLink = QStringLiteral("https://vk.com/audios1001?album_id=501");

// ------------------------------------------------------------------ child

class WindowFollower : public QObject {
    Q_OBJECT
public:
    explicit WindowFollower(TBMainWindow &window) : QObject(&window) {
        TBSearchRequests *search = window.application()->searchRequests();
        TBPlayerController *player = window.application()->playerController();
        connect(search, &TBSearchRequests::searchFinished, this, [&window, search, player](bool succeeded) {
            if (!succeeded)
                return;
            TBChildProgram::say(QStringLiteral("listed: %1 | %2")
                                    .arg(search->resultList()->unsortedResults().size())
                                    .arg(window.searchPane()->searchBar()->searchField()->text()));
            if (!player->currentAudioItem() && !search->resultList()->results().isEmpty()) {
                player->playAudioItem(0, search->resultList()->results().constFirst());
                // Out of sight, as in the tray: a later start brings it back.
                window.hide();
            }
        });
        window.installEventFilter(this);
        connect(player, &TBPlayerController::uiStateChanged, this, [this, player] {
            const QString state = QStringLiteral("state: row=%1 playing=%2")
                                      .arg(player->currentAudioRow())
                                      .arg(player->isPlaying());
            if (state != m_lastState)
                TBChildProgram::say(m_lastState = state);
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show)
            TBChildProgram::say(QStringLiteral("shown"));
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_lastState;
};

int runChild(int argc, char *argv[]) {
    return TBProgram::run(argc, argv, [](TBMainWindow &window) { new WindowFollower(window); });
}

} // namespace

// ------------------------------------------------------------------ parent

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void laterStartsHandOverTheirCommandLine_data();
    void laterStartsHandOverTheirCommandLine();
    void twoStartsAtOnceLeaveOne();
    void lockOfACrashedRunIsTakenOver();
    void argumentsThatAreNoVkLinkAreRefused_data();
    void argumentsThatAreNoVkLinkAreRefused();

private:
    // A home with the demo user's session remembered, as an earlier run that signed in leaves it.
    bool rememberSession(const QString &home);
    // The environment of every process of the test: no bus when `bus` is empty, and then the
    // folder for the socket.
    QProcessEnvironment environment(const QString &home, const QString &bus, const QString &runtime) const;
    // Runs the shipped program on the sandbox's configuration with these arguments to its end; its
    // exit code, or -1.
    int runLater(const QStringList &arguments, const QProcessEnvironment &environment,
                 QByteArray *errors = nullptr) const;
    // The program's own run in a child process that follows its window.
    std::unique_ptr<TBChildProgram> startFirst(QProcessEnvironment environment,
                                               const QStringList &arguments = {}) const;

    TBPrivateBus m_bus;
    TBSandbox m_sandbox;
    QByteArray m_sessionCookie;
};

void TestSingleInstance::initTestCase() {
    QVERIFY(m_bus.start());
    QVERIFY(m_sandbox.start());
    QVERIFY(!m_sandbox.tokenFor(QStringLiteral("demo"), QStringLiteral("demo"), nullptr, &m_sessionCookie)
                 .isEmpty());
}

bool TestSingleInstance::rememberSession(const QString &home) {
    return TBChildProgram::rememberSession(home, m_sessionCookie, m_sandbox.baseUrl());
}

QProcessEnvironment TestSingleInstance::environment(const QString &home, const QString &bus,
                                                    const QString &runtime) const {
    QProcessEnvironment env = TBChildProgram::environment(home, bus);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

int TestSingleInstance::runLater(const QStringList &arguments, const QProcessEnvironment &environment,
                                 QByteArray *errors) const {
    QProcess later;
    later.setProcessEnvironment(environment);
    later.start(QString::fromUtf8(TestEnv::tuneboxBinary),
                QStringList{QStringLiteral("--config"), m_sandbox.configPath()} + arguments);
    if (!later.waitForFinished(60000) || later.exitStatus() != QProcess::NormalExit)
        return -1;
    if (errors)
        *errors = later.readAllStandardError();
    return later.exitCode();
}

std::unique_ptr<TBChildProgram> TestSingleInstance::startFirst(QProcessEnvironment environment,
                                                               const QStringList &arguments) const {
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    return std::make_unique<TBChildProgram>(
        QCoreApplication::applicationFilePath(),
        QStringList{QStringLiteral("--config"), m_sandbox.configPath()} + arguments, environment);
}

void TestSingleInstance::laterStartsHandOverTheirCommandLine_data() {
    QTest::addColumn<bool>("withBus");
    QTest::addColumn<QStringList>("openArguments");
    QTest::newRow("session bus") << true << QStringList{kAlbumLink};
    QTest::newRow("local socket, no bus") << false << QStringList{QStringLiteral("--search"), kAlbumLink};
}

void TestSingleInstance::laterStartsHandOverTheirCommandLine() {
    QFETCH(bool, withBus);
    QFETCH(QStringList, openArguments);
    QTemporaryDir home;
    QTemporaryDir runtime;
    QVERIFY(home.isValid() && runtime.isValid());
    QVERIFY(rememberSession(home.path()));
    const QProcessEnvironment env =
        environment(home.path(), withBus ? m_bus.address() : QString(), runtime.path());

    const std::unique_ptr<TBChildProgram> first = startFirst(env);
    // My music, listed after the remembered sign-in, and its first track playing.
    QTRY_VERIFY2_WITH_TIMEOUT(first->said("listed: "), first->errTail().constData(), kTimeoutMs);
    QTRY_VERIFY2_WITH_TIMEOUT(first->said("state: row=0 playing=1"), first->errTail().constData(),
                              kTimeoutMs);
    const auto times = [&first](const char *text) { return first->out().count(text); };

    QCOMPARE(times("shown"), 1);

    // Each later start brings the window to the front; the first one shows it again.
    QByteArray errors;
    QCOMPARE(runLater({QStringLiteral("--play-pause")}, env, &errors), 0);
    QTRY_VERIFY2_WITH_TIMEOUT(first->said("state: row=0 playing=0"), errors.constData(), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(times("shown"), 2, kTimeoutMs);
    QCOMPARE(runLater({QStringLiteral("--play-pause")}, env), 0);
    QTRY_COMPARE_WITH_TIMEOUT(times("state: row=0 playing=1"), 2, kTimeoutMs);
    QCOMPARE(runLater({QStringLiteral("--next")}, env), 0);
    QTRY_VERIFY_WITH_TIMEOUT(first->said("state: row=1 playing=1"), kTimeoutMs);
    QCOMPARE(runLater({QStringLiteral("--previous")}, env), 0);
    QTRY_COMPARE_WITH_TIMEOUT(times("state: row=0 playing=1"), 3, kTimeoutMs);

    // A link: the running window lists it, and no second window ever ran.
    QCOMPARE(runLater(openArguments, env), 0);
    const QByteArray listed = QStringLiteral("listed: 12 | %1\n").arg(kAlbumLink).toUtf8();
    QTRY_VERIFY2_WITH_TIMEOUT(first->said(listed), first->out().right(2000).constData(), kTimeoutMs);
    QVERIFY(first->isRunning());
    QCOMPARE(times("listed: "), 2);
}

void TestSingleInstance::twoStartsAtOnceLeaveOne() {
    // Neither runs yet when both start with the link: exactly one gets the
    // window and lists the link; the other hands it over and ends with 0.
    QTemporaryDir home;
    QTemporaryDir runtime;
    QVERIFY(home.isValid() && runtime.isValid());
    QVERIFY(rememberSession(home.path()));
    const QProcessEnvironment env = environment(home.path(), m_bus.address(), runtime.path());
    const std::unique_ptr<TBChildProgram> one = startFirst(env, {kAlbumLink});
    const std::unique_ptr<TBChildProgram> other = startFirst(env, {kAlbumLink});
    QTRY_VERIFY_WITH_TIMEOUT(!one->isRunning() || !other->isRunning(), kTimeoutMs);
    TBChildProgram *ended = one->isRunning() ? other.get() : one.get();
    TBChildProgram *running = one->isRunning() ? one.get() : other.get();
    QCOMPARE(ended->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(ended->process().exitCode(), 0);
    QVERIFY(!ended->said("listed: "));
    const QByteArray listed = "listed: 12 | " + kAlbumLink.toUtf8();
    QTRY_VERIFY2_WITH_TIMEOUT(running->said(listed), running->errTail().constData(), kTimeoutMs);
    QVERIFY(running->isRunning());
}

void TestSingleInstance::lockOfACrashedRunIsTakenOver() {
    // A run that crashed left its lock and its socket behind: the next start
    // sees that the process is gone and gets the window.
    QTemporaryDir home;
    QTemporaryDir runtime;
    QVERIFY(home.isValid() && runtime.isValid());
    QVERIFY(rememberSession(home.path()));
    QProcess gone;
    gone.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(gone.waitForStarted());
    const qint64 pid = gone.processId();
    gone.kill();
    QVERIFY(gone.waitForFinished());
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("config/tunebox"))));
    QFile lock(home.filePath(QStringLiteral("config/tunebox/tunebox.lock")));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QStringLiteral("%1\ntunebox\n%2\n").arg(pid).arg(QSysInfo::machineHostName()).toUtf8());
    lock.close();

    const QProcessEnvironment env = environment(home.path(), QString(), runtime.path());
    const std::unique_ptr<TBChildProgram> first = startFirst(env);
    QTRY_VERIFY2_WITH_TIMEOUT(first->said("listed: "), first->errTail().constData(), kTimeoutMs);
    // And it answers the starts after it.
    QCOMPARE(runLater({kAlbumLink}, env), 0);
    QTRY_VERIFY_WITH_TIMEOUT(first->said("listed: 12 | " + kAlbumLink.toUtf8()), kTimeoutMs);
}

void TestSingleInstance::argumentsThatAreNoVkLinkAreRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("another site") << QStringList{QStringLiteral("https://example.org/audios1001")};
    QTest::newRow("a local file") << QStringList{QStringLiteral("file:///tmp/song.mp3")};
    QTest::newRow("a word") << QStringList{QStringLiteral("cher")};
    QTest::newRow("one good, one bad")
        << QStringList{kAlbumLink, QStringLiteral("https://vk.com.example.org/")};
}

void TestSingleInstance::argumentsThatAreNoVkLinkAreRefused() {
    QFETCH(QStringList, arguments);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QByteArray errors;
    QCOMPARE(runLater(arguments, environment(home.path(), QString(), home.path()), &errors), 2);
    QVERIFY2(errors.contains("is not a VK link"), errors.constData());
    // Refused before anything was claimed.
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("config/tunebox/tunebox.lock"))));
}

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsSet(kChildVariable))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
