/*
 * Checks how a typed phrase and a context turn into a plan: an outcome, a request with method,
 * parameters and message key, and a change to the search field. Two tables feed phrases through
 * TBSearchPlanner::plan() and compare the whole parameter map as one string, so an extra or
 * missing parameter fails as surely as a wrong value. The remaining tests vary the context, the
 * phrase length or the API version, and call ownerTrackList() directly. No request is sent; the
 * tests inspect just the returned values.
 */
#include "search/TBSearchPlanner.h"

#include <QTest>

namespace {

// The baseline context of the tests, returned by value so that each can alter its own copy. The
// two limits differ, 250 and 1200, so a request that takes the wrong one shows in its count. The
// API version is left at its default, which the expected strings show as 5.24.
TBSearchContext signedIn() {
    TBSearchContext context;
    context.isUserLoggedIn = true;
    context.internetAvailable = true;
    context.userId = QStringLiteral("42");
    context.accessToken = QStringLiteral("tok");
    context.autoComplete = 1;
    context.requestLimit = 250;
    context.myMusicLimit = 1200;
    context.linkMarker = QStringLiteral("vk.com/");
    return context;
}

// Parameters as "key=value" in key order, the order in which they are sent.
QString joined(const QMap<QString, QString> &parameters) {
    QStringList pairs;
    // QMap iterates in ascending key order, so the expected strings must list their keys sorted.
    // Values are joined raw, without percent-encoding, which is why "&" inside a phrase appears as
    // it was typed.
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        pairs << it.key() + u'=' + it.value();
    return pairs.join(u'&');
}

// Put in front of the other parameters because "access_token" sorts before "album_id",
// "auto_complete" and "count". The audio methods expect it; the wall and screen name rows have no
// token.
const QString kUser = QStringLiteral("access_token=tok&");

} // namespace

using Outcome = TBSearchPlan::Outcome;
using FieldChange = TBSearchPlan::FieldChange;
Q_DECLARE_METATYPE(TBSearchPlan::Outcome)
Q_DECLARE_METATYPE(TBSearchPlan::FieldChange)

class TestSearchPlanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void phrases_data();
    void phrases();
    void signedOutAndOffline();
    void resolvedOwner();
    void longAndOddPhrases();
    void playlistLinks_data();
    void playlistLinks();
    void configuredVersion();
};

// Each row gives the complete plan expected for one phrase. An empty fieldText goes with Keep and
// with clearing, but beside SetText it means that the field really is set to nothing.
void TestSearchPlanner::phrases_data() {
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("messageKey");
    QTest::addColumn<FieldChange>("fieldChange");
    QTest::addColumn<QString>("fieldText");

    // Owner 42 is the context's own user, and the count is myMusicLimit, not requestLimit.
    const QString myMusic = kUser + "count=1200&offset=0&owner_id=42&v=5.24";
    // The %1 takes the phrase. These keys all sort after "auto_complete", so rows put kUser and
    // "auto_complete=1&" in front to stay in key order.
    const QString search = "count=250&lyrics=0&offset=0&performer_only=0&q=%1&search_own=0&sort=0&v=5.24";
    const QString link = QStringLiteral("PROCESS_SEARCH_MESSAGE_LINK");

    QTest::newRow("empty is my music")
        << "" << Outcome::Search << "audio.get" << myMusic << "PROCESS_SEARCH_MESSAGE_MYMUSIC"
        << FieldChange::ClearTextAndPlaceholder << "";
    QTest::newRow("my music") << "%mymusic%" << Outcome::Search << "audio.get" << myMusic
                              << "PROCESS_SEARCH_MESSAGE_MYMUSIC" << FieldChange::ClearTextAndPlaceholder
                              << "";
    QTest::newRow("recommendations") << "%recommend%" << Outcome::Search << "audio.getRecommendations"
                                     << kUser + "count=250&offset=0&shuffle=0&v=5.24"
                                     << "PROCESS_SEARCH_MESSAGE_RECOMMEND"
                                     << FieldChange::ClearTextAndPlaceholder << "";
    // The leading space stops this from being the special phrase, so it is searched for. The
    // request keeps the text as typed, while the field shows "mymusic", without the space and
    // percent signs.
    QTest::newRow("special phrase is a whole text")
        << " %mymusic%" << Outcome::Search << "audio.search"
        << kUser + "auto_complete=1&" + search.arg(" %mymusic%") << "PROCESS_SEARCH_MESSAGE_OTHER"
        << FieldChange::SetText << "mymusic";
    // Taking out "&" and ":" from "rock & roll: live" would leave two spaces after "rock"; the
    // field text has one, so runs of blanks shrink too.
    QTest::newRow("free phrase sent unchanged, shown cleaned")
        << "rock & roll: live" << Outcome::Search << "audio.search"
        << kUser + "auto_complete=1&" + search.arg("rock & roll: live") << "PROCESS_SEARCH_MESSAGE_OTHER"
        << FieldChange::SetText << "rock roll live";
    // Nothing is left for the field, yet the raw phrase is still searched for. The choice of my
    // music depends on the phrase as typed, not on its cleaned form.
    QTest::newRow("only bad characters")
        << "&&?:/" << Outcome::Search << "audio.search" << kUser + "auto_complete=1&" + search.arg("&&?:/")
        << "PROCESS_SEARCH_MESSAGE_OTHER" << FieldChange::SetText << "";
    // The tab becomes a space in the field text while the \x01 stays; the request carries both
    // untouched.
    QTest::newRow("control characters")
        << "a\tb\x01" << Outcome::Search << "audio.search"
        << kUser + "auto_complete=1&" + search.arg("a\tb\x01") << "PROCESS_SEARCH_MESSAGE_OTHER"
        << FieldChange::SetText << "a b\x01";
    // The marker is "vk.com/" with its slash, so this text has no marker in it.
    QTest::newRow("domain without slash is a phrase")
        << "vk.com" << Outcome::Search << "audio.search" << kUser + "auto_complete=1&" + search.arg("vk.com")
        << "PROCESS_SEARCH_MESSAGE_OTHER" << FieldChange::SetText << "vk.com";

    // An underscore after the owner picks a single post: "wall-123_456" asks wall.getById for
    // -123_456, minus sign included.
    QTest::newRow("community post") << "https://vk.com/wall-123_456" << Outcome::Search << "wall.getById"
                                    << "copy_history_depth=2&extended=1&posts=-123_456&v=5.24" << link
                                    << FieldChange::Keep << "";
    // With no post number after the owner, the wall itself is asked for, with a count of 100 that
    // comes from neither context limit.
    QTest::newRow("whole wall") << "vk.com/wall77" << Outcome::Search << "wall.get"
                                << "count=100&offset=0&owner_id=77&v=5.24" << link << FieldChange::Keep << "";
    // The owner ends at the "?", so "77?own=1&z=2" gives 77.
    QTest::newRow("wall with query part")
        << "https://vk.com/wall77?own=1&z=2" << Outcome::Search << "wall.get"
        << "count=100&offset=0&owner_id=77&v=5.24" << link << FieldChange::Keep << "";
    // The post named in ?w= wins over the page in front of it, which would otherwise be a screen
    // name.
    QTest::newRow("post shown over a page")
        << "https://vk.com/durov?w=wall1_99" << Outcome::Search << "wall.getById"
        << "copy_history_depth=2&extended=1&posts=1_99&v=5.24" << link << FieldChange::Keep << "";
    QTest::newRow("?w= up to the next ?w=")
        << "vk.com/feed?w=wall-5_6?w=wall7_8" << Outcome::Search << "wall.getById"
        << "copy_history_depth=2&extended=1&posts=-5_6&v=5.24" << link << FieldChange::Keep << "";
    // Everything after the first marker belongs to the link, so the second address stays inside
    // the posts value instead of starting a link of its own.
    QTest::newRow("first marker counts")
        << "vk.com/wall1_2 vk.com/audios3" << Outcome::Search << "wall.getById"
        << "copy_history_depth=2&extended=1&posts=1_2 vk.com/audios3&v=5.24" << link << FieldChange::Keep
        << "";
    // Track lists of other owners also take myMusicLimit, 1200, as their count.
    QTest::newRow("track list") << "https://vk.com/audios5150" << Outcome::Search << "audio.get"
                                << kUser + "count=1200&offset=0&owner_id=5150&v=5.24" << link
                                << FieldChange::Keep << "";
    QTest::newRow("track list with query")
        << "vk.com/audios5150?section=all" << Outcome::Search << "audio.get"
        << kUser + "count=1200&offset=0&owner_id=5150&v=5.24" << link << FieldChange::Keep << "";
    QTest::newRow("album") << "https://vk.com/audios-30?album_id=812" << Outcome::Search << "audio.get"
                           << kUser + "album_id=812&count=1200&offset=0&owner_id=-30&v=5.24" << link
                           << FieldChange::Keep << "";
    // The friend's id replaces the owner in the path: 616 is sent and 5150 is dropped.
    QTest::newRow("friend") << "vk.com/audios5150?friend=616" << Outcome::Search << "audio.get"
                            << kUser + "count=1200&offset=0&owner_id=616&v=5.24" << link << FieldChange::Keep
                            << "";
    // The "?album_id=" after "audios" is enough to make this a track list. Both ids are sent empty
    // rather than left out, whereas a bare "audios" below is a screen name.
    QTest::newRow("album without owner")
        << "vk.com/audios?album_id=" << Outcome::Search << "audio.get"
        << kUser + "album_id=&count=1200&offset=0&owner_id=&v=5.24" << link << FieldChange::Keep << "";

    const QString resolve = QStringLiteral("screen_name=%1&v=5.24");
    QTest::newRow("screen name") << "https://vk.com/some.band" << Outcome::ResolveScreenName
                                 << "utils.resolveScreenName" << resolve.arg("some.band") << link
                                 << FieldChange::Keep << "";
    // Unlike wall and track list links, a screen name is not cut at the "?".
    QTest::newRow("screen name keeps its query")
        << "vk.com/club1?from=x" << Outcome::ResolveScreenName << "utils.resolveScreenName"
        << resolve.arg("club1?from=x") << link << FieldChange::Keep << "";
    // The wall prefix needs something after it; alone it is an ordinary screen name.
    QTest::newRow("rest exactly wall")
        << "vk.com/wall" << Outcome::ResolveScreenName << "utils.resolveScreenName" << resolve.arg("wall")
        << link << FieldChange::Keep << "";
    QTest::newRow("rest exactly audios")
        << "vk.com/audios" << Outcome::ResolveScreenName << "utils.resolveScreenName" << resolve.arg("audios")
        << link << FieldChange::Keep << "";
    QTest::newRow("prefix is case-sensitive")
        << "vk.com/Wall12" << Outcome::ResolveScreenName << "utils.resolveScreenName" << resolve.arg("Wall12")
        << link << FieldChange::Keep << "";

    // A link with nothing behind the marker gives an empty request and leaves the field alone,
    // unlike an empty phrase, which means my music.
    QTest::newRow("empty rest") << "https://vk.com/" << Outcome::NothingToFind << ""
                                << ""
                                << "" << FieldChange::Keep << "";
    QTest::newRow("blank rest") << "vk.com/  " << Outcome::NothingToFind << ""
                                << ""
                                << "" << FieldChange::Keep << "";
    // An empty ?w= value does not fall back to the "x" in front of it as a screen name.
    QTest::newRow("empty ?w=") << "vk.com/x?w=" << Outcome::NothingToFind << ""
                               << ""
                               << "" << FieldChange::Keep << "";
}

void TestSearchPlanner::phrases() {
    QFETCH(QString, phrase);
    QFETCH(Outcome, outcome);
    QFETCH(QString, method);
    QFETCH(QString, parameters);
    QFETCH(QString, messageKey);
    QFETCH(FieldChange, fieldChange);
    QFETCH(QString, fieldText);

    // One call yields both the request and the field change, so each row checks the two together.
    const TBSearchPlan plan = TBSearchPlanner::plan(phrase, signedIn());
    QCOMPARE(plan.outcome, outcome);
    QCOMPARE(plan.request.method, method);
    QCOMPARE(joined(plan.request.parameters), parameters);
    QCOMPARE(plan.request.messageKey, messageKey);
    QCOMPARE(plan.fieldChange, fieldChange);
    QCOMPARE(plan.fieldText, fieldText);
}

void TestSearchPlanner::signedOutAndOffline() {
    TBSearchContext context = signedIn();
    // Both conditions fail at once here, so the outcome shows which of them is tested first.
    context.isUserLoggedIn = false;
    context.internetAvailable = false;
    // Sign-in is checked before reachability.
    QCOMPARE(TBSearchPlanner::plan(QStringLiteral("abc"), context).outcome, Outcome::NotLoggedIn);
    context.isUserLoggedIn = true;
    const TBSearchPlan offline = TBSearchPlanner::plan(QStringLiteral("abc"), context);
    QCOMPARE(offline.outcome, Outcome::Offline);
    // An offline plan carries no method, so there is no request in it to send by mistake.
    QVERIFY(offline.request.method.isEmpty());

    // The corrector setting travels as its integer.
    context = signedIn();
    // The parameter must be present as "0". Were it left out, value() would return an empty string
    // and the comparison would fail.
    context.autoComplete = 0;
    QCOMPARE(TBSearchPlanner::plan(QStringLiteral("abc"), context).request.parameters.value("auto_complete"),
             QStringLiteral("0"));
}

// Builds a track list request straight from an owner id, without a phrase. It has the same form
// and message key as the plan for an "audios" link, negative ids included.
void TestSearchPlanner::resolvedOwner() {
    const TBSearchRequest request = TBSearchPlanner::ownerTrackList(QStringLiteral("-77"), signedIn());
    QCOMPARE(request.method, QStringLiteral("audio.get"));
    QCOMPARE(joined(request.parameters), kUser + "count=1200&offset=0&owner_id=-77&v=5.24");
    QCOMPARE(request.messageKey, QStringLiteral("PROCESS_SEARCH_MESSAGE_LINK"));
}

void TestSearchPlanner::longAndOddPhrases() {
    // Letters outside ASCII pass the field cleaning unchanged, and neither the request nor the
    // field text is cut at 10,000 characters.
    const QString longPhrase(10000, u'ы');
    const TBSearchPlan plan = TBSearchPlanner::plan(longPhrase, signedIn());
    QCOMPARE(plan.outcome, Outcome::Search);
    QCOMPARE(plan.request.parameters.value("q"), longPhrase);
    QCOMPARE(plan.fieldText, longPhrase);

    // A 10,000-character screen name is passed on whole; VK decides.
    const QString longName = QStringLiteral("vk.com/") + QString(10000, u'a');
    const TBSearchPlan link = TBSearchPlanner::plan(longName, signedIn());
    QCOMPARE(link.outcome, Outcome::ResolveScreenName);
    QCOMPARE(link.request.parameters.value("screen_name").size(), 10000);

    // Without a configured marker nothing is a link.
    TBSearchContext context = signedIn();
    // QString finds an empty string at position 0 of any text, so a plain search for the marker
    // would turn each phrase into a link. The planner has to treat an empty marker as no marker.
    context.linkMarker.clear();
    QCOMPARE(TBSearchPlanner::plan(QStringLiteral("vk.com/wall1"), context).request.method,
             QStringLiteral("audio.search"));
}

// Covers both ways a link names a playlist, in the path and in the z parameter, followed by near
// misses that must fall through to the other link rules.
void TestSearchPlanner::playlistLinks_data() {
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("parameters");

    // audio.get of a playlist, with or without its key.
    const auto playlist = [](const QString &owner, const QString &id, const QString &key = {}) {
        // "access_key" sorts before "access_token", so the key goes in front of kUser;
        // "playlist_id" falls between "owner_id" and "v". Without a key the parameter is left out,
        // not sent empty.
        return (key.isEmpty() ? QString() : "access_key=" + key + '&') + kUser +
               "count=1200&offset=0&owner_id=" + owner + "&playlist_id=" + id + "&v=5.24";
    };
    const QString audioGet = QStringLiteral("audio.get");
    const QString resolve = QStringLiteral("utils.resolveScreenName");

    QTest::newRow("playlist path") << "https://vk.com/music/playlist/-2000_7" << audioGet
                                   << playlist("-2000", "7");
    QTest::newRow("playlist path with key")
        << "https://vk.com/music/playlist/1001_3_abc123" << audioGet << playlist("1001", "3", "abc123");
    // An album path gives the same kind of request as a playlist path; the word itself is not
    // sent.
    QTest::newRow("album path with key")
        << "vk.com/music/album/-2000_9_k3y" << audioGet << playlist("-2000", "9", "k3y");
    // The query part is cut off before the key is read, so the key is "k3y" and not
    // "k3y?from=search".
    QTest::newRow("path with query part")
        << "vk.com/music/playlist/-2000_7_k3y?from=search" << audioGet << playlist("-2000", "7", "k3y");
    // The first two underscores separate owner and id, and the rest is the key: "5_6_a_b" gives 5,
    // 6 and "a_b".
    QTest::newRow("key keeps its underscores")
        << "vk.com/music/playlist/5_6_a_b" << audioGet << playlist("5", "6", "a_b");
    QTest::newRow("z wins over the page's owner")
        << "https://vk.com/audios1001?z=audio_playlist-2000_7" << audioGet << playlist("-2000", "7");
    // In the z form a slash, not an underscore, separates the key from the id.
    QTest::newRow("z with key") << "vk.com/audio?z=audio_playlist1001_3/abc123" << audioGet
                                << playlist("1001", "3", "abc123");
    // The %2F has to be decoded before the value is split, or the key would stay stuck to the id
    // and "7%2Fk3y" would not be a number.
    QTest::newRow("z after another parameter, slash encoded")
        << "https://vk.com/audio?section=playlists&z=audio_playlist-2000_7%2Fk3y" << audioGet
        << playlist("-2000", "7", "k3y");
    // The z value ends at the next "&", and the w parameter behind it does not turn the link into
    // a wall post.
    QTest::newRow("lower-case escape") << "vk.com/audio?z=audio_playlist-2000_7%2fk3y&w=wall1_2" << audioGet
                                       << playlist("-2000", "7", "k3y");
    // The playlist is looked for before the wall rule, which would match this path as well.
    QTest::newRow("z over a wall") << "vk.com/wall-2000?z=audio_playlist-2000_7" << audioGet
                                   << playlist("-2000", "7");

    // Not playlists: today's rules decide.
    QTest::newRow("z not a playlist keeps the track list")
        << "vk.com/audios1001?z=photo1_2" << audioGet << kUser + "count=1200&offset=0&owner_id=1001&v=5.24";
    QTest::newRow("z not a playlist keeps the post") << "vk.com/wall-1_2?z=photo1_2"
                                                     << "wall.getById"
                                                     << "copy_history_depth=2&extended=1&posts=-1_2&v=5.24";
    // The owner "x" is not a number, so z is ignored as a whole and the path's owner 1001 counts.
    QTest::newRow("z with a bad owner keeps the track list")
        << "vk.com/audios1001?z=audio_playlistx_7" << audioGet
        << kUser + "count=1200&offset=0&owner_id=1001&v=5.24";
    QTest::newRow("z= without a value") << "vk.com/audio?z=" << resolve << "screen_name=audio?z=&v=5.24";
    // The parameter name must match in full; a search for "z=" anywhere in the query would wrongly
    // hit "xz=".
    QTest::newRow("only a key named z counts")
        << "vk.com/audio?xz=audio_playlist1_2" << resolve << "screen_name=audio?xz=audio_playlist1_2&v=5.24";
    // With no "?" there is no query part, so this "z=" is merely the start of a screen name.
    QTest::newRow("z outside the query part")
        << "vk.com/z=audio_playlist1_2" << resolve << "screen_name=z=audio_playlist1_2&v=5.24";

    // Numbers are checked: what is not a playlist is a screen name.
    for (const char *rest :
         {"music/playlist/abc_7", "music/playlist/-2000_x", "music/playlist/-2000_-7", "music/playlist/-2000",
          "music/playlist/-_7", "music/playlist/_7", "music/playlist/-2000_", "music/playlist/-2000_7_",
          "music/playlist/ 1_2", "music/playlist/", "music/album/1_2x", "Music/playlist/1_2"}) {
        // The rest must arrive whole and unaltered as the screen name. The list covers a missing
        // or non-numeric owner or id, a negative id, an empty key after a last underscore, a blank
        // before the owner, which Qt's own number parsing would skip, and a capital in the path.
        QTest::newRow(rest) << QStringLiteral("vk.com/") + rest << resolve
                            << QStringLiteral("screen_name=%1&v=5.24").arg(rest);
    }
}

void TestSearchPlanner::playlistLinks() {
    QFETCH(QString, phrase);
    QFETCH(QString, method);
    QFETCH(QString, parameters);

    // This table has no outcome column; the comparison below derives it from the method, since
    // utils.resolveScreenName goes with ResolveScreenName and audio.get and wall.getById go with
    // Search.
    const TBSearchPlan plan = TBSearchPlanner::plan(phrase, signedIn());
    QCOMPARE(plan.outcome,
             method == u"utils.resolveScreenName" ? Outcome::ResolveScreenName : Outcome::Search);
    QCOMPARE(plan.request.method, method);
    QCOMPARE(joined(plan.request.parameters), parameters);
    // Even a malformed playlist link is still a link, so the message and the untouched field are
    // the same for every row.
    QCOMPARE(plan.request.messageKey, QStringLiteral("PROCESS_SEARCH_MESSAGE_LINK"));
    QCOMPARE(plan.fieldChange, FieldChange::Keep);
}

void TestSearchPlanner::configuredVersion() {
    TBSearchContext context = signedIn();
    // Replaces the default that the other tests see as 5.24.
    context.apiVersion = QStringLiteral("5.131");
    // One phrase for each kind of request: my music, recommendations, free search, whole wall,
    // single post, track list, playlist and screen name. A new kind of request needs a phrase
    // here, or a version fixed in its code would go unnoticed.
    for (const char *phrase : {"", "%recommend%", "rock", "vk.com/wall-1", "vk.com/wall-1_2",
                               "vk.com/audios1", "vk.com/music/playlist/1_2_k", "vk.com/somebody"}) {
        const TBSearchPlan plan = TBSearchPlanner::plan(QString::fromUtf8(phrase), context);
        QCOMPARE(plan.request.parameters.value(QStringLiteral("v")), QStringLiteral("5.131"));
    }
    // This entry point takes no phrase, so the loop above does not reach it.
    QCOMPARE(TBSearchPlanner::ownerTrackList(QStringLiteral("1"), context).parameters.value("v"),
             QStringLiteral("5.131"));
}

// No QCoreApplication is created; the planner is exercised as plain function calls that get their
// state from the context.
QTEST_APPLESS_MAIN(TestSearchPlanner)
#include "tst_searchplanner.moc"
