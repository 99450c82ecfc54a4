#pragma once

#include "account/TBSignIn.h"
#include "ui/TBWebPage.h"

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

// The sign-in page of a TBSignIn: a web view made on the first need (it is
// costly: the browser plugin is loaded only then), placed over the covered
// widget and shown or hidden with a short cross-fade when the sign-in asks.
// It reports every finished load and every show and hide back to the
// sign-in, which decides what happens next.
//
// The page keeps no cookies of its own on disk; it is kept in step with the
// sign-in's cookie jar instead.
class TBSignInView : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultFadeMs = 300;

    explicit TBSignInView(TBSignIn *signIn, QObject *parent = nullptr);
    ~TBSignInView() override;

    TBSignIn *signIn() const { return m_signIn; }

    // The widget that the sign-in page covers while shown (the split view);
    // the page is made in its parent with the same geometry.
    void setCoveredWidget(QWidget *widget);
    QWidget *coveredWidget() const { return m_covered; }
    void setFadeDuration(int ms) { m_fadeMs = ms; }

    // The page's widget (a QWebEngineView) and the page, null until made.
    QWidget *webView() const { return m_page ? m_page->widget() : nullptr; }
    TBWebPage *page() const { return m_page.get(); }
    bool isWebViewCreated() const { return m_page != nullptr; }
    bool isWebViewShown() const;
    QLabel *webViewSnapshot() const { return m_snapshot; }

public Q_SLOTS:
    void showWebView();
    void hideWebView();
    void updateWebSnapshotFrom(QWidget *view);

Q_SIGNALS:
    // The web view was made (it is made once, on the first need).
    void webViewCreated();

private:
    void load(const QUrl &url);
    void pageLoadFinished();
    // The page's widget, the page made first if need be; null when the
    // browser plugin cannot be loaded.
    QWidget *ensureWebView();
    void attachCookieJar();
    void placeOverCovered(QWidget *widget) const;
    void fade(QLabel *snapshot, bool showing);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<TBSignIn> m_signIn;
    QPointer<QWidget> m_covered;
    int m_fadeMs = defaultFadeMs;
    std::unique_ptr<TBWebPage> m_page;
    QPointer<QLabel> m_snapshot;
};
