/*
 * Checks the step from a typed error to the words the user reads, both as table entries (text key,
 * cause key, notice kind, auto-hide) and as finished sentences. An error is built by one of the
 * small helpers or by TBError itself, handed to TBErrorCatalogue, and the result compared with
 * literal text. Those texts depend on the installed translation, which is shared by the whole run:
 * English is installed first, and the Russian test puts it back when it is done. Banner notices,
 * paused downloads and folder failures each have their own wording for the same error.
 */
#include "core/TBErrorCatalogue.h"
#include "core/TBTranslations.h"

#include <QJsonDocument>
#include <QMetaEnum>
#include <QTest>

#include <cerrno>

// What the user is told about each kind of failure. The texts below are the
// ones the banner showed before the failures were typed, so these tables
// hold what the user sees in place.
class TestErrorCatalogue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void entries_data();
    void entries();
    void notices_data();
    void notices();
    void russianNotices();
    void downloadCauses_data();
    void downloadCauses();
    void folderFailures_data();
    void folderFailures();
};

namespace {

using Kind = TBError::Kind;
using Notice = TBNotice::Kind;

// The description is the same recognisable phrase in each error built here, so a text that falls
// back on the description shows it: see the "cancelled" row of downloadCauses_data. Where a kind
// has words of its own, the phrase must not appear.
TBError failure(Kind kind, const QString &host = QString(), int httpStatus = 0) {
    TBError error = TBError::of(kind, QStringLiteral("what happened"));
    error.host = host;
    error.httpStatus = httpStatus;
    return error;
}

// Goes through fromAnswer and not through a bare kind, so the error also carries the code as text,
// which the VK notices print.
TBError vkFailure(const char *json) {
    return TBError::fromAnswer(QJsonDocument::fromJson(json).object());
}

} // namespace

void TestErrorCatalogue::initTestCase() {
    // If this check fails, QtTest runs none of the test functions, which would otherwise all
    // compare against texts that were not loaded.
    QVERIFY(TBTranslations::install(QLocale(QLocale::English)));
}

void TestErrorCatalogue::cleanupTestCase() {
    TBTranslations::uninstall();
}

void TestErrorCatalogue::entries_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("textKey");
    QTest::addColumn<QString>("causeKey");
    QTest::addColumn<Notice>("noticeKind");
    QTest::addColumn<bool>("autoHide");
    // Names each row after the enum's own key, so a failing row tells which kind it was. This
    // needs the kind to be known to Qt's meta-object system, and no two rows may be given the same
    // kind if the names are to stay distinct.
    const auto row = [](Kind kind, const char *text, const char *cause, Notice notice, bool autoHide) {
        QTest::newRow(QMetaEnum::fromType<Kind>().valueToKey(int(kind)))
            << kind << QString::fromLatin1(text) << QString::fromLatin1(cause) << notice << autoHide;
    };
    // Kinds with this key have a cause in words. The sentence becomes "Cannot reach <host>:
    // <cause>" when the host is known and "Connection error: <cause>" when it is not.
    const char *failed = "ALERT_CONNECTION_FAILED";
    // Kinds with this key have no cause in words, so the user gets the number instead, as in
    // "Connection error (code -1002)".
    const char *withCode = "API Error Code";
    // Being offline differs from the other network failures in all its columns: its own text, the
    // plain Error kind, and a notice that stays up.
    row(Kind::Offline, "ALERT_CONNECTION_OFF", "NETWORK_CAUSE_NO_NETWORK", Notice::Error, false);
    row(Kind::ConnectionLost, failed, "NETWORK_CAUSE_CONNECTION_LOST", Notice::UnexpectedError, true);
    row(Kind::TimedOut, failed, "NETWORK_CAUSE_TIMED_OUT", Notice::UnexpectedError, true);
    row(Kind::Stalled, failed, "NETWORK_CAUSE_TIMED_OUT", Notice::UnexpectedError, true);
    row(Kind::Refused, failed, "NETWORK_CAUSE_REFUSED", Notice::UnexpectedError, true);
    row(Kind::HostNotFound, failed, "NETWORK_CAUSE_HOST_NOT_FOUND", Notice::UnexpectedError, true);
    row(Kind::SecureConnection, failed, "NETWORK_CAUSE_SECURE", Notice::UnexpectedError, true);
    row(Kind::TooManyRedirects, failed, "NETWORK_CAUSE_REDIRECTS", Notice::UnexpectedError, true);
    row(Kind::HttpStatus, failed, "NETWORK_CAUSE_SERVER_ERROR", Notice::UnexpectedError, true);
    row(Kind::BadResponse, failed, "NETWORK_CAUSE_SERVER_ERROR", Notice::UnexpectedError, true);
    row(Kind::BadAnswer, failed, "NETWORK_CAUSE_BAD_ANSWER", Notice::UnexpectedError, true);
    row(Kind::UnsupportedUrl, withCode, "", Notice::UnexpectedError, true);
    row(Kind::NoTransfer, withCode, "", Notice::UnexpectedError, true);
    row(Kind::TooLarge, withCode, "", Notice::UnexpectedError, true);
    row(Kind::Cancelled, withCode, "", Notice::UnexpectedError, true);
    row(Kind::FolderNotWritable, withCode, "", Notice::UnexpectedError, true);
    row(Kind::DiskFull, withCode, "", Notice::UnexpectedError, true);
    row(Kind::VkApi, "API Error", "", Notice::Error, true);
    // Both sign-in failures stay on screen, unlike the VK API error above, which hides itself.
    row(Kind::SignInDenied, "ALERT_CONNECTION_VK_DENIED", "", Notice::Error, false);
    row(Kind::SignInFailed, "ALERT_CONNECTION_VK_ERROR", "", Notice::Error, false);
    // The missing sound device and the failed track share a text key, but the first has a fixed
    // cause and stays, while the second takes its cause from the error's description and goes
    // away.
    row(Kind::NoAudioOutput, "PLAYBACK_FAILED", "PLAYBACK_CAUSE_NO_AUDIO_OUTPUT", Notice::Error, false);
    row(Kind::PlaybackFailed, "PLAYBACK_FAILED", "", Notice::Error, true);
}

void TestErrorCatalogue::entries() {
    QFETCH(Kind, kind);
    QFETCH(QString, textKey);
    QFETCH(QString, causeKey);
    QFETCH(Notice, noticeKind);
    QFETCH(bool, autoHide);
    const TBErrorCatalogue::Entry entry = TBErrorCatalogue::entry(kind);
    QCOMPARE(QString::fromLatin1(entry.textKey), textKey);
    // A kind without a cause is expected to give an empty text here, which is what the "" in the
    // table stands for.
    QCOMPARE(QString::fromLatin1(entry.causeKey), causeKey);
    QCOMPARE(entry.noticeKind, noticeKind);
    QCOMPARE(entry.autoHide, autoHide);
    // The notice of a reported failure is the entry's.
    const TBNotice notice = TBErrorCatalogue::notice(failure(kind, QStringLiteral("api.vk.test")));
    QCOMPARE(notice.kind, noticeKind);
    QCOMPARE(notice.autoHide, autoHide);
    // The exact wording is left to notices; here it is enough that each kind in the table yields
    // some text, including those that have no cause key.
    QVERIFY(!notice.text.isEmpty());
}

void TestErrorCatalogue::notices_data() {
    QTest::addColumn<TBError>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("offline") << failure(Kind::Offline) << "No internet connection";
    // The host is known here but not named: the offline text is the same with and without one.
    QTest::newRow("offline, a host") << failure(Kind::Offline, "api.vk.test") << "No internet connection";
    QTest::newRow("lost") << failure(Kind::ConnectionLost) << "Connection error: connection lost";
    QTest::newRow("lost, a host") << failure(Kind::ConnectionLost, "api.vk.test")
                                  << "Cannot reach api.vk.test: connection lost";
    QTest::newRow("timed out") << failure(Kind::TimedOut, "api.vk.test")
                               << "Cannot reach api.vk.test: timed out";
    QTest::newRow("refused") << failure(Kind::Refused) << "Connection error: connection refused";
    QTest::newRow("host") << failure(Kind::HostNotFound, "cs1.vk.test")
                          << "Cannot reach cs1.vk.test: host not found";
    QTest::newRow("tls") << failure(Kind::SecureConnection, "api.vk.test")
                         << "Cannot reach api.vk.test: secure connection failed";
    QTest::newRow("redirects") << failure(Kind::TooManyRedirects) << "Connection error: too many redirects";
    QTest::newRow("status") << failure(Kind::HttpStatus, "api.vk.test", 500)
                            << "Cannot reach api.vk.test: the server answered with an error";
    QTest::newRow("bad response") << failure(Kind::BadResponse)
                                  << "Connection error: the server answered with an error";
    QTest::newRow("bad answer") << failure(Kind::BadAnswer, "api.vk.test")
                                << "Cannot reach api.vk.test: the answer could not be read";
    // The host is ignored for the kinds that show a number, so this row expects the same form as
    // "no transfer", which has none.
    QTest::newRow("scheme") << failure(Kind::UnsupportedUrl, "api.vk.test")
                            << "Connection error (code -1002)";
    QTest::newRow("no transfer") << failure(Kind::NoTransfer) << "Connection error (code -1000)";
    QTest::newRow("too large") << failure(Kind::TooLarge, "api.vk.test") << "Connection error (code -1103)";
    QTest::newRow("cancelled") << failure(Kind::Cancelled) << "Connection error (code -999)";
    // The 2 is the number of the error's kind and not the errno: EACCES and ENOSPC are different
    // errnos, yet both rows end in "(code 2)".
    QTest::newRow("folder") << TBError::fileFailure(EACCES, {}) << "Connection error (code 2)";
    QTest::newRow("disk full") << TBError::fileFailure(ENOSPC, {}) << "Connection error (code 2)";
    QTest::newRow("vk") << vkFailure(R"({"error":{"error_code":15,"error_msg":"Access denied"}})")
                        << "VK error 15";
    // The notice prints the code's text and not its number. For "6" written as a string the number
    // would be 0, but the user must see "VK error 6"; likewise 5.5 and true appear as 5.5 and 1.
    QTest::newRow("vk, code as text") << vkFailure(R"({"error":{"error_code":"6"}})") << "VK error 6";
    QTest::newRow("vk, fraction") << vkFailure(R"({"error":{"error_code":5.5}})") << "VK error 5.5";
    QTest::newRow("vk, bool") << vkFailure(R"({"error":{"error_code":true}})") << "VK error 1";
    QTest::newRow("vk, no entry") << vkFailure(R"({"error":null})") << "VK error (null)";
    QTest::newRow("sign-in denied") << TBError::of(Kind::SignInDenied)
                                    << "Access to VK was denied. Tunebox needs access to your audio to work.";
    QTest::newRow("sign-in failed") << TBError::of(Kind::SignInFailed) << "VK sign-in error";
    // What the sign-in reported is added after a colon; with no description, as in the row above,
    // the sentence ends without one.
    QTest::newRow("sign-in failed, why")
        << TBError::of(Kind::SignInFailed, QStringLiteral("invalid_client, bad"))
        << "VK sign-in error: invalid_client, bad";
    // The description is taken as it is, even if it holds nothing but a separator, so the odd
    // ending is expected.
    QTest::newRow("sign-in failed, nothing said")
        << TBError::of(Kind::SignInFailed, QStringLiteral(", ")) << "VK sign-in error: , ";
    QTest::newRow("no sound device") << TBError::of(Kind::NoAudioOutput)
                                     << "The track could not be played: the sound device cannot be opened";
    QTest::newRow("playback") << TBError::of(Kind::PlaybackFailed,
                                             QStringLiteral("Request failed: Not Found (404)"))
                              << "The track could not be played: Request failed: Not Found (404)";
}

void TestErrorCatalogue::notices() {
    QFETCH(TBError, error);
    QFETCH(QString, text);
    QCOMPARE(TBErrorCatalogue::notice(error).text, text);
}

void TestErrorCatalogue::russianNotices() {
    // Replaces the English texts for the whole process. The expected strings are UTF-8 literals,
    // hence fromUtf8.
    QVERIFY(TBTranslations::install(QLocale(QLocale::Russian)));
    QCOMPARE(TBErrorCatalogue::notice(failure(Kind::Offline)).text,
             QString::fromUtf8("Нет подключения к интернету"));
    QCOMPARE(TBErrorCatalogue::notice(failure(Kind::TimedOut, "api.vk.test")).text,
             QString::fromUtf8("Нет связи с api.vk.test: время ожидания истекло"));
    QCOMPARE(TBErrorCatalogue::notice(failure(Kind::UnsupportedUrl)).text,
             QString::fromUtf8("Ошибка соединения (код -1002)"));
    QCOMPARE(TBErrorCatalogue::notice(vkFailure(R"({"error":{"error_code":15}})")).text,
             QString::fromUtf8("Ошибка ВКонтакте 15"));
    // The cause is checked on its own here, since it is put into longer sentences such as the one
    // for a paused download.
    QCOMPARE(TBErrorCatalogue::downloadCause(TBError::of(Kind::Stalled)),
             QString::fromUtf8("сервер перестал передавать данные"));
    QCOMPARE(TBErrorCatalogue::folderFailureText(QStringLiteral("/tmp"), TBError::fileFailure(ENOSPC, {})),
             QString::fromUtf8("Не удаётся записать в папку загрузок «/tmp»: диск заполнен"));
    // Test functions run in the order of their declaration, so downloadCauses and folderFailures
    // come next and expect English again.
    QVERIFY(TBTranslations::install(QLocale(QLocale::English)));
}

void TestErrorCatalogue::downloadCauses_data() {
    QTest::addColumn<TBError>("error");
    QTest::addColumn<QString>("cause");
    // A stalled download has words of its own, although in the banner, and by its number -1001,
    // Stalled looks the same as TimedOut.
    QTest::newRow("stalled") << TBError::of(Kind::Stalled) << "the server stopped sending";
    // For a download the status number is part of the cause, while the banner's text for the same
    // kind says just that the server answered with an error.
    QTest::newRow("status") << failure(Kind::HttpStatus, "cs1.vk.test", 503) << "the server answered 503";
    // The banner says "connection lost" for this kind; a download names the server as the one that
    // closed it.
    QTest::newRow("closed") << failure(Kind::ConnectionLost) << "the server closed the connection";
    QTest::newRow("timed out") << failure(Kind::TimedOut) << "timed out";
    QTest::newRow("refused") << failure(Kind::Refused) << "connection refused";
    QTest::newRow("offline") << failure(Kind::Offline) << "no network";
    QTest::newRow("bad response") << failure(Kind::BadResponse) << "the server answered with an error";
    // A kind without words: its description.
    QTest::newRow("cancelled") << failure(Kind::Cancelled) << "what happened";
}

void TestErrorCatalogue::downloadCauses() {
    QFETCH(TBError, error);
    QFETCH(QString, cause);
    QCOMPARE(TBErrorCatalogue::downloadCause(error), cause);
    // The sentence for a paused download must contain exactly the cause checked above, so each row
    // tests both the words and their place in the sentence.
    QCOMPARE(TBErrorCatalogue::downloadPausedText(QStringLiteral("A - B.mp3"), error),
             QStringLiteral("The download of “A - B.mp3” is paused: %1. Start goes on from where it stopped.")
                 .arg(cause));
}

void TestErrorCatalogue::folderFailures_data() {
    QTest::addColumn<int>("osError");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("cause");
    // A path that should not exist on the machine running the test. The rows that expect "the
    // folder does not exist" rely on it, since the text depends on the folder's state as well as
    // on the errno.
    const QString missing = QStringLiteral("/nonexistent-tunebox-folder");
    QTest::newRow("disk full") << ENOSPC << "/tmp"
                               << "the disk is full";
    // A used-up quota reads the same as a full disk, in line with both errnos giving the kind
    // DiskFull.
    QTest::newRow("quota") << EDQUOT << "/tmp"
                           << "the disk is full";
    QTest::newRow("no permission") << EACCES << "/tmp"
                                   << "there is no permission to write there";
    // EPERM and EACCES share one sentence, but EROFS has its own, since permissions are not the
    // cause there.
    QTest::newRow("not permitted") << EPERM << "/tmp"
                                   << "there is no permission to write there";
    QTest::newRow("read-only") << EROFS << "/tmp"
                               << "the disk is read-only";
    QTest::newRow("folder gone") << ENOENT << missing << "the folder does not exist";
    QTest::newRow("not a folder") << ENOTDIR << missing << "the folder does not exist";
    // The folder is there: the file itself is missing, in the system's words.
    QTest::newRow("file gone") << ENOENT << "/tmp"
                               << "No such file or directory";
    // An errno without special words is described by the system's own message, which is expected
    // in English here.
    QTest::newRow("other") << EIO << "/tmp"
                           << "Input/output error";
    // With errno 0 there is no system message to quote, so the description given to fileFailure is
    // used.
    QTest::newRow("no errno") << 0 << "/tmp"
                              << "own words";
}

void TestErrorCatalogue::folderFailures() {
    QFETCH(int, osError);
    QFETCH(QString, folder);
    QFETCH(QString, cause);
    // The expected text fills both places with one arg call, so a percent sign in the folder's
    // name would not be taken for the second place.
    QCOMPARE(TBErrorCatalogue::folderFailureText(folder,
                                                 TBError::fileFailure(osError, QStringLiteral("own words"))),
             QStringLiteral("Cannot write to the download folder “%1”: %2").arg(folder, cause));
}

// The catalogue yields plain text and notices, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestErrorCatalogue)
#include "tst_errorcatalogue.moc"
