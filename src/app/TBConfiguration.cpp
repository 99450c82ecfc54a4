/*
 * Reads the program's JSON configuration and keeps its checked values. load() limits the size and
 * hands the bytes to loadFromData(), which takes the entries one by one through entryText() and
 * entryUrl() and stops at the first problem. An empty return string means success; otherwise it is
 * the error message. The members change only after every required entry has passed, so a failed
 * load leaves the previous values in place.
 */
#include "app/TBConfiguration.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

// A configuration is a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxFileSize = 1024 * 1024;

// Writes *error only on failure, so the caller must pass in an empty string and test it
// afterwards. A text made of blanks alone counts as empty.
QString entryText(const QJsonObject &object, const QString &key, const QString &name, QString *error) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) {
        *error = QStringLiteral("The configuration file \"%1\" has no \"%2\" entry.").arg(name, key);
        return {};
    }
    if (!value.isString()) {
        *error = QStringLiteral("The entry \"%2\" of the configuration file \"%1\" must be a text.")
                     .arg(name, key);
        return {};
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        *error = QStringLiteral("The entry \"%2\" of the configuration file \"%1\" is empty.").arg(name, key);
    return text;
}

QUrl entryUrl(const QJsonObject &object, const QString &key, const QString &name, QString *error) {
    const QString text = entryText(object, key, name, error);
    if (!error->isEmpty())
        return {};
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        *error = QStringLiteral("The entry \"%2\" of the configuration file \"%1\" is not an http or https "
                                "address: %3")
                     .arg(name, key, text);
        return {};
    }
    return url;
}

} // namespace

QString TBConfiguration::load(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read the configuration file \"%1\": %2").arg(path, file.errorString());
    if (file.size() > kMaxFileSize)
        return QStringLiteral("The configuration file \"%1\" is too large to be a configuration.").arg(path);
    // One byte past the limit is asked for because size() can be smaller than what is read, for
    // instance with a growing file: 1048576 bytes pass, 1048577 do not.
    const QByteArray data = file.read(kMaxFileSize + 1);
    if (data.size() > kMaxFileSize)
        return QStringLiteral("The configuration file \"%1\" is too large to be a configuration.").arg(path);
    return loadFromData(data, path);
}

QString TBConfiguration::loadFromData(const QByteArray &data, const QString &name) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("The configuration file \"%1\" is not valid JSON: %2 at offset %3.")
            .arg(name, parseError.errorString())
            .arg(parseError.offset);
    if (!document.isObject())
        return QStringLiteral("The configuration file \"%1\" must hold a JSON object.").arg(name);
    const QJsonObject object = document.object();

    QString error;
    QString appId;
    const QJsonValue appIdValue = object.value(QStringLiteral("APP_ID"));
    // The id may also be written as a number: 1234 becomes "1234". A negative or fractional value
    // such as 12.5 falls through to entryText(), which rejects it as not being a text. Below
    // 9.0e15 a double holds every whole number exactly, and the cast to qint64 cannot overflow.
    if (appIdValue.isDouble() && appIdValue.toDouble() >= 0 && appIdValue.toDouble() < 9.0e15 &&
        appIdValue.toDouble() == double(qint64(appIdValue.toDouble())))
        appId = QString::number(qint64(appIdValue.toDouble()));
    else
        appId = entryText(object, QStringLiteral("APP_ID"), name, &error);
    if (!error.isEmpty())
        return error;
    const QUrl apiBaseUrl = entryUrl(object, QStringLiteral("API_BASE_URL"), name, &error);
    if (!error.isEmpty())
        return error;
    const QUrl oauthBaseUrl = entryUrl(object, QStringLiteral("OAUTH_BASE_URL"), name, &error);
    if (!error.isEmpty())
        return error;
    const QString vkDomain = entryText(object, QStringLiteral("VK_DOMAIN"), name, &error);
    if (!error.isEmpty())
        return error;
    const QUrl websiteUrl = entryUrl(object, QStringLiteral("WEBSITE_URL"), name, &error);
    if (!error.isEmpty())
        return error;

    m_loaded = true;
    m_path = name;
    m_configuration = object;
    m_appId = appId;
    m_apiBaseUrl = apiBaseUrl;
    m_oauthBaseUrl = oauthBaseUrl;
    m_vkDomain = vkDomain;
    m_websiteUrl = websiteUrl;
    return {};
}

TBConfiguration &TBConfiguration::shared() {
    static TBConfiguration configuration;
    // Once the configuration is loaded, later calls skip the file; until then each call tries it
    // again.
    if (!configuration.isLoaded())
        configuration.load();
    return configuration;
}
