/*
 * Keeps cookies in memory and mirrors the lasting ones to a text file, one raw cookie per line.
 * The file is read once, on construction; after that, a change made through insertCookie() or
 * deleteCookie() runs changed(), which rewrites the file and then signals. Two flags steer the
 * signals: m_fromStore keeps a change that came from the page from being sent back to it, and
 * m_inInsert hides the deletion that the base class makes inside an insertion.
 */
#include "account/TBCookieJar.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A cookie file larger than this is not ours to read.
constexpr qint64 maxFileSize = 4 * 1024 * 1024;

// The identifier covers only name, domain and path, so the value, expiry and flags are compared as
// well. A cookie that merely got a later expiry date thus counts as changed and reaches the file.
bool sameCookie(const QNetworkCookie &a, const QNetworkCookie &b) {
    return a.hasSameIdentifier(b) && a.value() == b.value() && a.expirationDate() == b.expirationDate() &&
           a.isSecure() == b.isSecure() && a.isHttpOnly() == b.isHttpOnly();
}

QString bareDomain(const QString &domain) {
    return domain.startsWith(u'.') ? domain.mid(1) : domain;
}

} // namespace

QString TBCookieJar::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/cookies");
}

TBCookieJar::TBCookieJar(const QString &filePath, QObject *parent)
    : QNetworkCookieJar(parent), m_filePath(filePath) {
    load();
}

TBCookieJar::~TBCookieJar() = default;

void TBCookieJar::load() {
    QFile file(m_filePath);
    if (m_filePath.isEmpty() || !file.exists())
        return;
    // On either failure the jar starts empty, and the next change replaces the file.
    if (file.size() > maxFileSize || !file.open(QIODevice::ReadOnly)) {
        qInfo().noquote() << "The cookie file could not be read:" << m_filePath;
        return;
    }
    // Keep the file private even if someone widened it.
    if (file.permissions() & ~(privateFile | QFileDevice::ReadUser | QFileDevice::WriteUser))
        file.setPermissions(privateFile);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QNetworkCookie> loaded;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        for (const QNetworkCookie &cookie : QNetworkCookie::parseCookies(line)) {
            // The same filter as in save(), plus the domain: without one a stored cookie could not
            // be matched to a host.
            if (cookie.domain().isEmpty() || cookie.isSessionCookie() || cookie.expirationDate() < now)
                continue;
            loaded.append(cookie);
        }
    }
    // Sets the list directly instead of calling insertCookie() for each cookie, so loading neither
    // rewrites the file nor emits signals.
    setAllCookies(loaded);
}

bool TBCookieJar::save() const {
    if (m_filePath.isEmpty())
        return false;
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the real one only in commit(), so a failed
    // write leaves the previous cookies intact.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Done before the first cookie is written, so the values do not pass through a file with wider
    // permissions.
    file.setPermissions(privateFile);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QNetworkCookie &cookie : allCookies()) {
        if (cookie.isSessionCookie() || cookie.expirationDate() < now)
            continue;
        file.write(cookie.toRawForm(QNetworkCookie::Full));
        file.write("\n");
    }
    // A failed write() makes commit() return false, which is why the single writes are not
    // checked.
    const bool written = file.commit();
    if (written)
        QFile::setPermissions(m_filePath, privateFile);
    else
        qInfo().noquote() << "The cookie file could not be written:" << m_filePath;
    return written;
}

void TBCookieJar::changed() {
    save();
    // Emitted even when save() failed, because the jar in memory has changed all the same.
    Q_EMIT cookiesChanged();
}

bool TBCookieJar::insertCookie(const QNetworkCookie &cookie) {
    bool existed = false;
    for (const QNetworkCookie &old : allCookies()) {
        if (old.hasSameIdentifier(cookie)) {
            // Stopping here avoids a needless file write and ends the echo when the page reports
            // back a cookie it was just given.
            if (sameCookie(old, cookie))
                return false; // nothing new
            existed = true;
            break;
        }
    }
    // The base class first calls the virtual deleteCookie() for a cookie with the same identifier.
    // The flag makes that call return early, so a replacement is not announced as a removal
    // followed by an insertion.
    m_inInsert = true;
    const bool inserted = QNetworkCookieJar::insertCookie(cookie);
    m_inInsert = false;
    // The base class does not store an expired cookie but still deletes its predecessor. With a
    // predecessor the jar has changed, and the signal below says removed; without one nothing
    // happened.
    if (!inserted && !existed)
        return false;
    if (!m_fromStore)
        Q_EMIT changedForPage(cookie, !inserted);
    changed();
    return inserted;
}

bool TBCookieJar::deleteCookie(const QNetworkCookie &cookie) {
    const bool deleted = QNetworkCookieJar::deleteCookie(cookie);
    if (!deleted || m_inInsert)
        return deleted;
    if (!m_fromStore)
        Q_EMIT changedForPage(cookie, true);
    changed();
    return deleted;
}

int TBCookieJar::deleteCookiesMatching(const QString &domain, const QString &host) {
    int count = 0;
    // The loop runs over a copy because deleteCookie() alters the jar's own list. Each hit
    // rewrites the file and emits signals of its own.
    const QList<QNetworkCookie> all = allCookies();
    for (const QNetworkCookie &cookie : all) {
        const QString bare = bareDomain(cookie.domain());
        const bool matches = (!domain.isEmpty() && cookie.domain().contains(domain, Qt::CaseInsensitive)) ||
                             (!host.isEmpty() && bare.compare(host, Qt::CaseInsensitive) == 0);
        if (matches && deleteCookie(cookie))
            ++count;
    }
    return count;
}

// Builds the address from the cookie's own fields: a secure cookie for .example.com with an empty
// path gives scheme https, host example.com and path "/".
QUrl TBCookieJar::originOf(const QNetworkCookie &cookie) {
    QUrl origin;
    origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
    origin.setHost(bareDomain(cookie.domain()));
    origin.setPath(cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path());
    return origin;
}

void TBCookieJar::takeFromPage(const QNetworkCookie &cookie) {
    if (cookie.domain().isEmpty())
        return;
    // Suppresses only changedForPage(); the file is still written and cookiesChanged() still
    // emitted.
    m_fromStore = true;
    insertCookie(cookie);
    m_fromStore = false;
}

void TBCookieJar::removeFromPage(const QNetworkCookie &cookie) {
    m_fromStore = true;
    for (const QNetworkCookie &old : allCookies()) {
        if (old.hasSameIdentifier(cookie)) {
            // Deletes the stored cookie, not the one passed in. One hit is enough, since the base
            // class replaces cookies with the same identifier on insertion.
            deleteCookie(old);
            break;
        }
    }
    m_fromStore = false;
}
