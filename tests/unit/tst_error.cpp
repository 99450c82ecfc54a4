/*
 * Checks how TBError is built from its sources (a bare kind, a VK JSON answer, an errno, an HTTP
 * status) and what can be read back from it. Most tests are tables: a _data method fills the rows
 * and the method of the same name runs once for each row. The kind decides the number, except for
 * VK errors, whose number comes from the answer itself.
 */
#include "core/TBError.h"

#include <QJsonDocument>
#include <QTest>

#include <cerrno>

class TestError : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void codes_data();
    void codes();
    void vkErrorFromAnswer_data();
    void vkErrorFromAnswer();
    void answerWithoutError_data();
    void answerWithoutError();
    void fileFailure_data();
    void fileFailure();
    void httpStatusFailure();
};

// The numbers log lines carry, kind by kind.
void TestError::codes_data() {
    QTest::addColumn<TBError::Kind>("kind");
    // The column type is long, so each number below carries an L: QtTest compares the type of the
    // streamed value with that of the column, and a plain int would not match.
    QTest::addColumn<long>("code");
    using Kind = TBError::Kind;
    QTest::newRow("none") << Kind::None << 0L;
    QTest::newRow("offline") << Kind::Offline << -1009L;
    QTest::newRow("connection lost") << Kind::ConnectionLost << -1005L;
    QTest::newRow("timed out") << Kind::TimedOut << -1001L;
    // Stalled shares -1001 with the time-out above, as BadResponse shares -1011 with HttpStatus.
    // The number alone therefore cannot tell which kind it was; code that must choose has to look
    // at the kind.
    QTest::newRow("stalled") << Kind::Stalled << -1001L;
    QTest::newRow("refused") << Kind::Refused << -1004L;
    QTest::newRow("host not found") << Kind::HostNotFound << -1003L;
    QTest::newRow("tls") << Kind::SecureConnection << -1200L;
    QTest::newRow("redirects") << Kind::TooManyRedirects << -1007L;
    QTest::newRow("scheme") << Kind::UnsupportedUrl << -1002L;
    QTest::newRow("no transfer") << Kind::NoTransfer << -1000L;
    QTest::newRow("http status") << Kind::HttpStatus << -1011L;
    QTest::newRow("bad response") << Kind::BadResponse << -1011L;
    QTest::newRow("bad answer") << Kind::BadAnswer << -1017L;
    QTest::newRow("too large") << Kind::TooLarge << -1103L;
    QTest::newRow("cancelled") << Kind::Cancelled << -999L;
    QTest::newRow("folder") << Kind::FolderNotWritable << 2L;
    QTest::newRow("disk full") << Kind::DiskFull << 2L;
    // A VK error made from its kind alone has no answer behind it, so its code stays 0. The codes
    // taken from answers are covered by vkErrorFromAnswer.
    QTest::newRow("vk without a code") << Kind::VkApi << 0L;
    QTest::newRow("sign-in denied") << Kind::SignInDenied << 0L;
    QTest::newRow("sign-in failed") << Kind::SignInFailed << 0L;
    QTest::newRow("no sound device") << Kind::NoAudioOutput << 0L;
    QTest::newRow("playback") << Kind::PlaybackFailed << 0L;
}

void TestError::codes() {
    QFETCH(TBError::Kind, kind);
    QFETCH(long, code);
    const TBError error = TBError::of(kind);
    QCOMPARE(error.code(), code);
    // None is the one kind in the table that is no failure; the kinds whose code is 0, such as
    // PlaybackFailed, still are. A zero code is thus no test for success.
    QCOMPARE(error.isFailure(), kind != TBError::Kind::None);
}

void TestError::vkErrorFromAnswer_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("codeText");
    QTest::addColumn<QString>("description");
    QTest::newRow("code and message")
        << QByteArray(R"({"error":{"error_code":15,"error_msg":"Access denied"}})") << 15 << "15"
        << "Access denied";
    QTest::newRow("beside a response")
        << QByteArray(R"({"response":[],"error":{"error_code":201,"error_msg":"x"}})") << 201 << "201"
        << "x";
    // A code written as text is shown as it is, but is no number.
    QTest::newRow("code as text") << QByteArray(R"({"error":{"error_code":"5"}})") << 0 << "5"
                                  << "(null)";
    // 5.5 is a number but no whole one, so vkCode is 0 while the text keeps "5.5". A message that
    // is an array or an object is shown as compact JSON.
    QTest::newRow("fraction") << QByteArray(R"({"error":{"error_code":5.5,"error_msg":[1,2]}})") << 0 << "5.5"
                              << "[1,2]";
    QTest::newRow("bool and object") << QByteArray(R"({"error":{"error_code":true,"error_msg":{"a":1}}})")
                                     << 0 << "1"
                                     << R"({"a":1})";
    // A message that is present but null reads "<null>", whereas a missing one reads "(null)", as
    // in the row with the code as text.
    QTest::newRow("null message") << QByteArray(R"({"error":{"error_code":6,"error_msg":null}})") << 6 << "6"
                                  << "<null>";
    // The presence of the "error" key is what makes it a VK failure, even when its value is no
    // object and neither code nor message can be read from it.
    QTest::newRow("not an object") << QByteArray(R"({"error":"boom"})") << 0 << "(null)"
                                   << "(null)";
    QTest::newRow("null") << QByteArray(R"({"error":null})") << 0 << "(null)"
                          << "(null)";
}

void TestError::vkErrorFromAnswer() {
    QFETCH(QByteArray, json);
    QFETCH(int, code);
    QFETCH(QString, codeText);
    QFETCH(QString, description);
    const TBError error = TBError::fromAnswer(QJsonDocument::fromJson(json).object());
    QCOMPARE(error.kind, TBError::Kind::VkApi);
    QCOMPARE(error.vkCode, code);
    QCOMPARE(error.code(), long(code));
    QCOMPARE(error.vkCodeText, codeText);
    QCOMPARE(error.description, description);
    // For the rows without a usable number this asks isVkError(0), which must be true: a VK error
    // with code 0 matches 0 and not 1.
    QVERIFY(error.isVkError(code));
    QVERIFY(!error.isVkError(code + 1));
}

void TestError::answerWithoutError_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("response") << QByteArray(R"({"response":{"count":0,"items":[]}})");
    QTest::newRow("empty") << QByteArray("{}");
    // Only a top-level "error" counts, and the next row shows that the key is matched with its
    // case.
    QTest::newRow("nested error only") << QByteArray(R"({"response":{"error":{"error_code":5}}})");
    QTest::newRow("other case") << QByteArray(R"({"Error":{"error_code":5}})");
}

void TestError::answerWithoutError() {
    QFETCH(QByteArray, json);
    const TBError error = TBError::fromAnswer(QJsonDocument::fromJson(json).object());
    QCOMPARE(error.kind, TBError::Kind::None);
    QVERIFY(!error.isFailure());
    // 5 is the code hidden in the last two rows, so this would notice if it had been picked up
    // from there.
    QVERIFY(!error.isVkError(5));
}

void TestError::fileFailure_data() {
    QTest::addColumn<int>("osError");
    QTest::addColumn<TBError::Kind>("kind");
    QTest::newRow("no room") << ENOSPC << TBError::Kind::DiskFull;
    QTest::newRow("quota") << EDQUOT << TBError::Kind::DiskFull;
    QTest::newRow("no permission") << EACCES << TBError::Kind::FolderNotWritable;
    QTest::newRow("read-only") << EROFS << TBError::Kind::FolderNotWritable;
    // Without an errno the failure counts as an unwritable folder; DiskFull needs ENOSPC or
    // EDQUOT.
    QTest::newRow("no errno") << 0 << TBError::Kind::FolderNotWritable;
}

void TestError::fileFailure() {
    QFETCH(int, osError);
    QFETCH(TBError::Kind, kind);
    const TBError error = TBError::fileFailure(osError, QStringLiteral("words"));
    QCOMPARE(error.kind, kind);
    QCOMPARE(error.osError, osError);
    QCOMPARE(error.description, QStringLiteral("words"));
    // Both kinds in the table must count as file failures, although only the errno tells them
    // apart at creation.
    QVERIFY(error.isFileFailure());
}

void TestError::httpStatusFailure() {
    // The spaces around the reason check that it is trimmed before it goes into the sentence. With
    // an empty reason, as in the 503 case below, "HTTP error" takes its place.
    const TBError found = TBError::httpStatusFailure(404, QStringLiteral(" Not Found "));
    QCOMPARE(found.kind, TBError::Kind::HttpStatus);
    QCOMPARE(found.httpStatus, 404);
    QCOMPARE(found.description, QStringLiteral("Request failed: Not Found (404)"));
    QCOMPARE(TBError::httpStatusFailure(503, QString()).description,
             QStringLiteral("Request failed: HTTP error (503)"));
}

// Nothing here needs a display, so the test runs on a core application without the GUI.
QTEST_GUILESS_MAIN(TestError)
#include "tst_error.moc"
