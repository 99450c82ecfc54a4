/*
 * Turns the command line into the fields of TBSandboxOptions and writes the help text. The table
 * kFaultFlags drives the short fault flags: usage() lists its rows, and parse() registers one
 * option per row and later turns each given value into a JSON rule. Those rules join the --fault
 * objects in faults. parse() stops at the first problem and puts the reason in *message; fields
 * filled before that keep their new values, so they are meaningful as a whole only after
 * Outcome::Run.
 */
#include "TBSandboxOptions.h"

#include "TBSandboxApi.h"
#include "TBSandboxListenBrainz.h"

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Flags that add one fault rule each: flag, value name, rule key, kind of value.
enum class Kind { Integer, Text, Flag };
// One row of the table. key is the name written into the JSON rule, kind decides whether a part
// after '=' is expected and how it is read, and valueName appears both in the help and in the
// message for a value without '='.
struct FaultFlag {
    const char *flag;
    const char *valueName;
    const char *key;
    Kind kind;
    const char *help;
};
// A new row is enough to get a flag registered, parsed and listed in the help. parse() pairs
// options with rows by index, so both loops there have to walk this table in the same order.
constexpr FaultFlag kFaultFlags[] = {
    {"delay", "PATTERN=MS", "delay_ms", Kind::Integer,
     "Wait MS milliseconds before answering paths matching PATTERN."},
    {"status", "PATTERN=CODE", "status", Kind::Integer,
     "Answer paths matching PATTERN with HTTP status CODE."},
    {"drop-after", "PATTERN=BYTES", "drop_after", Kind::Integer,
     "Close the connection after BYTES body bytes."},
    {"ignore-range", "PATTERN", "ignore_range", Kind::Flag, "Ignore Range: answer 200 with the whole body."},
    {"etag", "PATTERN=VALUE", "etag", Kind::Text, "Serve files with this ETag instead of their own."},
    {"no-content-length", "PATTERN", "no_content_length", Kind::Flag, "Omit Content-Length."},
    {"vk-error", "METHOD=CODE", "vk_error", Kind::Integer, "Answer API method METHOD with VK error CODE."},
    {"malformed-json", "PATTERN", "malformed_json", Kind::Flag, "Cut JSON answers short."},
    {"content-type", "PATTERN=TYPE", "content_type", Kind::Text, "Answer with this Content-Type."},
    {"drip", "PATTERN=BPS", "drip_bps", Kind::Integer, "Send bodies at BPS bytes per second."},
};

} // namespace

// Joins three pieces: the fixed options, one entry for each row of kFaultFlags, and the
// description of the run-time control.
QString TBSandboxOptions::usage() {
    QString text = QStringLiteral(
        "Usage: tunebox-sandbox --data DIR [--port N] [options] [fault flags]\n"
        "\n"
        "A local stand-in for the VK service: OAuth pages (/authorize, /blank.html), the API\n"
        "(/method/NAME), track files (/audio/...) and the product website (/, /download/, /donate/,\n"
        "/lastversion.php), Last.fm's API (/2.0/, allowing at /api/auth/) and ListenBrainz's\n"
        "(/1/submit-listens), on 127.0.0.1 only. Prints its base address as the first line of standard\n"
        "output and writes DIR/vkapi.json for `tunebox --config DIR/vkapi.json`.\n"
        "Sign in as demo / demo (the catalogue's first user); the ListenBrainz token is\n"
        "TOKEN_PLACEHOLDER.\n"
        "\n"
        "Options:\n"
        "  --port N             TCP port on 127.0.0.1; 0 picks a free one\n"
        "  --data DIR           where vkapi.json (and by default the audio cache) goes\n"
        "  --catalog FILE       catalogue JSON instead of the built-in one\n"
        "  --log FILE           append one JSON line per request (tokens masked as token#N)\n"
        "  --tracks N           give the first user exactly N tracks (0..10000)\n"
        "  --audio-cache DIR    where generated mp3 files are kept (default DIR/audio)\n"
        "  --last-version TEXT  the version /lastversion.php announces\n"
        "  --delivery MODE      mp3: every track one mp3 file (/audio/...); hls: every track an HLS\n"
        "                       playlist of AES-128 segments (/hls/OWNER_ID/index.m3u8); mixed: as each\n"
        "                       catalogue track's \"delivery\" says, else HLS for even track ids.\n"
        "                       Without it, as each track's \"delivery\" says, else mp3\n"
        "  --fault JSON         add a fault rule (the JSON object the control endpoint takes)\n"
        "  --require-user-agent TEXT\n"
        "                       answer the audio methods only to requests whose User-Agent is TEXT;\n"
        "                       others get VK's error for clients without audio (3, Unknown method)\n"
        "  --min-api-version X.Y\n"
        "                       the same for audio calls whose \"v\" is below X.Y (5.9 < 5.24 < 5.131)\n"
        "  --help               this text\n"
        "\n"
        "Fault flags (PATTERN is a path glob, '*' matches anything, e.g. '/audio/*'):\n");
    // The token is filled in from the constant that the ListenBrainz code compares with, so the
    // help follows when that constant changes.
    text.replace(QStringLiteral("TOKEN_PLACEHOLDER"), TBSandboxListenBrainz::demoToken);
    for (const auto &f : kFaultFlags)
        text += QStringLiteral("  --%1 %2\n      %3\n")
                    .arg(QLatin1String(f.flag), QLatin1String(f.valueName), QLatin1String(f.help));
    text += QStringLiteral(
        "\n"
        "Run-time control: POST /__control (loopback only) with a JSON object, e.g.\n"
        "  {\"faults\": [{\"path\": \"/audio/*\", \"drop_after\": 1000, \"times\": 1}]}\n"
        "Keys: \"faults\" (replace all rules), \"add_faults\" (append), \"clear_faults\": true,\n"
        "\"lastVersion\": TEXT, \"reset\": true (undo audio.add and broadcasts, forget scrobbles),\n"
        "\"revoke_tokens\": true, \"end_sessions\": true, \"expire_hls_addresses\": true (segment and key\n"
        "addresses handed out so far answer 403). GET /__control shows the state.\n"
        "Rule keys: \"path\" (glob, default \"*\"), \"method\" (HTTP method), \"times\" (apply N times),\n"
        "\"delay_ms\", \"status\", \"drop_after\", \"ignore_range\", \"etag\", \"no_content_length\",\n"
        "\"vk_error\", \"malformed_json\", \"content_type\", \"drip_bps\".\n");
    return text;
}

// Meant for a fresh object: faults is appended to and not cleared, and tracks, requiredUserAgent
// and minApiVersion are assigned only when their option is given, so a second call would mix in
// earlier values. *message is left alone on Run.
TBSandboxOptions::Outcome TBSandboxOptions::parse(const QStringList &arguments, QString *message) {
    QCommandLineParser parser;
    // Lets "-port 80" mean the same as "--port 80". In Qt's default mode it would be read as the
    // separate short options p, o, r and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption(QStringList{"help", "h"});
    // The default "0" goes through the same number check as a given value, so leaving the option
    // out needs no case of its own.
    const QCommandLineOption portOption("port", "", "N", "0");
    const QCommandLineOption dataOption("data", "", "DIR");
    const QCommandLineOption catalogOption("catalog", "", "FILE");
    const QCommandLineOption logOption("log", "", "FILE");
    const QCommandLineOption tracksOption("tracks", "", "N");
    const QCommandLineOption cacheOption("audio-cache", "", "DIR");
    const QCommandLineOption versionOption("last-version", "", "TEXT");
    const QCommandLineOption faultOption("fault", "", "JSON");
    const QCommandLineOption deliveryOption("delivery", "", "MODE");
    const QCommandLineOption userAgentOption("require-user-agent", "", "TEXT");
    const QCommandLineOption minVersionOption("min-api-version", "", "X.Y");
    parser.addOptions({helpOption, portOption, dataOption, catalogOption, logOption, tracksOption,
                       cacheOption, versionOption, faultOption, deliveryOption, userAgentOption,
                       minVersionOption});
    // Kept in table order, because the options are needed again below to fetch their values by
    // index.
    QList<QCommandLineOption> faultFlagOptions;
    for (const auto &f : kFaultFlags) {
        faultFlagOptions.append(QCommandLineOption(QLatin1String(f.flag), "", QLatin1String(f.valueName)));
        parser.addOption(faultFlagOptions.last());
    }

    // parse() reports a failure by returning false, where process() would print and end the
    // program; this leaves output and exit code to the caller.
    if (!parser.parse(arguments)) {
        *message = parser.errorText();
        return Outcome::Error;
    }
    // Comes before the checks for required options, so --help works without --data. An unknown
    // option has already failed above, even next to --help.
    if (parser.isSet(helpOption)) {
        *message = usage();
        return Outcome::Help;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *message = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return Outcome::Error;
    }
    bool ok = false;
    // Text such as "80x" clears ok, while 65536 converts well and is caught by the range test.
    port = parser.value(portOption).toInt(&ok);
    if (!ok || port < 0 || port > 65535) {
        *message = QStringLiteral("--port needs a number from 0 to 65535");
        return Outcome::Error;
    }
    // An option left out and one given an empty text both read as an empty string, so one test
    // covers both.
    dataDir = parser.value(dataOption);
    if (dataDir.isEmpty()) {
        *message = QStringLiteral("--data DIR is required");
        return Outcome::Error;
    }
    // These values are taken as given, without looking at the file system. An option that was left
    // out gives an empty string, which stands for the default.
    catalogPath = parser.value(catalogOption);
    logPath = parser.value(logOption);
    audioCacheDir = parser.value(cacheOption);
    lastVersion = parser.value(versionOption);
    delivery = parser.value(deliveryOption);
    // isSet() separates leaving the option out, which is allowed and keeps delivery empty, from
    // giving it an empty value, which is refused. The names are matched with their case, so "HLS"
    // fails.
    if (parser.isSet(deliveryOption) && delivery != QLatin1String("mp3") &&
        delivery != QLatin1String("hls") && delivery != QLatin1String("mixed")) {
        *message = QStringLiteral("--delivery needs mp3, hls or mixed");
        return Outcome::Error;
    }
    if (parser.isSet(userAgentOption)) {
        requiredUserAgent = parser.value(userAgentOption);
        // Trimming serves the test only; the stored text keeps its spaces.
        if (requiredUserAgent.trimmed().isEmpty()) {
            *message = QStringLiteral("--require-user-agent needs a text");
            return Outcome::Error;
        }
    }
    if (parser.isSet(minVersionOption)) {
        minApiVersion = parser.value(minVersionOption);
        // The version parser of the API decides what is well formed, and the text itself is what
        // gets stored, not the parsed result.
        if (!TBSandboxApi::parseVersion(minApiVersion)) {
            *message = QStringLiteral("--min-api-version needs a version like 5.131");
            return Outcome::Error;
        }
    }
    // Without the option tracks stays at -1, which differs from 0: 0 asks for a first user with no
    // tracks.
    if (parser.isSet(tracksOption)) {
        tracks = parser.value(tracksOption).toInt(&ok);
        if (!ok || tracks < 0 || tracks > 10000) {
            *message = QStringLiteral("--tracks needs a number from 0 to 10000");
            return Outcome::Error;
        }
    }
    // values() returns every occurrence in the order given, so --fault may be repeated. Only the
    // outer shape is checked here; the keys inside the object are not looked at.
    for (const QString &json : parser.values(faultOption)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
        if (!document.isObject()) {
            *message = QStringLiteral("--fault needs a JSON object: %1").arg(json);
            return Outcome::Error;
        }
        faults.append(document.object());
    }
    // i addresses the option and its table row together. The rules therefore come out in table
    // order and after all --fault rules: "--status /a=500 --delay /b=10" puts the delay rule
    // first.
    for (qsizetype i = 0; i < faultFlagOptions.size(); ++i) {
        const FaultFlag &f = kFaultFlags[i];
        for (const QString &value : parser.values(faultFlagOptions.at(i))) {
            QJsonObject rule;
            // For a Flag kind the whole value is the pattern, even if it contains '='.
            QString pattern = value;
            QString argument;
            if (f.kind != Kind::Flag) {
                const qsizetype eq = value.indexOf(QLatin1Char('='));
                if (eq < 0) {
                    *message = QStringLiteral("--%1 needs %2")
                                   .arg(QLatin1String(f.flag), QLatin1String(f.valueName));
                    return Outcome::Error;
                }
                pattern = value.left(eq);
                argument = value.mid(eq + 1);
            }
            // This flag names an API method, but rules match on paths: "audio.get=5" becomes a
            // rule for "/method/audio.get".
            if (f.key == QLatin1String("vk_error"))
                pattern = QStringLiteral("/method/") + pattern;
            rule.insert(QStringLiteral("path"), pattern);
            if (f.kind == Kind::Flag) {
                rule.insert(QLatin1String(f.key), true);
            } else if (f.kind == Kind::Text) {
                rule.insert(QLatin1String(f.key), argument);
            } else {
                const qint64 number = argument.toLongLong(&ok);
                if (!ok) {
                    *message = QStringLiteral("--%1 needs a number after '='").arg(QLatin1String(f.flag));
                    return Outcome::Error;
                }
                rule.insert(QLatin1String(f.key), number);
            }
            faults.append(rule);
        }
    }
    return Outcome::Run;
}
