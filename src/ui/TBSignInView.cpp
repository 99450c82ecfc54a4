/*
 * Shows the sign-in web page over a covered widget when the sign-in asks for it, and reports
 * finished loads and visibility back. The page is made on first need by ensureWebView and kept
 * hidden until showWebView. Cookies run both ways between the jar and the page. Changes of view
 * are softened by a snapshot: a picture of what is leaving lies on top and fades out, and
 * m_snapshot holds the one for the next or current change.
 */
#include "ui/TBSignInView.h"

#include "account/TBCookieJar.h"
#include "account/TBSignIn.h"

#include "ui/TBWebPageLoader.h"

#include <QDebug>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QNetworkCookie>
#include <QPropertyAnimation>

TBSignInView::TBSignInView(TBSignIn *signIn, QObject *parent) : QObject(parent), m_signIn(signIn) {
    if (!signIn)
        return;
    connect(signIn, &TBSignIn::pageRequested, this, &TBSignInView::load);
    connect(signIn, &TBSignIn::showPageRequested, this, &TBSignInView::showWebView);
    connect(signIn, &TBSignIn::hidePageRequested, this, &TBSignInView::hideWebView);
    // The cookies the jar gains or loses other than from the page go to the
    // page (made later, it takes all the jar has then).
    if (TBCookieJar *jar = signIn->cookieJar()) {
        connect(jar, &TBCookieJar::changedForPage, this, [this](const QNetworkCookie &cookie, bool removed) {
            if (!m_page)
                return;
            if (removed)
                m_page->deleteCookie(cookie, TBCookieJar::originOf(cookie));
            else
                m_page->setCookie(cookie, TBCookieJar::originOf(cookie));
        });
    }
}

TBSignInView::~TBSignInView() {
    // The snapshot is a child of the widget that hosts it, not of this object, so it has to be
    // deleted by hand.
    delete m_snapshot;
    m_page.reset();
}

// Null leaves nothing covered. A page already made moves to the new widget's parent, because
// placeOverCovered copies the geometry only between siblings.
void TBSignInView::setCoveredWidget(QWidget *widget) {
    if (m_covered)
        m_covered->removeEventFilter(this);
    m_covered = widget;
    if (m_covered) {
        m_covered->installEventFilter(this);
        if (QWidget *view = webView()) {
            view->setParent(m_covered->parentWidget());
            placeOverCovered(view);
        }
    }
}

bool TBSignInView::isWebViewShown() const {
    const QWidget *view = webView();
    // Asks whether the page was hidden itself, so it still counts as shown while its window is off
    // screen.
    return view && !view->isHidden();
}

// Loading does not show the page: one made here stays hidden until showWebView.
void TBSignInView::load(const QUrl &url) {
    if (ensureWebView())
        m_page->load(url);
}

// Returns the existing view or makes one. Without a factory it logs the reason and returns null;
// nothing is remembered, so the next call tries again.
QWidget *TBSignInView::ensureWebView() {
    if (QWidget *view = webView())
        return view;
    QString error;
    TBWebPageFactory *factory = TBWebPageLoader::factory(&error);
    if (!factory) {
        qWarning().noquote() << "The sign-in page cannot be shown:" << error;
        return nullptr;
    }
    TBWebPage::Callbacks callbacks;
    // The success flag is dropped, so a failed load is reported to the sign-in as well.
    callbacks.loadFinished = [this](bool) { pageLoadFinished(); };
    if (TBCookieJar *jar = m_signIn ? m_signIn->cookieJar() : nullptr) {
        // Guarded because the page may outlive the jar; a cookie reported after that is ignored.
        QPointer<TBCookieJar> guarded(jar);
        callbacks.cookieAdded = [guarded](const QNetworkCookie &cookie) {
            if (guarded)
                guarded->takeFromPage(cookie);
        };
        callbacks.cookieRemoved = [guarded](const QNetworkCookie &cookie) {
            if (guarded)
                guarded->removeFromPage(cookie);
        };
    }
    // Dropped before the next page is made, so that two do not exist at once.
    m_page.reset();
    m_page = factory->createPage(m_covered ? m_covered->parentWidget() : nullptr, std::move(callbacks));
    attachCookieJar();
    QWidget *view = m_page->widget();
    view->setContextMenuPolicy(Qt::NoContextMenu);
    placeOverCovered(view);
    view->hide();
    Q_EMIT webViewCreated();
    return view;
}

void TBSignInView::attachCookieJar() {
    TBCookieJar *jar = m_signIn ? m_signIn->cookieJar() : nullptr;
    if (!jar || !m_page)
        return;
    // The jar's cookies first; from then on both ways as they change.
    for (const QNetworkCookie &cookie : jar->cookies())
        m_page->setCookie(cookie, TBCookieJar::originOf(cookie));
}

void TBSignInView::pageLoadFinished() {
    if (!m_page || !m_signIn)
        return;
    m_signIn->pageLoaded(m_page->url(), m_page->requestedUrl());
}

// Siblings share coordinates, so a covered widget at (0, 40) sized 800 by 600 gives the same
// rectangle to the page. With no such sibling the widget fills its parent. Null is accepted, as
// the event filter may have no page or snapshot to pass.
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
        placeOverCovered(webView());
        placeOverCovered(m_snapshot);
    }
    // The event is passed on, so the covered widget still handles its own move or resize.
    return QObject::eventFilter(watched, event);
}

// Replaces the snapshot with a hidden picture of the view; null just drops the old one.
void TBSignInView::updateWebSnapshotFrom(QWidget *view) {
    delete m_snapshot;
    m_snapshot = nullptr;
    if (!view)
        return;
    QWidget *host = m_covered ? m_covered->parentWidget() : view->parentWidget();
    auto *snapshot = new QLabel(host);
    snapshot->setPixmap(view->grab());
    snapshot->setGeometry(view->geometry());
    // Clicks go through the picture to the widget beneath while it fades.
    snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
    snapshot->hide();
    m_snapshot = snapshot;
}

void TBSignInView::showWebView() {
    if (isWebViewShown())
        return;
    QWidget *view = ensureWebView();
    if (!view)
        return;
    // The covered widget's picture will lie over the page and fade, revealing it. With nothing
    // covered there is no picture and the page appears at once.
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
    // Usually the picture was taken when the fade-in ended; otherwise it is taken now, before the
    // page is hidden.
    if (!m_snapshot)
        updateWebSnapshotFrom(webView());
    QLabel *snapshot = m_snapshot;
    m_snapshot = nullptr; // this one fades away; the next show takes its own
    webView()->hide();
    if (m_covered)
        m_covered->show();
    fade(snapshot, false);
    if (m_signIn)
        m_signIn->setPageShown(false);
}

// Fades the picture from opaque to clear in both directions, as it shows what is leaving. With no
// picture there is nothing to animate, but on showing, the page's picture is still prepared for
// the later hide.
void TBSignInView::fade(QLabel *snapshot, bool showing) {
    if (!snapshot) {
        if (showing && webView())
            updateWebSnapshotFrom(webView());
        return;
    }
    placeOverCovered(snapshot);
    snapshot->show();
    snapshot->raise();
    auto *effect = new QGraphicsOpacityEffect(snapshot);
    effect->setOpacity(1.0);
    snapshot->setGraphicsEffect(effect);
    // Owned by the snapshot, as is the effect, so deleting the label ends its fade too.
    auto *animation = new QPropertyAnimation(effect, "opacity", snapshot);
    animation->setDuration(m_fadeMs);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    connect(animation, &QPropertyAnimation::finished, this, [this, snapshot, showing]() {
        // Let go first: otherwise updateWebSnapshotFrom below would delete the label at once, and
        // with it the animation whose signal is being handled.
        if (m_snapshot == snapshot)
            m_snapshot = nullptr;
        snapshot->deleteLater();
        // Ready for hiding: a picture of the page as it is now.
        if (showing && isWebViewShown())
            updateWebSnapshotFrom(webView());
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
