#pragma once

#include <QNetworkCookie>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

// A web page in a widget, made by the browser plugin (TBWebPageLoader loads
// it the first time a page is needed). Only this header is shared with the
// plugin: the program itself links no web engine, whose start-up would
// otherwise load the OpenGL driver in every run, signed in or not.
//
// The page keeps no cookies or storage of its own on disk; its cookies are
// set and deleted through it, and those the page itself sets or removes are
// reported through the callbacks.
class TBWebPage {
public:
    struct Callbacks {
        std::function<void(bool ok)> loadFinished;
        std::function<void(const QNetworkCookie &cookie)> cookieAdded;
        std::function<void(const QNetworkCookie &cookie)> cookieRemoved;
    };

    virtual ~TBWebPage() = default;

    // The page's widget, a child of the parent it was made in (null once that
    // parent deleted it). It stays alive as long as the page.
    virtual QWidget *widget() const = 0;

    virtual void load(const QUrl &url) = 0;
    // The address shown now, and the one asked for in the last load.
    virtual QUrl url() const = 0;
    virtual QUrl requestedUrl() const = 0;
    // Runs a script in the page's main frame; its result is not waited for.
    virtual void runJavaScript(const QString &script) = 0;

    virtual void setCookie(const QNetworkCookie &cookie, const QUrl &origin) = 0;
    virtual void deleteCookie(const QNetworkCookie &cookie, const QUrl &origin) = 0;
};

// What the browser plugin offers.
class TBWebPageFactory {
public:
    virtual ~TBWebPageFactory() = default;
    // A page off the record, its widget made in parent (which may be null).
    virtual std::unique_ptr<TBWebPage> createPage(QWidget *parent, TBWebPage::Callbacks callbacks) = 0;
};

#define TBWebPageFactory_iid "io.github.tunebox.WebPageFactory/1"
Q_DECLARE_INTERFACE(TBWebPageFactory, TBWebPageFactory_iid)
