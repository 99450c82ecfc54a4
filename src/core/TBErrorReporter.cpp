/*
 * Sends a failure to the log and then to the user: showError() calls log(), which picks one of two
 * line formats by kind, before it posts the catalogue's notice for the same TBError.
 */
#include "core/TBErrorReporter.h"

#include "core/TBErrorCatalogue.h"
#include "core/TBServices.h"

#include <QtDebug>

void TBErrorReporter::log(const TBError &error) {
    if (error.kind == TBError::Kind::VkApi) {
        qInfo().noquote() << QStringLiteral("VK API Error Code: %1, description: %2")
                                 .arg(error.vkCodeText, error.description);
        return;
    }
    qInfo().noquote()
        << QStringLiteral("###NETWORK_ERROR: %1 (code %2)").arg(error.description).arg(error.code());
}

void TBErrorReporter::showError(const TBError &error, TBServices *services) {
    log(error);
    if (services)
        services->post(TBErrorCatalogue::notice(error));
}
