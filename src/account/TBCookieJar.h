#pragma once

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QPointer>
#include <QString>
#include <QUrl>

class QWebEngineCookieStore;
class QWebEngineProfile;

// The one cookie jar of the program, shared by the HTTP client and the
// sign-in page's web profile, so that a remembered VK session is seen by the
// plain pre-fetch of the authorisation address without the web view.
//
// Cookies with an expiry date are kept in a file readable by the user only
// (0600), rewritten after every change; session cookies live in memory only.
// Once a web profile is attached, the two stay in step: cookies the page sets
// or removes reach the jar (and the file), and cookies the jar gains or loses
// through the HTTP client or deleteCookiesMatching() reach the page.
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

    // Copies the jar into the profile's cookie store and keeps them in step
    // from then on. The profile should not keep cookies of its own on disk.
    void attachProfile(QWebEngineProfile *profile);

    // Deletes every cookie whose domain contains `domain` or equals `host`
    // (either may be empty), from the jar, the file and the attached profile.
    // Returns how many were deleted from the jar.
    int deleteCookiesMatching(const QString &domain, const QString &host = QString());

    bool insertCookie(const QNetworkCookie &cookie) override;
    bool deleteCookie(const QNetworkCookie &cookie) override;

Q_SIGNALS:
    // After the jar changed (and the file was written).
    void cookiesChanged();

private:
    void load();
    bool save() const;
    void changed();
    void pushToStore(const QNetworkCookie &cookie, bool remove);
    void storeCookieAdded(const QNetworkCookie &cookie);
    void storeCookieRemoved(const QNetworkCookie &cookie);
    static QUrl originOf(const QNetworkCookie &cookie);

    QString m_filePath;
    QPointer<QWebEngineCookieStore> m_store;
    bool m_inInsert = false;
    bool m_fromStore = false;
};
