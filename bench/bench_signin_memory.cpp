// Resident memory of the whole program (its own process and every helper
// process it started) in three states, each measured in a fresh process:
//   never     - a window with the sign-in machinery, never signed in;
//   remembered - the same after a sign-in by a remembered session (cookie
//               file from an earlier run): the web view is never made;
//   page      - the same with the sign-in page shown (no session yet).
// Figures: signin_memory_ratio = remembered / never (the target is at most
// 1.3), and signin_page_memory_ratio = page / never for comparison.
#include <QString>
#include <QTextStream>

#include "BenchHarness.h"
#include "BenchPlayer.h"

#include "account/TBCookieJar.h"
#include "account/TBSignIn.h"
#include "core/TBConfiguration.h"
#include "core/TBErrorReporter.h"
#include "core/TBNetworkManager.h"
#include "core/TBTranslations.h"
#include "ui/TBSignInView.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// The pause before memory is read, long enough for start-up or page work still going on to quiet
// down; stepTimeoutMs bounds each single wait for a signal.
constexpr int settleMs = 3000;
constexpr int stepTimeoutMs = 60000;

// Runs a local event loop until the signal or the timeout: quit() ends it with 0, the timer with
// 1, so true means the signal came. The connection is made only here, so a signal sent before the
// call is missed; callers must check the state first or start work that finishes later.
bool waitFor(QObject *sender, const char *signal, int timeoutMs) {
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.exit(1); });
    QObject::connect(sender, signal, &loop, SLOT(quit()));
    return loop.exec() == 0;
}

// Keeps events running during the pause, which a plain sleep would not, so timers and pending page
// work still go on.
void settle() {
    QEventLoop loop;
    QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// runJavaScript() returns before the script has run, so connecting to loadFinished afterwards
// still catches the load the script causes.
bool runScript(TBSignInView &view, const QString &script) {
    view.page()->runJavaScript(script);
    return waitFor(view.webView(), SIGNAL(loadFinished(bool)), stepTimeoutMs);
}

// One state in this process: prints "rss_kb: N" and "web_view: 0|1".
int child(const QString &mode, const QString &config, const QString &cookieFile) {
    // A non-empty answer stops the child with exit code 2; 3 means the sign-in page was not shown
    // in time, 4 that the sign-in did not finish. The parent prints the code.
    if (!TBConfiguration::shared().load(config).isEmpty())
        return 2;
    TBTranslations::install(QLocale(QLocale::English));
    QWidget window;
    window.resize(900, 600);
    // Fills the window below a strip of 40 pixels (40 + 560 = 600).
    auto *covered = new QWidget(&window);
    covered->setGeometry(0, 40, 900, 560);
    window.show();
    BenchPlayer player(TBConfiguration::shared().apiBaseUrl());
    TBSignIn signIn(&player, new TBCookieJar(cookieFile));
    TBSignInView view(&signIn);
    view.setCoveredWidget(covered);

    // The extra mode "prepare" signs in through the page, to leave the cookie file that
    // "remembered" starts from. It returns before anything is measured.
    if (mode == QLatin1String("remembered") || mode == QLatin1String("prepare")) {
        signIn.login();
        if (mode == QLatin1String("prepare")) {
            // The page has to be up before a script can fill in its form.
            if (!waitFor(&signIn, SIGNAL(webViewShown()), stepTimeoutMs))
                return 3;
            // Submits the form and waits for the next page, which holds the button clicked below.
            // The result is not checked here: if that page does not come, the wait for signedIn()
            // runs out and the child exits with 4.
            runScript(view, QStringLiteral("document.querySelector('input[name=email]').value='demo';"
                                           "document.querySelector('input[name=pass]').value='demo';"
                                           "document.getElementById('login').click();"));
            view.page()->runJavaScript(QStringLiteral("document.getElementById('allow').click();"));
        }
        // The state is asked first because login() may already have finished, and its signal would
        // then be missed.
        if (!signIn.isUserLoggedIn() && !waitFor(&signIn, SIGNAL(signedIn()), stepTimeoutMs))
            return 4;
        if (mode == QLatin1String("prepare"))
            return 0;
    } else if (mode == QLatin1String("page")) {
        signIn.login();
        if (!waitFor(&signIn, SIGNAL(webViewShown()), stepTimeoutMs))
            return 3;
    }
    // "never" comes straight here, so all three states get the same pause before the reading.
    settle();
    QTextStream out(stdout);
    out << "rss_kb: " << Bench::treeMemoryKb(QCoreApplication::applicationPid(), "status", "VmRSS:")
        << Qt::endl;
    out << "web_view: " << (view.isWebViewCreated() ? 1 : 0) << Qt::endl;
    return 0;
}

// Runs this same program again as a child and reads its figures from standard output. Returns -1
// on failure and 0 when no "rss_kb: " line came, as after a good "prepare"; webView is left alone
// if its line is missing.
qint64 runChild(const QStringList &arguments, bool *webView = nullptr) {
    QProcess process;
    // Errors of the child go straight to the terminal, so standard output holds just the lines
    // parsed below.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForFinished(180000) || process.exitCode() != 0) {
        Bench::err() << "step " << arguments.value(1) << " failed (exit " << process.exitCode() << ")"
                     << Qt::endl;
        return -1;
    }
    qint64 rss = 0;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("rss_kb: "))
            rss = line.mid(8).toLongLong();
        else if (line.startsWith("web_view: ") && webView)
            *webView = line.mid(10).trimmed() == "1";
    }
    return rss;
}

} // namespace

int main(int argc, char *argv[]) {
    // The environment has to be set before QApplication is made; the children inherit it too.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // A child uses the server its parent started, so it must branch off before the code below
    // starts another.
    if (args.size() == 5 && args.at(1) == QLatin1String("--child"))
        return child(args.at(2), args.at(3), args.at(4));

    QTemporaryDir dir;
    const QString sandboxBinary = QString::fromUtf8(TB_SANDBOX_BIN);
    // The audio cache lies next to the build, outside the temporary directory, so it outlives this
    // run.
    const QString audioCache =
        QFileInfo(sandboxBinary).dir().filePath(QStringLiteral("../sandbox-audio-cache"));
    QProcess sandbox;
    sandbox.start(sandboxBinary,
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                   dir.filePath(QStringLiteral("sandbox")), QStringLiteral("--audio-cache"), audioCache});
    QString base;
    // Blank lines are skipped; the first line with text shows that the server is up. The loop also
    // ends when the process dies or stays silent for 300 seconds.
    while (base.isEmpty() && sandbox.waitForReadyRead(300000))
        base = QString::fromUtf8(sandbox.readLine()).trimmed();
    if (base.isEmpty()) {
        Bench::err() << "the sandbox did not start" << Qt::endl;
        return 1;
    }
    const QString config = dir.filePath(QStringLiteral("sandbox/vkapi.json"));
    const QString remembered = dir.filePath(QStringLiteral("remembered/cookies"));
    const QString empty = dir.filePath(QStringLiteral("empty/cookies"));

    int status = 0;
    // Has to come first, since it fills the cookie file used by "remembered". Only a negative
    // result is a failure here, as this mode prints no figure.
    if (runChild({QStringLiteral("--child"), QStringLiteral("prepare"), config, remembered}) < 0) {
        status = 1;
    } else {
        const qint64 never = runChild({QStringLiteral("--child"), QStringLiteral("never"), config, empty});
        // Starts as true, so that a missing "web_view: " line is not reported as a web view that
        // was never made.
        bool webView = true;
        const qint64 signedIn =
            runChild({QStringLiteral("--child"), QStringLiteral("remembered"), config, remembered}, &webView);
        const qint64 page = runChild({QStringLiteral("--child"), QStringLiteral("page"), config, empty});
        // Zero counts as a failure too: it means no figure was read, and never is a divisor below.
        if (never <= 0 || signedIn <= 0 || page <= 0) {
            status = 1;
        } else {
            Bench::report("signin_never_rss_mb", never / 1024.0);
            Bench::report("signin_remembered_rss_mb", signedIn / 1024.0);
            Bench::report("signin_page_rss_mb", page / 1024.0);
            Bench::report("signin_remembered_web_view_created", webView ? 1 : 0);
            Bench::report("signin_memory_ratio", double(signedIn) / double(never));
            Bench::report("signin_page_memory_ratio", double(page) / double(never));
        }
    }
    // Stopped before dir goes out of scope and removes the directory the server keeps its data in.
    sandbox.terminate();
    sandbox.waitForFinished(5000);
    return status;
}
