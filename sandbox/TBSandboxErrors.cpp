/*
 * Turns error codes into the JSON error answers clients receive. The load method fills the
 * code-to-text table from a JSON file and must succeed before the file's texts can appear; message
 * looks a code up there, and answer wraps that text together with an echo of the request.
 */
#include "TBSandboxErrors.h"

#include "TBSandboxRequest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

bool TBSandboxErrors::load(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    // Malformed JSON or a missing "errors" object yields an empty object here, so it ends in the
    // "no error codes" failure below rather than a parse error.
    const QJsonObject errors =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("errors")).toObject();
    for (auto it = errors.begin(); it != errors.end(); ++it)
        m_messages.insert(it.key().toInt(), it.value().toString());
    if (m_messages.isEmpty()) {
        *error = QStringLiteral("no error codes in %1").arg(path);
        return false;
    }
    return true;
}

QString TBSandboxErrors::message(int code, const QString &detail) const {
    // An unlisted code takes the text of code 1, and the fixed text if that is missing too.
    const QString text =
        m_messages.value(code, m_messages.value(1, QStringLiteral("Unknown error occurred")));
    return detail.isEmpty() ? text : text + QStringLiteral(": ") + detail;
}

QJsonObject TBSandboxErrors::answer(int code, const QString &method, const TBSandboxRequest &request,
                                    const QString &detail) const {
    // Like VK: the method and whether a token came first, then the parameters, never the token itself.
    QJsonArray params;
    params.append(
        QJsonObject{{QStringLiteral("key"), QStringLiteral("method")}, {QStringLiteral("value"), method}});
    // The value is "1" whatever the token was, so only its presence is shown.
    if (request.has(QStringLiteral("access_token")))
        params.append(QJsonObject{{QStringLiteral("key"), QStringLiteral("oauth")},
                                  {QStringLiteral("value"), QStringLiteral("1")}});
    // Query parameters come before form ones, and a name sent in both is listed twice.
    for (const auto *pairs : {&request.query, &request.form}) {
        for (const auto &p : *pairs) {
            if (p.first != QLatin1String("access_token"))
                params.append(
                    QJsonObject{{QStringLiteral("key"), p.first}, {QStringLiteral("value"), p.second}});
        }
    }
    return QJsonObject{
        {QStringLiteral("error"), QJsonObject{{QStringLiteral("error_code"), code},
                                              {QStringLiteral("error_msg"), message(code, detail)},
                                              {QStringLiteral("request_params"), params}}}};
}
