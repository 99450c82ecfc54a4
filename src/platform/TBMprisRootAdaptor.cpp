/*
 * Answers the identity properties from constants of TBMprisService and hands Raise and Quit to the
 * service instance, which turns them into signals for the rest of the program to act on.
 */
#include "platform/TBMprisRootAdaptor.h"

#include "platform/TBMprisService.h"

TBMprisRootAdaptor::TBMprisRootAdaptor(TBMprisService *service)
    : QDBusAbstractAdaptor(service), m_service(service) {}

TBMprisRootAdaptor::~TBMprisRootAdaptor() = default;

QString TBMprisRootAdaptor::identity() const {
    return TBMprisService::identity;
}

QStringList TBMprisRootAdaptor::supportedUriSchemes() const {
    return TBMprisService::uriSchemes;
}

QString TBMprisRootAdaptor::desktopEntry() const {
    return TBMprisService::desktopEntry;
}

void TBMprisRootAdaptor::Raise() {
    m_service->raise();
}

void TBMprisRootAdaptor::Quit() {
    m_service->quit();
}
