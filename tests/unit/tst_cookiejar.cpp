/*
 * Checks how TBCookieJar keeps cookies in a file: what reaches the disk, what comes back, who may
 * read the file and which cookies a delete by domain takes out. Qt Test calls init() before each
 * test slot, which provides an empty temporary folder and a new m_file path. The tests fill that
 * file through a jar or by hand, and a jar built on the same path then shows what a later run
 * would load.
 */
#include "account/TBCookieJar.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QTemporaryDir>
#include <QTest>

class TestCookieJar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void persistentCookiesSurviveAndStayPrivate();
    void badFileContentsAreSkipped();
    void widerFileIsNarrowedOnLoad();
    void deletingVkCookies();

private:
    static QList<QNetworkCookie> parse(const char *header) { return QNetworkCookie::parseCookies(header); }
    static QStringList names(const TBCookieJar &jar);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

void TestCookieJar::init() {
    // Assigning a new folder destroys the previous one, and QTemporaryDir deletes its contents
    // with it, so no cookie file passes from one test to the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The app subfolder does not exist yet: tests that write the file by hand make it with mkpath,
    // the others leave that to the jar.
    m_file = m_dir->filePath(QStringLiteral("app/cookies"));
}

QStringList TestCookieJar::names(const TBCookieJar &jar) {
    QStringList list;
    for (const QNetworkCookie &cookie : jar.cookies())
        list.append(QString::fromLatin1(cookie.name()));
    list.sort();
    return list;
}

void TestCookieJar::persistentCookiesSurviveAndStayPrivate() {
    {
        TBCookieJar jar(m_file);
        const QUrl url(QStringLiteral("https://oauth.vk.com/authorize"));
        QVERIFY(jar.setCookiesFromUrl(parse("remixsid=abc; Max-Age=3600; Path=/; HttpOnly"), url));
        QVERIFY(jar.setCookiesFromUrl(parse("tmp=1; Path=/"), url)); // a session cookie
        QCOMPARE(names(jar), (QStringList{"remixsid", "tmp"}));
    }
    const QFileDevice::Permissions perms = QFile::permissions(m_file);
    QVERIFY(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                      QFileDevice::WriteOther),
             QFileDevice::Permissions());

    TBCookieJar next(m_file);
    QCOMPARE(names(next), QStringList{"remixsid"});
    // The cookie was set without a Domain attribute, so it belongs to oauth.vk.com alone.
    const QList<QNetworkCookie> sent =
        next.cookiesForUrl(QUrl(QStringLiteral("https://oauth.vk.com/authorize")));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value(), QByteArray("abc"));
    QVERIFY(next.cookiesForUrl(QUrl(QStringLiteral("https://example.org/"))).isEmpty());
}

void TestCookieJar::badFileContentsAreSkipped() {
    QVERIFY(QDir().mkpath(QFileInfo(m_file).absolutePath()));
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Computed at run time, so that the expiry is a day ahead whenever the test runs.
    const QByteArray future = QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::RFC2822Date).toLatin1();
    file.write("good=1; expires=" + future + "; domain=.vk.com; path=/\n");
    file.write("old=1; expires=Thu, 01 Jan 2015 00:00:00 GMT; domain=.vk.com; path=/\n");
    file.write("nodomain=1; expires=" + future + "; path=/\n");
    file.write("\x01\x02 garbage ;;; ===\n\n");
    file.close();
    TBCookieJar jar(m_file);
    QCOMPARE(names(jar), QStringList{"good"});
}

void TestCookieJar::widerFileIsNarrowedOnLoad() {
    QVERIFY(QDir().mkpath(QFileInfo(m_file).absolutePath()));
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::setPermissions(m_file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ReadOther));
    TBCookieJar jar(m_file);
    QCOMPARE(QFile::permissions(m_file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
}

void TestCookieJar::deletingVkCookies() {
    TBCookieJar jar(m_file);
    jar.setCookiesFromUrl(parse("a=1; Max-Age=3600; Domain=.vk.com; Path=/"),
                          QUrl(QStringLiteral("https://vk.com/")));
    jar.setCookiesFromUrl(parse("b=1; Max-Age=3600; Path=/"), QUrl(QStringLiteral("https://login.vk.com/")));
    jar.setCookiesFromUrl(parse("c=1; Max-Age=3600; Path=/"), QUrl(QStringLiteral("http://127.0.0.1:8080/")));
    jar.setCookiesFromUrl(parse("d=1; Max-Age=3600; Path=/"),
                          QUrl(QStringLiteral("https://cdn.example.org/")));
    QCOMPARE(names(jar).size(), 4);

    // Cookie a matches by its .vk.com domain, b as the subdomain login.vk.com and c by the second
    // argument, its port playing no part; d stays, so 3 of 4 go.
    QCOMPARE(jar.deleteCookiesMatching(QStringLiteral("vk.com"), QStringLiteral("127.0.0.1")), 3);
    QCOMPARE(names(jar), QStringList{"d"});
    // The first jar is still alive here, so the deletion has to be in the file by the time the
    // call returns.
    TBCookieJar reread(m_file);
    QCOMPARE(names(reread), QStringList{"d"});
    QCOMPARE(jar.deleteCookiesMatching(QStringLiteral("vk.com")), 0);
}

QTEST_GUILESS_MAIN(TestCookieJar)
#include "tst_cookiejar.moc"
