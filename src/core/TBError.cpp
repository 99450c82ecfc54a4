/*
 * Turns failures met elsewhere into TBError values and gives each kind the number its log line
 * carries. The factories for HTTP statuses, files and VK answers go through of(), which sets kind
 * and description, and then fill in the fields that belong to their kind, so the others keep their
 * defaults. code() later reads only kind, and vkCode for VK's errors.
 */
#include "core/TBError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cerrno>
#include <cmath>

namespace {

// A JSON value as VK's error is shown and logged.
QString jsonText(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Undefined:
        return QStringLiteral("(null)");
    case QJsonValue::Null:
        return QStringLiteral("<null>");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers print without a fraction or exponent: 5.0 gives "5", while 1.5 goes on to
        // the 15-digit form. The size limit also keeps the cast within qint64, as converting a
        // double outside its range is undefined.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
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

long TBError::code() const {
    switch (kind) {
    case Kind::None:
        return 0;
    case Kind::Offline:
        return -1009;
    case Kind::ConnectionLost:
        return -1005;
    case Kind::TimedOut:
    case Kind::Stalled:
        return -1001;
    case Kind::Refused:
        return -1004;
    case Kind::HostNotFound:
        return -1003;
    case Kind::SecureConnection:
        return -1200;
    case Kind::TooManyRedirects:
        return -1007;
    case Kind::UnsupportedUrl:
        return -1002;
    case Kind::NoTransfer:
        return -1000;
    case Kind::HttpStatus:
    case Kind::BadResponse:
        return -1011;
    case Kind::BadAnswer:
        return -1017;
    case Kind::TooLarge:
        return -1103;
    case Kind::Cancelled:
        return -999;
    case Kind::FolderNotWritable:
    case Kind::DiskFull:
        return 2;
    case Kind::VkApi:
        return vkCode;
    case Kind::SignInDenied:
    case Kind::SignInFailed:
    case Kind::NoAudioOutput:
    case Kind::PlaybackFailed:
        return 0;
    }
    // Reached only by a value outside the enumeration. With no default label above, a compiler can
    // warn when a new kind gets no case.
    return 0;
}

TBError TBError::of(Kind kind, const QString &description) {
    TBError error;
    error.kind = kind;
    error.description = description;
    return error;
}

TBError TBError::httpStatusFailure(int status, const QString &reasonPhrase) {
    QString reason = reasonPhrase.trimmed();
    if (reason.isEmpty())
        reason = QStringLiteral("HTTP error");
    TBError error = of(Kind::HttpStatus, QStringLiteral("Request failed: %1 (%2)").arg(reason).arg(status));
    error.httpStatus = status;
    return error;
}

TBError TBError::fileFailure(int osError, const QString &description) {
    TBError error =
        of(osError == ENOSPC || osError == EDQUOT ? Kind::DiskFull : Kind::FolderNotWritable, description);
    error.osError = osError;
    return error;
}

TBError TBError::fromAnswer(const QJsonObject &answer) {
    const auto found = answer.constFind(QStringLiteral("error"));
    if (found == answer.constEnd())
        return {};
    // An entry that is not an object becomes an empty one here, so {"error": 1} is still a
    // failure, with vkCode 0 and "(null)" for both texts.
    const QJsonObject entry = found->toObject();
    const QJsonValue code = entry.value(QStringLiteral("error_code"));
    TBError error = of(Kind::VkApi, jsonText(entry.value(QStringLiteral("error_msg"))));
    // A code sent as the text "5" gives vkCode 0 but vkCodeText "5", so isVkError(5) does not
    // match it.
    error.vkCode = code.toInt();
    error.vkCodeText = jsonText(code);
    return error;
}
