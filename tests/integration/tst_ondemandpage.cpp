// The sign-in page's web engine, and the OpenGL driver it draws with, are
// loaded only when the page is shown. The program's own run (TBProgram::run,
// all that main() does) runs in a child process with a home of its own,
// against a tunebox-sandbox and a private session bus: once with a remembered
// session, read from /proc/PID/maps after its list is loaded and probed; then
// with no session, signing in through the page it shows.
//
// The child follows its window and prints what the test waits for ("probed",
// "page-rendered", "signed-in"); nothing of that is in the program.
#include "app/TBMainWindow.h"
#include "app/TBProgram.h"
#include "application/TBApplication.h"
#include "search/TBSearchRequests.h"
#include "ui/TBResultsModel.h"
#include "ui/TBResultsPane.h"
#include "ui/TBResultsTableView.h"
#include "ui/TBSignInView.h"

#include "TBChildProgram.h"
#include "TBPrivateBus.h"
#include "TBSandbox.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

const char *const kChildVariable = "TB_ONDEMANDPAGE_CHILD";
constexpr int kTimeoutMs = 180000;

// What makes an OpenGL context: the driver (Mesa's or a vendor's), its shader
// compiler, and the window system's glue that Qt loads for a context. The
// dispatch libraries (libGL, libGLX, libEGL, libOpenGL, libGLdispatch, libgbm)
// are not among them: Qt Gui and libmpv link them, so every run maps them, and
// they load no driver until a context is made.
const QStringList kDriverParts{
    QStringLiteral("/dri/"),   QStringLiteral("_dri.so"),         QStringLiteral("libgallium"),
    QStringLiteral("libLLVM"), QStringLiteral("libglapi"),        QStringLiteral("libGLX_"),
    QStringLiteral("libEGL_"), QStringLiteral("glintegrations/"), QStringLiteral("libnvidia-glcore")};
// The web engine's library makes a context as it starts.
const QString kWebEngine = QStringLiteral("libQt6WebEngineCore");

// ------------------------------------------------------------------ child

// Follows the window of the program run in this process: the list probed,
// and the sign-in page rendered and signed in through.
class WindowFollower : public QObject {
    Q_OBJECT
public:
    explicit WindowFollower(TBMainWindow &window) : QObject(&window), m_window(window) {
        TBSearchRequests *search = window.application()->searchRequests();
        connect(search, &TBSearchRequests::searchFinished, this, [this, search](bool succeeded) {
            m_expected = succeeded ? search->resultList()->unsortedResults().size() : 0;
            if (m_expected == 0)
                TBChildProgram::say(QStringLiteral("probed: 0"));
        });
        connect(search->resultList(), &TBResultList::probeFinished, this, [this] {
            if (++m_answered == m_expected) {
                m_window.resultsPane()->table()->viewport()->repaint();
                TBChildProgram::say(
                    QStringLiteral("probed: %1").arg(m_window.resultsPane()->model()->rowCount()));
            }
        });
        connect(window.application()->signIn(), &TBSignIn::webViewShown, this, &WindowFollower::pageShown);
        connect(window.application()->signIn(), &TBSignIn::signedIn, this,
                [] { TBChildProgram::say(QStringLiteral("signed-in")); });
    }

private Q_SLOTS:
    void pageLoaded(bool ok) {
        if (!ok || !m_loginSent || m_allowSent)
            return;
        m_allowSent = true;
        m_window.signInView()->page()->runJavaScript(
            QStringLiteral("document.getElementById('allow').click();"));
    }

private:
    void pageShown() {
        TBSignInView *view = m_window.signInView();
        if (m_pageFollowed || !view->webView())
            return;
        m_pageFollowed = true;
        // The page comes from the browser plugin: its signal is known by name only.
        connect(view->webView(), SIGNAL(loadFinished(bool)), this, SLOT(pageLoaded(bool)));
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, poll] {
            if (!rendersTheForm())
                return;
            poll->deleteLater();
            TBChildProgram::say(QStringLiteral("page-rendered"));
            m_loginSent = true;
            m_window.signInView()->page()->runJavaScript(
                QStringLiteral("document.querySelector('input[name=email]').value = 'demo';"
                               "document.querySelector('input[name=pass]').value = 'demo';"
                               "document.getElementById('login').click();"));
        });
        poll->start(200);
    }

    // Whether the page as drawn shows the form: mostly its white ground, with
    // the dark title, labels and field borders on it (an empty or a black
    // picture is neither).
    bool rendersTheForm() const {
        QWidget *view = m_window.signInView()->webView();
        if (!view || view->isHidden())
            return false;
        const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int light = 0;
        int dark = 0;
        int samples = 0;
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                const int gray = qGray(image.pixel(x, y));
                light += gray > 224 ? 1 : 0;
                dark += gray < 96 ? 1 : 0;
                ++samples;
            }
        }
        return samples > 0 && light > samples / 2 && dark > 100;
    }

    TBMainWindow &m_window;
    qsizetype m_expected = -1;
    qsizetype m_answered = 0;
    bool m_pageFollowed = false;
    bool m_loginSent = false;
    bool m_allowSent = false;
};

int runChild(int argc, char *argv[]) {
    return TBProgram::run(argc, argv, [](TBMainWindow &window) { new WindowFollower(window); });
}

// ------------------------------------------------------------------ parent

// The program in a child process with a home of its own. A real window where
// there is a display (as on a desktop, and under xvfb-run): there the OpenGL
// driver is at hand to be loaded.
class Program : public TBChildProgram {
public:
    Program(const QString &home, const QString &config, const QString &bus)
        : TBChildProgram(QCoreApplication::applicationFilePath(), {QStringLiteral("--config"), config},
                         environmentOf(home, bus)) {}

private:
    static QProcessEnvironment environmentOf(const QString &home, const QString &bus) {
        QProcessEnvironment env = TBChildProgram::environment(home, bus);
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        if (!env.value(QStringLiteral("DISPLAY")).isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }
};

QStringList matching(const QSet<QString> &files, const QStringList &parts) {
    QStringList found;
    for (const QString &file : files) {
        for (const QString &part : parts) {
            if (file.contains(part)) {
                found.append(file);
                break;
            }
        }
    }
    found.sort();
    return found;
}

QString userAgentOf(const QJsonObject &request) {
    return request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("User-Agent")).toString();
}

} // namespace

class TestOnDemandPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void rememberedSessionLoadsNoOpenGLAndThePageStillSignsIn();

private:
    TBPrivateBus m_bus;
    TBSandbox m_sandbox;
};

void TestOnDemandPage::initTestCase() {
    QVERIFY(m_bus.start());
    QVERIFY(m_sandbox.start());
}

void TestOnDemandPage::rememberedSessionLoadsNoOpenGLAndThePageStillSignsIn() {
    // A remembered session: the session cookie in the program's cookie file,
    // as an earlier run that signed in would have kept it.
    QTemporaryDir remembered;
    QVERIFY(remembered.isValid());
    QByteArray sessionCookie;
    QVERIFY(!m_sandbox.tokenFor(QStringLiteral("demo"), QStringLiteral("demo"), nullptr, &sessionCookie)
                 .isEmpty());
    QVERIFY(TBChildProgram::rememberSession(remembered.path(), sessionCookie, m_sandbox.baseUrl()));

    m_sandbox.clearLog();
    {
        Program program(remembered.path(), m_sandbox.configPath(), m_bus.address());
        QTRY_VERIFY2_WITH_TIMEOUT(program.said("probed: "), program.errTail().constData(), kTimeoutMs);
        QVERIFY2(!program.said("probed: 0\n"), program.out().constData());
        // Signed in by the remembered session alone: the page was never asked for.
        QVERIFY(m_sandbox.requests(QStringLiteral("/login")).isEmpty());
        const QSet<QString> files = program.mappedFiles();
        QVERIFY2(!files.isEmpty(), "the program's maps could not be read");
        const QStringList loaded = matching(files, kDriverParts + QStringList{kWebEngine});
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded.join(QStringLiteral(", "))));
    }

    // No session: the page is shown, draws the form, and signs in.
    QTemporaryDir fresh;
    QVERIFY(fresh.isValid());
    m_sandbox.clearLog();
    Program program(fresh.path(), m_sandbox.configPath(), m_bus.address());
    QTRY_VERIFY2_WITH_TIMEOUT(program.said("page-rendered"), program.errTail().constData(), kTimeoutMs);
    QTRY_VERIFY2_WITH_TIMEOUT(program.said("signed-in"), program.errTail().constData(), kTimeoutMs);
    QTRY_VERIFY2_WITH_TIMEOUT(program.said("probed: "), program.errTail().constData(), kTimeoutMs);
    QVERIFY2(!program.said("probed: 0\n"), program.out().constData());
    // The page and its login form went through the web engine (the grant was
    // given in the first run: the page goes from the login to the token).
    for (const QString &path : {QStringLiteral("/authorize"), QStringLiteral("/login")}) {
        const QList<QJsonObject> requests = m_sandbox.requests(path);
        QVERIFY2(!requests.isEmpty(), qPrintable(path));
        QVERIFY2(userAgentOf(requests.last()).contains(QLatin1String("QtWebEngine")),
                 qPrintable(userAgentOf(requests.last())));
    }
    const QSet<QString> files = program.mappedFiles();
    QVERIFY(!matching(files, {kWebEngine}).isEmpty());
    // In a real window the page is drawn with OpenGL, loaded for it now.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        QVERIFY2(!matching(files, kDriverParts).isEmpty(),
                 qPrintable(QStringList(files.values()).join(u'\n')));
}

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsSet(kChildVariable))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestOnDemandPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ondemandpage.moc"
