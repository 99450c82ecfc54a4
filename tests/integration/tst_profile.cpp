/*
 * Checks how the profile fetches a user's name and picture and how it reports a visit, with a
 * sandbox server in place of VK. Each test builds a TBProfile over a test player, calls it, waits
 * for a signal or polls a counter, and then compares the profile's state with the requests the
 * server logged and the errors the player collected. Failures are brought about by giving the
 * sandbox a list of faults for chosen paths. Sandbox and player are made anew for each test, so
 * faults, logs and the offline state do not carry over.
 */
#include "account/TBProfile.h"
#include "core/TBNetworkManager.h"
#include "core/TBTranslations.h"
#include "ui/TBAlertView.h"

#include "TBSandbox.h"
#include "TBTestPlayer.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {
// A Qt message handler is a plain function and cannot carry state, so the list to fill is reached
// through this pointer. Null means that nothing is being captured.
QStringList *capturedLines = nullptr;
QtMessageHandler previousHandler = nullptr;

// Takes only info messages, and only while a list is set; warnings and the rest still go to the
// handler that was there before, so Qt Test keeps seeing them.
void captureHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (capturedLines && type == QtInfoMsg)
        capturedLines->append(message);
    else if (previousHandler)
        previousHandler(type, context, message);
}
} // namespace

// The user's name and picture and the visit report, against the sandbox.
class TestProfile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void nameAndPictureArrive_data();
    void nameAndPictureArrive();
    void withoutUserIdNothingIsAsked();
    void offlineReportsAndSendsNothing();
    void pictureThatCannotBeReadLeavesNoPicture();
    void lateAnswerAfterSignOutIsDropped();
    void requestFailureIsReported();
    void visitIsReportedWithTheToken();
    void failedVisitOnlyLogsTwoLines();

private:
    std::unique_ptr<TBSandbox> m_sandbox;
    std::unique_ptr<TBTestPlayer> m_player;
};

void TestProfile::initTestCase() {
    TBTranslations::install(QLocale(QLocale::English));
}

void TestProfile::init() {
    m_sandbox = std::make_unique<TBSandbox>();
    QVERIFY(m_sandbox->start());
    m_player = std::make_unique<TBTestPlayer>(m_sandbox->baseUrl());
}

void TestProfile::cleanup() {
    // The player was built for the sandbox's address, so it goes first and cannot be left running
    // against a server that has stopped.
    m_player.reset();
    m_sandbox.reset();
}

void TestProfile::nameAndPictureArrive_data() {
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("name");
    QTest::newRow("demo") << "1001"
                          << "Demo User";
    // First and last name are joined with a space, so an empty last name gives "Cher " with the
    // space at the end.
    QTest::newRow("empty last name keeps the space") << "1003"
                                                     << "Cher ";
    QTest::newRow("non-Latin name") << "1002"
                                    << "Анна Петрова";
}

void TestProfile::nameAndPictureArrive() {
    QFETCH(QString, userId);
    TBProfile profile(m_player.get());
    // The placeholder is shown until the first answer has come.
    QCOMPARE(profile.username(), qtTrId("UNKNOWN_USERNAME"));
    QSignalSpy picture(&profile, &TBProfile::avatarFetchFinished);
    profile.updateUsernameAndAvatar(userId);
    // The picture comes last: its address is part of the users.get answer, so the name is already
    // set when this signal arrives.
    QVERIFY(picture.wait(10000));
    QTEST(profile.username(), "name");
    QVERIFY(!profile.avatar().isNull());

    const QList<QJsonObject> requests = m_sandbox->requests(QStringLiteral("/method/users.get"));
    QCOMPARE(requests.size(), 1);
    const QJsonObject form = requests.first().value(QStringLiteral("form")).toObject();
    QCOMPARE(form.value(QStringLiteral("user_ids")).toString(), userId);
    QCOMPARE(form.value(QStringLiteral("fields")).toString(), QStringLiteral("photo_50"));
    QCOMPARE(form.value(QStringLiteral("v")).toString(), QStringLiteral("5.24"));
    // The name is asked for without a token, so the request must not carry one.
    QVERIFY(!form.contains(QStringLiteral("access_token")));
}

void TestProfile::withoutUserIdNothingIsAsked() {
    TBProfile profile(m_player.get());
    QSignalSpy picture(&profile, &TBProfile::avatarFetchFinished);
    profile.updateUsernameAndAvatar(QStringLiteral("1001"));
    QVERIFY(picture.wait(10000));
    QVERIFY(!profile.avatar().isNull());
    // Forgets the first fetch, so that the empty log below speaks for the sign-out alone.
    m_sandbox->clearLog();

    // Sign-out: the placeholder at once, no picture, no request.
    profile.updateUsernameAndAvatar(QString());
    // No event loop runs between the call and these checks, so name and picture must be reset
    // within the call itself.
    QCOMPARE(profile.username(), qtTrId("UNKNOWN_USERNAME"));
    QVERIFY(profile.avatar().isNull());
    QVERIFY(m_sandbox->requests().isEmpty());
}

void TestProfile::offlineReportsAndSendsNothing() {
    TBProfile profile(m_player.get());
    m_player->setInternetAvailable(false);
    // ignoreMessage() also demands the message: the test fails if no matching line is logged.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^###NETWORK_ERROR")));
    profile.updateUsernameAndAvatar(QStringLiteral("1001"));
    // Checked without waiting, because offline the error is reported inside the call and no
    // request is made.
    QCOMPARE(m_player->errors.size(), 1);
    QCOMPARE(m_player->errors.first().error.code(), -1009L);
    QCOMPARE(profile.username(), qtTrId("UNKNOWN_USERNAME"));
    QVERIFY(m_sandbox->requests(QStringLiteral("/method/users.get")).isEmpty());
}

void TestProfile::pictureThatCannotBeReadLeavesNoPicture() {
    // The fault covers every picture but not users.get, so the name arrives and only the picture
    // fails.
    QVERIFY(m_sandbox->control({{QStringLiteral("faults"),
                                 QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/images/*")},
                                                        {QStringLiteral("status"), 404}}}}}));
    TBProfile profile(m_player.get());
    QSignalSpy picture(&profile, &TBProfile::avatarFetchFinished);
    profile.updateUsernameAndAvatar(QStringLiteral("1001"));
    // The signal comes after a failed fetch too, so a listener is not left waiting.
    QVERIFY(picture.wait(10000));
    QCOMPARE(profile.username(), QStringLiteral("Demo User"));
    QVERIFY(profile.avatar().isNull());
    // A missing picture is not reported to the user as an error.
    QVERIFY(m_player->errors.isEmpty());
}

void TestProfile::lateAnswerAfterSignOutIsDropped() {
    // One request at a time, and the first answer held back a little: the
    // answer for the old user arrives after the sign-out and a new sign-in.
    m_player->networkManager()->setRequestsAtOnce(1);
    QVERIFY(m_sandbox->control(
        {{QStringLiteral("faults"),
          QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/method/users.get")},
                                 {QStringLiteral("times"), 1},
                                 {QStringLiteral("delay_ms"), 200}}}}}));
    TBProfile profile(m_player.get());
    QSignalSpy names(&profile, &TBProfile::usernameChanged);
    QSignalSpy picture(&profile, &TBProfile::avatarFetchFinished);
    // Sign in as 1001, sign out, sign in as 1003. The empty id sends no request, so two calls
    // reach the server and not three.
    profile.updateUsernameAndAvatar(QStringLiteral("1001"));
    profile.updateUsernameAndAvatar(QString());
    profile.updateUsernameAndAvatar(QStringLiteral("1003"));
    QVERIFY(picture.wait(10000));
    QCOMPARE(profile.username(), QStringLiteral("Cher "));
    // The final name alone would not show a brief change to the old user's name, so each emitted
    // name is checked.
    for (const QList<QVariant> &name : std::as_const(names))
        QVERIFY(name.first().toString() != QLatin1String("Demo User"));
    QCOMPARE(m_sandbox->requests(QStringLiteral("/method/users.get")).size(), 2);
}

void TestProfile::requestFailureIsReported() {
    QVERIFY(m_sandbox->control(
        {{QStringLiteral("faults"),
          QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/method/users.get")},
                                 {QStringLiteral("status"), 500}}}}}));
    TBProfile profile(m_player.get());
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^###NETWORK_ERROR")));
    profile.updateUsernameAndAvatar(QStringLiteral("1001"));
    // The failure comes with the server's answer, so the error list is polled, unlike in the
    // offline case.
    QTRY_COMPARE_WITH_TIMEOUT(m_player->errors.size(), 1, 10000);
    QCOMPARE(profile.username(), qtTrId("UNKNOWN_USERNAME"));
}

void TestProfile::visitIsReportedWithTheToken() {
    const QString token = m_sandbox->tokenFor(QString::fromLatin1(TBSandbox::demoLogin),
                                              QString::fromLatin1(TBSandbox::demoPassword));
    QVERIFY(!token.isEmpty());
    TBProfile profile(m_player.get());
    // Clears the sign-in requests that tokenFor() may have caused, so the log starts with the
    // visit.
    m_sandbox->clearLog();
    profile.trackVisitor(token);
    QTRY_COMPARE_WITH_TIMEOUT(m_sandbox->requests(QStringLiteral("/method/stats.trackVisitor")).size(), 1,
                              10000);
    const QJsonObject form = m_sandbox->requests(QStringLiteral("/method/stats.trackVisitor"))
                                 .first()
                                 .value(QStringLiteral("form"))
                                 .toObject();
    // The log gives the token in a form beginning with "token#", so that prefix is compared and
    // not the token's own value.
    QVERIFY(form.value(QStringLiteral("access_token")).toString().startsWith(QStringLiteral("token#")));
    QCOMPARE(form.value(QStringLiteral("v")).toString(), QStringLiteral("5.24"));
}

void TestProfile::failedVisitOnlyLogsTwoLines() {
    QVERIFY(m_sandbox->control(
        {{QStringLiteral("faults"),
          QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/method/stats.trackVisitor")},
                                 {QStringLiteral("status"), 500}}}}}));
    TBProfile profile(m_player.get());
    QStringList lines;
    // Set before the handler is installed, so that it has a list from its first message on.
    capturedLines = &lines;
    previousHandler = qInstallMessageHandler(captureHandler);
    profile.trackVisitor(QStringLiteral("secret-token"));
    QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 2, 10000);
    // The old handler is put back first, and then the pointer is cleared, because the list it
    // points to is a local of this function.
    qInstallMessageHandler(previousHandler);
    capturedLines = nullptr;
    QCOMPARE(lines.at(0), QStringLiteral("# Unable connect to %1")
                              .arg(m_sandbox->url(QStringLiteral("/method/stats.trackVisitor")).toString()));
    QVERIFY(lines.at(1).startsWith(QStringLiteral("# Error description: ")));
    // The lines name the address and the cause but must not contain the token that was sent.
    for (const QString &line : std::as_const(lines))
        QVERIFY(!line.contains(QStringLiteral("secret-token")));
    // A failed visit report stays in the log: no error reaches the player and no banner is shown.
    QVERIFY(m_player->errors.isEmpty());
    QVERIFY(!m_player->alertView()->isShown());
}

// QTEST_MAIN creates a full application object, which pictures and the alert view need.
QTEST_MAIN(TestProfile)
#include "tst_profile.moc"
