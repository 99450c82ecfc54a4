#include "ui/TBSignInView.h"

#include "account/TBCookieJar.h"
#include "account/TBSignIn.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QNetworkCookie>
#include <QPropertyAnimation>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

TBSignInView::TBSignInView(TBSignIn *signIn, QObject *parent) : QObject(parent), m_signIn(signIn) {
    if (!signIn)
        return;
    connect(signIn, &TBSignIn::pageRequested, this, &TBSignInView::load);
    connect(signIn, &TBSignIn::showPageRequested, this, &TBSignInView::showWebView);
    connect(signIn, &TBSignIn::hidePageRequested, this, &TBSignInView::hideWebView);
}

TBSignInView::~TBSignInView() {
    // The page must go before its profile.
    delete m_snapshot;
    delete m_webView;
}

void TBSignInView::setCoveredWidget(QWidget *widget) {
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

bool TBSignInView::isWebViewShown() const {
    return m_webView && !m_webView->isHidden();
}

void TBSignInView::load(const QUrl &url) {
    ensureWebView()->load(url);
}

QWebEngineView *TBSignInView::ensureWebView() {
    if (m_webView)
        return m_webView;
    if (!m_profile) {
        // Off the record: the page keeps no cookies or storage of its own on
        // disk; the shared jar is where cookies are kept.
        m_profile = new QWebEngineProfile(this);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        attachCookieJar(m_profile);
    }
    QWidget *host = m_covered ? m_covered->parentWidget() : nullptr;
    m_webView = new QWebEngineView(host);
    m_webView->setPage(new QWebEnginePage(m_profile, m_webView));
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    placeOverCovered(m_webView);
    m_webView->hide();
    connect(m_webView, &QWebEngineView::loadFinished, this, &TBSignInView::pageLoadFinished);
    Q_EMIT webViewCreated();
    return m_webView;
}

void TBSignInView::attachCookieJar(QWebEngineProfile *profile) {
    TBCookieJar *jar = m_signIn ? m_signIn->cookieJar() : nullptr;
    if (!jar)
        return;
    QWebEngineCookieStore *store = profile->cookieStore();
    // The jar's cookies first, then both ways as they change.
    for (const QNetworkCookie &cookie : jar->cookies())
        store->setCookie(cookie, TBCookieJar::originOf(cookie));
    connect(jar, &TBCookieJar::changedForPage, store, [store](const QNetworkCookie &cookie, bool removed) {
        if (removed)
            store->deleteCookie(cookie, TBCookieJar::originOf(cookie));
        else
            store->setCookie(cookie, TBCookieJar::originOf(cookie));
    });
    connect(store, &QWebEngineCookieStore::cookieAdded, jar, &TBCookieJar::takeFromPage);
    connect(store, &QWebEngineCookieStore::cookieRemoved, jar, &TBCookieJar::removeFromPage);
}

void TBSignInView::pageLoadFinished() {
    QWebEnginePage *page = m_webView ? m_webView->page() : nullptr;
    if (!page || !m_signIn)
        return;
    m_signIn->pageLoaded(page->url(), page->requestedUrl());
}

void TBSignInView::placeOverCovered(QWidget *widget) const {
    if (!widget)
        return;
    if (m_covered && widget->parentWidget() == m_covered->parentWidget())
        widget->setGeometry(m_covered->geometry());
    else if (widget->parentWidget())
        widget->setGeometry(widget->parentWidget()->rect());
}

bool TBSignInView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_covered && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placeOverCovered(m_webView);
        placeOverCovered(m_snapshot);
    }
    return QObject::eventFilter(watched, event);
}

void TBSignInView::updateWebSnapshotFrom(QWidget *view) {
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

void TBSignInView::showWebView() {
    if (isWebViewShown())
        return;
    QWebEngineView *view = ensureWebView();
    updateWebSnapshotFrom(m_covered);
    placeOverCovered(view);
    view->show();
    view->raise();
    fade(m_snapshot, true);
    if (m_signIn)
        m_signIn->setPageShown(true);
}

void TBSignInView::hideWebView() {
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
    if (m_signIn)
        m_signIn->setPageShown(false);
}

void TBSignInView::fade(QLabel *snapshot, bool showing) {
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
