#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

// The service configuration "vkapi": the VK application id and the addresses
// of the services the program talks to. Built in as ":/vkapi.json"; a file
// given with --config replaces it (that is how the program is pointed at a
// local stand-in of the service).
//
// The file is one JSON object with the text entries
//   "APP_ID"          the application id sent as client_id at sign-in: a text
//                     that isUsableAppId() takes, or a whole JSON number of
//                     0 or more,
//   "API_BASE_URL"    base address of the API ("<base>/method/<name>"),
//   "OAUTH_BASE_URL"  base address of the sign-in pages,
//   "VK_DOMAIN"       host name that marks VK links and owns the cookies,
//   "WEBSITE_URL"     the product website (update check, download page).
// All five must be present; the three addresses must be http or https, and
// API_BASE_URL and OAUTH_BASE_URL, which carry the token and the password,
// plain http only on this machine (localhost, 127.0.0.0/8, ::1); VK_DOMAIN
// must be a host name.
// Two more text entries are optional:
//   "USER_AGENT"      sent instead of the built-in user agent on API calls,
//                     HEAD probes, file transfers and the player's stream,
//   "API_VERSION"     the "v" of every API call and of the sign-in page,
//                     1 to 4 digits, a dot, 1 to 4 digits; DefaultApiVersion
//                     when absent.
// Neither may be empty, longer than MaximumOptionalTextLength or hold a
// control character. The file must be a regular file of at most 1 MiB.
// Scrobbling takes four more, all optional:
//   "LASTFM_API_KEY", "LASTFM_API_SECRET"
//                     the program's Last.fm API account: 1 to 64 letters
//                     or digits each,
//   "LASTFM_BASE_URL" Last.fm's address: the API is "<base>/2.0/", the page
//                     where the user allows the program "<base>/api/auth/",
//                     unless "LASTFM_AUTH_URL" names that page,
//   "LISTENBRAINZ_BASE_URL"
//                     ListenBrainz's API ("<base>/1/submit-listens").
// Last.fm is offered only with its key, secret and address all given (a
// file with some of them is refused); ListenBrainz only with its address.
class TBConfiguration {
public:
    static inline const QString BuiltInPath = QStringLiteral(":/vkapi.json");
    static inline const QString DefaultApiVersion = QStringLiteral("5.24");
    static constexpr int MaximumAppIdLength = 64;
    static constexpr int MaximumOptionalTextLength = 1024;

    // Whether an application id can go into the sign-in address as it is:
    // 1 to 64 letters (a-z, A-Z), digits, '_' or '-'. A file whose id is not
    // is refused at load; sign-in checks again before it sends one.
    static bool isUsableAppId(const QString &appId);
    // The address of path (which starts with '/') below a base address, with
    // no query or fragment: below("http://h/x/", "/2.0/") is "http://h/x/2.0/".
    static QUrl below(const QUrl &base, const QString &path);

    // Reads and checks the file. Returns an empty text on success, otherwise
    // a message for the user naming the file and the fault; the object is
    // then left as it was.
    QString load(const QString &path = BuiltInPath);
    // The same, from the file's contents; name is used in messages.
    QString loadFromData(const QByteArray &data, const QString &name);

    bool isLoaded() const { return m_loaded; }
    QString path() const { return m_path; }

    // The whole object as read.
    QJsonObject configuration() const { return m_configuration; }
    QString appId() const { return m_appId; }
    QUrl apiBaseUrl() const { return m_apiBaseUrl; }
    QUrl oauthBaseUrl() const { return m_oauthBaseUrl; }
    QString vkDomain() const { return m_vkDomain; }
    QUrl websiteUrl() const { return m_websiteUrl; }
    // Empty when the file names none: the built-in one is used then.
    QString userAgent() const { return m_userAgent; }
    QString apiVersion() const { return m_apiVersion; }
    // Empty when the file does not offer that service.
    QString lastFmApiKey() const { return m_lastFmApiKey; }
    QString lastFmApiSecret() const { return m_lastFmApiSecret; }
    QUrl lastFmBaseUrl() const { return m_lastFmBaseUrl; }
    QUrl lastFmAuthUrl() const { return m_lastFmAuthUrl; }
    QUrl listenBrainzBaseUrl() const { return m_listenBrainzBaseUrl; }

    // Whether the address is a link into the VK web site, which a search can
    // open: http or https on VK_DOMAIN or one of its subdomains (m.vk.com).
    bool isVkLink(const QUrl &url) const;

    // The configuration of this run. main() loads it (built in, or --config);
    // when nothing has been loaded yet the first call reads the built-in one.
    static TBConfiguration &shared();

private:
    bool m_loaded = false;
    QString m_path;
    QJsonObject m_configuration;
    QString m_appId;
    QUrl m_apiBaseUrl;
    QUrl m_oauthBaseUrl;
    QString m_vkDomain;
    QUrl m_websiteUrl;
    QString m_userAgent;
    QString m_apiVersion = DefaultApiVersion;
    QString m_lastFmApiKey;
    QString m_lastFmApiSecret;
    QUrl m_lastFmBaseUrl;
    QUrl m_lastFmAuthUrl;
    QUrl m_listenBrainzBaseUrl;
};
