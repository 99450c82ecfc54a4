/*
 * Turns failures into log lines and, for some, notices to the user. checkResponseForError() looks
 * for an error entry inside a parsed answer, with formatArgument() making its parts fit "%@";
 * showError() takes a failure already held as a TBError. Both write the log even when there are no
 * services to post to.
 */
#include "core/TBErrorReporter.h"

#include "core/TBServices.h"
#include "core/TBTranslations.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QtDebug>

namespace {

// A JSON value as an argument of "%@".
QVariant formatArgument(const QJsonValue &value) {
    // Absent and null stay apart: the first gives an invalid QVariant, the second the text
    // "<null>". Lists and objects become compact JSON, which keeps the log entry on one line.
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
    // For {"error": {"error_code": 5}} the code is the double 5 and the message an invalid
    // QVariant.
    const QVariant code = formatArgument(error.value(QStringLiteral("error_code")));
    const QVariant message = formatArgument(error.value(QStringLiteral("error_msg")));
    if (services)
        services->post(TBTranslations::format(tbText("API Error"), {code}), TBNotice::Kind::Error, true);
    qInfo().noquote() << TBTranslations::format(QStringLiteral("VK API Error Code: %@, description: %@"),
                                                {code, message});
    return true;
}

void TBErrorReporter::showError(const TBError &error, TBErrorType type, TBServices *services) {
    switch (type) {
    case NetworkErrorType:
        qInfo().noquote() << QStringLiteral("###NETWORK_ERROR: ") + error.description;
        if (!services)
            return;
        if (error.code == TBErrorCode::NotConnected) {
            services->post(tbText("ALERT_CONNECTION_OFF"), TBNotice::Kind::Error, false);
        } else {
            services->post(tbFormat("API Error Code", tbText("ALERT_CONNECTION_OFF_UNKNOWN"), error.code),
                           TBNotice::Kind::UnexpectedError, true);
        }
        return;
    case VKErrorType:
        // The cast is needed because a plain long is ambiguous among QVariant's integer
        // constructors.
        qInfo().noquote() << TBTranslations::format(QStringLiteral("###VK_ERROR %li,: %@"),
                                                    {qint64(error.code), error.description});
        return;
    }
}
