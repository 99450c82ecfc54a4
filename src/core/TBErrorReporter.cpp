#include "core/TBErrorReporter.h"

#include "core/TBServices.h"
#include "core/TBTranslations.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QtDebug>

namespace {

// A JSON value as an argument of "%@".
QVariant formatArgument(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Null:
        return QStringLiteral("<null>");
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

} // namespace

bool TBErrorReporter::checkResponseForError(const QJsonObject &response, TBServices *services) {
    const auto found = response.constFind(QStringLiteral("error"));
    if (found == response.constEnd())
        return false;
    // A malformed "error" entry still counts as an error; its parts then read
    // as absent.
    const QJsonObject error = found->toObject();
    const QVariant code = formatArgument(error.value(QStringLiteral("error_code")));
    const QVariant message = formatArgument(error.value(QStringLiteral("error_msg")));
    if (services)
        services->post(TBTranslations::format(tbText("API Error"), {code}), TBNotice::Kind::Error, true);
    qInfo().noquote() << TBTranslations::format(QStringLiteral("VK API Error Code: %@, description: %@"),
                                                {code, message});
    return true;
}

bool TBErrorReporter::isAuthorizationFailure(const QJsonObject &response) {
    constexpr int userAuthorizationFailed = 5;
    return response.value(QStringLiteral("error")).toObject().value(QStringLiteral("error_code")).toInt() ==
           userAuthorizationFailed;
}

QString TBErrorReporter::causeText(const TBError &error) {
    switch (error.code) {
    case TBErrorCode::CannotConnect:
        return tbText("NETWORK_CAUSE_REFUSED");
    case TBErrorCode::TimedOut:
        return tbText("NETWORK_CAUSE_TIMED_OUT");
    case TBErrorCode::NotConnected:
        return tbText("NETWORK_CAUSE_NO_NETWORK");
    case TBErrorCode::HostNotFound:
        return tbText("NETWORK_CAUSE_HOST_NOT_FOUND");
    case TBErrorCode::ConnectionLost:
        return tbText("NETWORK_CAUSE_CONNECTION_LOST");
    case TBErrorCode::SecureConnectionFailed:
        return tbText("NETWORK_CAUSE_SECURE");
    case TBErrorCode::TooManyRedirects:
        return tbText("NETWORK_CAUSE_REDIRECTS");
    case TBErrorCode::BadServerResponse:
        return tbText("NETWORK_CAUSE_SERVER_ERROR");
    case TBErrorCode::CannotParseResponse:
        return tbText("NETWORK_CAUSE_BAD_ANSWER");
    default:
        return {};
    }
}

QString TBErrorReporter::failureText(const TBError &error) {
    const QString cause = causeText(error);
    if (cause.isEmpty())
        return tbFormat("API Error Code", tbText("ALERT_CONNECTION_OFF_UNKNOWN"), error.code);
    if (error.host.isEmpty())
        return tbText("ALERT_CONNECTION_OFF_UNKNOWN") + QStringLiteral(": ") + cause;
    return tbFormat("ALERT_CONNECTION_FAILED", error.host, cause);
}

void TBErrorReporter::showError(const TBError &error, TBErrorType type, TBServices *services) {
    switch (type) {
    case NetworkErrorType:
        qInfo().noquote()
            << QStringLiteral("###NETWORK_ERROR: %1 (code %2)").arg(error.description).arg(error.code);
        if (!services)
            return;
        if (error.code == TBErrorCode::NotConnected) {
            services->post(tbText("ALERT_CONNECTION_OFF"), TBNotice::Kind::Error, false);
        } else {
            services->post(failureText(error), TBNotice::Kind::UnexpectedError, true);
        }
        return;
    case VKErrorType:
        qInfo().noquote() << TBTranslations::format(QStringLiteral("###VK_ERROR %li,: %@"),
                                                    {qint64(error.code), error.description});
        return;
    }
}
