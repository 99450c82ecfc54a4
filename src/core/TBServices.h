#pragma once

#include "core/TBError.h"
#include "core/TBNotice.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class TBNetworkManager;

// What the logic classes share, made once by the window (or a test) and
// handed to each: the HTTP client, whether the network is reachable, and the
// channel through which they tell the user something.
//
// Logic reports to the user only through this object's signals; the window
// connects them to its banner (TBAlertView::follow), which decides the look.
// Failures go through reportError(), so they are logged and mapped to a
// notice in one place (TBErrorReporter, by TBErrorCatalogue).
class TBServices : public QObject {
    Q_OBJECT
public:
    // The HTTP client is made on first use: for this API base address, or
    // when none is given, for the one of TBConfiguration::shared().
    explicit TBServices(const QUrl &apiBaseUrl = QUrl(), QObject *parent = nullptr);
    ~TBServices() override;

    TBNetworkManager *networkManager();
    // Uses this client instead (not owned); null goes back to our own.
    void setNetworkManager(TBNetworkManager *manager);

    // True until told otherwise; the window follows the reachability watcher.
    bool internetAvailable() const { return m_internetAvailable; }
    void setInternetAvailable(bool available);

    // Shows a notice (replacing the one shown).
    void post(const TBNotice &notice);
    void post(const QString &text, TBNotice::Kind kind, bool autoHide);
    // Hides the notice shown.
    void hideNotice();
    // A request that may take long has started: unless something else is
    // shown or hidden first, the "connection is slow" notice follows soon.
    void expectConnectionLag();
    // The user pressed the button of a notice that offered this action.
    void triggerNoticeAction(const QString &action);
    // Logs a failure and shows its notice (TBErrorReporter).
    void reportError(const TBError &error);

Q_SIGNALS:
    void notice(const TBNotice &notice);
    void noticeHidden();
    void connectionLagExpected();
    // Every failure reported, after its notice.
    void errorReported(const TBError &error);
    void internetAvailableChanged(bool available);
    void noticeActionTriggered(const QString &action);

private:
    QUrl m_apiBaseUrl;
    QPointer<TBNetworkManager> m_own;
    QPointer<TBNetworkManager> m_networkManager;
    bool m_internetAvailable = true;
};
