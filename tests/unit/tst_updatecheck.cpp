/*
 * Feeds canned server answers straight into an update checker and checks what the user gets to
 * see: a message box on the window, a coloured banner on the player, or nothing. Qt Test calls
 * init() before each test function and each data row, so every run starts with a new window,
 * player and checker, own version 1.9 and an http website. Links the checker opens end up in a URL
 * catcher registered for http and https, so no browser starts and the tests can compare the
 * recorded URLs.
 */
#include "TBUrlCatcher.h"
#include "core/TBTranslations.h"
#include "ui/TBAlertView.h"
#include "ui/TBUpdateChecker.h"

#include "TBTestPlayer.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

// Qt Test runs the private slots as tests, apart from the four reserved setup and cleanup names; a
// slot ending in _data supplies the rows for the slot it is named after.
class TestUpdateCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void validity_data();
    void validity();
    void comparison_data();
    void comparison();
    void answers_data();
    void answers();
    void upToDateIsToldOnlyFromTheMenu();
    void laterOpensNothing();
    void downloadOpensTheDownloadPageOnce();
    void httpsWebsiteIsUsedAsGiven();
    void sayThanxOpensDonationPage();

private:
    QMessageBox *openAlert() const;

    // Registered with QDesktopServices by address, so it has to stay alive until the handlers are
    // unset.
    UrlCatcher m_catcher;
    // The window, player and checker are raw pointers owned here; starting at null makes the
    // deletes in the first init() harmless.
    QWidget *m_window = nullptr;
    TBTestPlayer *m_player = nullptr;
    TBUpdateChecker *m_checker = nullptr;
};

void TestUpdateCheck::initTestCase() {
    // A fixed language keeps the texts independent of the machine's locale. qtTrId() returns the
    // bare id when no translation is installed.
    TBTranslations::install(QLocale(QLocale::English));
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_catcher, "open");
}

void TestUpdateCheck::cleanupTestCase() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // The checker was built with the player and the window, so it goes before both, here and in
    // init().
    delete m_checker;
    delete m_player;
    delete m_window;
}

void TestUpdateCheck::init() {
    delete m_checker;
    delete m_player;
    delete m_window;
    // The catcher outlives the single tests, so URLs recorded by the previous one would otherwise
    // spoil the exact list comparisons.
    m_catcher.opened.clear();
    m_window = new QWidget;
    m_window->show();
    m_player = new TBTestPlayer;
    m_checker = new TBUpdateChecker(m_player, m_window);
    m_checker->setWebsiteUrl(QUrl(QStringLiteral("http://tunebox.example")));
    m_checker->setOwnVersion(QStringLiteral("1.9"));
}

// Searches the window's children at any depth and skips boxes that are closed but not yet
// destroyed. Returns null when no box is showing, which tests use to prove that no alert appeared.
QMessageBox *TestUpdateCheck::openAlert() const {
    const auto boxes = m_window->findChildren<QMessageBox *>();
    for (QMessageBox *box : boxes) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

void TestUpdateCheck::validity_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "1.4" << true;
    QTest::newRow("beta letter") << "2.0b" << true;
    QTest::newRow("comma") << "1,5" << true;
    // This row and the next pin the length limit from both sides: 16 characters pass, 17 fail,
    // though both use only digits and dots.
    QTest::newRow("16 characters") << "1.2.3.4.5.6.7.89" << true;
    QTest::newRow("17 characters") << "1.2.3.4.5.6.7.8.9" << false;
    QTest::newRow("space and word") << "1.3 beta" << false;
    QTest::newRow("other letter") << "1.3c" << false;
    QTest::newRow("capital A") << "1.3A" << false;
    QTest::newRow("empty") << "" << false;
}

void TestUpdateCheck::validity() {
    QFETCH(QString, version);
    QTEST(TBUpdateChecker::isValidVersion(version), "valid");
}

void TestUpdateCheck::comparison_data() {
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("own");
    QTest::addColumn<int>("order");
    // Digit runs count as numbers: 10 is greater than 9, while plain text order would put "1.10"
    // first.
    QTest::newRow("1.10 after 1.9") << "1.10"
                                    << "1.9" << 1;
    QTest::newRow("1.9 before 1.10") << "1.9"
                                     << "1.10" << -1;
    QTest::newRow("equal") << "1.2"
                           << "1.2" << 0;
    QTest::newRow("2.0b after 1.9") << "2.0b"
                                    << "1.9" << 1;
    QTest::newRow("2.0b after 2.0") << "2.0b"
                                    << "2.0" << 1;
    QTest::newRow("2.0b vs 2.0.1: b sorts after the dot") << "2.0b"
                                                          << "2.0.1" << 1; // 'b' sorts after '.'
    QTest::newRow("1.2.1 after 1.2") << "1.2.1"
                                     << "1.2" << 1;
    QTest::newRow("older") << "1.0"
                           << "1.9" << -1;
    QTest::newRow("leading zeros") << "1.01"
                                   << "1.1" << 0;
    // Both second parts are too large for a 64-bit integer, so converting them to one could not
    // give the right order.
    QTest::newRow("long runs") << "1.100000000000000000000"
                               << "1.99999999999999999999" << 1;
}

void TestUpdateCheck::comparison() {
    QFETCH(QString, latest);
    QFETCH(QString, own);
    QFETCH(int, order);
    QCOMPARE(TBUpdateChecker::compareVersions(latest, own), order);
    // Swapping the arguments must flip the sign, so each row also tests the opposite direction; 0
    // stays 0.
    QCOMPARE(TBUpdateChecker::compareVersions(own, latest), -order);
}

void TestUpdateCheck::answers_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<TBUpdateChecker::Result>("result");

    using R = TBUpdateChecker::Result;
    QTest::newRow("newer") << QByteArray(R"({"lastVersion":"1.10"})") << false << R::UpdateOffered;
    QTest::newRow("newer beta") << QByteArray(R"({"lastVersion":"2.0b"})") << false << R::UpdateOffered;
    QTest::newRow("same, at start") << QByteArray(R"({"lastVersion":"1.9"})") << false << R::UpToDate;
    QTest::newRow("not JSON") << QByteArray("<html>oops</html>") << false << R::Failed;
    QTest::newRow("array") << QByteArray(R"(["1.10"])") << true << R::Failed;
    QTest::newRow("17 characters") << QByteArray(R"({"lastVersion":"1.2.3.4.5.6.7.8.9"})") << true
                                   << R::Failed;
    QTest::newRow("1.3 beta") << QByteArray(R"({"lastVersion":"1.3 beta"})") << true << R::Failed;
    QTest::newRow("without lastVersion") << QByteArray(R"({"version":"1.10"})") << true << R::Failed;
    // Unquoted 1.10 is valid JSON but a number, which would lose its trailing zero; only a string
    // is accepted.
    QTest::newRow("a number") << QByteArray(R"({"lastVersion":1.10})") << true << R::Failed;
    QTest::newRow("empty text") << QByteArray(R"({"lastVersion":""})") << true << R::Failed;
    QTest::newRow("empty body") << QByteArray() << false << R::Failed;
}

void TestUpdateCheck::answers() {
    QFETCH(QByteArray, body);
    QFETCH(bool, fromMenu);
    QFETCH(TBUpdateChecker::Result, result);
    // The spy must exist before handleAnswer(), since the signal is expected to have fired by the
    // time that call returns.
    QSignalSpy finished(m_checker, &TBUpdateChecker::checkFinished);
    // Only these two bodies fail as JSON; the other bad rows parse and are refused for their
    // content. An announced message that never arrives fails the test, hence the condition.
    if (body.isEmpty() || body.startsWith('<'))
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(".+"))); // the parse error
    m_checker->handleAnswer(body, fromMenu);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<TBUpdateChecker::Result>(), result);

    TBAlertView *banner = m_player->alertView();
    QMessageBox *alert = openAlert();
    switch (result) {
    case TBUpdateChecker::Result::UpdateOffered:
        QVERIFY(alert);
        QCOMPARE(alert->text(), qtTrId("UPDATE_TITLE"));
        QVERIFY(alert->informativeText().contains(finished.at(0).at(1).toString()));
        QVERIFY(!banner->isShown());
        alert->reject();
        break;
    case TBUpdateChecker::Result::Failed:
        QVERIFY(!alert);
        QVERIFY(banner->isShown());
        QCOMPARE(banner->text(), qtTrId("ALERT_CHECK_UPDATES_FAIL"));
        QCOMPARE(banner->color(), QColor(0xE8, 0x34, 0x25));
        QVERIFY(banner->timer()); // hides by itself
        break;
    case TBUpdateChecker::Result::UpToDate:
        QVERIFY(!alert);
        // The only row reaching this has fromMenu false, so it expects a hidden banner; the menu
        // case has its own test below.
        QCOMPARE(banner->isShown(), fromMenu);
        break;
    }
}

void TestUpdateCheck::upToDateIsToldOnlyFromTheMenu() {
    m_checker->setOwnVersion(QStringLiteral("1.2"));
    // The silent check comes first because both calls share one player, and a banner already shown
    // would hide the difference.
    m_checker->handleAnswer(R"({"lastVersion":"1.2"})", false);
    QVERIFY(!m_player->alertView()->isShown());

    m_checker->handleAnswer(R"({"lastVersion":"1.2"})", true);
    TBAlertView *banner = m_player->alertView();
    QVERIFY(banner->isShown());
    QCOMPARE(banner->text(), tbFormat("VERSION_TEXT", QStringLiteral("1.2"), QStringLiteral("1.2")));
    QVERIFY(banner->text().contains(QStringLiteral("1.2")));
    QCOMPARE(banner->color(), QColor(0x00, 0x99, 0xDC));
    QVERIFY(banner->timer());
    QVERIFY(!openAlert());
}

void TestUpdateCheck::laterOpensNothing() {
    m_checker->handleAnswer(R"({"lastVersion":"1.10"})", false);
    QMessageBox *alert = openAlert();
    QVERIFY(alert);
    QCOMPARE(alert->windowModality(), Qt::WindowModal);
    QCOMPARE(alert->buttons().size(), 2);
    QAbstractButton *later = alert->buttons().at(1);
    QCOMPARE(later->text(), qtTrId("Later"));
    later->click();
    // Runs the event loop until the box is gone or the wait times out, so closing need not finish
    // inside click().
    QTRY_VERIFY(!openAlert());
    QVERIFY(m_catcher.opened.isEmpty());
}

void TestUpdateCheck::downloadOpensTheDownloadPageOnce() {
    m_checker->handleAnswer(R"({"lastVersion":"2.0b"})", false);
    QMessageBox *alert = openAlert();
    QVERIFY(alert);
    QAbstractButton *download = alert->buttons().at(0);
    QCOMPARE(download->text(), qtTrId("Download"));
    download->click();
    QTRY_VERIFY(!openAlert());
    // Comparing the whole list checks the address and also that it was opened exactly once.
    QCOMPARE(m_catcher.opened, QList<QUrl>{QUrl(QStringLiteral("http://tunebox.example/download/"))});
}

void TestUpdateCheck::httpsWebsiteIsUsedAsGiven() {
    m_checker->setWebsiteUrl(QUrl(QStringLiteral("https://tunebox.example:8443")));
    // Scheme and port must survive when the path is added: https and 8443 stay in place.
    QCOMPARE(m_checker->pageUrl(QStringLiteral("/lastversion.php")),
             QUrl(QStringLiteral("https://tunebox.example:8443/lastversion.php")));
    m_checker->sayThanx();
    QCOMPARE(m_catcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://tunebox.example:8443/donate/"))});
}

void TestUpdateCheck::sayThanxOpensDonationPage() {
    m_checker->sayThanx();
    QCOMPARE(m_catcher.opened, QList<QUrl>{QUrl(QStringLiteral("http://tunebox.example/donate/"))});
}

// Supplies main() with the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
