/*
 * Hands out one shared HTTP client and turns calls from logic into signals. The client is made on
 * first use, as a child of this object, unless another has been set. Notices and errors pass
 * through without being kept; only the reachability flag is stored, and it signals real changes
 * alone.
 */
#include "core/TBServices.h"

#include "core/TBErrorReporter.h"
#include "core/TBNetworkManager.h"

TBServices::TBServices(const QUrl &apiBaseUrl, QObject *parent) : QObject(parent), m_apiBaseUrl(apiBaseUrl) {
    qRegisterMetaType<TBNotice>();
}

TBServices::~TBServices() = default;

TBNetworkManager *TBServices::networkManager() {
    // Both members are QPointers, so a client deleted elsewhere reads as null here and the call
    // falls back to m_own.
    if (m_networkManager)
        return m_networkManager;
    if (!m_own) {
        m_own =
            m_apiBaseUrl.isValid() ? new TBNetworkManager(m_apiBaseUrl, this) : new TBNetworkManager(this);
    }
    m_networkManager = m_own;
    return m_networkManager;
}

void TBServices::setNetworkManager(TBNetworkManager *manager) {
    m_networkManager = manager;
}

void TBServices::setInternetAvailable(bool available) {
    const bool changed = available != m_internetAvailable;
    // Stored before the signal, so a slot that asks internetAvailable() gets the new state.
    m_internetAvailable = available;
    if (changed)
        Q_EMIT internetAvailableChanged(available);
}

void TBServices::post(const TBNotice &notice) {
    Q_EMIT this->notice(notice);
}

void TBServices::post(const QString &text, TBNotice::Kind kind, bool autoHide) {
    post(TBNotice{text, kind, autoHide});
}

void TBServices::hideNotice() {
    Q_EMIT noticeHidden();
}

void TBServices::expectConnectionLag() {
    Q_EMIT connectionLagExpected();
}

void TBServices::reportError(const TBError &error) {
    TBErrorReporter::showError(error, this);
    Q_EMIT errorReported(error);
}

void TBServices::triggerNoticeAction(const QString &action) {
    Q_EMIT noticeActionTriggered(action);
}
