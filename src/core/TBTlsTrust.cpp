/*
 * Replaces the authorities in Qt's default TLS configuration with those of the PEM file that the
 * environment names, and leaves the default alone when none is named.
 */
#include "core/TBTlsTrust.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QtDebug>

QString TBTlsTrust::caFile() {
    return qEnvironmentVariable(caFileVariable);
}

void TBTlsTrust::applyToQt() {
    const QString file = caFile();
    if (file.isEmpty())
        return;
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(file, QSsl::Pem);
    if (authorities.isEmpty())
        qWarning().noquote() << QStringLiteral("%1: no certificate in %2, no server is trusted")
                                    .arg(QLatin1String(caFileVariable), file);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Set even when the list is empty: returning early would leave the system's store in force.
    configuration.setCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(configuration);
}
