/*
 * Runs the update check end to end against a local sandbox server that plays the product website.
 * The tests first tell the sandbox which version or fault to answer with, then call check(), which
 * starts the request and waits for its result. They compare that result with what the user would
 * see: a message box under the window for an offer, or the player's alert banner for other
 * messages. Sandbox, player, window and checker are rebuilt for each test and data row, so
 * scripted answers don't carry over.
 */
#include "core/TBTranslations.h"
#include "ui/TBAlertView.h"
#include "ui/TBUpdateChecker.h"

#include "TBSandbox.h"
#include "TBTestPlayer.h"

#include <QJsonArray>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

// The version request against the sandbox's product website.
class TestUpdateFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void newerVersionIsOffered();
    void upToDateFromTheMenu();
    void invalidVersionFails();
    void transportFailureFails_data();
    void transportFailureFails();

private:
    TBUpdateChecker::Result check(bool fromMenu);

    std::unique_ptr<TBSandbox> m_sandbox;
    std::unique_ptr<TBTestPlayer> m_player;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<TBUpdateChecker> m_checker;
};

void TestUpdateFlow::initTestCase() {
    TBTranslations::install(QLocale(QLocale::English));
}

// The sandbox must be running before its base address is handed to the player and the checker.
void TestUpdateFlow::init() {
    m_sandbox = std::make_unique<TBSandbox>();
    QVERIFY(m_sandbox->start());
    m_player = std::make_unique<TBTestPlayer>(m_sandbox->baseUrl());
    m_window = std::make_unique<QWidget>();
    m_window->show();
    m_checker = std::make_unique<TBUpdateChecker>(m_player.get(), m_window.get());
    m_checker->setWebsiteUrl(m_sandbox->baseUrl());
    // With 1.9 as the running version, an offered 1.10 tells number comparison from text
    // comparison: as text "1.10" sorts before "1.9", by parts 10 is greater than 9.
    m_checker->setOwnVersion(QStringLiteral("1.9"));
}

// Tears down in reverse order of init(), because the checker was given plain pointers to the
// player and the window.
void TestUpdateFlow::cleanup() {
    m_checker.reset();
    m_window.reset();
    m_player.reset();
    m_sandbox.reset();
}

TBUpdateChecker::Result TestUpdateFlow::check(bool fromMenu) {
    QSignalSpy finished(m_checker.get(), &TBUpdateChecker::checkFinished);
    m_checker->checkUpdates(fromMenu);
    // Waits up to ten seconds; a check that never reports comes back as Failed.
    if (!finished.wait(10000))
        return TBUpdateChecker::Result::Failed;
    return finished.first().first().value<TBUpdateChecker::Result>();
}

void TestUpdateFlow::newerVersionIsOffered() {
    QVERIFY(m_sandbox->control({{QStringLiteral("lastVersion"), QStringLiteral("1.10")}}));
    QCOMPARE(check(false), TBUpdateChecker::Result::UpdateOffered);
    const QList<QJsonObject> requests = m_sandbox->requests(QStringLiteral("/lastversion.php"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    // The offer box is found as a descendant of the window, so it must have been created with that
    // window above it.
    QMessageBox *alert = m_window->findChild<QMessageBox *>();
    QVERIFY(alert);
    QVERIFY(alert->informativeText().contains(QStringLiteral("1.10")));
    alert->reject();
}

void TestUpdateFlow::upToDateFromTheMenu() {
    QVERIFY(m_sandbox->control({{QStringLiteral("lastVersion"), QStringLiteral("1.9")}}));
    QCOMPARE(check(false), TBUpdateChecker::Result::UpToDate);
    // A check not asked for from the menu stays silent when nothing is new; the same answer from
    // the menu shows the version text.
    QVERIFY(!m_player->alertView()->isShown());
    QCOMPARE(check(true), TBUpdateChecker::Result::UpToDate);
    QCOMPARE(m_player->alertView()->text(),
             tbFormat("VERSION_TEXT", QStringLiteral("1.9"), QStringLiteral("1.9")));
}

// The request itself succeeds here; it is the text "1.3 beta" that is refused as a version, with
// the alert shown even outside the menu.
void TestUpdateFlow::invalidVersionFails() {
    QVERIFY(m_sandbox->control({{QStringLiteral("lastVersion"), QStringLiteral("1.3 beta")}}));
    QCOMPARE(check(false), TBUpdateChecker::Result::Failed);
    QCOMPARE(m_player->alertView()->text(), qtTrId("ALERT_CHECK_UPDATES_FAIL"));
    QVERIFY(!m_window->findChild<QMessageBox *>());
}

void TestUpdateFlow::transportFailureFails_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<bool>("parseError");
    QTest::newRow("HTTP 500") << QJsonObject{{QStringLiteral("status"), 500}} << false;
    QTest::newRow("dropped connection") << QJsonObject{{QStringLiteral("drop_after"), 0}} << false;
    QTest::newRow("malformed JSON") << QJsonObject{{QStringLiteral("malformed_json"), true}} << true;
}

void TestUpdateFlow::transportFailureFails() {
    QFETCH(QJsonObject, fault);
    // Each row gives only the kind of fault; the path added here limits it to the version request.
    fault.insert(QStringLiteral("path"), QStringLiteral("/lastversion.php"));
    QVERIFY(m_sandbox->control({{QStringLiteral("faults"), QJsonArray{fault}}}));
    QFETCH(bool, parseError);
    // Registered only for the malformed row, since QtTest fails a test whose expected message
    // never arrives.
    if (parseError)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(".+")));
    QCOMPARE(check(false), TBUpdateChecker::Result::Failed);
    QCOMPARE(m_player->alertView()->text(), qtTrId("ALERT_CHECK_UPDATES_FAIL"));
    QCOMPARE(m_player->alertView()->color(), QColor(0xE8, 0x34, 0x25));
}

QTEST_MAIN(TestUpdateFlow)
#include "tst_updateflow.moc"
