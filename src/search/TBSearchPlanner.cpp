/*
 * Decides what a search phrase means and describes the VK request for it, without sending
 * anything. plan() tests sign-in, then connectivity, then the two special phrases, then the link
 * marker; a phrase without the marker becomes an audio.search, and the text after a marker goes to
 * planLink(). There the shapes are tried from playlist to wall to track list, with a screen name
 * as the last resort, so the order of the tests decides which one wins. Requests are built by
 * userRequest(), which adds the access token, or by publicRequest(), which does not.
 */
#include "search/TBSearchPlanner.h"

#include "core/TBTextCleaner.h"

#include <QUrl>

#include <algorithm>

namespace {

// messageText() in TBSearchRequests.cpp compares these keys letter by letter, and a key it does
// not recognise gets the link message. A key renamed here has to be renamed there too.
const QString kMessageMyMusic = QStringLiteral("PROCESS_SEARCH_MESSAGE_MYMUSIC");
const QString kMessageRecommend = QStringLiteral("PROCESS_SEARCH_MESSAGE_RECOMMEND");
const QString kMessageOther = QStringLiteral("PROCESS_SEARCH_MESSAGE_OTHER");
const QString kMessageLink = QStringLiteral("PROCESS_SEARCH_MESSAGE_LINK");

// Counts posts, not tracks, so it is independent of the two track limits in the context.
const QString kWallPostsCount = QStringLiteral("100");

// The text before the first `separator`, or all of it.
QString cutBefore(const QString &text, QStringView separator) {
    // The separator goes as well: "-1_2?reply=3" cut at "?" gives "-1_2". A text that begins with
    // the separator gives an empty one.
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? text : text.left(at);
}

// The text after the first `separator`; `found` tells whether there was one.
QString after(const QString &text, QStringView separator, bool *found) {
    // An empty result can mean that there is no separator or that nothing follows it, and `found`
    // tells the two apart. It is written on every call, so the pointer must not be null.
    const qsizetype at = text.indexOf(separator);
    *found = at >= 0;
    return at < 0 ? QString() : text.mid(at + separator.size());
}

TBSearchRequest userRequest(const QString &method, QMap<QString, QString> parameters,
                            const QString &messageKey, const TBSearchContext &context) {
    // insert() replaces a value already stored under the same name, so the version and token of
    // the context win over any the caller put in.
    parameters.insert(QStringLiteral("v"), context.apiVersion);
    parameters.insert(QStringLiteral("access_token"), context.accessToken);
    return {method, std::move(parameters), messageKey};
}

TBSearchRequest publicRequest(const QString &method, QMap<QString, QString> parameters,
                              const TBSearchContext &context) {
    // The token is left out here, so wall requests and screen name lookups go out without the
    // user's session.
    parameters.insert(QStringLiteral("v"), context.apiVersion);
    return {method, std::move(parameters), kMessageLink};
}

TBSearchPlan searchPlan(TBSearchRequest request,
                        TBSearchPlan::FieldChange change = TBSearchPlan::FieldChange::Keep,
                        const QString &fieldText = {}) {
    // planLink() relies on the default Keep, which leaves a pasted link in the search field while
    // its tracks are listed.
    TBSearchPlan plan;
    plan.outcome = TBSearchPlan::Outcome::Search;
    plan.request = std::move(request);
    plan.fieldChange = change;
    plan.fieldText = fieldText;
    return plan;
}

// "-12", "7": an optional minus and at least one digit, nothing else.
bool isInteger(QStringView text, bool allowMinus) {
    // One minus at most is taken off, so "--1" fails on its second minus and a lone "-" fails as
    // empty. The length is not limited: ids stay texts and are not converted to numbers.
    if (allowMinus && text.startsWith(u'-'))
        text = text.mid(1);
    if (text.isEmpty())
        return false;
    // The comparison is with ASCII digits on purpose; QChar::isDigit() would also accept the
    // digits of other scripts.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The playlist named by "OWNER_ID" followed by `keySeparator` and an access
// key, or by "OWNER_ID" alone; nullopt when the owner or the id is not an
// integer or a separator is left without a key.
std::optional<TBPlaylistRef> playlistRef(const QString &text, QChar keySeparator) {
    // The first underscore ends the owner, even where the key separator is an underscore too.
    // "-12_34_ab" gives the owner "-12" and the remainder "34_ab", which is then split into the id
    // "34" and the key "ab".
    const qsizetype underscore = text.indexOf(u'_');
    if (underscore < 0)
        return std::nullopt;
    const QString owner = text.left(underscore);
    QString id = text.mid(underscore + 1);
    QString accessKey;
    const qsizetype separator = id.indexOf(keySeparator);
    // Only the first separator counts, so a key may contain more of them: "1_2_a_b" has the key
    // "a_b". "1_2_" ends in a separator without a key and is refused.
    if (separator >= 0) {
        accessKey = id.mid(separator + 1);
        id.truncate(separator);
        if (accessKey.isEmpty())
            return std::nullopt;
    }
    // Only the owner may be negative, as VK gives communities negative ids. This test also refuses
    // an empty owner or id, such as in "_5" or "5_".
    if (!isInteger(owner, true) || !isInteger(id, false))
        return std::nullopt;
    return TBPlaylistRef{owner, id, accessKey};
}

} // namespace

std::optional<TBPlaylistRef> TBSearchPlanner::playlistInLink(const QString &rest) {
    // "music/playlist/OWNER_ID[_KEY]" and "music/album/OWNER_ID[_KEY]".
    for (const QLatin1String path : {QLatin1String("music/playlist/"), QLatin1String("music/album/")}) {
        // The query is cut off before the ids are read, otherwise "music/album/-1_2?x=1" would
        // have the id "2?x=1" and fail the integer test.
        if (rest.startsWith(path))
            return playlistRef(cutBefore(rest.mid(path.size()), u"?"), u'_');
    }
    // A playlist opened over a page: "...?z=audio_playlistOWNER_ID[/KEY]",
    // the value possibly percent-encoded ("%2F" for the slash).
    const qsizetype query = rest.indexOf(u'?');
    if (query < 0)
        return std::nullopt;
    // The pairs are views into `rest`, which outlives the loop, so nothing is copied until a value
    // is decoded.
    const QList<QStringView> pairs = QStringView(rest).mid(query + 1).split(u'&');
    for (const QStringView pair : pairs) {
        if (!pair.startsWith(u"z="))
            continue;
        // Decoding comes after the split, so an encoded "&" inside a value cannot break the pair
        // apart. "z=audio_playlist-1_2%2Fab" becomes "audio_playlist-1_2/ab", which yields owner
        // "-1", id "2" and key "ab".
        const QString value = QUrl::fromPercentEncoding(pair.mid(2).toUtf8());
        const QLatin1String kind("audio_playlist");
        // The first "z" pair settles the matter: if it shows something other than a playlist,
        // later pairs are not looked at.
        if (!value.startsWith(kind))
            return std::nullopt;
        return playlistRef(value.mid(kind.size()), u'/');
    }
    return std::nullopt;
}

// Serves both the user's own list and a resolved owner's list. It sets the link message, which
// plan() replaces for the own list.
TBSearchRequest TBSearchPlanner::ownerTrackList(const QString &ownerId, const TBSearchContext &context) {
    return userRequest(QStringLiteral("audio.get"),
                       {{QStringLiteral("owner_id"), ownerId},
                        {QStringLiteral("offset"), QStringLiteral("0")},
                        {QStringLiteral("count"), QString::number(context.myMusicLimit)}},
                       kMessageLink, context);
}

TBSearchPlan TBSearchPlanner::planLink(const QString &linkRest, const TBSearchContext &context) {
    // A copy, because a wall post opened over a page replaces the text that the later tests look
    // at.
    QString rest = linkRest;

    // Has to come before the "audios" test: "audios1?z=audio_playlist1_2" would otherwise list all
    // of owner 1's tracks instead of playlist 2.
    if (const std::optional<TBPlaylistRef> playlist = playlistInLink(rest)) {
        QMap<QString, QString> parameters{{QStringLiteral("owner_id"), playlist->ownerId},
                                          {QStringLiteral("playlist_id"), playlist->playlistId},
                                          {QStringLiteral("offset"), QStringLiteral("0")},
                                          {QStringLiteral("count"), QString::number(context.myMusicLimit)}};
        // The parameter is left out, not sent empty, when the link gives no key.
        if (!playlist->accessKey.isEmpty())
            parameters.insert(QStringLiteral("access_key"), playlist->accessKey);
        return searchPlan(
            userRequest(QStringLiteral("audio.get"), std::move(parameters), kMessageLink, context));
    }

    // A wall post opened over another page: "...?w=wall-1_2".
    bool found = false;
    // "club1?w=wall-1_2" leaves "wall-1_2", which then runs through the tests below like a direct
    // link. The second cut drops a repeated "?w=" and what follows it.
    const QString shown = after(rest, u"?w=", &found);
    if (found)
        rest = cutBefore(shown, u"?w=");

    // The length test lets a bare "wall" fall through to the screen name. An underscore marks a
    // single post: "wall-1_2" asks wall.getById for "-1_2", while "wall-1" asks wall.get for owner
    // "-1".
    if (rest.size() > 4 && rest.startsWith(QLatin1String("wall"))) {
        const QString id = cutBefore(rest.mid(4), u"?");
        if (id.contains(u'_')) {
            return searchPlan(publicRequest(QStringLiteral("wall.getById"),
                                            {{QStringLiteral("posts"), id},
                                             {QStringLiteral("extended"), QStringLiteral("1")},
                                             {QStringLiteral("copy_history_depth"), QStringLiteral("2")}},
                                            context));
        }
        return searchPlan(publicRequest(QStringLiteral("wall.get"),
                                        {{QStringLiteral("owner_id"), id},
                                         {QStringLiteral("offset"), QStringLiteral("0")},
                                         {QStringLiteral("count"), kWallPostsCount}},
                                        context));
    }

    // As with walls, a bare "audios" is left to the screen name lookup.
    if (rest.size() > 6 && rest.startsWith(QLatin1String("audios"))) {
        const QString tail = rest.mid(6);
        bool isFriend = false;
        const QString friendId = after(tail, u"?friend=", &isFriend);
        // A friend's id replaces the page's owner: "audios5?friend=7" lists owner 7.
        // "audios5?album_id=9" keeps owner 5 and adds album 9 below.
        const QString owner = isFriend ? friendId : cutBefore(tail, u"?");
        bool isAlbum = false;
        const QString album = after(tail, u"?album_id=", &isAlbum);
        QMap<QString, QString> parameters{{QStringLiteral("owner_id"), owner},
                                          {QStringLiteral("offset"), QStringLiteral("0")},
                                          {QStringLiteral("count"), QString::number(context.myMusicLimit)}};
        if (isAlbum)
            parameters.insert(QStringLiteral("album_id"), album);
        return searchPlan(
            userRequest(QStringLiteral("audio.get"), std::move(parameters), kMessageLink, context));
    }

    // Nothing after the marker names no page: resolving it would list the
    // tracks of whatever owner VK falls back to.
    if (rest.trimmed().isEmpty()) {
        TBSearchPlan plan;
        plan.outcome = TBSearchPlan::Outcome::NothingToFind;
        return plan;
    }

    TBSearchPlan plan;
    // This request only finds the owner's id. TBSearchRequests::resolveScreenName() sends it and
    // then asks for the track list through ownerTrackList().
    plan.outcome = TBSearchPlan::Outcome::ResolveScreenName;
    plan.request = publicRequest(QStringLiteral("utils.resolveScreenName"),
                                 {{QStringLiteral("screen_name"), rest}}, context);
    return plan;
}

TBSearchPlan TBSearchPlanner::plan(const QString &phrase, const TBSearchContext &context) {
    TBSearchPlan plan;
    // Sign-in is tested first, so a user who is both signed out and offline gets the signed-out
    // outcome. Both tests come before the phrase is read, so every plan made below has a signed-in
    // user.
    if (!context.isUserLoggedIn) {
        plan.outcome = TBSearchPlan::Outcome::NotLoggedIn;
        return plan;
    }
    if (!context.internetAvailable) {
        plan.outcome = TBSearchPlan::Outcome::Offline;
        return plan;
    }

    // Only a truly empty phrase stands for the own list; one made of spaces is searched for as
    // typed.
    const QString text = phrase.isEmpty() ? kMyMusicPhrase : phrase;

    if (text == kMyMusicPhrase) {
        TBSearchRequest request = ownerTrackList(context.userId, context);
        // The own list differs from a resolved owner's list only by its message.
        request.messageKey = kMessageMyMusic;
        return searchPlan(std::move(request), TBSearchPlan::FieldChange::ClearTextAndPlaceholder);
    }
    if (text == kRecommendPhrase) {
        return searchPlan(userRequest(QStringLiteral("audio.getRecommendations"),
                                      {{QStringLiteral("shuffle"), QStringLiteral("0")},
                                       {QStringLiteral("offset"), QStringLiteral("0")},
                                       {QStringLiteral("count"), QString::number(context.requestLimit)}},
                                      kMessageRecommend, context),
                          TBSearchPlan::FieldChange::ClearTextAndPlaceholder);
    }

    // indexOf() finds an empty string at position 0, so without this test an empty marker would
    // turn every phrase into a link.
    const qsizetype marker = context.linkMarker.isEmpty() ? -1 : text.indexOf(context.linkMarker);
    if (marker < 0) {
        // The query carries the phrase as typed; only the text put back in the field passes
        // through clearBadUrlSymbols().
        return searchPlan(
            userRequest(QStringLiteral("audio.search"),
                        {{QStringLiteral("q"), text},
                         {QStringLiteral("auto_complete"), QString::number(context.autoComplete)},
                         {QStringLiteral("lyrics"), QStringLiteral("0")},
                         {QStringLiteral("performer_only"), QStringLiteral("0")},
                         {QStringLiteral("sort"), QStringLiteral("0")},
                         {QStringLiteral("search_own"), QStringLiteral("0")},
                         {QStringLiteral("offset"), QStringLiteral("0")},
                         {QStringLiteral("count"), QString::number(context.requestLimit)}},
                        kMessageOther, context),
            TBSearchPlan::FieldChange::SetText, TBTextCleaner::clearBadUrlSymbols(text));
    }

    return planLink(text.mid(marker + context.linkMarker.size()), context);
}
