#pragma once

#include "core/TBError.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

class QNetworkReply;
class QVariantAnimation;
class QWebEngineProfile;
class QWidget;
class TBCookieJar;
class TBPlayer;

// Sign-in to VK through its OAuth implicit flow, sign-out, and the token.
//
// login() first fetches the authorisation address with the shared HTTP client
// (sharing the cookie jar). When a remembered session makes the service
// redirect at once to its blank page, the token is taken from that address
// and no web view is ever made. Otherwise the web view is made (only then:
// it is costly), placed over the covered widget, and shown with a short
// cross-fade; every finished page load is examined for the redirect.
//
// The token lives in memory only and is never logged. Banners go to the
// player's alert view, transport failures to its showError().
class TBSignIn : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultFadeMs = 300;
    // Redirect failures that arrive without the page being shown in between
    // restart the sign-in at most this many times in a row (a service that
    // always answers with an error would otherwise be asked for ever).
    static constexpr int maxImmediateRetries = 2;

    // The jar becomes the cookie jar of the player's HTTP client (which then
    // owns it); without one a jar in the default place is made. The service
    // addresses and the application id come from TBConfiguration::shared().
    explicit TBSignIn(TBPlayer *player, TBCookieJar *jar = nullptr, QObject *parent = nullptr);
    ~TBSignIn() override;

    void setAppId(const QString &appId) { m_appId = appId; }
    QString appId() const { return m_appId; }
    void setOAuthBaseUrl(const QUrl &url) { m_oauthBaseUrl = url; }
    QUrl oauthBaseUrl() const { return m_oauthBaseUrl; }
    void setVkDomain(const QString &domain) { m_vkDomain = domain; }
    QString vkDomain() const { return m_vkDomain; }
    TBCookieJar *cookieJar() const { return m_jar; }

    // The widget that the sign-in page covers while shown (the split view);
    // the page is made in its parent with the same geometry.
    void setCoveredWidget(QWidget *widget);
    QWidget *coveredWidget() const { return m_covered; }
    void setFadeDuration(int ms) { m_fadeMs = ms; }

    // "<oauth base>/blank.html" and the authorisation address with its query.
    QUrl blankPageUrl() const;
    QUrl authorizeUrl() const;

    bool isUserLoggedIn() const { return !m_accessToken.isEmpty(); }
    QString accessToken() const { return m_accessToken; }
    QString userId() const { return m_userId; }

    QWebEngineView *webView() const { return m_webView; }
    bool isWebViewCreated() const { return m_webView != nullptr; }
    bool isWebViewShown() const;
    QLabel *webViewSnapshot() const { return m_snapshot; }

public Q_SLOTS:
    void login();
    // Shows "ALERT_LOGOUT", deletes the VK cookies (jar, file and page),
    // flushes the settings, forgets the token and starts a new sign-in.
    void logout();
    void showWebView();
    void hideWebView();
    void updateWebSnapshotFrom(QWidget *view);

Q_SIGNALS:
    // Signed in: the token and user id are set, the page hidden and the
    // banner shown. The window enables the search field, empties the result
    // lists, reports the visit, fetches the profile and, when wanted, the
    // own track list.
    void signedIn();
    // A redirect without a token: the window disables and empties the search
    // field. A new sign-in follows at once.
    void signInFailed();
    // Signed out (token forgotten): the window disables and empties the
    // search field, empties the results and resets the profile.
    void signedOut();
    // The page was shown or hidden (the window updates its download buttons).
    void webViewShown();
    void webViewHidden();
    // The web view was made (it is made once, on the first need).
    void webViewCreated();

private:
    // announce: show "ALERT_CONNECTION_TRY_API"; a sign-in restarted after a
    // failure or a sign-out keeps the banner that tells why instead.
    void startSignIn(bool announce);
    void prefetchFinished(QNetworkReply *reply);
    void pageLoadFinished();
    void processRedirect(const QString &fragment);
    QWebEngineView *ensureWebView();
    void placeOverCovered(QWidget *widget) const;
    void fade(QLabel *snapshot, bool showing);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showBanner(const QString &text, const char *hex, bool autoHide);

    TBPlayer *m_player = nullptr;
    QPointer<TBCookieJar> m_jar;
    QString m_appId;
    QUrl m_oauthBaseUrl;
    QString m_vkDomain;
    QString m_apiVersion;
    QPointer<QWidget> m_covered;
    int m_fadeMs = defaultFadeMs;

    QString m_accessToken;
    QString m_userId;
    int m_immediateFailures = 0;
    bool m_pageShownSinceFailure = false;

    QWebEngineProfile *m_profile = nullptr;
    QPointer<QWebEngineView> m_webView;
    QPointer<QLabel> m_snapshot;
};
