#pragma once

#include "search/TBSearchRequests.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QUrl;
class TBCookieJar;
class TBCoverCache;
class TBDesktopNotifications;
class TBDownloadQueue;
class TBFileRevealer;
class TBMprisService;
class TBNowPlayingCover;
class TBPlaybackEngine;
class TBPlayQueue;
class TBPlayQueueStore;
class TBPlayerController;
class TBPlaylists;
class TBProfile;
class TBReachability;
class TBScrobbleFollower;
class TBScrobbler;
class TBServices;
class TBSignIn;
class TBTrackCache;
class TBTrackNotifier;

// The application object: owns the logic subsystems (the shared services,
// sign-in and profile, search, downloads, the player and the cache of played
// tracks, the desktop's media controls, notifications and scrobbling) and
// wires them to one another. It makes no widget: the window composes the
// panes that show these subsystems and talks to them through here, and tests
// build it alone.
class TBApplication : public QObject {
    Q_OBJECT
public:
    // The engine is optional: tests pass a fake one; by default libmpv plays.
    explicit TBApplication(TBPlaybackEngine *engine = nullptr, QObject *parent = nullptr);
    ~TBApplication() override;

    // Start-up: the configuration, restored sorting and player state,
    // reachability and the first sign-in. Only the first call does anything.
    void startUp();
    bool isStarted() const { return m_started; }

    // The HTTP client, reachability and notices the subsystems share.
    TBServices *services() const { return m_services; }
    TBSignIn *signIn() const { return m_signIn; }
    // The search's requests and the result list they fill.
    TBSearchRequests *searchRequests() const { return m_search; }
    TBResultList *resultList() const { return m_search->resultList(); }
    TBDownloadQueue *downloadQueue() const { return m_downloads; }
    // The user's playlists and their edits; emptied at each sign-in and sign-out.
    TBPlaylists *playlists() const { return m_playlists; }
    // Album covers on disk (the playlists' pane shows them).
    TBCoverCache *coverCache() const { return m_covers; }
    TBPlayerController *playerController() const { return m_player; }
    // "Play next" and "Add to queue": what plays before the list goes on, kept across runs.
    TBPlayQueue *playQueue() const { return m_playQueue; }
    // The cache of played tracks, in the user's cache folder.
    TBTrackCache *trackCache() const { return m_trackCache.get(); }
    TBMprisService *mprisService() const { return m_mpris; }
    TBNowPlayingCover *nowPlayingCover() const { return m_nowPlayingCover; }
    // Scrobbling to Last.fm and ListenBrainz, fed by the player.
    TBScrobbler *scrobbler() const { return m_scrobbler; }
    TBDesktopNotifications *desktopNotifications() const { return m_notifications; }

    // Reachability changed: a sign-in follows when the network comes back.
    void setInternetAvailable(bool available);
    bool isUserLoggedIn() const;
    // Every track given is the signed-in user's own (removable from their music).
    bool areOwnTracks(const QList<TBAudioItemPtr> &tracks) const;
    QString username() const;
    QImage avatar() const;
    void logout();

    // Whether this results row holds the current track.
    bool isCurrentAudioRow(int row) const;
    // Opens the file manager on the file's folder with the file picked.
    void showFileInFolder(const QString &filePath);
    // A phrase or VK link handed in from outside the window (the command
    // line, a drop, the desktop's player controls): searched at once while
    // signed in, otherwise once the sign-in has finished, in place of my music.
    void searchFromOutside(const QString &phrase);

    // Stores volume, shuffle and broadcast at quit (and the track playing in
    // the play queue's history), then ends the broadcast,
    // waiting for VK's answer for quitBroadcastWait at most.
    void storePlayerState();
    static constexpr std::chrono::milliseconds quitBroadcastWait{3000};

Q_SIGNALS:
    // The sign-in finished, the session was renewed or it ended: emitted
    // before the searches that follow start, so that the window shows the
    // new state first.
    void signedIn();
    void sessionRenewed();
    void signedOut();
    // VK refused the token: a new sign-in starts right after this.
    void sessionExpired();
    // A search handed in from outside starts with this phrase.
    void outsideSearchStarted(const QString &phrase);
    // An address for the desktop to open: the page where the user allows
    // scrobbling, or a file's folder when no file manager shows the file.
    void urlOpeningRequested(const QUrl &url);
    // The desktop's media controls ask to quit or to bring the window up.
    void quitRequested();
    void raiseRequested();

private:
    void wireSearch();
    void wireAccount();
    void wirePlayer(TBPlaybackEngine *engine);
    void wireDesktop();
    TBSearchRequests::Session session() const;
    void onSignedIn();
    void onSessionRenewed();
    void onSignedOut();

    bool m_started = false;
    // Handed in before the sign-in had finished.
    QString m_pendingSearch;

    TBServices *m_services = nullptr;
    TBCookieJar *m_cookieJar = nullptr;
    TBSignIn *m_signIn = nullptr;
    TBFileRevealer *m_fileRevealer = nullptr;
    TBProfile *m_profile = nullptr;
    TBReachability *m_reachability = nullptr;
    TBSearchRequests *m_search = nullptr;
    TBDownloadQueue *m_downloads = nullptr;
    TBPlaylists *m_playlists = nullptr;
    TBPlayerController *m_player = nullptr;
    TBPlayQueue *m_playQueue = nullptr;
    TBPlayQueueStore *m_playQueueStore = nullptr;
    std::unique_ptr<TBTrackCache> m_trackCache;
    TBMprisService *m_mpris = nullptr;
    TBCoverCache *m_covers = nullptr;
    TBNowPlayingCover *m_nowPlayingCover = nullptr;
    TBDesktopNotifications *m_notifications = nullptr;
    TBTrackNotifier *m_trackNotifier = nullptr;
    TBScrobbler *m_scrobbler = nullptr;
    TBScrobbleFollower *m_scrobbleFollower = nullptr;
};
