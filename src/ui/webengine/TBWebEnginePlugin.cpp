#include "ui/webengine/TBWebEnginePlugin.h"

#include <QPointer>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

namespace {

class TBWebEnginePage final : public TBWebPage {
public:
    TBWebEnginePage(QWidget *parent, Callbacks callbacks) : m_callbacks(std::move(callbacks)) {
        // Off the record: the page keeps no cookies or storage on disk.
        m_profile = new QWebEngineProfile;
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QWebEngineCookieStore *store = m_profile->cookieStore();
        QObject::connect(store, &QWebEngineCookieStore::cookieAdded, store,
                         [this](const QNetworkCookie &cookie) {
                             if (m_callbacks.cookieAdded)
                                 m_callbacks.cookieAdded(cookie);
                         });
        QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, store,
                         [this](const QNetworkCookie &cookie) {
                             if (m_callbacks.cookieRemoved)
                                 m_callbacks.cookieRemoved(cookie);
                         });
        m_view = new QWebEngineView(parent);
        m_view->setPage(new QWebEnginePage(m_profile, m_view));
        QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, [this](bool ok) {
            if (m_callbacks.loadFinished)
                m_callbacks.loadFinished(ok);
        });
    }

    ~TBWebEnginePage() override {
        // The page must go before its profile.
        delete m_view;
        delete m_profile;
    }

    QWidget *widget() const override { return m_view; }
    void load(const QUrl &url) override {
        if (m_view)
            m_view->load(url);
    }
    QUrl url() const override { return m_view ? m_view->page()->url() : QUrl(); }
    QUrl requestedUrl() const override { return m_view ? m_view->page()->requestedUrl() : QUrl(); }
    void runJavaScript(const QString &script) override {
        if (m_view)
            m_view->page()->runJavaScript(script);
    }
    void setCookie(const QNetworkCookie &cookie, const QUrl &origin) override {
        m_profile->cookieStore()->setCookie(cookie, origin);
    }
    void deleteCookie(const QNetworkCookie &cookie, const QUrl &origin) override {
        m_profile->cookieStore()->deleteCookie(cookie, origin);
    }

private:
    Callbacks m_callbacks;
    QWebEngineProfile *m_profile = nullptr;
    QPointer<QWebEngineView> m_view;
};

} // namespace

TBWebEnginePlugin::TBWebEnginePlugin() {
    // The web engine draws with OpenGL contexts that share with one global
    // context. The program does not have Qt make that context with the
    // application (it would load the OpenGL driver in every run); it is made
    // here, once the plugin is loaded and before its first page.
    QtWebEngineQuick::initialize();
}

std::unique_ptr<TBWebPage> TBWebEnginePlugin::createPage(QWidget *parent, TBWebPage::Callbacks callbacks) {
    return std::make_unique<TBWebEnginePage>(parent, std::move(callbacks));
}
