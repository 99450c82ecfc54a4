/*
 * Decides from a forced value, the service address and Qt's network backend whether the network
 * counts as available, and signals the result. Calls to setForced or setServiceUrl before start()
 * are only stored and take part in the first report; afterwards each leads to a report at once, as
 * does a change seen by the backend.
 */
#include "platform/TBReachability.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkInformation>
#include <QTimer>

TBReachability::TBReachability(QObject *parent) : QObject(parent), m_forced(forcedFromEnvironment()) {}

TBReachability::Forced TBReachability::forcedFromEnvironment() {
    // Spaces and case do not matter, so " Offline " works; an unset variable or another word
    // forces nothing.
    const QByteArray value = qgetenv("TUNEBOX_NETWORK").trimmed().toLower();
    if (value == "online")
        return Forced::Online;
    if (value == "offline")
        return Forced::Offline;
    return Forced::None;
}

bool TBReachability::isLoopback(const QUrl &url) {
    const QString host = url.host();
    if (host.isEmpty())
        return false;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void TBReachability::start() {
    if (m_started)
        return;
    m_started = true;
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        if (QNetworkInformation *info = QNetworkInformation::instance()) {
            m_backend = true;
            connect(info, &QNetworkInformation::reachabilityChanged, this, [this]() { report(); });
        }
    }
    // Logged only when the missing backend is what decides the state.
    if (!m_backend && m_forced == Forced::None && !isLoopback(m_serviceUrl))
        qInfo().noquote() << "Network reachability cannot be watched on this system: the network counts as "
                             "available";
    // Queued, so that a caller can still connect to the signal right after start().
    QTimer::singleShot(0, this, &TBReachability::report);
}

void TBReachability::setForced(Forced forced) {
    // Forced::None hands the decision back to the address and the backend; the environment is not
    // read again.
    m_forced = forced;
    if (m_started)
        report();
}

void TBReachability::setServiceUrl(const QUrl &url) {
    m_serviceUrl = url;
    if (m_started)
        report();
}

bool TBReachability::currentState() const {
    switch (m_forced) {
    case Forced::Online:
        return true;
    case Forced::Offline:
        return false;
    case Forced::None:
        break;
    }
    if (isLoopback(m_serviceUrl))
        return true;
    if (!m_backend)
        return true;
    const QNetworkInformation *info = QNetworkInformation::instance();
    return info && info->reachability() == QNetworkInformation::Reachability::Online;
}

void TBReachability::report() {
    m_reachable = currentState();
    Q_EMIT reachabilityChanged(m_reachable);
}
