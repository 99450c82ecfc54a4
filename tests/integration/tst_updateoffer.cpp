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

#include <memory>
#include <unistd.h>
#include <vector>

// The update offer on a real X server with no window manager, which stacks a
// window mapped later above the others: whenever the answer comes, the offer
// stands above the window and blocks it.
class TestUpdateOffer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void offerStandsAboveTheWindow_data();
    void offerStandsAboveTheWindow();

private:
    // The X server's top-level windows, lowest first.
    static QList<xcb_window_t> stacking();
    static bool standsAbove(QWidget *upper, QWidget *lower);
    // Makes the sign-in page over the window's content and waits until Qt
    // has given the window the new native window the page's drawing needs.
    bool showSignInPage();

    std::unique_ptr<QMainWindow> m_window;
    QPushButton *m_button = nullptr;
    std::unique_ptr<TBSignInView> m_signInView;
};

void TestUpdateOffer::initTestCase() {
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
    m_signInView.reset();
    m_window.reset();
}

QList<xcb_window_t> TestUpdateOffer::stacking() {
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11->connection();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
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

bool TestUpdateOffer::standsAbove(QWidget *upper, QWidget *lower) {
    const QList<xcb_window_t> windows = stacking();
    const qsizetype up = windows.indexOf(xcb_window_t(upper->winId()));
    const qsizetype down = windows.indexOf(xcb_window_t(lower->winId()));
    return up >= 0 && down >= 0 && up > down;
}

bool TestUpdateOffer::showSignInPage() {
    const WId before = m_window->winId();
    m_signInView->showWebView();
    if (!m_signInView->page())
        return false;
    m_signInView->page()->load(QUrl(QStringLiteral("about:blank")));
    return QTest::qWaitFor([&] { return m_window->winId() != before; }, 30000);
}

void TestUpdateOffer::offerStandsAboveTheWindow_data() {
    QTest::addColumn<QString>("moment");
    QTest::newRow("before the window is shown") << QStringLiteral("before");
    QTest::newRow("while the window is being shown") << QStringLiteral("during");
    QTest::newRow("after the window is shown") << QStringLiteral("after");
    QTest::newRow("over the sign-in page") << QStringLiteral("page before");
    QTest::newRow("the sign-in page made after the offer") << QStringLiteral("page after");
    // What the window does when a second start or the desktop asks for it.
    QTest::newRow("the window brought to the front") << QStringLiteral("front");
}

void TestUpdateOffer::offerStandsAboveTheWindow() {
    QFETCH(QString, moment);
    TBUpdateChecker checker(nullptr, m_window.get());
    checker.setOwnVersion(QStringLiteral("1.9"));
    QSignalSpy finished(&checker, &TBUpdateChecker::checkFinished);
    const QByteArray answer = R"({"lastVersion": "1.10"})";

    if (moment == u"before") {
        checker.handleAnswer(answer, false);
        m_window->show();
    } else if (moment == u"during") {
        m_window->show();
        checker.handleAnswer(answer, false);
    } else {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        if (moment == u"page before")
            QVERIFY2(showSignInPage(), "the sign-in page did not join the window");
        checker.handleAnswer(answer, false);
        if (moment == u"front") {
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
    QTRY_VERIFY2(standsAbove(offer, m_window.get()), "the offer is behind the window");
    QCOMPARE(offer->windowHandle()->transientParent(), m_window->windowHandle());

    // The window is blocked while the offer is up: a click on it goes nowhere.
    QSignalSpy clicked(m_button, &QPushButton::clicked);
    if (m_button->isVisible()) {
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {},
                          m_button->mapTo(m_window.get(), m_button->rect().center()));
        QCOMPARE(clicked.size(), 0);
    }
    offer->reject();
}

// The stacking order is the X server's own only without a window manager: the test runs itself
// again on an Xvfb of its own.
int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("TB_UPDATE_OFFER_TEST_CHILD")) {
        qputenv("TB_UPDATE_OFFER_TEST_CHILD", "1");
        std::vector<const char *> command{"xvfb-run", "-a", "-s", "-screen 0 1280x800x24"};
        for (int i = 0; i < argc; ++i)
            command.push_back(argv[i]);
        command.push_back(nullptr);
        execvp(command.front(), const_cast<char *const *>(command.data()));
        std::perror("tst_updateoffer: cannot start its X display");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestUpdateOffer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updateoffer.moc"
