#pragma once

#include "account/TBCookieJar.h"
#include "core/TBError.h"

#include "core/TBNotice.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkReply;
class TBServices;

// Sign-in to VK through its OAuth implicit flow, sign-out, and the token.
//
// login() first fetches the authorisation address with the shared HTTP client
// (sharing the cookie jar); a login() while that pre-fetch is on its way adds
// nothing unless it fails, so that a start and the network being found at
// the same time sign in (and list the own tracks) once. When a remembered session makes the service
// redirect at once to its blank page, the token is taken from that address
// and no page is ever shown. Otherwise the address goes to the sign-in page
// (pageRequested; TBSignInView makes the web view only then: it is costly),
// and every page load the view reports is examined for the redirect.
//
// When the service cannot be reached, the banner says so with the cause and
// the sign-in is tried again by itself, the wait growing from a few seconds
// to a minute; login() (the network found again) tries at once.
//
// When VK stops accepting the token (renewSession()), the sign-in runs again:
// silently through the remembered session's cookies when they still hold,
// else on the page with a banner that says the session ended; the same user
// signed in again is sessionRenewed, not signedIn.
//
// The token lives in memory only and is never logged. Notices and transport
// failures go to TBServices.
class TBSignIn : public QObject {
    Q_OBJECT
public:
    // Redirect failures that arrive without the page being shown in between
    // restart the sign-in at most this many times in a row (a service that
    // always answers with an error would otherwise be asked for ever).
    static constexpr int maxImmediateRetries = 2;
    // The first wait before asking an unreachable service again, and the
    // longest; each failure doubles the wait.
    static constexpr int defaultFirstRetryMs = 3000;
    static constexpr int defaultLongestRetryMs = 60000;

    // The jar becomes the cookie jar of the shared HTTP client (which then
    // owns it); without one a jar in the default place is made. The service
    // addresses and the application id come from TBConfiguration::shared().
    explicit TBSignIn(TBServices *services, TBCookieJar *jar = nullptr, QObject *parent = nullptr);
    ~TBSignIn() override;

    void setAppId(const QString &appId) { m_appId = appId; }
    QString appId() const { return m_appId; }
    void setOAuthBaseUrl(const QUrl &url) { m_oauthBaseUrl = url; }
    QUrl oauthBaseUrl() const { return m_oauthBaseUrl; }
    void setVkDomain(const QString &domain) { m_vkDomain = domain; }
    QString vkDomain() const { return m_vkDomain; }
    TBCookieJar *cookieJar() const { return m_jar; }
    void setRetryIntervals(int firstMs, int longestMs);
    // Whether a next try is planned (the service did not answer).
    bool isRetryPlanned() const { return m_retry.isActive(); }

    // "<oauth base>/blank.html" and the authorisation address with its query.
    QUrl blankPageUrl() const;
    QUrl authorizeUrl() const;

    bool isUserLoggedIn() const { return !m_accessToken.isEmpty(); }
    QString accessToken() const { return m_accessToken; }
    QString userId() const { return m_userId; }

    // What the sign-in page's view reports: the page was shown or hidden, and
    // a load of the page ended at `url` (having asked for `requestedUrl`).
    bool isPageShown() const { return m_pageShown; }
    void setPageShown(bool shown);
    void pageLoaded(const QUrl &url, const QUrl &requestedUrl);

public Q_SLOTS:
    void login();
    // Shows "ALERT_LOGOUT", deletes the VK cookies (jar, file and page),
    // flushes the settings, forgets the token and starts a new sign-in.
    void logout();
    // VK no longer accepts the token (its error 5): forgets it and signs in
    // again. Nothing happens while such a sign-in is already on its way.
    void renewSession();

Q_SIGNALS:
    // Signed in: the token and user id are set, the page hidden and the
    // banner shown. The window enables the search field, empties the result
    // lists, reports the visit, fetches the profile and, when wanted, the
    // own track list.
    void signedIn();
    // The same user signed in again after renewSession(): the token is new,
    // the lists on screen stay (the window repeats what VK refused).
    void sessionRenewed();
    // The service did not answer the sign-in (cause in words); the next try
    // follows in `retryMs`.
    void serviceUnreachable(const QString &cause, int retryMs);
    // A redirect without a token: the window disables and empties the search
    // field. A new sign-in follows at once.
    void signInFailed();
    // Signed out (token forgotten): the window disables and empties the
    // search field, empties the results and resets the profile.
    void signedOut();
    // The sign-in page should load this address; showPageRequested and
    // hidePageRequested: it should be shown or hidden.
    void pageRequested(const QUrl &url);
    void showPageRequested();
    void hidePageRequested();
    // The page was shown or hidden (the window updates its download buttons).
    void webViewShown();
    void webViewHidden();

private:
    // announce: show "ALERT_CONNECTION_TRY_API"; a sign-in restarted after a
    // failure or a sign-out keeps the banner that tells why instead.
    void startSignIn(bool announce);
    void prefetchFinished(QNetworkReply *reply);
    void processRedirect(const QString &fragment);
    void showBanner(const QString &text, bool isError, bool autoHide);
    void showBanner(const QString &text, TBNotice::Kind kind, bool autoHide);
    // Shows a failure of the sign-in as the catalogue words it.
    void showFailure(const TBError &error);
    void planRetry(const TBError &error);

    TBServices *m_services = nullptr;
    QPointer<TBCookieJar> m_jar;
    QString m_appId;
    QUrl m_oauthBaseUrl;
    QString m_vkDomain;
    QString m_apiVersion;

    QString m_accessToken;
    QString m_userId;
    int m_immediateFailures = 0;
    bool m_pageShown = false;
    // The pre-fetch on its way, if any: a sign-in asked for meanwhile waits
    // for its answer and starts only if it failed.
    QPointer<QNetworkReply> m_prefetch;
    bool m_signInAgain = false;
    // Signing in again after renewSession(), and whose session that was.
    bool m_renewing = false;
    QString m_renewedUserId;
    QTimer m_retry;
    int m_firstRetryMs = defaultFirstRetryMs;
    int m_longestRetryMs = defaultLongestRetryMs;
    int m_nextRetryMs = defaultFirstRetryMs;
};
