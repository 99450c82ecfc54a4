/*
 * Turns the player's state changes into at most one desktop notice for each newly started track.
 * follow() picks out the new track and either announces it at once or starts a single-shot timer;
 * announce() then runs from whichever comes first, the timer or the cover's settled signal. Both
 * tracks are held weakly, so neither is kept alive from here.
 */
#include "platform/TBTrackNotifier.h"

#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "core/TBTextCleaner.h"
#include "platform/TBDesktopNotifications.h"
#include "player/TBNowPlayingCover.h"
#include "player/TBPlayerController.h"

#include <QTimer>

TBTrackNotifier::TBTrackNotifier(TBPlayerController *player, TBNowPlayingCover *cover,
                                 TBDesktopNotifications *notifications, QObject *parent)
    : QObject(parent), m_player(player), m_cover(cover), m_notifications(notifications),
      m_coverWait(new QTimer(this)) {
    m_coverWait->setSingleShot(true);
    m_coverWait->setInterval(defaultCoverWait);
    connect(m_coverWait, &QTimer::timeout, this, &TBTrackNotifier::announce);
    if (m_player)
        connect(m_player, &TBPlayerController::uiStateChanged, this, &TBTrackNotifier::follow);
    if (m_cover)
        connect(m_cover, &TBNowPlayingCover::settled, this, [this] {
            // A cover that settles after the wait has run out is ignored, since the notice has
            // already gone.
            if (m_coverWait->isActive())
                announce();
        });
}

void TBTrackNotifier::setCoverWait(std::chrono::milliseconds wait) {
    m_coverWait->setInterval(wait);
}

void TBTrackNotifier::follow() {
    const TBAudioItemPtr track = m_player ? m_player->currentAudioItem() : nullptr;
    if (!track || !m_player->state().playing || track == m_announced.lock())
        return;
    // Noted before the setting is read, so switching notifications on in mid-track does not
    // announce the track already playing.
    m_announced = track;
    if (!TBSettings::boolValue(TBSettings::TrackNotifications)) {
        m_coverWait->stop();
        return;
    }
    m_waiting = track;
    if (m_cover)
        m_cover->follow();
    if (m_cover && m_cover->isPending())
        m_coverWait->start();
    else
        announce();
}

void TBTrackNotifier::announce() {
    m_coverWait->stop();
    // Emptied as it is read, so a second call for the same track finds nothing to show.
    const TBAudioItemPtr track = std::exchange(m_waiting, {}).lock();
    // A track left before its cover came is not announced any more.
    if (!track || !m_notifications || !m_player || track != m_player->currentAudioItem())
        return;
    m_notifications->show({TBTextCleaner::clearForDesktop(track->title()),
                           TBTextCleaner::clearForDesktop(track->artist()),
                           m_cover ? m_cover->file() : QString(), group});
}
