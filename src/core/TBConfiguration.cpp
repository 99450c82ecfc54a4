/*
 * Reads the program's configuration from a JSON file and answers questions that depend on it, such
 * as whether a link belongs to VK. Loading checks the file, parses it and then takes the entries
 * one at a time through small readers, each of which gives a cleaned value or fills a shared error
 * text. An empty error means success, so loading stops at the first message and returns it. Values
 * wait in local variables until the last check has passed, so a refused file changes nothing in
 * the object.
 */
#include "core/TBConfiguration.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A configuration is a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxFileSize = 1024 * 1024;

// Reads a required text entry, trimmed. It sets the error only on failure and does not clear it,
// so the error must be empty on entry: the readers built on this one take a filled error as their
// own failure.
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

// The application id from its entry: a text that makes a usable id, or a
// whole number of 0 or more (written as its digits).
QString entryAppId(const QJsonObject &object, const QString &name, QString *error) {
    // An absent or blank entry goes to entryText only for its usual message; the other cases are
    // judged here, because a number is accepted too.
    const QString key = QStringLiteral("APP_ID");
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || (value.isString() && value.toString().trimmed().isEmpty()))
        return entryText(object, key, name, error);
    QString appId;
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The range is tested before the conversion, since converting a double too large for
        // qint64 is undefined. Below 9.0e15 a double still holds each whole number exactly, so the
        // digits are those of the file. The last test refuses fractions: 12.5 converts to 12,
        // which differs, and appId stays empty and fails the check below.
        if (number >= 0 && number < 9.0e15 && number == double(qint64(number)))
            appId = QString::number(qint64(number));
    } else if (value.isString()) {
        appId = value.toString().trimmed();
    }
    if (TBConfiguration::isUsableAppId(appId))
        return appId;
    // Shows the refused value in a form the user can find in the file; 17 significant digits are
    // enough to tell any two doubles apart.
    const QString shown = value.isString()   ? QStringLiteral("\"%1\"").arg(value.toString())
                          : value.isDouble() ? QString::number(value.toDouble(), 'g', 17)
                          : value.isBool()   ? QString::fromLatin1(value.toBool() ? "true" : "false")
                          : value.isNull()   ? QStringLiteral("null")
                          : value.isArray()  ? QStringLiteral("a list")
                                             : QStringLiteral("an object");
    *error =
        QStringLiteral("The entry \"%2\" of the configuration file \"%1\" is not a usable application id: "
                       "%3. It must be a whole number of 0 or more, or a text of 1 to %4 letters (a-z, "
                       "A-Z), digits, '_' or '-'.")
            .arg(name, key, shown)
            .arg(TBConfiguration::MaximumAppIdLength);
    return {};
}

bool isLoopbackHost(const QString &host) {
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           QHostAddress(host).isLoopback();
}

// OnThisMachineOnly limits plain http alone; https may name any host. WEBSITE_URL is the one entry
// read with Allowed.
enum class ClearText { Allowed, OnThisMachineOnly };

// clearText: whether plain http may reach another machine. The API and the
// sign-in pages carry the access token and the password, the scrobbling
// services their session key or token: in clear they go only to a stand-in
// on this machine (the sandbox).
QUrl entryUrl(const QJsonObject &object, const QString &key, const QString &name, QString *error,
              ClearText clearText = ClearText::Allowed) {
    const QString text = entryText(object, key, name, error);
    if (!error->isEmpty())
        return {};
    // Strict parsing refuses a malformed address instead of repairing it. The host is tested
    // separately because an address like "https:/page" is valid for QUrl but names no host.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        *error = QStringLiteral("The entry \"%2\" of the configuration file \"%1\" is not an http or https "
                                "address: %3")
                     .arg(name, key, text);
        return {};
    }
    if (clearText == ClearText::OnThisMachineOnly && scheme == QLatin1String("http") &&
        !isLoopbackHost(url.host())) {
        *error = QStringLiteral("The entry \"%2\" of the configuration file \"%1\" is a plain http address "
                                "of another machine: %3. The access token would travel in clear; use https "
                                "(http only on this machine: localhost, 127.0.0.1 or ::1).")
                     .arg(name, key, text);
        return {};
    }
    return url;
}

// VK_DOMAIN is a host name ("vk.com"): links are matched against it and the
// sign-in's cookies belong to it.
QString entryDomain(const QJsonObject &object, const QString &name, QString *error) {
    const QString key = QStringLiteral("VK_DOMAIN");
    const QString text = entryText(object, key, name, error);
    if (!error->isEmpty())
        return {};
    QUrl url;
    url.setHost(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || text.contains(u' ')) {
        *error = QStringLiteral("The entry \"%2\" of the configuration file \"%1\" is not a host name "
                                "(such as \"vk.com\"): %3")
                     .arg(name, key, text);
        return {};
    }
    // The text is returned as written, upper case included; isVkLink() lowers both sides when it
    // compares.
    return text;
}

// An optional text entry: absent gives an empty text; present, it must be a
// text that is not empty and holds no control character, not even at its
// ends, which are trimmed otherwise.
QString optionalEntryText(const QJsonObject &object, const QString &key, const QString &name,
                          QString *error) {
    if (!object.contains(key))
        return {};
    // A value that is no text reads as empty here, passes the two checks below and is reported by
    // entryText with the message about its type.
    const QString raw = object.value(key).toString();
    if (std::any_of(raw.cbegin(), raw.cend(), [](QChar c) { return c.category() == QChar::Other_Control; })) {
        *error =
            QStringLiteral("The entry \"%2\" of the configuration file \"%1\" holds a control character.")
                .arg(name, key);
        return {};
    }
    // The length is taken before trimming, so spaces at the ends count too.
    if (raw.size() > TBConfiguration::MaximumOptionalTextLength) {
        *error = QStringLiteral("The entry \"%2\" of the configuration file \"%1\" is longer than %3 "
                                "characters.")
                     .arg(name, key)
                     .arg(TBConfiguration::MaximumOptionalTextLength);
        return {};
    }
    return entryText(object, key, name, error);
}

// An empty QUrl without an error means that the entry is absent. An entry that is present gets the
// full checks, so null or a blank text is an error and not a way to leave it out.
QUrl optionalEntryUrl(const QJsonObject &object, const QString &key, const QString &name, QString *error,
                      ClearText clearText = ClearText::Allowed) {
    return object.contains(key) ? entryUrl(object, key, name, error, clearText) : QUrl();
}

// An optional API account text: letters and digits, 1 to 64 of them.
QString optionalAccountText(const QJsonObject &object, const QString &key, const QString &name,
                            QString *error) {
    const QString text = optionalEntryText(object, key, name, error);
    // Anchored, so that the whole text must match and not just a part of it. Being static, the
    // pattern is built once.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Za-z]{1,64}")));
    // The error is tested first so that a message from optionalEntryText is not overwritten, and
    // an absent entry, which is empty, passes. After a mismatch the text is still returned, so
    // callers must look at the error before using it.
    if (error->isEmpty() && !text.isEmpty() && !form.match(text).hasMatch())
        *error =
            QStringLiteral("The entry \"%2\" of the configuration file \"%1\" must be 1 to 64 letters or "
                           "digits.")
                .arg(name, key);
    return text;
}

} // namespace

// Returns an empty text on success, otherwise a message for the user. A missing file passes the
// first test and is reported by the failed open, with the system's reason.
QString TBConfiguration::load(const QString &path) {
    // Opening a FIFO would wait for a writer, a device might never end.
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        return QStringLiteral("The configuration file \"%1\" is not a regular file.").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read the configuration file \"%1\": %2").arg(path, file.errorString());
    if (file.size() > kMaxFileSize)
        return QStringLiteral("The configuration file \"%1\" is too large to be a configuration.").arg(path);
    // The size above is only a first test: a file may grow after it, and some special files report
    // 0. Reading at most one byte beyond the limit bounds the memory used and still tells a file
    // of exactly 1048576 bytes, which is accepted, from a longer one.
    const QByteArray data = file.read(kMaxFileSize + 1);
    if (data.size() > kMaxFileSize)
        return QStringLiteral("The configuration file \"%1\" is too large to be a configuration.").arg(path);
    return loadFromData(data, path);
}

// Does the parsing and checking for load(), from bytes already in memory. The name appears in the
// messages and is kept as the configuration's path. Each reader must be followed by a test of the
// error before the next one runs, because they share one error text.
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
    const QString appId = entryAppId(object, name, &error);
    if (!error.isEmpty())
        return error;
    const QUrl apiBaseUrl =
        entryUrl(object, QStringLiteral("API_BASE_URL"), name, &error, ClearText::OnThisMachineOnly);
    if (!error.isEmpty())
        return error;
    const QUrl oauthBaseUrl =
        entryUrl(object, QStringLiteral("OAUTH_BASE_URL"), name, &error, ClearText::OnThisMachineOnly);
    if (!error.isEmpty())
        return error;
    const QString vkDomain = entryDomain(object, name, &error);
    if (!error.isEmpty())
        return error;
    const QUrl websiteUrl = entryUrl(object, QStringLiteral("WEBSITE_URL"), name, &error);
    if (!error.isEmpty())
        return error;
    const QString userAgent = optionalEntryText(object, QStringLiteral("USER_AGENT"), name, &error);
    if (!error.isEmpty())
        return error;
    QString apiVersion = optionalEntryText(object, QStringLiteral("API_VERSION"), name, &error);
    if (!error.isEmpty())
        return error;
    // Exactly two groups of digits are accepted: "5.131" passes, "5" and "5.131.1" do not. An
    // absent entry takes the default without this test.
    static const QRegularExpression versionForm(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,4}\\.[0-9]{1,4}")));
    if (apiVersion.isEmpty())
        apiVersion = DefaultApiVersion;
    else if (!versionForm.match(apiVersion).hasMatch())
        return QStringLiteral("The entry \"API_VERSION\" of the configuration file \"%1\" must be a version "
                              "like \"5.131\" (1 to 4 digits, a dot, 1 to 4 digits): %2")
            .arg(name, apiVersion);
    const QString lastFmApiKey = optionalAccountText(object, QStringLiteral("LASTFM_API_KEY"), name, &error);
    if (!error.isEmpty())
        return error;
    const QString lastFmApiSecret =
        optionalAccountText(object, QStringLiteral("LASTFM_API_SECRET"), name, &error);
    if (!error.isEmpty())
        return error;
    const QUrl lastFmBaseUrl = optionalEntryUrl(object, QStringLiteral("LASTFM_BASE_URL"), name, &error,
                                                ClearText::OnThisMachineOnly);
    if (!error.isEmpty())
        return error;
    QUrl lastFmAuthUrl = optionalEntryUrl(object, QStringLiteral("LASTFM_AUTH_URL"), name, &error,
                                          ClearText::OnThisMachineOnly);
    if (!error.isEmpty())
        return error;
    // The three entries are useful only together, so the count must be 0 or 3: a key and a secret
    // without the base address make 2 and are refused. LASTFM_AUTH_URL is not counted, as it can
    // be derived from the base address below.
    const int lastFmEntries =
        int(!lastFmApiKey.isEmpty()) + int(!lastFmApiSecret.isEmpty()) + int(!lastFmBaseUrl.isEmpty());
    if (lastFmEntries != 0 && lastFmEntries != 3)
        return QStringLiteral("The configuration file \"%1\" must give all three of \"LASTFM_API_KEY\", "
                              "\"LASTFM_API_SECRET\" and \"LASTFM_BASE_URL\", or none of them.")
            .arg(name);
    // The derived address keeps the base's scheme and host, so the limit on plain http, already
    // checked for the base, holds for it as well. A base path of "/test/" gives "/test/api/auth/".
    if (lastFmAuthUrl.isEmpty() && !lastFmBaseUrl.isEmpty())
        lastFmAuthUrl = below(lastFmBaseUrl, QStringLiteral("/api/auth/"));
    const QUrl listenBrainzBaseUrl = optionalEntryUrl(object, QStringLiteral("LISTENBRAINZ_BASE_URL"), name,
                                                      &error, ClearText::OnThisMachineOnly);
    if (!error.isEmpty())
        return error;

    // Nothing can fail from here on. A check added later belongs above this line, otherwise a
    // refused file could leave old and new values mixed.
    m_loaded = true;
    m_path = name;
    // The whole object is kept, including entries that no reader above has looked at or checked.
    m_configuration = object;
    m_appId = appId;
    m_apiBaseUrl = apiBaseUrl;
    m_oauthBaseUrl = oauthBaseUrl;
    m_vkDomain = vkDomain;
    m_websiteUrl = websiteUrl;
    m_userAgent = userAgent;
    m_apiVersion = apiVersion;
    m_lastFmApiKey = lastFmApiKey;
    m_lastFmApiSecret = lastFmApiSecret;
    m_lastFmBaseUrl = lastFmBaseUrl;
    m_lastFmAuthUrl = lastFmAuthUrl;
    m_listenBrainzBaseUrl = listenBrainzBaseUrl;
    return {};
}

bool TBConfiguration::isVkLink(const QUrl &url) const {
    if (!url.isValid() || m_vkDomain.isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    const QString host = url.host().toLower();
    const QString domain = m_vkDomain.toLower();
    // The dot before the domain keeps the match to whole labels: "m.vk.com" matches, "notvk.com"
    // does not.
    return host == domain || host.endsWith(u'.' + domain);
}

bool TBConfiguration::isUsableAppId(const QString &appId) {
    if (appId.isEmpty() || appId.size() > MaximumAppIdLength)
        return false;
    // The ranges are spelled out because QChar's own letter and digit tests would also accept
    // other alphabets.
    for (const QChar c : appId) {
        const bool ok = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                        c == u'_' || c == u'-';
        if (!ok)
            return false;
    }
    return true;
}

// Appends a path to a base address whether or not the base ends in a slash: "/api" and "/api/"
// with "/auth" both give "/api/auth". The path must bring its own leading slash, since the base's
// are removed.
QUrl TBConfiguration::below(const QUrl &base, const QString &path) {
    QUrl url = base;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    // A null text removes the query together with its question mark; an empty but non-null one
    // would leave the mark. The fragment is dropped the same way.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

// The one configuration for the whole program, created at the first call. Loading is tried at each
// call until it succeeds, so a file put right in the meantime is picked up. The message of a
// failed load is not passed on: a caller sees the failure through isLoaded(), or calls load()
// itself to get the text.
TBConfiguration &TBConfiguration::shared() {
    static TBConfiguration configuration;
    if (!configuration.isLoaded())
        configuration.load();
    return configuration;
}
