/*
 * Creates the program's subsystems, connects them and carries sign-in events between them. The
 * constructor builds the services, search, downloads and account first, then four wiring steps
 * join them and add the player and the desktop parts; startUp() later applies the configuration
 * and signs in. Subsystems ask for the session through callbacks, so a renewed token reaches them
 * without rewiring. The sign-in handlers clear, repeat or start searches, and a search that
 * arrives too early waits in m_pendingSearch.
 */
#include "application/TBApplication.h"

#include "account/TBCookieJar.h"
#include "account/TBProfile.h"
#include "account/TBSignIn.h"
#include "core/TBAudioItem.h"
#include "core/TBConfiguration.h"
#include "core/TBDownloadsDirectory.h"
#include "core/TBLiveSetting.h"
#include "core/TBNetworkManager.h"
#include "core/TBServices.h"
#include "core/TBSettingValue.h"
#include "core/TBSettings.h"
#include "downloads/TBDownloadQueue.h"
#include "downloads/TBTrackCache.h"
#include "platform/TBDesktopNotifications.h"
#include "platform/TBFileRevealer.h"
#include "platform/TBMprisService.h"
#include "platform/TBReachability.h"
#include "platform/TBTrackNotifier.h"
#include "player/TBMpvEngine.h"
#include "player/TBNowPlayingCover.h"
#include "player/TBPlayQueue.h"
#include "player/TBPlayQueueStore.h"
#include "player/TBPlayerController.h"
#include "scrobble/TBScrobbleFollower.h"
#include "scrobble/TBScrobbleJournal.h"
#include "scrobble/TBScrobbler.h"
#include "search/TBCoverCache.h"
#include "search/TBPlaylists.h"
#include "search/TBResultList.h"

#include <QDBusConnection>
#include <QUrl>

#include <algorithm>
#include <utility>

TBApplication::TBApplication(TBPlaybackEngine *engine, QObject *parent) : QObject(parent) {
    // Offline until the reachability watcher says otherwise.
    m_services = new TBServices(QUrl(), this);
    m_services->setInternetAvailable(false);
    m_search = new TBSearchRequests(m_services, this);
    m_playlists = new TBPlaylists(m_services, this);
    m_downloads = new TBDownloadQueue(m_services, this);
    // Passed as a function and not as a path, so the folder can be looked up when needed instead
    // of being fixed at start.
    m_downloads->setDownloadsDirectory([] { return downloadsDirectory().toLocalFile(); });
    m_downloads->setMissingFolderCheck(&missingDownloadsFolder);
    m_fileRevealer = new TBFileRevealer(this);
    // Opening a folder is passed on as a signal; whoever listens to urlOpeningRequested does it.
    m_fileRevealer->setFolderOpener([this](const QUrl &folder) { Q_EMIT urlOpeningRequested(folder); });
    m_profile = new TBProfile(m_services, this);
    m_reachability = new TBReachability(this);
    m_cookieJar = new TBCookieJar(TBCookieJar::defaultFilePath());
    m_signIn = new TBSignIn(m_services, m_cookieJar, this);

    // The order matters: wirePlayer() uses the result list and the queue, and wireDesktop() uses
    // m_player and m_mpris, which wirePlayer() makes.
    wireSearch();
    wireAccount();
    wirePlayer(engine);
    wireDesktop();
    // Children go in the order they were added: the services (and with them
    // the HTTP client, whose replies the transfers hold) go last.
    m_services->setParent(nullptr);
    // Setting the parent it already has would change nothing, hence the step through null: it
    // moves the services from the first child to the last.
    m_services->setParent(this);
}

// The body runs while the child objects still exist; QObject deletes them afterwards, in its own
// destructor.
TBApplication::~TBApplication() {
    // Transfers and API calls must not call back into subsystems being torn down.
    m_services->networkManager()->cancelAll();
}

void TBApplication::wireSearch() {
    m_search->setDownloads(m_downloads);
    m_search->resultList()->setDownloads(m_downloads);
    // The session is read at the time of the call, so nothing has to be handed out again after a
    // sign-in or a renewal.
    m_search->setSessionProvider([this] { return session(); });
    m_search->setLinkMarker(TBConfiguration::shared().vkDomain() + QLatin1Char('/'));
    // TBPlaylists has a session type of its own, without the signed-in flag. Signed out, it gets
    // the values session() leaves unset.
    m_playlists->setSessionProvider([this] {
        const TBSearchRequests::Session signedIn = session();
        return TBPlaylists::Session{signedIn.userId, signedIn.accessToken};
    });
    // The queue sends the size probes, but the result list shows the sizes; vkID tells which track
    // an answer belongs to.
    m_downloads->setSizeProbeHandler([this](const TBHeadResponse &response, const QString &vkID) {
        m_search->resultList()->didReceiveResponse(response.expectedContentLength, vkID);
    });
    connect(m_downloads, &TBDownloadQueue::fileRevealRequested, m_fileRevealer, &TBFileRevealer::showItem);
    // The track's row shows whether it has an entry.
    connect(m_downloads, &TBDownloadQueue::trackDownloadChanged, m_search->resultList(),
            [this](const TBAudioItemPtr &track) { m_search->resultList()->downloadChanged(*track); });
}

void TBApplication::wireAccount() {
    // The three outcomes differ: a sign-in starts with empty lists, a renewal keeps them, and a
    // sign-out clears what is shown.
    connect(m_signIn, &TBSignIn::signedIn, this, &TBApplication::onSignedIn);
    connect(m_signIn, &TBSignIn::sessionRenewed, this, &TBApplication::onSessionRenewed);
    connect(m_signIn, &TBSignIn::signedOut, this, &TBApplication::onSignedOut);
    // VK refused the token: sign in again, then the search repeats.
    connect(m_search, &TBSearchRequests::sessionExpired, this, [this] {
        // Announced before the renewal begins, so listeners hear of the expiry before any
        // sessionRenewed. The renewal ends in onSessionRenewed(), which repeats the refused
        // search.
        Q_EMIT sessionExpired();
        m_signIn->renewSession();
    });
    // The queue is the context object, so the connection ends with it. The flag is set before the
    // buttons are updated, so they are worked out from the new state.
    connect(m_signIn, &TBSignIn::webViewShown, m_downloads, [this] {
        m_downloads->setSignInPageShown(true);
        m_downloads->updateDownloadsButtons();
    });
    connect(m_signIn, &TBSignIn::webViewHidden, m_downloads, [this] {
        m_downloads->setSignInPageShown(false);
        m_downloads->updateDownloadsButtons();
    });
    connect(m_reachability, &TBReachability::reachabilityChanged, this, &TBApplication::setInternetAvailable);
}

void TBApplication::wirePlayer(TBPlaybackEngine *engine) {
    // A given engine is used as it is, and its owner stays the caller's concern; without one, an
    // mpv engine is made as a child of this object.
    if (!engine)
        engine = new TBMpvEngine(this);
    m_player = new TBPlayerController(m_services, engine, m_search->resultList(), this);
    connect(m_player, &TBPlayerController::downloadRequested, m_downloads,
            &TBDownloadQueue::addDownloadFromAudioItem);
    m_trackCache =
        std::make_unique<TBTrackCache>(TBTrackCache::defaultFolder(), TBTrackCache::limitFromSettings());
    // The player and the queue share this one cache through plain pointers; the ownership stays
    // here.
    m_player->setTrackCache(m_trackCache.get());
    m_downloads->setTrackCache(m_trackCache.get());
    // A changed limit applies to the running cache at once. The setting object is a child of this
    // one, so it lives as long as the connection is needed.
    connect(new TBSettingValue<qint64>(TBSettings::TrackCacheSize, this), &TBLiveSetting::changed, this,
            [this] { m_trackCache->setLimitBytes(TBTrackCache::limitFromSettings()); });
    m_player->setSessionProvider([this] { return session(); });
    m_player->setDownloadLookup([this](const TBAudioItem &track) { return m_downloads->entryFor(track); });
    // Its expired addresses are asked for again once signed in.
    m_playQueue = new TBPlayQueue(this);
    m_playQueueStore = new TBPlayQueueStore(m_playQueue, m_services, TBPlayQueueStore::defaultPath(), this);
    // Loaded before the player is given the queue, so the player starts with the saved entries in
    // place.
    m_playQueueStore->load();
    m_player->setPlayQueue(m_playQueue);
    // A new sort order changes which tracks stand before and after the playing one, so the
    // player's controls are worked out again.
    connect(m_search->resultList(), &TBResultList::orderChanged, m_player,
            &TBPlayerController::updatePlayerUI);
    connect(m_downloads, &TBDownloadQueue::playerUIUpdateRequested, m_player,
            &TBPlayerController::updatePlayerUI);

    // The desktop's media controls (MPRIS) drive the same player as the panel.
    m_mpris = new TBMprisService(m_player, this);
    connect(m_mpris, &TBMprisService::quitRequested, this, &TBApplication::quitRequested);
    connect(m_mpris, &TBMprisService::raiseRequested, this, &TBApplication::raiseRequested);
    // An address opened from the desktop takes the same way as other outside searches, so it also
    // waits for the sign-in.
    connect(m_mpris, &TBMprisService::openUriRequested, this, &TBApplication::searchFromOutside);
    // Registered after the signals are connected, so that a first request from the bus does not go
    // unheard.
    m_mpris->registerOn();
}

void TBApplication::wireDesktop() {
    // The playing track's cover, fetched once into the cache folder through
    // the shared client: the panel shows it, the desktop's media controls and
    // each new track's notification carry it.
    m_covers = new TBCoverCache([this] { return m_services->networkManager(); },
                                TBCoverCache::defaultDirectory(), this);
    m_nowPlayingCover = new TBNowPlayingCover(m_player, m_covers, this);
    // Set here and not where m_mpris is made, because the cover object itself needs the player and
    // the cover cache first.
    m_mpris->setCover(m_nowPlayingCover);
    m_notifications = new TBDesktopNotifications(QDBusConnection::sessionBus(), this);
    m_trackNotifier = new TBTrackNotifier(m_player, m_nowPlayingCover, m_notifications, this);

    // Scrobbling: its journal of listens not yet accepted is read and sent
    // now; the Last.fm page where the user allows Tunebox opens in the browser.
    m_scrobbler =
        new TBScrobbler(m_services, TBConfiguration::shared(), TBScrobbleJournal::defaultPath(), this);
    connect(m_scrobbler, &TBScrobbler::authorisationPageRequested, this, &TBApplication::urlOpeningRequested);
    // Joins the two sides: the player tells what is heard, the scrobbler reports it. Both must
    // exist by now.
    m_scrobbleFollower = new TBScrobbleFollower(m_player, m_scrobbler, this);
}

void TBApplication::startUp() {
    // A second call does nothing, nor does a call once the user is signed in.
    if (isUserLoggedIn() || m_started)
        return;
    // Set before the watcher starts, because setInternetAvailable() signs in only when this is
    // true; a network report before startUp() therefore starts no sign-in.
    m_started = true;

    const TBConfiguration &configuration = TBConfiguration::shared();
    // The sign-in needs these three values before login() is called below.
    m_signIn->setAppId(configuration.appId());
    m_signIn->setOAuthBaseUrl(configuration.oauthBaseUrl());
    m_signIn->setVkDomain(configuration.vkDomain());

    m_search->resultList()->restoreSort();
    m_player->restoreFromSettings();

    m_reachability->setServiceUrl(configuration.apiBaseUrl());
    m_reachability->start();
    // Does not wait for the watcher's report: if this attempt comes before the network does,
    // setInternetAvailable() tries again later.
    m_signIn->login();
}

TBSearchRequests::Session TBApplication::session() const {
    TBSearchRequests::Session session;
    session.isUserLoggedIn = isUserLoggedIn();
    // Signed out, the id and the token stay unset, so callers never get leftovers of an earlier
    // session beside a false flag.
    if (session.isUserLoggedIn) {
        session.userId = m_signIn->userId();
        session.accessToken = m_signIn->accessToken();
    }
    return session;
}

void TBApplication::onSignedIn() {
    Q_EMIT signedIn();
    // Cleared before any search is started below; the other way round the new search would be
    // wiped.
    m_search->clearResults();
    m_playlists->clear();
    m_profile->trackVisitor(m_signIn->accessToken());
    m_profile->updateUsernameAndAvatar(m_signIn->userId());
    m_playQueueStore->refreshExpired(m_signIn->accessToken());
    // A search that was waiting goes before the user's setting to list their own music, so just
    // one of the two is started.
    if (!m_pendingSearch.isEmpty()) {
        // The phrase is taken out before the call, so it runs once, and a phrase stored again
        // during the call is not erased afterwards.
        searchFromOutside(std::exchange(m_pendingSearch, QString()));
    } else if (TBSettings::boolValue(TBSettings::GetMyMusicOnLogin)) {
        m_search->startSearchWithPhrase(QStringLiteral("%mymusic%"));
    }
}

void TBApplication::onSessionRenewed() {
    Q_EMIT sessionRenewed();
    // The token is a new one, so it is passed on again. The user is the same, so name and picture
    // are not fetched, unlike in onSignedIn().
    m_profile->trackVisitor(m_signIn->accessToken());
    // What VK refused is asked again; the lists on screen stay meanwhile.
    m_search->repeatAfterSignIn();
}

void TBApplication::onSignedOut() {
    Q_EMIT signedOut();
    m_search->clearVisibleResults();
    m_playlists->clear();
    // The empty id stands for nobody being signed in.
    m_profile->updateUsernameAndAvatar(QString());
}

void TBApplication::searchFromOutside(const QString &phrase) {
    if (!isUserLoggedIn()) {
        // There is room for one phrase: of two that arrive before the sign-in, the later one is
        // searched and the first is dropped.
        m_pendingSearch = phrase;
        return;
    }
    // Sent before the search starts, so that listeners can prepare for the results. A phrase that
    // had to wait is announced when it runs, not when it arrives.
    Q_EMIT outsideSearchStarted(phrase);
    m_search->startSearchWithPhrase(phrase);
}

void TBApplication::setInternetAvailable(bool available) {
    m_services->setInternetAvailable(available);
    // The services learn of the change first. A sign-in follows only when the network has come,
    // startUp() has run and nobody is signed in.
    if (available && !isUserLoggedIn() && m_started)
        m_signIn->login();
}

bool TBApplication::isUserLoggedIn() const {
    return m_signIn && m_signIn->isUserLoggedIn();
}

bool TBApplication::areOwnTracks(const QList<TBAudioItemPtr> &tracks) const {
    const QString user = m_signIn ? m_signIn->userId() : QString();
    // The two emptiness checks are needed: all_of is true for an empty list, and with no user id a
    // track without an owner would count as one's own.
    return !tracks.isEmpty() && !user.isEmpty() &&
           std::all_of(tracks.cbegin(), tracks.cend(),
                       [&](const TBAudioItemPtr &t) { return t->ownerId() == user; });
}

QString TBApplication::username() const {
    return m_profile->username();
}

QImage TBApplication::avatar() const {
    return m_profile->avatar();
}

void TBApplication::logout() {
    // The lists are not cleared here but in onSignedOut(), when the sign-in reports that it is
    // done.
    m_signIn->logout();
}

bool TBApplication::isCurrentAudioRow(int row) const {
    // Answers false while there is no player yet, as the rows may be asked about before
    // wirePlayer() has run.
    return m_player && m_player->isCurrentAudioRow(row);
}

void TBApplication::showFileInFolder(const QString &filePath) {
    m_fileRevealer->showItem(filePath);
}

void TBApplication::storePlayerState() {
    // Call this at the end of a run, while the player still has its track: the settings and the
    // history below are both taken from it.
    m_player->storeToSettings();
    // The track playing joins the history kept with the queue: Previous in the next run goes back to it.
    m_playQueue->pushPlayed(m_player->currentAudioItem(), m_player->isCurrentFromQueue());
    // Switching the broadcast off clears the status that it set; the run
    // ends after this, so the call is given a moment to be answered.
    m_player->switchBroadcastOffAtQuit(quitBroadcastWait);
}
