/*
 * Follows a failure from TBErrorReporter::showError to its two ends: one line in the log and a
 * notice shown by the banner. The banner does not get the error directly; it follows the
 * TBServices object the reporter posts to, so the tests read the outcome from the banner after the
 * call. A message handler collects the log lines, and the fixture is built anew for each test
 * function and each data row. The banner's times are cut to milliseconds so that its hiding can be
 * waited for.
 */
#include "core/TBErrorReporter.h"
#include "core/TBServices.h"
#include "core/TBTranslations.h"
#include "ui/TBAlertView.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

class TestErrorReporter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void networkErrors_data();
    void networkErrors();
    void withoutBannerOnlyLogs();
    void responseWithError_data();
    void responseWithError();

private:
    // Qt takes a plain function as message handler, so this has to be static, and so does the list
    // it writes to.
    static void captureMessage(QtMsgType type, const QMessageLogContext &, const QString &message);
    static QStringList s_log;
    QtMessageHandler m_previousHandler = nullptr;
    TBAlertView *m_alert = nullptr;
    // The notices the reporter posts, followed by m_alert as in the window.
    TBServices *m_services = nullptr;
};

QStringList TestErrorReporter::s_log;

void TestErrorReporter::captureMessage(QtMsgType type, const QMessageLogContext &, const QString &message) {
    // The reporter's lines are expected at info level. Messages of other levels are left out, so a
    // warning from elsewhere cannot upset the exact comparisons of s_log.
    if (type == QtInfoMsg)
        s_log << message;
}

void TestErrorReporter::initTestCase() {
    QVERIFY(TBTranslations::install(QLocale(QLocale::English)));
}

void TestErrorReporter::init() {
    s_log.clear();
    // Installing a handler returns the one it replaces, which is kept so that cleanup can put it
    // back.
    m_previousHandler = qInstallMessageHandler(captureMessage);
    m_alert = new TBAlertView;
    // Auto-hide after 20 ms with fades of 1 ms lets a banner come and go well within the default
    // five seconds that QTRY_VERIFY waits.
    TBAlertView::Timings fast;
    fast.fadeInMs = 1;
    fast.fadeOutMs = 1;
    fast.autoHideMs = 20;
    fast.connectionLagMs = 20;
    fast.lagFadeInMs = 1;
    m_alert->setTimings(fast);
    m_services = new TBServices;
    // Without this link a posted notice would not reach the banner, and the checks on its text
    // would find nothing.
    m_alert->follow(m_services);
}

void TestErrorReporter::cleanup() {
    qInstallMessageHandler(m_previousHandler);
    // The banner goes before the services it follows, so it is not left following a deleted
    // object.
    delete m_alert;
    m_alert = nullptr;
    delete m_services;
    m_services = nullptr;
}

void TestErrorReporter::networkErrors_data() {
    QTest::addColumn<TBError::Kind>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("hidesItself");
    using Kind = TBError::Kind;
    // The shade of plain errors, such as being offline; the unexpected ones are pure red, written
    // below as QColor(255, 0, 0) or Qt::red. The colour thus shows which notice kind the banner
    // received.
    const QColor red(0xE8, 0x34, 0x25);
    QTest::newRow("offline, no host") << Kind::Offline << ""
                                      << "No internet connection" << red << false;
    QTest::newRow("offline, a host") << Kind::Offline << "api.vk.test"
                                     << "No internet connection" << red << false;
    // The cause in words and the host; the code goes to the log line only.
    QTest::newRow("time-out") << Kind::TimedOut << "api.vk.test"
                              << "Cannot reach api.vk.test: timed out" << QColor(255, 0, 0) << true;
    QTest::newRow("refused") << Kind::Refused << "127.0.0.1"
                             << "Cannot reach 127.0.0.1: connection refused" << QColor(Qt::red) << true;
    QTest::newRow("host not found") << Kind::HostNotFound << "cs1.vk.test"
                                    << "Cannot reach cs1.vk.test: host not found" << QColor(Qt::red) << true;
    QTest::newRow("server failure") << Kind::BadResponse << "api.vk.test"
                                    << "Cannot reach api.vk.test: the server answered with an error"
                                    << QColor(Qt::red) << true;
    QTest::newRow("connection lost, host unknown")
        << Kind::ConnectionLost << ""
        << "Connection error: connection lost" << QColor(Qt::red) << true;
    // A kind that has no words keeps the number.
    QTest::newRow("unwritable file") << Kind::FolderNotWritable << ""
                                     << "Connection error (code 2)" << QColor(Qt::red) << true;
}

void TestErrorReporter::networkErrors() {
    QFETCH(TBError::Kind, kind);
    QFETCH(QString, host);
    QFETCH(QString, text);
    QFETCH(QColor, color);
    QFETCH(bool, hidesItself);

    // Each row uses the same description, whatever its kind. It must turn up in the log line but
    // not in the banner, which has its own words.
    TBError error = TBError::of(kind, QStringLiteral("The request timed out."));
    error.host = host;
    TBErrorReporter::showError(error, m_services);
    // Comparing the whole list also proves that one error writes one line. For TimedOut it ends in
    // "(code -1001)", the number the banner leaves out.
    QCOMPARE(
        s_log,
        QStringList{QStringLiteral("###NETWORK_ERROR: The request timed out. (code %1)").arg(error.code())});
    QVERIFY(m_alert->isShown());
    QCOMPARE(m_alert->text(), text);
    QCOMPARE(m_alert->color(), color);
    if (hidesItself) {
        // The timer must exist right after the call, which shows that hiding is already planned;
        // the next line then runs the event loop until the banner is gone.
        QVERIFY(m_alert->timer());
        QTRY_VERIFY(!m_alert->isShown());
    } else {
        // No pending auto-hide: the banner stays until something replaces it.
        QVERIFY(!m_alert->timer() || !m_alert->timer()->isActive());
        QVERIFY(m_alert->isShown());
    }
}

void TestErrorReporter::withoutBannerOnlyLogs() {
    // With no services there is nowhere to post a notice, and the call must still write its log
    // line.
    TBErrorReporter::showError(TBError::of(TBError::Kind::TimedOut, QStringLiteral("late")), nullptr);
    TBErrorReporter::showError(
        TBError::fromAnswer(
            QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("error_code"), 6}}}}),
        nullptr);
    // VK errors have a log format of their own, without the ###NETWORK_ERROR mark. The answer has
    // no error_msg, so the description reads "(null)".
    QCOMPARE(s_log, (QStringList{QStringLiteral("###NETWORK_ERROR: late (code -1001)"),
                                 QStringLiteral("VK API Error Code: 6, description: (null)")}));
}

void TestErrorReporter::responseWithError_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("vk error") << QByteArray(
                                     R"({"error":{"error_code":5,"error_msg":"User authorization failed"}})")
                              << "VK error 5"
                              << "VK API Error Code: 5, description: User authorization failed";
    QTest::newRow("with response too")
        << QByteArray(R"({"response":[],"error":{"error_code":201,"error_msg":"Access denied"}})")
        << "VK error 201"
        << "VK API Error Code: 201, description: Access denied";
    // Both the banner and the log print the code's text, so a code sent as a string still shows as
    // 6, although as a number it would be 0.
    QTest::newRow("code as text") << QByteArray(R"({"error":{"error_code":"6","error_msg":"Too many"}})")
                                  << "VK error 6"
                                  << "VK API Error Code: 6, description: Too many";
    // An empty error object is still a failure that is shown and logged, with "(null)" in place of
    // each missing detail.
    QTest::newRow("no details") << QByteArray(R"({"error":{}})") << "VK error (null)"
                                << "VK API Error Code: (null), description: (null)";
    QTest::newRow("error is not an object") << QByteArray(R"({"error":"boom"})") << "VK error (null)"
                                            << "VK API Error Code: (null), description: (null)";
    QTest::newRow("error is null") << QByteArray(R"({"error":null})") << "VK error (null)"
                                   << "VK API Error Code: (null), description: (null)";
}

void TestErrorReporter::responseWithError() {
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    QFETCH(QString, logLine);
    const TBError error = TBError::fromAnswer(QJsonDocument::fromJson(json).object());
    QCOMPARE(error.kind, TBError::Kind::VkApi);
    TBErrorReporter::showError(error, m_services);
    QCOMPARE(s_log, QStringList{logLine});
    QVERIFY(m_alert->isShown());
    QCOMPARE(m_alert->text(), text);
    // The same shade as the offline banner, yet this one hides itself: colour and auto-hide are
    // settled separately.
    QCOMPARE(m_alert->color(), QColor(0xE8, 0x34, 0x25));
    QTRY_VERIFY(!m_alert->isShown());
}

QTEST_MAIN(TestErrorReporter)
#include "tst_errorreporter.moc"
