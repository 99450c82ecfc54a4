/*
 * Loads configurations from the built-in data, from files and from bytes in memory, then checks
 * either the values read or the message returned. The loaders answer with a text: an empty one
 * means success, anything else is the reason for the refusal. Most cases start from one valid JSON
 * text, change a single entry in a copy of it and pass the result to loadFromData(). The last step
 * up is the whole program, started as a child process with such a file, which must end with exit
 * code 2 and the same kind of message on its error output.
 */
#include "TestEnv.h"
#include "core/TBConfiguration.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Qt Test calls a slot ending in _data before the test of the same name and runs that test once
// per row. The column names and types declared there must match the QFETCH lines of the test, or
// the run stops with an error. The tests build their own configuration objects, so they do not
// depend on their order.
class TestConfiguration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void builtIn();
    void fromFile();
    void numericAppId();
    void scrobblingServices();
    void usableAppIds_data();
    void usableAppIds();
    void rejected_data();
    void rejected();
    void addressesOnThisMachine_data();
    void addressesOnThisMachine();
    void missingFile();
    void failedLoadKeepsPrevious();
    void clientIdentity_data();
    void clientIdentity();
    void programRefusesBadConfiguration_data();
    void programRefusesBadConfiguration();
    void vkLinks_data();
    void vkLinks();
};

namespace {
const QByteArray kValid = R"({"APP_ID": "123", "API_BASE_URL": "http://127.0.0.1:8080",
    "OAUTH_BASE_URL": "http://127.0.0.1:8080/oauth", "VK_DOMAIN": "localhost",
    "WEBSITE_URL": "http://127.0.0.1:8081", "EXTRA": 1})";
}

// load() without a path reads the configuration that comes with the program. The values themselves
// are not fixed here: a changed id or address passes as long as it is present and the service
// addresses use https.
void TestConfiguration::builtIn() {
    TBConfiguration config;
    QCOMPARE(config.load(), QString());
    QVERIFY(config.isLoaded());
    QVERIFY(!config.appId().isEmpty());
    QCOMPARE(config.apiBaseUrl().scheme(), QStringLiteral("https"));
    QCOMPARE(config.oauthBaseUrl().scheme(), QStringLiteral("https"));
    QVERIFY(!config.vkDomain().isEmpty());
    QVERIFY(config.websiteUrl().isValid());
    QVERIFY(!config.lastFmApiKey().isEmpty());
    QVERIFY(!config.lastFmApiSecret().isEmpty());
    QCOMPARE(config.lastFmBaseUrl().scheme(), QStringLiteral("https"));
    QCOMPARE(config.lastFmAuthUrl().scheme(), QStringLiteral("https"));
    QCOMPARE(config.listenBrainzBaseUrl().scheme(), QStringLiteral("https"));
    // The object loaded above is a local one. This test never calls load() on the shared instance,
    // which must nevertheless be loaded when it is handed out.
    QVERIFY(TBConfiguration::shared().isLoaded());
}

// Goes through a real file, so that path() can be compared with the name given and the values with
// those of kValid.
void TestConfiguration::fromFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("local.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kValid);
    // Closing writes out what QFile still buffers. Without it load() could find an empty or
    // partial file.
    file.close();

    TBConfiguration config;
    QCOMPARE(config.load(path), QString());
    QCOMPARE(config.path(), path);
    QCOMPARE(config.appId(), QStringLiteral("123"));
    QCOMPARE(config.apiBaseUrl(), QUrl(QStringLiteral("http://127.0.0.1:8080")));
    QCOMPARE(config.oauthBaseUrl(), QUrl(QStringLiteral("http://127.0.0.1:8080/oauth")));
    QCOMPARE(config.vkDomain(), QStringLiteral("localhost"));
    QCOMPARE(config.websiteUrl(), QUrl(QStringLiteral("http://127.0.0.1:8081")));
    // Entries without an accessor of their own stay readable through the raw object.
    QCOMPARE(config.configuration().value(QStringLiteral("EXTRA")).toInt(), 1);
}

// The scrobbling entries are optional: kValid has none of them and loads with empty values. One
// object is then loaded three times in a row, so this also shows that a later successful load
// replaces the values of the earlier one.
void TestConfiguration::scrobblingServices() {
    TBConfiguration config;
    QCOMPARE(config.loadFromData(kValid, QStringLiteral("none")), QString());
    QVERIFY(config.lastFmApiKey().isEmpty());
    QVERIFY(config.lastFmBaseUrl().isEmpty());
    QVERIFY(config.listenBrainzBaseUrl().isEmpty());

    // The replacement ends in "EXTRA" again, so the ": 1" that follows stays attached to it and
    // the text remains valid JSON. It also leaves the anchor in place for the next insertion.
    const QByteArray both = QByteArray(kValid).replace(
        "\"EXTRA\"", "\"LASTFM_API_KEY\": \"abc123\", \"LASTFM_API_SECRET\": \"S3\", "
                     "\"LASTFM_BASE_URL\": \"http://127.0.0.1:8082/lfm/\", "
                     "\"LISTENBRAINZ_BASE_URL\": \"http://127.0.0.1:8083\", \"EXTRA\"");
    QCOMPARE(config.loadFromData(both, QStringLiteral("both")), QString());
    QCOMPARE(config.lastFmApiKey(), QStringLiteral("abc123"));
    QCOMPARE(config.lastFmApiSecret(), QStringLiteral("S3"));
    QCOMPARE(config.lastFmBaseUrl(), QUrl(QStringLiteral("http://127.0.0.1:8082/lfm/")));
    // The authorisation page defaults to the one below the API's address.
    QCOMPARE(config.lastFmAuthUrl(), QUrl(QStringLiteral("http://127.0.0.1:8082/lfm/api/auth/")));
    QCOMPARE(config.listenBrainzBaseUrl(), QUrl(QStringLiteral("http://127.0.0.1:8083")));

    // Built on the text above, so LASTFM_BASE_URL is still there and could still supply the
    // default page. The given LASTFM_AUTH_URL has to win over it.
    const QByteArray page = QByteArray(both).replace(
        "\"EXTRA\"", "\"LASTFM_AUTH_URL\": \"https://www.example.org/auth/\", \"EXTRA\"");
    QCOMPARE(config.loadFromData(page, QStringLiteral("page")), QString());
    QCOMPARE(config.lastFmAuthUrl(), QUrl(QStringLiteral("https://www.example.org/auth/")));
}

// An id may be written as a JSON number; appId() returns its digits as text.
void TestConfiguration::numericAppId() {
    QByteArray data = kValid;
    // The search text includes the quotes around 123, so the new value is a number and not a
    // string of digits.
    data.replace(R"("APP_ID": "123")", R"("APP_ID": 4837207)");
    TBConfiguration config;
    QCOMPARE(config.loadFromData(data, QStringLiteral("n")), QString());
    QCOMPARE(config.appId(), QStringLiteral("4837207"));
}

// The entry column is raw JSON that takes the place of "123" together with its quotes. Rows for
// text ids therefore bring their own quotes, while rows for numbers have none.
void TestConfiguration::usableAppIds_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("appId");
    QTest::newRow("zero") << QByteArray("0") << "0";
    // JSON has one number type, so 51.0 is the whole number 51 and gives "51", without the
    // fraction. Compare 1.5 in rejected_data(), which is refused.
    QTest::newRow("whole number written with a fraction") << QByteArray("51.0") << "51";
    QTest::newRow("letters, digits, _ and -") << QByteArray("\"app_ID-7\"") << "app_ID-7";
    // Spaces at the ends are trimmed before the id is judged. A space inside, as in "12 3", is
    // refused.
    QTest::newRow("spaces around") << QByteArray("\" 42 \"") << "42";
    // The longest text id accepted; rejected_data() has the row with 65 characters.
    QTest::newRow("64 characters") << "\"" + QByteArray(64, 'a') + "\"" << QString(64, u'a');
}

void TestConfiguration::usableAppIds() {
    // Whatever the file takes, sign-in takes as well.
    QFETCH(QByteArray, entry);
    QFETCH(QString, appId);
    TBConfiguration config;
    QCOMPARE(config.loadFromData(QByteArray(kValid).replace("\"123\"", entry), QStringLiteral("ok.json")),
             QString());
    QCOMPARE(config.appId(), appId);
    // Checked on the id as stored, after trimming and after a number has become text, since that
    // is the form sign-in gets.
    QVERIFY(TBConfiguration::isUsableAppId(config.appId()));
}

// Each row holds a whole configuration text and a part of the message expected for it. The part is
// chosen to tell the refusals apart, so a row cannot pass because some other check happened to
// refuse its data.
void TestConfiguration::rejected_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("empty") << QByteArray() << "not valid JSON";
    // The first 40 bytes end inside the API address, just after "http:, so both the string and the
    // object are left open.
    QTest::newRow("truncated") << kValid.left(40) << "not valid JSON";
    QTest::newRow("array") << QByteArray("[1,2]") << "must hold a JSON object";
    // Renaming the key leaves valid JSON in which the required entry is absent, a different case
    // from an entry that is present but empty.
    QTest::newRow("no app id") << QByteArray(kValid).replace("\"APP_ID\"", "\"APPID\"")
                               << "no \"APP_ID\" entry";
    // The single space is trimmed away, so the message says empty and not that the id holds a bad
    // character.
    QTest::newRow("empty app id") << QByteArray(kValid).replace("\"123\"", "\" \"") << "is empty";
    // Ids that sign-in could not send: refused with what an id may be.
    const QString allowed =
        QStringLiteral("It must be a whole number of 0 or more, or a text of 1 to 64 letters");
    // The message repeats the refused value and then the rule for ids, so the expected part is the
    // value followed by the shared ending.
    QTest::newRow("fractional app id")
        << QByteArray(kValid).replace("\"123\"", "1.5") << "usable application id: 1.5. " + allowed;
    QTest::newRow("negative app id") << QByteArray(kValid).replace("\"123\"", "-1")
                                     << "usable application id: -1. " + allowed;
    // 1e20 is a whole number but lies beyond the range of a 64-bit integer, about 9.2e18 when
    // signed. The message shows it as 1e+20, the short form of a double.
    QTest::newRow("app id too large")
        << QByteArray(kValid).replace("\"123\"", "1e20") << "application id: 1e+20. " + allowed;
    QTest::newRow("app id true") << QByteArray(kValid).replace("\"123\"", "true")
                                 << "application id: true. " + allowed;
    // A list or an object has no short text form, so the message names the kind of value: "a list"
    // instead of [1].
    QTest::newRow("app id list") << QByteArray(kValid).replace("\"123\"", "[1]")
                                 << "application id: a list. " + allowed;
    QTest::newRow("app id with a space")
        << QByteArray(kValid).replace("\"123\"", "\"12 3\"") << "application id: \"12 3\". " + allowed;
    // As a text, "1.5" fails on its dot, which is outside letters, digits, '_' and '-'. The
    // unquoted 1.5 above fails because it is not whole.
    QTest::newRow("app id with a dot") << QByteArray(kValid).replace("\"123\"", "\"1.5\"") << allowed;
    QTest::newRow("app id with a question mark")
        << QByteArray(kValid).replace("\"123\"", "\"1?x=2\"") << allowed;
    // All digits, but given as a text, so the length limit of 64 applies and is passed by one.
    QTest::newRow("app id of 65 characters")
        << QByteArray(kValid).replace("\"123\"", "\"" + QByteArray(65, '7') + "\"") << allowed;
    QTest::newRow("no api") << QByteArray(kValid).replace("API_BASE_URL", "X") << "\"API_BASE_URL\"";
    // The quoted search text replaces the string together with its quotes, leaving the bare number
    // 8080 as the value.
    QTest::newRow("api not text") << QByteArray(kValid).replace("\"http://127.0.0.1:8080\"", "8080")
                                  << "must be a text";
    QTest::newRow("oauth ftp") << QByteArray(kValid).replace("http://127.0.0.1:8080/oauth", "ftp://x/oauth")
                               << "not an http or https address";
    QTest::newRow("website no host") << QByteArray(kValid).replace("http://127.0.0.1:8081", "http://")
                                     << "\"WEBSITE_URL\"";
    QTest::newRow("no domain") << QByteArray(kValid).replace("VK_DOMAIN", "DOMAIN") << "\"VK_DOMAIN\"";
    // The token and the password travel in clear over http: only to this machine.
    const QString clear = QStringLiteral("is a plain http address of another machine");
    // The expected part starts with the key, which proves that the refusal is about this address
    // and not about the OAuth one, left on 127.0.0.1.
    QTest::newRow("plain http api elsewhere")
        << QByteArray(kValid).replace("\"http://127.0.0.1:8080\"", "\"http://api.vk.com\"")
        << "\"API_BASE_URL\" of the configuration file \"bad.json\" " + clear;
    QTest::newRow("plain http oauth elsewhere")
        << QByteArray(kValid).replace("http://127.0.0.1:8080/oauth", "HTTP://10.0.0.1:8080/oauth")
        << "\"OAUTH_BASE_URL\" of the configuration file \"bad.json\" " + clear;
    // The host is localhost.example.org, which begins with "localhost" but is a different name.
    // The host has to be compared as a whole.
    QTest::newRow("plain http to a name ending in localhost")
        << QByteArray(kValid).replace("http://127.0.0.1:8080/oauth", "http://localhost.example.org/oauth")
        << "\"OAUTH_BASE_URL\" of the configuration file \"bad.json\" " + clear;
    // VK_DOMAIN takes a bare host name. The three rows below add a path, a space and a query to
    // one.
    const QString notHost =
        QStringLiteral("\"VK_DOMAIN\" of the configuration file \"bad.json\" is not a host name");
    QTest::newRow("domain with a slash")
        << QByteArray(kValid).replace("\"localhost\"", "\"vk.com/evil\"") << notHost;
    QTest::newRow("domain with a space")
        << QByteArray(kValid).replace("\"localhost\"", "\"vk com\"") << notHost;
    QTest::newRow("domain with a query")
        << QByteArray(kValid).replace("\"localhost\"", "\"vk.com?x\"") << notHost;
    // The byte 0xff never occurs in UTF-8, so the text is refused as JSON before any entry is
    // looked at.
    QTest::newRow("invalid utf-8") << QByteArray("{\"APP_ID\": \"\xff\"}") << "not valid JSON";
    // A complete Last.fm set. The rows built on it take away or spoil one entry, so the refusal
    // comes from that entry.
    const QByteArray lastFm =
        QByteArray(kValid).replace("\"EXTRA\"", "\"LASTFM_API_KEY\": \"k1\", \"LASTFM_API_SECRET\": \"s1\", "
                                                "\"LASTFM_BASE_URL\": \"http://127.0.0.1:8082\", \"EXTRA\"");
    // The key, the secret and the address belong together: with one of them missing the message
    // asks for all three, whichever is absent. Renaming the key to X is how the entry is removed.
    QTest::newRow("last.fm key without its secret")
        << QByteArray(lastFm).replace("LASTFM_API_SECRET", "X") << "all three of \"LASTFM_API_KEY\"";
    QTest::newRow("last.fm secret without its address")
        << QByteArray(lastFm).replace("LASTFM_BASE_URL", "X") << "all three of \"LASTFM_API_KEY\"";
    QTest::newRow("last.fm key with a space")
        << QByteArray(lastFm).replace("\"k1\"", "\"k 1\"") << "\"LASTFM_API_KEY\" of the configuration file";
    QTest::newRow("last.fm secret empty") << QByteArray(lastFm).replace("\"s1\"", "\"\"") << "is empty";
    QTest::newRow("last.fm address ftp") << QByteArray(lastFm).replace("http://127.0.0.1:8082", "ftp://x")
                                         << "\"LASTFM_BASE_URL\" of the configuration file";
    // The scrobbling services' session key and token travel with every call.
    QTest::newRow("plain http last.fm elsewhere")
        << QByteArray(lastFm).replace("http://127.0.0.1:8082", "http://ws.audioscrobbler.com")
        << "\"LASTFM_BASE_URL\" of the configuration file \"bad.json\" " + clear;
    QTest::newRow("plain http last.fm page elsewhere")
        << QByteArray(lastFm).replace("\"EXTRA\"",
                                      "\"LASTFM_AUTH_URL\": \"http://www.last.fm/api/auth/\", \"EXTRA\"")
        << "\"LASTFM_AUTH_URL\" of the configuration file \"bad.json\" " + clear;
    // Starts from kValid, without any Last.fm entries, which shows that the ListenBrainz address
    // is checked independently of them.
    QTest::newRow("plain http listenbrainz elsewhere")
        << QByteArray(kValid).replace("\"EXTRA\"",
                                      "\"LISTENBRAINZ_BASE_URL\": \"http://api.listenbrainz.org\", \"EXTRA\"")
        << "\"LISTENBRAINZ_BASE_URL\" of the configuration file \"bad.json\" " + clear;
    QTest::newRow("listenbrainz address not text")
        << QByteArray(kValid).replace("\"EXTRA\"", "\"LISTENBRAINZ_BASE_URL\": 5, \"EXTRA\"")
        << "\"LISTENBRAINZ_BASE_URL\" of the configuration file";
}

// A refused text must leave a new object as it was: not loaded, and without an id even when the
// entry at fault comes after a good APP_ID. No half-read configuration may become visible.
void TestConfiguration::rejected() {
    QFETCH(QByteArray, data);
    QFETCH(QString, messagePart);
    TBConfiguration config;
    const QString message = config.loadFromData(data, QStringLiteral("bad.json"));
    QVERIFY2(message.contains(messagePart), qPrintable(message));
    // The second argument of loadFromData() is the name that messages use for the source of the
    // data.
    QVERIFY(message.contains(QStringLiteral("bad.json")));
    QVERIFY(!config.isLoaded());
    QVERIFY(config.appId().isEmpty());
}

void TestConfiguration::addressesOnThisMachine_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("127.0.0.1") << "http://127.0.0.1:8080";
    QTest::newRow("elsewhere in 127/8") << "http://127.3.2.1/api";
    QTest::newRow("localhost") << "http://LocalHost:1";
    QTest::newRow("::1") << "http://[::1]:8080";
    QTest::newRow("https anywhere") << "https://api.example.org";
}

void TestConfiguration::addressesOnThisMachine() {
    QFETCH(QString, address);
    TBConfiguration config;
    const QByteArray data = QByteArray(kValid)
                                .replace("\"http://127.0.0.1:8080\"", "\"" + address.toUtf8() + "\"")
                                .replace("http://127.0.0.1:8080/oauth", address.toUtf8() + "/oauth");
    QCOMPARE(config.loadFromData(data, QStringLiteral("x.json")), QString());
    // QUrl puts the host in lower case on both sides, so the LocalHost row compares equal.
    QCOMPARE(config.apiBaseUrl(), QUrl(address));
    QCOMPARE(config.oauthBaseUrl(), QUrl(address + "/oauth"));
}

// The message must name the path, since that is what the user has to correct.
void TestConfiguration::missingFile() {
    TBConfiguration config;
    const QString message = config.load(QStringLiteral("/nonexistent/tunebox.json"));
    QVERIFY2(message.startsWith(
                 QStringLiteral("Cannot read the configuration file \"/nonexistent/tunebox.json\"")),
             qPrintable(message));
    QVERIFY(!config.isLoaded());
}

// Loading is all or nothing: the new values take the place of the old ones after the whole text
// has passed.
void TestConfiguration::failedLoadKeepsPrevious() {
    TBConfiguration config;
    QCOMPARE(config.loadFromData(kValid, QStringLiteral("good")), QString());
    // "{}" is valid JSON, so this load gets past the parser and fails on its missing entries.
    QVERIFY(!config.loadFromData("{}", QStringLiteral("bad")).isEmpty());
    QCOMPARE(config.appId(), QStringLiteral("123"));
    QCOMPARE(config.path(), QStringLiteral("good"));
}

namespace {
// kValid with the entries added (a null value leaves the key out).
QByteArray withEntries(const QJsonObject &entries) {
    // Works on the parsed object and not on the text, so values with quotes, line breaks or NUL
    // need no escaping by the caller.
    QJsonObject object = QJsonDocument::fromJson(kValid).object();
    // insert() replaces the value of an existing key. QJsonValue::Null is stored as a JSON null
    // with its key present, which the "agent null" row relies on.
    for (auto it = entries.begin(); it != entries.end(); ++it)
        object.insert(it.key(), it.value());
    // toJson() writes control characters as JSON escapes. The text stays valid, so a line break in
    // a value is refused by the check of that entry and not by the parser.
    return QJsonDocument(object).toJson();
}
} // namespace

// USER_AGENT and API_VERSION are both optional. A row with an empty messagePart expects success
// and the two values; any other row expects a refusal that contains the part.
void TestConfiguration::clientIdentity_data() {
    QTest::addColumn<QJsonObject>("entries");
    QTest::addColumn<QString>("userAgent");  // as read; a null text when refused
    QTest::addColumn<QString>("apiVersion"); // as read
    QTest::addColumn<QString>("messagePart");

    const QString kate = QStringLiteral("KateMobileAndroid/56 lite-460 (Android 4.4.2; SDK 19; x86; en)");
    // Without the entries the agent is empty and the version is 5.24, the default that the
    // agent-only rows also expect.
    QTest::newRow("neither") << QJsonObject() << ""
                             << "5.24"
                             << "";
    QTest::newRow("both") << QJsonObject{{"USER_AGENT", kate}, {"API_VERSION", "5.131"}} << kate << "5.131"
                          << "";
    QTest::newRow("version only") << QJsonObject{{"API_VERSION", "5.95"}} << ""
                                  << "5.95"
                                  << "";
    QTest::newRow("outer spaces trimmed")
        << QJsonObject{{"USER_AGENT", "  Agent/1 "}, {"API_VERSION", " 6.0 "}} << "Agent/1"
        << "6.0"
        << "";
    QTest::newRow("non-ASCII agent") << QJsonObject{{"USER_AGENT", "Плеер/1"}} << "Плеер/1"
                                     << "5.24"
                                     << "";
    // Both limits from the accepted side: 1024 characters for the agent, and four digits on each
    // side of the dot for the version.
    QTest::newRow("longest agent and version")
        << QJsonObject{{"USER_AGENT", QString(1024, u'a')}, {"API_VERSION", "9999.9999"}}
        << QString(1024, u'a') << "9999.9999"
        << "";

    // Adds a row for a refusal. The two null texts only fill their columns, because
    // clientIdentity() returns before it compares them.
    const auto refused = [](const char *name, const QJsonObject &entries, const char *messagePart) {
        QTest::newRow(name) << entries << QString() << QString() << messagePart;
    };
    refused("empty agent", {{"USER_AGENT", ""}},
            "\"USER_AGENT\" of the configuration file \"x.json\" is empty");
    // Trimming comes before the test for emptiness, so three spaces give the same message as no
    // text at all.
    refused("blank agent", {{"USER_AGENT", "   "}},
            "\"USER_AGENT\" of the configuration file \"x.json\" is empty");
    refused("agent not a text", {{"USER_AGENT", 5}},
            "\"USER_AGENT\" of the configuration file \"x.json\" must be a text");
    // A key that is present with null is refused; only an absent key selects the default.
    refused("agent null", {{"USER_AGENT", QJsonValue::Null}},
            "\"USER_AGENT\" of the configuration file \"x.json\" must be a text");
    // The user agent is sent as an HTTP header, where a line break would end the header and begin
    // another one.
    refused("line break in the agent", {{"USER_AGENT", "Agent/1\r\nX-Injected: 1"}},
            "\"USER_AGENT\" of the configuration file \"x.json\" holds a control character");
    // Trimming would remove this tab. The control characters therefore have to be looked for in
    // the text as written, before it is trimmed. The newline after the version below tests the
    // same order.
    refused("tab at the agent's end", {{"USER_AGENT", "Agent/1\t"}},
            "\"USER_AGENT\" of the configuration file \"x.json\" holds a control character");
    // Joined from pieces because a C string literal would end at the NUL when turned into a
    // QString.
    refused("NUL in the agent",
            {{"USER_AGENT", QString(QStringLiteral("Agent") + QChar(0) + QStringLiteral("/1"))}},
            "\"USER_AGENT\" of the configuration file \"x.json\" holds a control character");
    // U+0085 belongs to the second block of control characters, U+0080 to U+009F, which a test for
    // values below U+0020 would let through.
    refused("C1 control in the agent", {{"USER_AGENT", QString(QStringLiteral("Agent") + QChar(0x85))}},
            "\"USER_AGENT\" of the configuration file \"x.json\" holds a control character");
    refused("agent of 5 KB", {{"USER_AGENT", QString(5000, u'a')}},
            "\"USER_AGENT\" of the configuration file \"x.json\" is longer than 1024 characters");
    // This text has the digits.digits shape, but the message expected is the one about its length:
    // 3002 characters against a limit of 1024.
    refused("version of thousands of digits", {{"API_VERSION", "5." + QString(3000, u'1')}},
            "\"API_VERSION\" of the configuration file \"x.json\" is longer than 1024 characters");
    refused("empty version", {{"API_VERSION", ""}},
            "\"API_VERSION\" of the configuration file \"x.json\" is empty");
    // Refused as a number because JSON numbers do not keep their spelling: 5.10 and 5.1 would be
    // the same value, yet they are different versions.
    refused("version a number", {{"API_VERSION", 5.131}},
            "\"API_VERSION\" of the configuration file \"x.json\" must be a text");
    refused("newline after the version", {{"API_VERSION", "5.131\n"}},
            "\"API_VERSION\" of the configuration file \"x.json\" holds a control character");
    for (const char *version : {"5", "5.", ".131", "5.131.1", "v5.131", "5,131", "-5.1", "5.1a",
                                "\u0665.\u0661", "5.13100", "55555.1"}) {
        QTest::newRow(qPrintable(QStringLiteral("version %1").arg(QString::fromUtf8(version))))
            << QJsonObject{{"API_VERSION", QString::fromUtf8(version)}} << QString() << QString()
            << QStringLiteral(
                   "\"API_VERSION\" of the configuration file \"x.json\" must be a version like \"5.131\"");
    }
}

// The message column decides which half of the test applies.
void TestConfiguration::clientIdentity() {
    QFETCH(QJsonObject, entries);
    QFETCH(QString, userAgent);
    QFETCH(QString, apiVersion);
    QFETCH(QString, messagePart);
    TBConfiguration config;
    const QString message = config.loadFromData(withEntries(entries), QStringLiteral("x.json"));
    if (!messagePart.isEmpty()) {
        QVERIFY2(message.contains(messagePart), qPrintable(message));
        QVERIFY(!config.isLoaded());
        // A refused configuration has no values to compare, so the rest is for accepted rows.
        return;
    }
    QCOMPARE(message, QString());
    QCOMPARE(config.userAgent(), userAgent);
    QCOMPARE(config.apiVersion(), apiVersion);
}

// Runs a selection of the refusals through the real program, to show that the message reaches its
// error output. The last column chooses how the run is set up.
void TestConfiguration::programRefusesBadConfiguration_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("messagePart");
    QTest::addColumn<int>("times");    // how often --config names the file
    QTest::addColumn<QString>("kind"); // "file", "fifo" (the contents unused), or "no display"
    // Empty contents mean that no file is written, so the path given does not exist.
    QTest::newRow("missing file") << QByteArray() << "Cannot read the configuration file" << 1 << "file";
    QTest::newRow("malformed") << QByteArray("{\"APP_ID\": ") << "is not valid JSON" << 1 << "file";
    QTest::newRow("no api address") << QByteArray(kValid).replace("API_BASE_URL", "X") << "\"API_BASE_URL\""
                                    << 1 << "file";
    QTest::newRow("app id sign-in refuses") << QByteArray(kValid).replace("\"123\"", "\"12 3\"")
                                            << "letters (a-z, A-Z), digits, '_' or '-'" << 1 << "file";
    // The file itself is good, so the refusal can only come from the option being given twice.
    QTest::newRow("--config twice") << kValid << "--config was given 2 times" << 2 << "file";
    QTest::newRow("control character in the user agent")
        << withEntries({{"USER_AGENT", "Agent\u0007"}}) << "\"USER_AGENT\"" << 1 << "file";
    QTest::newRow("version not digits.digits")
        << withEntries({{"API_VERSION", "latest"}}) << "\"API_VERSION\"" << 1 << "file";
    QTest::newRow("plain http api elsewhere")
        << QByteArray(kValid).replace("\"http://127.0.0.1:8080\"", "\"http://api.vk.com\"")
        << "\"API_BASE_URL\" of the configuration file" << 1 << "file";
    QTest::newRow("domain with a slash")
        << QByteArray(kValid).replace("\"localhost\"", "\"vk.com/x\"") << "\"VK_DOMAIN\"" << 1 << "file";
    QTest::newRow("agent of 5 KB") << withEntries({{"USER_AGENT", QString(5000, u'a')}}) << "\"USER_AGENT\""
                                   << 1 << "file";
    QTest::newRow("version of thousands of digits")
        << withEntries({{"API_VERSION", "5." + QString(3000, u'1')}}) << "\"API_VERSION\"" << 1 << "file";
    // Opening a FIFO for reading waits until somebody opens it for writing, and nobody does here.
    // The program has to look at the kind of file before it opens it, or the run would last until
    // the time limit.
    QTest::newRow("a FIFO") << QByteArray() << "is not a regular file" << 1 << "fifo";
    // A good configuration, so that the start gets past it and fails at the window system.
    QTest::newRow("no display") << kValid << "no display to open a window on" << 1 << "no display";
}

// Prepares the path, starts the program with it and expects a normal end with exit code 2 and a
// message that begins with the program's name.
void TestConfiguration::programRefusesBadConfiguration() {
    QFETCH(QByteArray, contents);
    QFETCH(QString, messagePart);
    QFETCH(int, times);
    QFETCH(QString, kind);
    // Checked first, so that a missing binary is reported as such and not as a failed start.
    QVERIFY2(QFileInfo::exists(QString::fromUtf8(TestEnv::tuneboxBinary)), TestEnv::tuneboxBinary);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.json"));
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (!contents.isEmpty()) {
        // The QFile goes out of scope at the end of this block, which closes it and puts the
        // contents on disk before the program starts.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program start on a machine without a display, so the
    // configuration is the only thing that can be refused in these rows.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (kind == QLatin1String("no display")) {
        // Qt's own choice of window system, with nothing to connect to.
        for (const char *name :
             {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE"})
            env.remove(QString::fromLatin1(name));
        // A Wayland client looks for its socket in this folder, so pointing it at the temporary
        // one keeps a running session from being found even with the variables above removed.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    }
    // Settings or other files that the program looks for under the home folder are then neither
    // read from nor written to the user's own.
    env.insert(QStringLiteral("HOME"), dir.path());
    process.setProcessEnvironment(env);
    QStringList arguments;
    // With times at 2 the arguments are --config, path, --config, path.
    for (int i = 0; i < times; ++i)
        arguments << QStringLiteral("--config") << path;
    process.start(QString::fromUtf8(TestEnv::tuneboxBinary), arguments);
    // The wait is limited to 60 seconds, so a program that starts up instead of refusing fails the
    // test and does not block it.
    QVERIFY2(process.waitForFinished(60000), "the program did not end");
    // The exit code means something only after a normal end, so a crash is ruled out first.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("tunebox: ")) && err.contains(messagePart), qPrintable(err));
    // The message about the display does not concern the file, so the path is required in the
    // other rows only.
    if (kind != QLatin1String("no display"))
        QVERIFY2(err.contains(path), qPrintable(err));
}

// The domain is the VK_DOMAIN of kValid, localhost. A link needs http or https, a host that is the
// domain or ends in a dot and the domain, and no user name or password.
void TestConfiguration::vkLinks_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("isLink");
    QTest::newRow("https") << "https://localhost/audios1001" << true;
    QTest::newRow("http, upper case") << "HTTP://LOCALHOST/wall-2001_120" << true;
    QTest::newRow("subdomain") << "https://m.localhost/music/album/1001_501" << true;
    QTest::newRow("bare domain") << "https://localhost" << true;
    // The host ends in the letters of the domain but has no dot before them, so it is a different
    // domain. m.localhost above has the dot.
    QTest::newRow("domain as a suffix") << "https://evillocalhost/audios1001" << false;
    QTest::newRow("domain in the path") << "https://example.org/localhost/audios1001" << false;
    // What stands before the @ is a user name; the host of this address is example.org.
    QTest::newRow("user info") << "https://localhost@example.org/audios1001" << false;
    // Here the host is the right one, and the address is refused for its credentials alone.
    QTest::newRow("credentials on the domain") << "https://a:b@localhost/audios1001" << false;
    QTest::newRow("other scheme") << "ftp://localhost/audios1001" << false;
    QTest::newRow("file") << "file:///home/me/song.mp3" << false;
    // Without a scheme QUrl takes the whole text as a relative path, so there is no host to
    // compare.
    QTest::newRow("no scheme") << "localhost/audios1001" << false;
    QTest::newRow("empty") << "" << false;
}

void TestConfiguration::vkLinks() {
    QFETCH(QString, address);
    QFETCH(bool, isLink);
    TBConfiguration config;
    QCOMPARE(config.loadFromData(kValid, QStringLiteral("test")), QString());
    QCOMPARE(config.isVkLink(QUrl(address)), isLink);
}

// No GUI application object is needed in this process: the program that opens windows runs as a
// child process.
QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_configuration.moc"
