/*
 * Checks the stacking and blocking of the update offer by asking the X server itself. Started
 * plainly, the program only launches itself twice under xvfb-run, with an environment variable
 * naming the pass, and combines the exit codes. In a pass, main() first brings up openbox if it is
 * wanted, then creates the application and runs the test class. Its one data-driven test hands
 * TBUpdateChecker a ready answer at different moments of the window's life and compares window
 * positions read over xcb.
 */
#include "core/TBTranslations.h"
#include "ui/TBSignInView.h"
#include "ui/TBUpdateChecker.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The update offer on a real X server, with no window manager (which stacks a
// window mapped later above the others) and with one (openbox, which keeps a
// window's transients above it): whenever the answer comes, the offer stands
// above the window and blocks it.
class TestUpdateOffer : public QObject {
    Q_OBJECT
public:
    // The flag decides where stacking() reads its list and how the data rows are named.
    explicit TestUpdateOffer(bool windowManager) : m_windowManager(windowManager) {}

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void offerStandsAboveTheWindow_data();
    void offerStandsAboveTheWindow();

private:
    // The top-level windows, lowest first: the X server's own, or with a
    // window manager its list of the windows it manages.
    QList<xcb_window_t> stacking() const;
    bool standsAbove(QWidget *upper, QWidget *lower) const;
    // Makes the sign-in page over the window's content and waits until Qt
    // has given the window the new native window the page's drawing needs.
    bool showSignInPage();

    bool m_windowManager = false;
    std::unique_ptr<QMainWindow> m_window;
    // Belongs to the window through its central widget, so it is gone once m_window is reset.
    QPushButton *m_button = nullptr;
    std::unique_ptr<TBSignInView> m_signInView;
};

void TestUpdateOffer::initTestCase() {
    // stacking() uses Qt's X11 interface without a null check, so another platform has to stop the
    // run here.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    TBTranslations::install(QLocale(QLocale::English));
}

void TestUpdateOffer::init() {
    m_window = std::make_unique<QMainWindow>();
    m_window->resize(800, 500);
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    m_button = new QPushButton(QStringLiteral("Search"));
    layout->addWidget(m_button);
    m_window->setCentralWidget(central);
    m_signInView = std::make_unique<TBSignInView>(nullptr);
    m_signInView->setFadeDuration(0);
    m_signInView->setCoveredWidget(m_button);
}

void TestUpdateOffer::cleanup() {
    // The view goes first, while m_button, the widget it was told to cover, still exists;
    // resetting the window deletes that button.
    m_signInView.reset();
    m_window.reset();
}

namespace {

// The 0 asks the server to create the atom if it is unknown. startOpenbox() relies on this, as it
// may ask for WM_S0 before openbox has named it. The reply is heap memory the caller frees, and a
// failed request yields XCB_ATOM_NONE.
xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name) {
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

} // namespace

QList<xcb_window_t> TestUpdateOffer::stacking() const {
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11->connection();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (m_windowManager) {
        // A window manager like openbox puts windows inside frames of its own, so the root's
        // children would be frames whose ids match no winId(). The property lists the client
        // windows themselves, also lowest first.
        const xcb_atom_t clients = atomNamed(connection, "_NET_CLIENT_LIST_STACKING");
        xcb_get_property_reply_t *list = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, screen->root, clients, XCB_ATOM_WINDOW, 0, 1024),
            nullptr);
        QList<xcb_window_t> windows;
        // A property that is not set comes back with another type, which leaves the list empty.
        if (list && list->type == XCB_ATOM_WINDOW) {
            const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(list));
            // The length is in bytes and a window id takes 4, so 12 bytes hold 3 windows.
            for (int i = 0; i < xcb_get_property_value_length(list) / 4; ++i)
                windows.append(ids[i]);
        }
        free(list);
        return windows;
    }
    // The X server returns the root's children from bottom to top, so a higher index means nearer
    // to the viewer.
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
    QList<xcb_window_t> windows;
    if (!tree)
        return windows;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        windows.append(children[i]);
    free(tree);
    return windows;
}

// indexOf() gives -1 for a window not in the list, so both must be found before the positions
// count. With the window at 0 and the offer at 1 this is true. It is a snapshot, hence the retry
// at the caller.
bool TestUpdateOffer::standsAbove(QWidget *upper, QWidget *lower) const {
    const QList<xcb_window_t> windows = stacking();
    const qsizetype up = windows.indexOf(xcb_window_t(upper->winId()));
    const qsizetype down = windows.indexOf(xcb_window_t(lower->winId()));
    return up >= 0 && down >= 0 && up > down;
}

bool TestUpdateOffer::showSignInPage() {
    // Must be read before the page is made, since a changed id is the only sign that the native
    // window was replaced. A page that was not created, or an id unchanged for 30 seconds, gives
    // false.
    const WId before = m_window->winId();
    m_signInView->showWebView();
    if (!m_signInView->page())
        return false;
    m_signInView->page()->load(QUrl(QStringLiteral("about:blank")));
    return QTest::qWaitFor([&] { return m_window->winId() != before; }, 30000);
}

void TestUpdateOffer::offerStandsAboveTheWindow_data() {
    QTest::addColumn<QString>("moment");
    // Keeps the rows of the two passes apart in the output.
    const char *const under = m_windowManager ? ", openbox" : "";
    QTest::addRow("before the window is shown%s", under) << QStringLiteral("before");
    QTest::addRow("while the window is being shown%s", under) << QStringLiteral("during");
    QTest::addRow("after the window is shown%s", under) << QStringLiteral("after");
    QTest::addRow("over the sign-in page%s", under) << QStringLiteral("page before");
    QTest::addRow("the sign-in page made after the offer%s", under) << QStringLiteral("page after");
    // What the window does when a second start or the desktop asks for it.
    QTest::addRow("the window brought to the front%s", under) << QStringLiteral("front");
}

void TestUpdateOffer::offerStandsAboveTheWindow() {
    QFETCH(QString, moment);
    // Local to the row, so it is destroyed before cleanup() resets the window it points to.
    TBUpdateChecker checker(nullptr, m_window.get());
    // 1.10 is newer than 1.9 only when the parts are compared as numbers, 10 against 9; as text or
    // as a decimal it would look older and no offer would come.
    checker.setOwnVersion(QStringLiteral("1.9"));
    // Connected before the answer is handed in, and its count is later compared without a retry,
    // so the result must be signalled by the end of the branch.
    QSignalSpy finished(&checker, &TBUpdateChecker::checkFinished);
    const QByteArray answer = R"({"lastVersion": "1.10"})";

    if (moment == u"before") {
        checker.handleAnswer(answer, false);
        m_window->show();
    } else if (moment == u"during") {
        // show() returns before the X server has exposed the window, so the answer lands in
        // between.
        m_window->show();
        checker.handleAnswer(answer, false);
    } else {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        if (moment == u"page before")
            QVERIFY2(showSignInPage(), "the sign-in page did not join the window");
        checker.handleAnswer(answer, false);
        if (moment == u"front") {
            // Raising the window proves something only once the offer is on screen. findChild()
            // finds it because it is a child of the window.
            QVERIFY(QTest::qWaitForWindowExposed(m_window->findChild<QMessageBox *>()));
            m_window->raise();
            m_window->activateWindow();
        }
        if (moment == u"page after") {
            QVERIFY(QTest::qWaitForWindowExposed(m_window->findChild<QMessageBox *>()));
            QVERIFY2(showSignInPage(), "the sign-in page did not join the window");
        }
    }
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<TBUpdateChecker::Result>(),
             TBUpdateChecker::Result::UpdateOffered);

    auto *offer = m_window->findChild<QMessageBox *>();
    QVERIFY(offer);
    QVERIFY(offer->informativeText().contains(QStringLiteral("1.10")));
    QTRY_VERIFY(offer->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(offer));
    // Both handles are read anew on each try, because the sign-in page gives the window a new
    // native window and the offer has to be tied to the current one.
    QTRY_COMPARE(offer->windowHandle()->transientParent(), m_window->windowHandle());
    QTRY_VERIFY2(standsAbove(offer, m_window.get()), "the offer is behind the window");

    // The window is blocked while the offer is up: a click on it goes nowhere.
    QSignalSpy clicked(m_button, &QPushButton::clicked);
    // A hidden button could not be clicked anyway, so the check would prove nothing.
    if (m_button->isVisible()) {
        // The click goes to the window handle, not to the button, so that it passes through Qt's
        // window-level handling, where a modal dialog blocks input.
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {},
                          m_button->mapTo(m_window.get(), m_button->rect().center()));
        QCOMPARE(clicked.size(), 0);
    }
    offer->reject();
}

namespace {

// The test again on an Xvfb of its own (the stacking order it reads must be that server's), with a
// window manager or without; its exit code.
int runOnOwnDisplay(char *argv[], const char *pass) {
    const pid_t child = fork();
    if (child == 0) {
        setenv("TB_UPDATE_OFFER_TEST_PASS", pass, 1);
        // The -a option picks a free display number. The program's own arguments follow, so a test
        // selection given on the command line reaches both passes.
        std::vector<const char *> command{"xvfb-run", "-a", "-s", "-screen 0 1280x800x24"};
        for (char **argument = argv; *argument; ++argument)
            command.push_back(*argument);
        command.push_back(nullptr);
        execvp(command.front(), const_cast<char *const *>(command.data()));
        // Reached only if execvp() failed. _exit() leaves without running the exit handlers copied
        // from the parent.
        std::perror("tst_updateoffer: cannot start its X display");
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return 1;
    // A child killed by a signal has no exit code and counts as 1, so a crash cannot pass for
    // success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Starts openbox on this display and waits until it manages the screen (owns WM_S0).
bool startOpenbox() {
    if (fork() == 0) {
        execlp("openbox", "openbox", "--sm-disable", static_cast<char *>(nullptr));
        _exit(127);
    }
    // Connects to the display named in DISPLAY, which xvfb-run has set for this pass.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return false;
    const xcb_atom_t selection = atomNamed(connection, "WM_S0");
    bool owned = false;
    // Up to 400 tries 25 ms apart, about 10 seconds. If openbox could not be started, nobody takes
    // the selection and the result is false.
    for (int tries = 0; tries < 400 && !owned; ++tries) {
        xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, selection), nullptr);
        owned = owner && owner->owner != XCB_WINDOW_NONE;
        free(owner);
        if (!owned)
            usleep(25000);
    }
    xcb_disconnect(connection);
    return owned;
}

} // namespace

int main(int argc, char *argv[]) {
    const QByteArray pass = qgetenv("TB_UPDATE_OFFER_TEST_PASS");
    if (pass.isEmpty()) {
        const int plain = runOnOwnDisplay(argv, "plain");
        const int managed = runOnOwnDisplay(argv, "openbox");
        // Both passes run even if the first fails, and the first failure gives the exit code: 0
        // and 1 return 1, 2 and 1 return 2.
        return plain != 0 ? plain : managed;
    }
    const bool windowManager = pass == "openbox";
    if (windowManager && !startOpenbox()) {
        std::fprintf(stderr, "tst_updateoffer: openbox did not take the screen\n");
        return 1;
    }
    // Overrides a platform inherited from the desktop session, and has to be set before
    // QApplication reads it.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestUpdateOffer test(windowManager);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updateoffer.moc"
