/*
 * Each uiStateChanged signal runs follow(), which compares the player's item and position with
 * those of the call before and starts or updates m_rules. arm() then sets a single-shot timer for
 * the playing time still missing, and due() takes the listen from the rules and hands it to the
 * scrobbler. Nothing polls: a pause stops the timer, and the next follow() that finds the track
 * playing sets it again.
 */
#include "scrobble/TBScrobbleFollower.h"

#include "core/TBAudioItem.h"
#include "core/TBTextCleaner.h"
#include "player/TBPlayerController.h"
#include "scrobble/TBScrobbler.h"

#include <QDateTime>
#include <QTimer>

TBScrobbleFollower::TBScrobbleFollower(TBPlayerController *player, TBScrobbler *scrobbler, QObject *parent)
    : QObject(parent), m_player(player), m_scrobbler(scrobbler),
      m_wall([] { return QDateTime::currentSecsSinceEpoch(); }), m_due(new QTimer(this)) {
    m_due->setSingleShot(true);
    connect(m_due, &QTimer::timeout, this, &TBScrobbleFollower::due);
    if (m_player)
        connect(m_player, &TBPlayerController::uiStateChanged, this, &TBScrobbleFollower::follow);
}

void TBScrobbleFollower::setClocks(TBScrobbleRules::Clock steady, WallClock wall) {
    m_rules = TBScrobbleRules(std::move(steady));
    m_wall = std::move(wall);
    // Times from the old clock mean nothing to the new one, so the item is forgotten and the next
    // follow() starts a new playback.
    m_item.clear();
    m_followingItem = false;
}

void TBScrobbleFollower::follow() {
    const TBAudioItemPtr track = m_player ? m_player->currentAudioItem() : nullptr;
    TBPlaybackItem *item = m_player ? m_player->playerItem() : nullptr;
    if (!track || !item) {
        m_rules.clear();
        m_item.clear();
        m_followingItem = false;
        m_due->stop();
        return;
    }
    const bool playing = m_player->state().playing;
    const int position = m_player->state().positionValue;
    const bool newItem = !m_followingItem || item != m_item;
    // The same track again from its start, after it counted once.
    const bool repeated = !newItem && m_rules.hasTrack() && m_rules.msUntilDue() < 0 &&
                          TBScrobbleRules::thresholdMs(m_listen.durationSeconds) >= 0 && position == 0 &&
                          m_lastPosition > 0;
    // Stored only after the test above, which needs the earlier position: 200 then 0 is a return
    // to the start, while a further update at 0 starts nothing.
    m_lastPosition = position;
    if (newItem || repeated) {
        m_item = item;
        m_followingItem = true;
        m_listen = TBListen{};
        m_listen.artist = TBTextCleaner::clearForDesktop(track->artist()).trimmed();
        m_listen.title = TBTextCleaner::clearForDesktop(track->title()).trimmed();
        m_listen.durationSeconds = track->duration();
        m_listen.startedAt = m_wall();
        m_rules.start(m_listen, playing);
        m_nowPlayingSent = false;
    } else {
        m_rules.setPlaying(playing);
    }
    if (playing && !m_nowPlayingSent) {
        m_nowPlayingSent = true;
        if (m_scrobbler)
            m_scrobbler->nowPlaying(m_listen);
    }
    arm();
}

void TBScrobbleFollower::arm() {
    const qint64 wait = m_rules.msUntilDue();
    if (wait < 0 || !m_rules.isPlaying()) {
        m_due->stop();
        return;
    }
    if (wait == 0) {
        due();
        return;
    }
    m_due->start(int(std::min<qint64>(wait, 24 * 3600 * 1000)));
}

void TBScrobbleFollower::due() {
    if (const std::optional<TBListen> listen = m_rules.take()) {
        if (m_scrobbler)
            m_scrobbler->add(*listen);
        return;
    }
    // The timer can fire slightly before the rules' clock reaches the threshold; then take() gives
    // nothing and the rest is waited for.
    arm();
}
