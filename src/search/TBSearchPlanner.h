#pragma once

#include <QMap>
#include <QString>

#include <optional>

// What the planner needs to know about the moment of the search.
struct TBSearchContext {
    bool isUserLoggedIn = false;
    bool internetAvailable = false;
    QString userId;
    QString accessToken;
    // "Corrector for search request" read as an integer (1 or 0).
    int autoComplete = 1;
    qint64 requestLimit = 300;
    qint64 myMusicLimit = 300;
    // The VK web site's bare domain followed by a slash, e.g. "vk.com/".
    QString linkMarker;
    // The "v" parameter of every request.
    QString apiVersion = QStringLiteral("5.24");
};

// A playlist named in a link: owner and id as written, and its access key
// (empty when the link gives none).
struct TBPlaylistRef {
    QString ownerId;
    QString playlistId;
    QString accessKey;
};

// One VK call: the method name (e.g. "audio.get"), its parameters as texts and
// the string-table key of the progress message shown while it runs.
struct TBSearchRequest {
    QString method;
    QMap<QString, QString> parameters;
    QString messageKey;
};

// A phrase turned into what the search should do next.
struct TBSearchPlan {
    enum class Outcome {
        NotLoggedIn,       // nothing is sent; the signed-out banner is shown
        Offline,           // nothing is sent; the offline error is reported
        Search,            // `request` goes to startSearchMethod
        ResolveScreenName, // `request` is utils.resolveScreenName; the track list follows
        NothingToFind,     // a link with nothing after the marker: nothing is sent
    };
    enum class FieldChange {
        Keep,                    // the search field is left as it is
        ClearTextAndPlaceholder, // text and placeholder both become ""
        SetText,                 // text becomes `fieldText`
    };

    Outcome outcome = Outcome::NotLoggedIn;
    TBSearchRequest request;
    FieldChange fieldChange = FieldChange::Keep;
    QString fieldText;
};

// Turns a typed phrase or a pasted VK link into exactly one VK request. Pure:
// it keeps no state and touches no widget.
//
// Special phrases: "%mymusic%" (also the empty phrase) and "%recommend%". A
// phrase containing the link marker is a link, whose rest (the text after the
// first marker) names a playlist, a wall, a wall post, a track list, an album,
// a friend's list or, failing all of these, a screen name that must be
// resolved first.
//
// Playlists come in two shapes: a path, "music/playlist/OWNER_ID" or
// "music/album/OWNER_ID", with "_KEY" after it when the playlist needs an
// access key; and a "z" query value "audio_playlistOWNER_ID" with "/KEY"
// after it, on any page ("audios1?z=...", "audio?section=playlists&z=...").
// The "z" value wins over the page it is opened on. A value that is not a
// playlist, or whose owner or id is not an integer, leaves the link to the
// other rules.
class TBSearchPlanner {
public:
    static inline const QString kMyMusicPhrase = QStringLiteral("%mymusic%");
    static inline const QString kRecommendPhrase = QStringLiteral("%recommend%");

    static TBSearchPlan plan(const QString &phrase, const TBSearchContext &context);

    // The track list of an owner whose screen name has been resolved.
    static TBSearchRequest ownerTrackList(const QString &ownerId, const TBSearchContext &context);

    // The request for the rest of a link (the text after the marker); the
    // outcome is Search, ResolveScreenName or NothingToFind.
    static TBSearchPlan planLink(const QString &rest, const TBSearchContext &context);

    // The playlist a link's rest names, if it names one.
    static std::optional<TBPlaylistRef> playlistInLink(const QString &rest);
};
