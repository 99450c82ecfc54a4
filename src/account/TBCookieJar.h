#pragma once

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QPointer>
#include <QString>
#include <QUrl>

// The one cookie jar of the program, shared by the HTTP client and the
// sign-in page's web profile, so that a remembered VK session is seen by the
// plain pre-fetch of the authorisation address without the web view.
//
// Cookies with an expiry date are kept in a file readable by the user only
// (0600), rewritten after every change; session cookies live in memory only.
// A web page that shares the jar (TBSignInView) stays in step with it: the
// cookies the page sets or removes come in through takeFromPage() and
// removeFromPage(), and the cookies the jar gains or loses otherwise (through
// the HTTP client or deleteCookiesMatching()) go out by changedForPage().
//
// Cookie values are never logged.
class TBCookieJar : public QNetworkCookieJar {
    Q_OBJECT
public:
    // The file in the application's data folder.
    static QString defaultFilePath();

    explicit TBCookieJar(const QString &filePath = defaultFilePath(), QObject *parent = nullptr);
    ~TBCookieJar() override;

    QString filePath() const { return m_filePath; }
    QList<QNetworkCookie> cookies() const { return allCookies(); }

    // A cookie the page set, or one it removed.
    void takeFromPage(const QNetworkCookie &cookie);
    void removeFromPage(const QNetworkCookie &cookie);
    // The address a cookie belongs to, for a web cookie store.
    static QUrl originOf(const QNetworkCookie &cookie);

    // Deletes every cookie whose domain contains `domain` or equals `host`
    // (either may be empty), from the jar, the file and the attached profile.
    // Returns how many were deleted from the jar.
    int deleteCookiesMatching(const QString &domain, const QString &host = QString());

    bool insertCookie(const QNetworkCookie &cookie) override;
    bool deleteCookie(const QNetworkCookie &cookie) override;

Q_SIGNALS:
    // After the jar changed (and the file was written).
    void cookiesChanged();
    // A cookie was set (removed false) or removed other than by the page.
    void changedForPage(const QNetworkCookie &cookie, bool removed);

private:
    void load();
    bool save() const;
    void changed();

    QString m_filePath;
    bool m_inInsert = false;
    bool m_fromStore = false;
};
