#include "account/TBSignIn.h"

#include "account/TBCookieJar.h"
#include "account/TBRedirectFragment.h"
#include "core/TBConfiguration.h"
#include "core/TBNetworkManager.h"
#include "core/TBPlayer.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "ui/TBAlertView.h"
#include "ui/TBColor.h"

#include <QDebug>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPropertyAnimation>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

TBSignIn::TBSignIn(TBPlayer *player, TBCookieJar *jar, QObject *parent)
    : QObject(parent), m_player(player), m_jar(jar) {
    const TBConfiguration &configuration = TBConfiguration::shared();
    m_appId = configuration.appId();
    m_oauthBaseUrl = configuration.oauthBaseUrl();
    m_vkDomain = configuration.vkDomain();
    m_apiVersion = configuration.apiVersion();
    if (!m_jar)
        m_jar = new TBCookieJar(TBCookieJar::defaultFilePath());
    if (m_player && m_player->networkManager())
        m_player->networkManager()->accessManager()->setCookieJar(m_jar);
    else if (!m_jar->parent())
        m_jar->setParent(this);
}

TBSignIn::~TBSignIn() {
    // The page must go before its profile.
    delete m_snapshot;
    delete m_webView;
}

QUrl TBSignIn::blankPageUrl() const {
    QUrl blank = m_oauthBaseUrl.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    return blank.resolved(QUrl(QStringLiteral("/blank.html")));
}

QUrl TBSignIn::authorizeUrl() const {
    QUrl url = m_oauthBaseUrl.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment)
                   .resolved(QUrl(QStringLiteral("/authorize")));
    url.setQuery(QStringLiteral("client_id=%1&scope=audio,status&redirect_uri=%2&display=mobile&v=%3"
                                "&response_type=token")
                     .arg(m_appId, blankPageUrl().toString(QUrl::FullyEncoded), m_apiVersion),
                 QUrl::TolerantMode);
    return url;
}

void TBSignIn::setCoveredWidget(QWidget *widget) {
    if (m_covered)
        m_covered->removeEventFilter(this);
    m_covered = widget;
    if (m_covered) {
        m_covered->installEventFilter(this);
        if (m_webView) {
            m_webView->setParent(m_covered->parentWidget());
            placeOverCovered(m_webView);
        }
    }
}

bool TBSignIn::isWebViewShown() const {
    return m_webView && !m_webView->isHidden();
}

void TBSignIn::showBanner(const QString &text, const char *hex, bool autoHide) {
    if (m_player && m_player->alertView())
        m_player->alertView()->showAlert(text, pxColorWithHexValue(QLatin1String(hex)), autoHide);
}

void TBSignIn::login() {
    startSignIn(true);
}

void TBSignIn::startSignIn(bool announce) {
    if (!TBConfiguration::isUsableAppId(m_appId)) {
        qInfo().noquote() << "Sign-in is not possible: the configuration has no usable APP_ID";
        showBanner(tbText("ALERT_CONNECTION_VK_ERROR"), "E83425", false);
        return;
    }
    if (announce)
        showBanner(tbText("ALERT_CONNECTION_TRY_API"), "0099DC", false);
    TBNetworkManager *network = m_player ? m_player->networkManager() : nullptr;
    if (!network)
        return;
    QNetworkReply *reply = network->startTransfer(QNetworkRequest(authorizeUrl()));
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { prefetchFinished(reply); });
}

void TBSignIn::prefetchFinished(QNetworkReply *reply) {
    reply->deleteLater();
    const TBError error = TBNetworkManager::errorFromReply(reply);
    if (error.code != 0) {
        if (m_player)
            m_player->showError(error, NetworkErrorType);
        return;
    }
    const QUrl finalUrl = reply->url();
    if (const auto fragment = TBRedirectFragment::fragmentOfRedirect(finalUrl, blankPageUrl())) {
        // A remembered session: the service went straight to its blank page.
        processRedirect(*fragment);
        return;
    }
    ensureWebView()->load(finalUrl);
}

QWebEngineView *TBSignIn::ensureWebView() {
    if (m_webView)
        return m_webView;
    if (!m_profile) {
        // Off the record: the page keeps no cookies or storage of its own on
        // disk; the shared jar is where cookies are kept.
        m_profile = new QWebEngineProfile(this);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        if (m_jar)
            m_jar->attachProfile(m_profile);
    }
    QWidget *host = m_covered ? m_covered->parentWidget() : nullptr;
    m_webView = new QWebEngineView(host);
    m_webView->setPage(new QWebEnginePage(m_profile, m_webView));
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    placeOverCovered(m_webView);
    m_webView->hide();
    connect(m_webView, &QWebEngineView::loadFinished, this, &TBSignIn::pageLoadFinished);
    Q_EMIT webViewCreated();
    return m_webView;
}

void TBSignIn::pageLoadFinished() {
    QWebEnginePage *page = m_webView ? m_webView->page() : nullptr;
    if (!page)
        return;
    const QUrl mainUrl = page->url();
    if (mainUrl != page->requestedUrl())
        qInfo().noquote() << "webView error: mainURL != requestURL";
    const auto fragment = TBRedirectFragment::fragmentOfRedirect(mainUrl, blankPageUrl());
    if (!fragment) {
        showWebView();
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
        hideWebView();
        showBanner(tbText("ALERT_CONNECTION_ON"), "0099DC", true);
        Q_EMIT signedIn();
        return;
    }

    m_accessToken.clear();
    m_userId.clear();
    Q_EMIT signInFailed();
    switch (result.outcome()) {
    case TBRedirectFragment::Outcome::Denied:
        showBanner(tbText("ALERT_CONNECTION_VK_DENIED"), "E83425", false);
        break;
    case TBRedirectFragment::Outcome::Error:
        showBanner(QStringLiteral("%1: %2, %3")
                       .arg(tbText("ALERT_CONNECTION_VK_ERROR"), result.error(), result.errorDescription()),
                   "E83425", false);
        break;
    default:
        showBanner(tbText("ALERT_CONNECTION_VK_ERROR"), "E83425", false);
        break;
    }
    const bool userActed = isWebViewShown();
    hideWebView();
    m_immediateFailures = userActed ? 0 : m_immediateFailures + 1;
    if (m_immediateFailures > maxImmediateRetries) {
        qInfo().noquote() << "Sign-in stopped: the authorisation service keeps answering with an error";
        m_immediateFailures = 0;
        return;
    }
    startSignIn(false);
}

void TBSignIn::logout() {
    showBanner(tbText("ALERT_LOGOUT"), "0099DC", false);
    if (m_jar)
        m_jar->deleteCookiesMatching(m_vkDomain, m_oauthBaseUrl.host());
    TBSettings::synchronize();
    m_accessToken.clear();
    m_userId.clear();
    m_immediateFailures = 0;
    Q_EMIT signedOut();
    startSignIn(false);
}

void TBSignIn::placeOverCovered(QWidget *widget) const {
    if (!widget)
        return;
    if (m_covered && widget->parentWidget() == m_covered->parentWidget())
        widget->setGeometry(m_covered->geometry());
    else if (widget->parentWidget())
        widget->setGeometry(widget->parentWidget()->rect());
}

bool TBSignIn::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_covered && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placeOverCovered(m_webView);
        placeOverCovered(m_snapshot);
    }
    return QObject::eventFilter(watched, event);
}

void TBSignIn::updateWebSnapshotFrom(QWidget *view) {
    delete m_snapshot;
    m_snapshot = nullptr;
    if (!view)
        return;
    QWidget *host = m_covered ? m_covered->parentWidget() : view->parentWidget();
    auto *snapshot = new QLabel(host);
    snapshot->setPixmap(view->grab());
    snapshot->setGeometry(view->geometry());
    snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
    snapshot->hide();
    m_snapshot = snapshot;
}

void TBSignIn::showWebView() {
    if (isWebViewShown())
        return;
    QWebEngineView *view = ensureWebView();
    m_immediateFailures = 0;
    updateWebSnapshotFrom(m_covered);
    placeOverCovered(view);
    view->show();
    view->raise();
    fade(m_snapshot, true);
    Q_EMIT webViewShown();
}

void TBSignIn::hideWebView() {
    if (!isWebViewShown())
        return;
    if (!m_snapshot)
        updateWebSnapshotFrom(m_webView);
    QLabel *snapshot = m_snapshot;
    m_snapshot = nullptr; // this one fades away; the next show takes its own
    m_webView->hide();
    if (m_covered)
        m_covered->show();
    fade(snapshot, false);
    Q_EMIT webViewHidden();
}

void TBSignIn::fade(QLabel *snapshot, bool showing) {
    if (!snapshot) {
        if (showing && m_webView)
            updateWebSnapshotFrom(m_webView);
        return;
    }
    placeOverCovered(snapshot);
    snapshot->show();
    snapshot->raise();
    auto *effect = new QGraphicsOpacityEffect(snapshot);
    effect->setOpacity(1.0);
    snapshot->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", snapshot);
    animation->setDuration(m_fadeMs);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    connect(animation, &QPropertyAnimation::finished, this, [this, snapshot, showing]() {
        if (m_snapshot == snapshot)
            m_snapshot = nullptr;
        snapshot->deleteLater();
        // Ready for hiding: a picture of the page as it is now.
        if (showing && isWebViewShown())
            updateWebSnapshotFrom(m_webView);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
