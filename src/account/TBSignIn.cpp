/*
 * Signs the user in by the OAuth implicit flow, first with a plain HTTP request and, if that does
 * not end on the blank page, through a web page shown to the user. startSignIn() sends the
 * request, prefetchFinished() judges where it led, and pageLoaded() takes over for the web page;
 * both hand a redirect to processRedirect(), which stores the token or tries again. One request
 * runs at a time, held in m_prefetch. Network failures are retried by timer with growing waits,
 * while error answers from the service are retried at once, up to a limit.
 */
#include "account/TBSignIn.h"

#include "account/TBCookieJar.h"
#include "account/TBRedirectFragment.h"
#include "core/TBConfiguration.h"
#include "core/TBErrorCatalogue.h"
#include "core/TBNetworkManager.h"
#include "core/TBServices.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <utility>

TBSignIn::TBSignIn(TBServices *services, TBCookieJar *jar, QObject *parent)
    : QObject(parent), m_services(services), m_jar(jar) {
    const TBConfiguration &configuration = TBConfiguration::shared();
    m_appId = configuration.appId();
    m_oauthBaseUrl = configuration.oauthBaseUrl();
    m_vkDomain = configuration.vkDomain();
    m_apiVersion = configuration.apiVersion();
    // The jar needs an owner: setCookieJar() hands it to the access manager, and without a network
    // manager this object adopts it unless it already has a parent.
    if (!m_jar)
        m_jar = new TBCookieJar(TBCookieJar::defaultFilePath());
    if (m_services && m_services->networkManager())
        m_services->networkManager()->accessManager()->setCookieJar(m_jar);
    else if (!m_jar->parent())
        m_jar->setParent(this);
    m_retry.setSingleShot(true);
    // Timed retries are not announced, so the "unreachable" banner stays up until there is a
    // result.
    connect(&m_retry, &QTimer::timeout, this, [this] { startSignIn(false); });
}

// Raises values that make no sense: the first wait is at least 1 ms and the longest at least the
// first, so (500, 100) becomes 500 and 500. A wait already running keeps its length.
void TBSignIn::setRetryIntervals(int firstMs, int longestMs) {
    m_firstRetryMs = qMax(1, firstMs);
    m_longestRetryMs = qMax(m_firstRetryMs, longestMs);
    m_nextRetryMs = m_firstRetryMs;
}

TBSignIn::~TBSignIn() = default;

QUrl TBSignIn::blankPageUrl() const {
    QUrl blank = m_oauthBaseUrl.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    // The leading slash replaces the whole path of the base: one ending in "/a/b?x=1" gives
    // "/blank.html" on the same host. This address is sent as redirect_uri and also used to
    // recognise the redirect, so both uses must keep sharing it.
    return blank.resolved(QUrl(QStringLiteral("/blank.html")));
}

QUrl TBSignIn::authorizeUrl() const {
    QUrl url = m_oauthBaseUrl.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment)
                   .resolved(QUrl(QStringLiteral("/authorize")));
    // One arg() call fills in all three values. With chained calls, an escape such as "%20" in the
    // encoded address could be taken for a place marker.
    url.setQuery(QStringLiteral("client_id=%1&scope=audio,status&redirect_uri=%2&display=mobile&v=%3"
                                "&response_type=token")
                     .arg(m_appId, blankPageUrl().toString(QUrl::FullyEncoded), m_apiVersion),
                 QUrl::TolerantMode);
    return url;
}

void TBSignIn::showBanner(const QString &text, bool isError, bool autoHide) {
    showBanner(text, isError ? TBNotice::Kind::Error : TBNotice::Kind::Information, autoHide);
}

void TBSignIn::showBanner(const QString &text, TBNotice::Kind kind, bool autoHide) {
    if (m_services)
        m_services->post(text, kind, autoHide);
}

void TBSignIn::showFailure(const TBError &error) {
    if (m_services)
        m_services->post(TBErrorCatalogue::notice(error));
}

void TBSignIn::setPageShown(bool shown) {
    if (shown == m_pageShown)
        return;
    m_pageShown = shown;
    if (shown) {
        // Once the user has a page to act on, earlier automatic failures no longer count towards
        // the limit.
        m_immediateFailures = 0;
        Q_EMIT webViewShown();
    } else {
        Q_EMIT webViewHidden();
    }
}

void TBSignIn::login() {
    // Asked for again (the network found): no more waiting for the next try.
    const bool waiting = m_retry.isActive();
    m_retry.stop();
    // If a retry was pending, the "unreachable" banner is left standing instead of announcing a
    // new attempt. The length of the next wait is not reset here.
    startSignIn(!waiting);
}

void TBSignIn::renewSession() {
    // Several calls may find the session refused at about the same time; while a renewal is open
    // and nobody is logged in, the later ones change nothing.
    if (m_renewing && !isUserLoggedIn())
        return;
    qInfo().noquote() << "VK no longer accepts the session: signing in again";
    // Kept before m_userId is cleared, so that processRedirect() can tell whether the same user
    // came back.
    m_renewedUserId = m_userId;
    m_accessToken.clear();
    m_userId.clear();
    m_renewing = true;
    m_retry.stop();
    startSignIn(true);
}

void TBSignIn::planRetry(const TBError &error) {
    QString cause = TBErrorCatalogue::causeText(error);
    if (cause.isEmpty())
        cause = TBErrorCatalogue::failureText(error);
    // Uses the current wait and doubles the next one up to the limit: with 1000 and 3000 ms the
    // waits are 1000, 2000, 3000, 3000. A successful request or logout() starts again from the
    // first.
    const int wait = m_nextRetryMs;
    m_nextRetryMs = qMin(m_nextRetryMs * 2, m_longestRetryMs);
    m_retry.start(wait);
    showBanner(tbFormat("ALERT_VK_UNREACHABLE", cause), TBNotice::Kind::Error, false);
    Q_EMIT serviceUnreachable(cause, wait);
}

void TBSignIn::startSignIn(bool announce) {
    // No retry is planned here, as waiting does not change the configuration.
    if (!TBConfiguration::isUsableAppId(m_appId)) {
        qInfo().noquote() << "Sign-in is not possible: the configuration has no usable APP_ID";
        showFailure(TBError::of(TBError::Kind::SignInFailed));
        return;
    }
    // A request is already under way, so the wish is only noted; prefetchFinished() acts on it if
    // that request fails, and a successful answer serves both.
    if (m_prefetch) {
        m_signInAgain = true;
        return;
    }
    if (announce)
        showBanner(tbText("ALERT_CONNECTION_TRY_API"), false, false);
    TBNetworkManager *network = m_services ? m_services->networkManager() : nullptr;
    if (!network)
        return;
    // Only where the page leads matters, but its body is held until it ends.
    QNetworkRequest request(authorizeUrl());
    TBNetworkManager::setBodyLimit(request, TBNetworkManager::DefaultBodyLimit);
    QNetworkReply *reply = network->startTransfer(request);
    m_prefetch = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { prefetchFinished(reply); });
}

void TBSignIn::prefetchFinished(QNetworkReply *reply) {
    reply->deleteLater();
    // One dropped at sign-out answers for a session that is no more.
    if (reply != m_prefetch)
        return;
    // Must be cleared before startSignIn() is called below, which would otherwise take the
    // finished request for a running one and send nothing.
    m_prefetch = nullptr;
    const bool again = std::exchange(m_signInAgain, false);
    const TBError error = TBNetworkManager::errorFromReply(reply);
    if (error.isFailure()) {
        if (m_services)
            m_services->reportError(error);
        // Someone asked again during the request, so the next try starts at once. Otherwise it
        // waits for the timer, except after a cancelled request, which is not repeated.
        if (again)
            startSignIn(false);
        else if (error.kind != TBError::Kind::Cancelled)
            planRetry(error);
        return;
    }
    m_nextRetryMs = m_firstRetryMs;
    // The address after all redirects followed, not the one asked for; its fragment can hold the
    // token.
    const QUrl finalUrl = reply->url();
    if (const auto fragment = TBRedirectFragment::fragmentOfRedirect(finalUrl, blankPageUrl())) {
        // A remembered session: the service went straight to its blank page.
        processRedirect(*fragment);
        return;
    }
    Q_EMIT pageRequested(finalUrl);
}

void TBSignIn::pageLoaded(const QUrl &mainUrl, const QUrl &requestedUrl) {
    if (mainUrl != requestedUrl)
        qInfo().noquote() << "webView error: mainURL != requestURL";
    const auto fragment = TBRedirectFragment::fragmentOfRedirect(mainUrl, blankPageUrl());
    if (!fragment) {
        // Read before the signal, because a connected slot may call setPageShown(true) meanwhile.
        // It limits the warning below to the page's first appearance, so later pages of the same
        // sign-in do not repeat it.
        const bool appearing = !m_pageShown;
        Q_EMIT showPageRequested();
        // The session that ended cannot be taken up again without the user.
        if (appearing && m_renewing)
            showBanner(tbText("ALERT_SESSION_ENDED"), TBNotice::Kind::Warning, false);
        return;
    }
    processRedirect(*fragment);
}

void TBSignIn::processRedirect(const QString &fragment) {
    const TBRedirectFragment result = TBRedirectFragment::fromFragment(fragment);
    if (result.outcome() == TBRedirectFragment::Outcome::SignedIn) {
        m_accessToken = result.accessToken();
        m_userId = result.userId();
        m_immediateFailures = 0;
        // The exchange comes first, so the renewal ends even if the ids differ. If user 7 is being
        // renewed and user 9 signs in, signedIn() is emitted, not sessionRenewed().
        const bool renewed = std::exchange(m_renewing, false) && m_userId == m_renewedUserId;
        m_renewedUserId.clear();
        Q_EMIT hidePageRequested();
        showBanner(tbText("ALERT_CONNECTION_ON"), false, true);
        if (renewed)
            Q_EMIT sessionRenewed();
        else
            Q_EMIT signedIn();
        return;
    }

    // m_renewing is left as it is, so a later success by the same user still counts as a renewal.
    m_accessToken.clear();
    m_userId.clear();
    Q_EMIT signInFailed();
    switch (result.outcome()) {
    case TBRedirectFragment::Outcome::Denied:
        showFailure(TBError::of(TBError::Kind::SignInDenied));
        break;
    case TBRedirectFragment::Outcome::Error:
        showFailure(TBError::of(TBError::Kind::SignInFailed,
                                QStringLiteral("%1, %2").arg(result.error(), result.errorDescription())));
        break;
    default:
        showFailure(TBError::of(TBError::Kind::SignInFailed));
        break;
    }
    // Read before hidePageRequested(), whose slot may reset m_pageShown.
    const bool userActed = m_pageShown;
    Q_EMIT hidePageRequested();
    // A failure on a visible page starts the count afresh; without a page the failures add up.
    // With a limit of 2, the first and second start again at once and the third stops. The count
    // then returns to 0, so the next login() has all its tries.
    m_immediateFailures = userActed ? 0 : m_immediateFailures + 1;
    if (m_immediateFailures > maxImmediateRetries) {
        qInfo().noquote() << "Sign-in stopped: the authorisation service keeps answering with an error";
        m_immediateFailures = 0;
        return;
    }
    startSignIn(false);
}

void TBSignIn::logout() {
    showBanner(tbText("ALERT_LOGOUT"), false, false);
    // Must happen before the new sign-in below: with the remembered cookies the service could go
    // straight to its blank page and sign the same user in again. The host is passed too, as the
    // OAuth address may lie outside m_vkDomain.
    if (m_jar)
        m_jar->deleteCookiesMatching(m_vkDomain, m_oauthBaseUrl.host());
    TBSettings::synchronize();
    m_accessToken.clear();
    m_userId.clear();
    m_immediateFailures = 0;
    m_signInAgain = false;
    m_renewing = false;
    m_renewedUserId.clear();
    m_retry.stop();
    m_nextRetryMs = m_firstRetryMs;
    // m_prefetch is emptied before the cancelling, so prefetchFinished() treats the old reply as
    // dropped however soon it ends, and startSignIn() below finds no request in its way.
    if (QNetworkReply *old = std::exchange(m_prefetch, nullptr))
        TBNetworkManager::cancelTransfer(old);
    Q_EMIT signedOut();
    // Not announced, so the logout banner is not replaced at once by the connecting one.
    startSignIn(false);
}
