/*
 * Offers a TBPlayerController to the desktop's media controls over D-Bus. Commands from the
 * adaptors are checked against the player's state and carried out as the clicks and slider moves
 * of its own panel. In the other direction, each uiStateChanged leads to playerStateChanged, which
 * compares the properties with the last snapshot in m_published and sends only the differences.
 * The position is left out of that snapshot; jumps in it are announced with Seeked, and
 * m_jumpAnnounced keeps a single seek from being announced twice.
 */
#include "platform/TBMprisService.h"

#include "core/TBAudioItem.h"
#include "core/TBConfiguration.h"
#include "core/TBTextCleaner.h"
#include "platform/TBMprisPlayerAdaptor.h"
#include "platform/TBMprisRootAdaptor.h"
#include "player/TBNowPlayingCover.h"
#include "player/TBPlaybackEngine.h"
#include "player/TBPlayerController.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDebug>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr qint64 microsecondsPerSecond = 1'000'000;

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Clamps before multiplying, so the product cannot overflow: 215 seconds give 215,000,000, and
// anything beyond 9,223,372,036,854 seconds stays at that limit.
qint64 secondsToMicroseconds(qint64 seconds) {
    constexpr qint64 limit = LLONG_MAX / microsecondsPerSecond;
    return std::clamp(seconds, -limit, limit) * microsecondsPerSecond;
}

} // namespace

TBMprisService::TBMprisService(TBPlayerController *player, QObject *parent)
    : QObject(parent), m_player(player), m_playerAdaptor(new TBMprisPlayerAdaptor(this)), m_bus(QString()) {
    // Both adaptors are exported with this object; the root one needs no further care.
    new TBMprisRootAdaptor(this);
    // Starting from the player's present track and second keeps the first state change from
    // looking like a jump.
    if (m_player) {
        connect(m_player, &TBPlayerController::uiStateChanged, this, &TBMprisService::playerStateChanged);
        m_lastTrack = trackId(m_player->currentAudioItem()).path();
        m_lastSecond = m_player->state().positionValue;
    }
    m_published = changingProperties();
}

TBMprisService::~TBMprisService() {
    unregister();
}

// The old cover is disconnected while m_cover still points to it. A null cover is allowed, and the
// closing call publishes the changed artwork at once.
void TBMprisService::setCover(TBNowPlayingCover *cover) {
    if (m_cover)
        disconnect(m_cover, nullptr, this, nullptr);
    m_cover = cover;
    if (m_cover)
        connect(m_cover, &TBNowPlayingCover::coverChanged, this, &TBMprisService::playerStateChanged);
    playerStateChanged();
}

// ---------------------------------------------------------------- bus

bool TBMprisService::registerOn(const QDBusConnection &bus) {
    // Any earlier registration is dropped first, so the service holds at most one name on one bus.
    unregister();
    if (!bus.isConnected()) {
        qInfo("MPRIS: no D-Bus session bus, the desktop's media controls are not offered");
        return false;
    }
    m_bus = bus;
    // The object goes up before the name is taken, so a client that reacts to the name finds the
    // object there. If both names fail, it is taken down again below.
    if (!m_bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors)) {
        qInfo().noquote() << QStringLiteral("MPRIS: %1 could not be registered on the bus").arg(objectPath);
        return false;
    }
    // A second running instance takes a name of its own, as media players do.
    const QStringList names{serviceName, serviceName + QStringLiteral(".instance") +
                                             QString::number(QCoreApplication::applicationPid())};
    for (const QString &name : names) {
        if (m_bus.registerService(name)) {
            m_registeredName = name;
            // A fresh snapshot, so that the first signal on this bus holds only what changes from
            // here on.
            m_published = changingProperties();
            return true;
        }
    }
    m_bus.unregisterObject(objectPath);
    qInfo().noquote() << QStringLiteral("MPRIS: the name %1 could not be taken on the bus").arg(serviceName);
    return false;
}

void TBMprisService::unregister() {
    // An empty name means not registered, which makes a second call, or the destructor's, do
    // nothing.
    if (m_registeredName.isEmpty())
        return;
    m_bus.unregisterService(m_registeredName);
    m_bus.unregisterObject(objectPath);
    m_registeredName.clear();
}

// ---------------------------------------------------------------- track ids

QDBusObjectPath TBMprisService::trackId(const TBAudioItemPtr &track) {
    if (!track)
        return QDBusObjectPath(noTrackPath);
    // VK's ids are decimal numbers, a community's owner id with a minus sign.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+$"));
    const QString &owner = track->ownerId();
    const QString &id = track->vkID();
    // Object paths allow only letters, digits and underscores between slashes, so the minus
    // becomes an n: owner -123 with id 456 ends in n123_456.
    if (number.match(owner).hasMatch() && number.match(id).hasMatch() && !id.startsWith(u'-')) {
        QString ownerPart = owner;
        ownerPart.replace(u'-', u'n');
        return QDBusObjectPath(trackPathPrefix + ownerPart + u'_' + id);
    }
    // Anything else may hold characters an object path cannot: name it by a hash.
    const QByteArray key = (owner + u'\n' + id + u'\n' + track->url()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex();
    return QDBusObjectPath(trackPathPrefix + u'h' + QString::fromLatin1(hash));
}

// ---------------------------------------------------------------- root

void TBMprisService::raise() {
    Q_EMIT raiseRequested();
}

void TBMprisService::quit() {
    Q_EMIT quitRequested();
}

bool TBMprisService::openUri(const QString &uri) {
    if (!TBConfiguration::shared().isVkLink(QUrl(uri))) {
        // Only a call that came over the bus has a caller to answer; a direct call learns of the
        // refusal from the result.
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs,
                           QStringLiteral("Tunebox opens links into the VK site only, not \"%1\"").arg(uri));
        return false;
    }
    Q_EMIT openUriRequested(uri);
    return true;
}

// ---------------------------------------------------------------- commands

void TBMprisService::playPause() {
    if (canPlay())
        m_player->clickPlayerPlayPause();
}

void TBMprisService::play() {
    // The player's button is a toggle, so without the second test Play would pause a track that is
    // already playing.
    if (canPlay() && !m_player->isPlaying())
        m_player->clickPlayerPlayPause();
}

void TBMprisService::pause() {
    if (m_player && m_player->isPlaying())
        m_player->stopMusic();
}

// Same as pause: the player is not told to drop its track, so as long as it keeps one,
// playbackStatus says Paused and not Stopped.
void TBMprisService::stop() {
    pause();
}

void TBMprisService::next() {
    if (canGoNext())
        m_player->clickPlayerNext();
}

void TBMprisService::previous() {
    if (canGoPrevious())
        m_player->clickPlayerPrev();
}

// Moves relative to the present position, in microseconds. A target before the start becomes 0,
// and one past a known end goes to the next track: at 190 s of 200 s, an offset of 20 s gives 210
// s and calls next, while one of 10 s still seeks to the end.
void TBMprisService::seek(qint64 offset) {
    if (!canSeek())
        return;
    const qint64 from = position();
    qint64 target = 0;
    // The sum is tested by subtraction first, since adding a huge offset from a client would
    // overflow.
    if (offset > 0 && from > LLONG_MAX - offset)
        target = LLONG_MAX;
    else if (offset < 0 && from < LLONG_MIN - offset)
        target = 0;
    else
        target = from + offset;
    target = std::max<qint64>(target, 0);
    const qint64 length = lengthOfCurrentTrack();
    if (length > 0 && target > length) {
        next();
        return;
    }
    seekTo(target);
}

void TBMprisService::setPosition(const QDBusObjectPath &trackId, qint64 position) {
    // The id must still name the current track, so a request that arrives after a track change
    // does not move the new track. Positions outside the track are ignored, not clamped as in
    // seek.
    if (!canSeek() || trackId != TBMprisService::trackId(m_player->currentAudioItem()) || position < 0)
        return;
    const qint64 length = lengthOfCurrentTrack();
    if (length > 0 && position > length)
        return;
    seekTo(position);
}

void TBMprisService::seekTo(qint64 microseconds) {
    // The panel's slider works in whole seconds and keeps seeks within the buffered part.
    const qint64 seconds = std::min<qint64>(microseconds / microsecondsPerSecond, INT_MAX);
    m_player->sliderChanged(static_cast<int>(seconds));
    positionJumped();
}

// ---------------------------------------------------------------- properties

QString TBMprisService::playbackStatus() const {
    if (!m_player || !m_player->currentAudioItem())
        return QStringLiteral("Stopped");
    return m_player->isPlaying() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

// In microseconds; 0 stands for no track or an unknown duration, and callers then apply no upper
// bound.
qint64 TBMprisService::lengthOfCurrentTrack() const {
    const TBAudioItemPtr track = m_player ? m_player->currentAudioItem() : nullptr;
    return track && track->duration() > 0 ? secondsToMicroseconds(track->duration()) : 0;
}

QVariantMap TBMprisService::metadata() const {
    const TBAudioItemPtr track = m_player ? m_player->currentAudioItem() : nullptr;
    if (!track)
        return {};
    // Artist and title as the panel shows them.
    QVariantMap map{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId(track))},
        {QStringLiteral("xesam:title"), TBTextCleaner::clearForDesktop(track->title())},
        {QStringLiteral("xesam:artist"), QStringList{TBTextCleaner::clearForDesktop(track->artist())}},
    };
    if (const qint64 length = lengthOfCurrentTrack(); length > 0)
        map.insert(QStringLiteral("mpris:length"), length);
    // The bitrate the results table shows, once the track's size is known.
    if (track->kbps() > 0)
        map.insert(QStringLiteral("tunebox:kbps"), track->kbps());
    // playerStateChanged has brought the cover up to this track.
    if (m_cover && !m_cover->file().isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(m_cover->file()).toString());
    return map;
}

double TBMprisService::volume() const {
    return m_player ? m_player->volumeValue() / 100.0 : 0.0;
}

void TBMprisService::setVolume(double volume) {
    // NaN would pass through the clamp unchanged and has no whole number to round to. Infinite
    // values do clamp, and 0.427 becomes 43 percent.
    if (!m_player || std::isnan(volume))
        return;
    const double percent = std::clamp(volume, 0.0, 1.0) * 100.0;
    m_player->volumeSliderChanged(static_cast<int>(std::lround(percent)));
}

bool TBMprisService::shuffle() const {
    return m_player && m_player->shuffle();
}

void TBMprisService::setShuffle(bool on) {
    if (m_player && on != m_player->shuffle())
        m_player->clickShuffle(on);
}

qint64 TBMprisService::position() const {
    if (!m_player || !m_player->currentAudioItem())
        return 0;
    // The engine's own time is finer than the panel's whole seconds, once it
    // plays the current track.
    TBPlaybackEngine *engine = m_player->player();
    // Until the engine holds the player's current item, its time would belong to another one; the
    // panel's whole seconds serve instead.
    if (engine && m_player->playerItem() && engine->currentItem() == m_player->playerItem()) {
        const double seconds = engine->currentTime();
        // The cap lies just under the qint64 maximum, because casting a larger double would be
        // undefined.
        if (std::isfinite(seconds) && seconds >= 0.0)
            return withinTrack(static_cast<qint64>(std::min(seconds * microsecondsPerSecond, 9.0e18)));
    }
    return withinTrack(secondsToMicroseconds(m_player->state().positionValue));
}

qint64 TBMprisService::withinTrack(qint64 microseconds) const {
    const qint64 length = lengthOfCurrentTrack();
    return std::clamp<qint64>(microseconds, 0, length > 0 ? length : LLONG_MAX);
}

bool TBMprisService::canGoNext() const {
    return m_player && m_player->state().nextEnabled;
}

bool TBMprisService::canGoPrevious() const {
    return m_player && m_player->state().prevEnabled;
}

bool TBMprisService::canPlay() const {
    return m_player && m_player->state().playPauseEnabled;
}

// Mirrors canPlay as the panel has one button for both. pause does not ask it and looks only at
// whether music is playing.
bool TBMprisService::canPause() const {
    return canPlay();
}

bool TBMprisService::canSeek() const {
    return m_player && m_player->state().positionEnabled && m_player->currentAudioItem();
}

// ---------------------------------------------------------------- changes

QVariantMap TBMprisService::changingProperties() const {
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("Volume"), volume()},
        {QStringLiteral("Shuffle"), shuffle()},
        {QStringLiteral("CanGoNext"), canGoNext()},
        {QStringLiteral("CanGoPrevious"), canGoPrevious()},
        {QStringLiteral("CanPlay"), canPlay()},
        {QStringLiteral("CanPause"), canPause()},
        {QStringLiteral("CanSeek"), canSeek()},
    };
}

// Runs on each change of the player or cover: it looks for a jump first, then sends the properties
// that differ from the last snapshot.
void TBMprisService::playerStateChanged() {
    // The cover follows the player on its own; it must be this track's before
    // the metadata is read (a change of it comes back here first, harmlessly).
    if (m_cover)
        m_cover->follow();
    if (!m_player)
        return;
    const QString track = trackId(m_player->currentAudioItem()).path();
    const qint64 second = m_player->state().positionValue;
    if (track != m_lastTrack) {
        m_jumpAnnounced = false;
    } else if (second != m_lastSecond) {
        // Within a track the position runs forward only; a step back is a jump.
        m_jumpAnnounced = second < m_lastSecond;
        if (m_jumpAnnounced)
            announceJump(secondsToMicroseconds(second));
    }
    m_lastTrack = track;
    m_lastSecond = second;

    const QVariantMap now = changingProperties();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (m_published.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // Stored even while unregistered, so the comparison always runs against the latest state.
    m_published = now;
    if (changed.isEmpty() || !isRegistered())
        return;
    // QtDBus does not send this signal for adaptor properties by itself. The last argument lists
    // properties named without a value, and there are none.
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath, propertiesInterface, QStringLiteral("PropertiesChanged"));
    signal << playerInterface << changed << QStringList();
    m_bus.send(signal);
}

void TBMprisService::positionJumped() {
    // Reads and clears the flag in one step: if playerStateChanged has already announced this seek
    // as a step back, a second Seeked is left out.
    if (std::exchange(m_jumpAnnounced, false))
        return;
    // Announces the second the player now reports, not the one asked for, since the slider may
    // have stopped short of it.
    if (m_player && m_player->currentAudioItem())
        announceJump(secondsToMicroseconds(m_player->state().positionValue));
}

void TBMprisService::announceJump(qint64 microseconds) {
    Q_EMIT m_playerAdaptor->Seeked(withinTrack(microseconds));
}
