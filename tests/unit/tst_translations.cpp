/*
 * Checks the English and Russian texts, the printf-style formatting that fills them, and the
 * choice of language. Except for the plain format test, a test installs a language with
 * TBTranslations::install and looks texts up by key, and cleanup takes the language out again
 * before the next row. The key table feeds everyKeyResolves, where conversions reduces a text to
 * its placeholders so that both languages can be compared with one list. Another test runs the
 * links from the help text through TBSearchPlanner, so text and planner have to agree.
 */
#include "core/TBTranslations.h"
#include "search/TBSearchPlanner.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

class TestTranslations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void everyKeyResolves_data();
    void everyKeyResolves();
    void formatKeysTakeTheirArguments_data();
    void formatKeysTakeTheirArguments();
    void format_data();
    void format();
    void languageChoice_data();
    void languageChoice();
    void linkHelpListsPlaylists_data();
    void linkHelpListsPlaylists();
    void countedTextsTakeTheLanguagesPlural_data();
    void countedTextsTakeTheLanguagesPlural();
};

namespace {

// Every key the program looks up, with the conversions its text must take.
const QList<std::pair<const char *, QString>> kKeys = {
    {"UNKNOWN_USERNAME", {}},
    {"MENU_TOOLS", {}},
    {"MENU_EQUALIZER", {}},
    {"EQUALIZER_TITLE", {}},
    {"EQUALIZER_ON", {}},
    {"EQUALIZER_PRESET", {}},
    {"EQUALIZER_PREAMP", {}},
    {"EQUALIZER_PRESET_FLAT", {}},
    {"EQUALIZER_PRESET_BASS", {}},
    {"EQUALIZER_PRESET_TREBLE", {}},
    {"EQUALIZER_PRESET_VOCAL", {}},
    {"EQUALIZER_PRESET_ROCK", {}},
    {"EQUALIZER_PRESET_POP", {}},
    {"EQUALIZER_PRESET_CLASSICAL", {}},
    {"EQUALIZER_PRESET_ELECTRONIC", {}},
    {"EQUALIZER_PRESET_CUSTOM", {}},
    {"OPTIONS_EVEN_LOUDNESS", {}},
    {"OPTIONS_LOUDNESS_TARGET", {}},
    {"OPTIONS_TRACK_CACHE", {}},
    {"OPTIONS_TRACK_CACHE_CLEAR", {}},
    {"ALERT_CONNECTION_TRY", {}},
    {"ALERT_CONNECTION_TRY_API", {}},
    {"ALERT_CONNECTION_ON", {}},
    {"ALERT_CONNECTION_OFF", {}},
    {"ALERT_CONNECTION_OFF_UNKNOWN", {}},
    {"ALERT_CONNECTION_VK_ERROR", {}},
    {"ALERT_CONNECTION_VK_DENIED", {}},
    {"ALERT_CONNECTION_VK_LOGGEDOUT", {}},
    {"ALERT_LOGOUT", {}},
    {"ALERT_CHECK_UPDATES_FAIL", {}},
    {"ALERT_DOWNLOADS_PATH", {}},
    {"ALERT_DOWNLOADS_FOLDER_ERROR", QStringLiteral("%@ %@")},
    {"DOWNLOAD_CAUSE_DISK_FULL", {}},
    {"DOWNLOAD_CAUSE_NO_PERMISSION", {}},
    {"DOWNLOAD_CAUSE_READ_ONLY", {}},
    {"DOWNLOAD_CAUSE_NO_FOLDER", {}},
    {"ALERT_ADDTOVK_SUCCESS", {}},
    {"ALERT_ADDTOVK_FAILURE", {}},
    {"ALERT_BROADCAST_ON", {}},
    {"ALERT_BROADCAST_OFF", {}},
    {"API Error", QStringLiteral("%@")},
    {"API Error Code", QStringLiteral("%@ %li")},
    {"ALERT_CONNECTION_FAILED", QStringLiteral("%@ %@")},
    {"ALERT_VK_UNREACHABLE", QStringLiteral("%@")},
    {"ALERT_SESSION_ENDED", {}},
    {"PLAYBACK_CAUSE_NO_AUDIO_OUTPUT", {}},
    {"SEARCHFIELD_PLACEHOLDER_CONNECTING", {}},
    {"SEARCHFIELD_PLACEHOLDER_UNREACHABLE", {}},
    {"SEARCHFIELD_PLACEHOLDER_SIGN_IN", {}},
    {"NETWORK_CAUSE_REFUSED", {}},
    {"NETWORK_CAUSE_TIMED_OUT", {}},
    {"NETWORK_CAUSE_NO_NETWORK", {}},
    {"NETWORK_CAUSE_HOST_NOT_FOUND", {}},
    {"NETWORK_CAUSE_CONNECTION_LOST", {}},
    {"NETWORK_CAUSE_SECURE", {}},
    {"NETWORK_CAUSE_REDIRECTS", {}},
    {"NETWORK_CAUSE_SERVER_ERROR", {}},
    {"NETWORK_CAUSE_BAD_ANSWER", {}},
    {"UPDATE_TITLE", {}},
    {"UPDATE_TEXT", QStringLiteral("%@")},
    {"VERSION_TEXT", QStringLiteral("%@ %@")},
    {"Download", {}},
    {"Later", {}},
    {"PROCESS_SEARCH_MESSAGE_MYMUSIC", {}},
    {"PROCESS_SEARCH_MESSAGE_RECOMMEND", {}},
    {"PROCESS_SEARCH_MESSAGE_OTHER", {}},
    {"PROCESS_SEARCH_MESSAGE_LINK", {}},
    {"PROCESS_SEARCH_EMPTY_TEXT", {}},
    {"Recieved:", {}},
    {"PROCESS_SEARCH_FIN_TEXT_COPYRIGHT", {}},
    {"PROCESS_SEARCH_FIN_TEXT", {}},
    {"PROCESS_SEARCH_FIN_FILTER", {}},
    {"PROCESS_SEARCH_FIN_FILTER_COPYRIGHT", {}},
    {"SEARCHFIELD_PLACEHOLDER", {}},
    {"Audios on link", {}},
    {"SUPPORTED_FORMATS", {}},
    {"Thanks!", {}},
    {"Just paste the link here", {}},
    {"Welcome to Tunebox!", {}},
    {"In queue", {}},
    {"Connecting...", {}},
    {"%.2f Mb [%.0f%%]", QStringLiteral("%.2f %.0f")},
    {"Pause %.2f Mb [%.0f%%]", QStringLiteral("%.2f %.0f")},
    {"%.2f Mb", QStringLiteral("%.2f")},
    {"HOTKEYS_UNAVAILABLE", {}},
    {"HOTKEYS_PORTAL_REFUSED", {}},
    {"HOTKEYS_HELD", QStringLiteral("%@")},
    {"HOTKEYS_HELD_PORTAL", {}},
    {"HOTKEYS_NO_PORTAL", {}},
    {"File not found", {}},
    {"OPTIONS_SCROBBLING", {}},
    {"OPTIONS_SCROBBLE_CONNECT", {}},
    {"OPTIONS_SCROBBLE_DISCONNECT", {}},
    {"OPTIONS_SCROBBLE_CANCEL", {}},
    {"OPTIONS_SCROBBLE_NOT_CONNECTED", {}},
    {"OPTIONS_SCROBBLE_UNAVAILABLE", {}},
    {"OPTIONS_SCROBBLE_ALLOW", {}},
    {"OPTIONS_SCROBBLE_ACCOUNT", QStringLiteral("%@ %@")},
    {"OPTIONS_SCROBBLE_FAILED", QStringLiteral("%@")},
    {"OPTIONS_LISTENBRAINZ_TOKEN", {}},
};

// Lists the placeholders of a printf-style text in order, joined by spaces. For %.2f Mb [%.0f%%]
// it first drops %%, leaving %.2f Mb [%.0f], and returns %.2f %.0f. A text without placeholders
// gives an empty string.
QString conversions(const QString &text) {
    // Matches an optional position such as 1$, then flags, width, precision, length and the final
    // letter. The match is kept whole, so %1$@ is not equal to %@ in the table. Static, so that
    // the pattern is compiled once for the many calls.
    static const QRegularExpression re(
        QStringLiteral("%(?:\\d+\\$)?[-0 +#]*\\d*(?:\\.\\d+)?[hlqLzjt]*[@sdiufFgGeE]"));
    QStringList found;
    QString withoutPercent = text;
    // An escaped percent has to go first: in 5%% done the second percent, the space flag and the d
    // would otherwise match as a placeholder.
    withoutPercent.replace(QStringLiteral("%%"), QString());
    for (const auto &match : re.globalMatch(withoutPercent))
        found << match.captured(0);
    return found.join(QLatin1Char(' '));
}

} // namespace

// Qt Test calls this after each row, also after a failed one, so no language carries over to the
// next.
void TestTranslations::cleanup() {
    TBTranslations::uninstall();
}

void TestTranslations::everyKeyResolves_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("conversionList");
    for (const auto &[key, list] : kKeys)
        QTest::newRow(key) << QByteArray(key) << list;
}

void TestTranslations::everyKeyResolves() {
    QFETCH(QByteArray, key);
    QFETCH(QString, conversionList);
    QVERIFY(TBTranslations::install(QLocale(QLocale::English, QLocale::UnitedStates)));
    QCOMPARE(TBTranslations::installedLanguage(), QStringLiteral("en"));
    // qtTrId returns the id itself when it finds no text, so a result that is not empty does not
    // yet prove a translation; that takes a comparison with the key.
    const QString english = qtTrId(key.constData());
    QVERIFY(!english.isEmpty());
    // tbFormat fills placeholders in order, so a lost or swapped one would put a value in the
    // wrong place. An empty list in the table means the text takes no arguments.
    QCOMPARE(conversions(english), conversionList);
    // Keys that are not texts themselves must not show as the key.
    if (key.contains('_') || key == "API Error" || key == "API Error Code" || key.startsWith('%') ||
        key.startsWith("Pause"))
        QVERIFY2(english != QString::fromLatin1(key), key.constData());

    QVERIFY(TBTranslations::install(QLocale(QLocale::Russian, QLocale::Russia)));
    QCOMPARE(TBTranslations::installedLanguage(), QStringLiteral("ru"));
    const QString russian = qtTrId(key.constData());
    QVERIFY(russian != english);
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    // A missing Russian text would come back as its key, which can differ from the English text
    // and pass the check before; needing a Cyrillic letter catches that.
    QVERIFY2(russian.contains(cyrillic), qPrintable(russian));
    QCOMPARE(conversions(russian), conversionList);
}

void TestTranslations::formatKeysTakeTheirArguments_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en") << "en" << QString() << QString();
    QTest::newRow("ru") << "ru" << QString() << QString();
}

void TestTranslations::formatKeysTakeTheirArguments() {
    QFETCH(QString, language);
    QVERIFY(TBTranslations::install(QLocale(language)));
    const bool en = language == QLatin1String("en");
    QCOMPARE(tbFormat("API Error", 5),
             en ? QStringLiteral("VK error 5") : QString::fromUtf8("Ошибка ВКонтакте 5"));
    // A text looked up by key is passed as an argument to another text, and the L makes the number
    // a long to match %li.
    QCOMPARE(tbFormat("API Error Code", tbText("ALERT_CONNECTION_OFF_UNKNOWN"), -1001L),
             en ? QStringLiteral("Connection error (code -1001)")
                : QString::fromUtf8("Ошибка соединения (код -1001)"));
    QVERIFY(tbFormat("UPDATE_TEXT", QStringLiteral("1.4")).contains(QStringLiteral("Tunebox 1.4")));
    const QString version = tbFormat("VERSION_TEXT", QStringLiteral("1.3"), QStringLiteral("1.2"));
    QVERIFY(version.indexOf(QStringLiteral("1.3")) < version.indexOf(QStringLiteral("1.2")));
    // 42.6 rounds to 43 with no decimals, and %% prints as one percent sign. The decimal sign
    // stays a point in Russian too.
    QCOMPARE(tbFormat("%.2f Mb [%.0f%%]", 3.14159f, 42.6),
             en ? QStringLiteral("3.14 MB [43%]") : QString::fromUtf8("3.14 МБ [43%]"));
    QCOMPARE(tbFormat("Pause %.2f Mb [%.0f%%]", 0.5, 0.0),
             en ? QStringLiteral("Paused 0.50 MB [0%]") : QString::fromUtf8("Пауза 0.50 МБ [0%]"));
    // The double nearest to 9.155 lies just below it, so two decimals give 9.15 and not 9.16.
    QCOMPARE(tbFormat("%.2f Mb", 9.155), en ? QStringLiteral("9.15 MB") : QString::fromUtf8("9.15 МБ"));
    QCOMPARE(tbFormat("In queue"), tbText("In queue"));
}

void TestTranslations::format_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("objects") << "%@: %@, %@" << QVariantList{"a", 2, 2.5} << "a: 2, 2.5";
    QTest::newRow("integer-valued real as object") << "%@" << QVariantList{3.0} << "3";
    QTest::newRow("bool as object") << "%@ %@" << QVariantList{true, false} << "1 0";
    QTest::newRow("reals") << "%.2f MB [%.0f%%]" << QVariantList{3.14159f, 42.6} << "3.14 MB [43%]";
    QTest::newRow("percent") << "100%%" << QVariantList{} << "100%";
    // A placeholder with no argument left prints nothing, which leaves two spaces between the
    // words.
    QTest::newRow("missing arguments") << "%@ and %li and %.2f" << QVariantList{"x"} << "x and  and ";
    QTest::newRow("extra arguments") << "%@" << QVariantList{"x", "y"} << "x";
    QTest::newRow("text for integer") << "%li" << QVariantList{"12"} << "12";
    QTest::newRow("garbage for integer") << "%li" << QVariantList{"abc"} << "0";
    // The fraction is cut off, not rounded: 9.7 gives 9.
    QTest::newRow("real for integer") << "%li" << QVariantList{9.7} << "9";
    QTest::newRow("text for real") << "%.1f" << QVariantList{"2.26"} << "2.3";
    // An argument that is present but holds no value prints (null), unlike a missing argument,
    // which prints nothing.
    QTest::newRow("absent object") << "%@" << QVariantList{QVariant()} << "(null)";
    // An unknown conversion stays as written and uses up no argument, so the a is still there for
    // %@.
    QTest::newRow("unknown conversion kept") << "%y %@" << QVariantList{"a"} << "%y a";
    QTest::newRow("trailing percent") << "50%" << QVariantList{} << "50%";
    // The format ends before a conversion letter follows the flag; what was read so far must come
    // out unchanged.
    QTest::newRow("trailing flags") << "5%0" << QVariantList{} << "5%0";
}

void TestTranslations::format() {
    QFETCH(QString, format);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(TBTranslations::format(format, arguments), expected);
}

void TestTranslations::languageChoice_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("language");
    // The language decides, not the country.
    QTest::newRow("russian") << QLocale(QLocale::Russian, QLocale::Ukraine) << "ru";
    QTest::newRow("english") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "en";
    QTest::newRow("german falls back to english") << QLocale(QLocale::German) << "en";
    QTest::newRow("C") << QLocale::c() << "en";
}

void TestTranslations::languageChoice() {
    QFETCH(QLocale, locale);
    QFETCH(QString, language);
    QVERIFY(TBTranslations::install(locale));
    QCOMPARE(TBTranslations::installedLanguage(), language);
    // Shows that a text was really loaded: a lookup that finds nothing returns the key, as the
    // check after uninstall confirms.
    QVERIFY(tbText("ALERT_CONNECTION_OFF") != QLatin1String("ALERT_CONNECTION_OFF"));
    TBTranslations::uninstall();
    QCOMPARE(tbText("ALERT_CONNECTION_OFF"), QStringLiteral("ALERT_CONNECTION_OFF"));
}

void TestTranslations::linkHelpListsPlaylists_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << "en";
    QTest::newRow("ru") << "ru";
}

// Every link the help on links shows is one the planner understands, and the
// playlist shapes are all among them.
void TestTranslations::linkHelpListsPlaylists() {
    QFETCH(QString, language);
    QVERIFY(TBTranslations::install(QLocale(language)));
    QCOMPARE(TBTranslations::installedLanguage(), language);
    const QString help = tbText("SUPPORTED_FORMATS");

    // The planner is told that the user is logged in and online, so neither state can keep a link
    // from being searched.
    TBSearchContext context;
    context.isUserLoggedIn = true;
    context.internetAvailable = true;
    context.linkMarker = QStringLiteral("vk.com/");
    // A link runs up to the next whitespace, so punctuation placed right after a link in the help
    // text would become part of it.
    static const QRegularExpression link(QStringLiteral("vk\\.com/\\S+"));
    QStringList playlists;
    int links = 0;
    for (const auto &match : link.globalMatch(help)) {
        ++links;
        const QString example = match.captured(0);
        const TBSearchPlan plan = TBSearchPlanner::plan(example, context);
        // Playlist and album links must yield a playlist_id. The rest must lead to a search,
        // except vk.com/pagename, whose plan is not checked though it counts as a link.
        if (example.contains(QLatin1String("playlist")) || example.contains(QLatin1String("music/"))) {
            QVERIFY2(plan.request.parameters.contains(QStringLiteral("playlist_id")), qPrintable(example));
            playlists << example;
        } else if (example != QLatin1String("vk.com/pagename")) {
            QVERIFY2(plan.outcome == TBSearchPlan::Outcome::Search, qPrintable(example));
        }
    }
    // A fixed count fails when the pattern stops matching, where the loop would pass without
    // checking anything. It has to change with the links in the help text.
    QCOMPARE(links, 11);
    // Tells whether a playlist link matches the pattern. The $ keeps the forms apart:
    // music/playlist/1_2_ab does not match the first pattern below, since _ab follows the second
    // number.
    const auto shown = [&playlists](const char *pattern) {
        return !playlists.filter(QRegularExpression(QLatin1String(pattern))).isEmpty();
    };
    QVERIFY(shown("music/playlist/-?\\d+_\\d+$"));
    QVERIFY(shown("music/playlist/-?\\d+_\\d+_\\w+$"));
    QVERIFY(shown("music/album/-?\\d+_\\d+_\\w+$"));
    QVERIFY(shown("audios\\d+\\?z=audio_playlist-?\\d+_\\d+$"));
    QVERIFY(shown("\\?z=audio_playlist-?\\d+_\\d+/\\w+$"));
}

void TestTranslations::countedTextsTakeTheLanguagesPlural_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en 1") << "en" << 1 << "1 track";
    QTest::newRow("en 0") << "en" << 0 << "0 tracks";
    QTest::newRow("en 2") << "en" << 2 << "2 tracks";
    QTest::newRow("en 21") << "en" << 21 << "21 tracks";
    // Russian has three forms, chosen by the last digits: 1 and 21 take the first, 3 and 24 the
    // second, 5 and 11 the third. 11 ends in 1 but does not take the first form.
    QTest::newRow("ru 1") << "ru" << 1 << QString::fromUtf8("1 трек");
    QTest::newRow("ru 3") << "ru" << 3 << QString::fromUtf8("3 трека");
    QTest::newRow("ru 5") << "ru" << 5 << QString::fromUtf8("5 треков");
    QTest::newRow("ru 11") << "ru" << 11 << QString::fromUtf8("11 треков");
    QTest::newRow("ru 21") << "ru" << 21 << QString::fromUtf8("21 трек");
    QTest::newRow("ru 24") << "ru" << 24 << QString::fromUtf8("24 трека");
}

// A count in a text agrees with its number in each language ("1 track", not
// "1 tracks"); the texts around a playlist's name keep their name in place.
void TestTranslations::countedTextsTakeTheLanguagesPlural() {
    QFETCH(QString, language);
    QFETCH(int, count);
    QFETCH(QString, expected);
    QVERIFY(TBTranslations::install(QLocale(language)));
    QCOMPARE(tbCount("PLAYLISTS_TRACK_COUNT", count), expected);
    for (const char *key :
         {"PLAYLISTS_TRACKS_ADDED", "PLAYLISTS_TRACKS_PUT_BACK", "PLAYLISTS_TRACKS_REMOVED"}) {
        // tbCount puts the number in and leaves the place for the name open; arg then fills it
        // with Mix.
        const QString text = tbCount(key, count).arg(QStringLiteral("Mix"));
        QVERIFY2(text.endsWith(expected), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Mix")), qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
