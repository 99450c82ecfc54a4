#pragma once

#include "scrobble/TBListen.h"
#include "scrobble/TBScrobbleRules.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;
class TBPlaybackItem;
class TBPlayerController;
class TBScrobbler;

// Turns what the player does into scrobbling: when a playback starts playing
// the scrobbler is told what plays now, and once it has played long enough
// (TBScrobbleRules) it is added as a listen.
//
// A playback starts when the player takes a new item for a track, or when a
// track whose listen was already counted goes back to its start (the same
// track repeated). Pausing, resuming and seeking do not start one; the time
// they skip is not played time. The listen's time is the moment the playback
// started.
class TBScrobbleFollower : public QObject {
    Q_OBJECT
public:
    using WallClock = std::function<qint64()>; // seconds since 1970

    TBScrobbleFollower(TBPlayerController *player, TBScrobbler *scrobbler, QObject *parent = nullptr);

    // The steady clock of the rules (milliseconds) and the wall clock of the
    // listens' times; tests drive both.
    void setClocks(TBScrobbleRules::Clock steady, WallClock wall);
    // Looks at the player again (the window's player state changes call it;
    // tests call it after moving the clocks).
    void follow();

private:
    void arm();
    void due();

    QPointer<TBPlayerController> m_player;
    QPointer<TBScrobbler> m_scrobbler;
    TBScrobbleRules m_rules;
    WallClock m_wall;
    QTimer *m_due;
    QPointer<TBPlaybackItem> m_item;
    bool m_followingItem = false;
    TBListen m_listen;
    bool m_nowPlayingSent = false;
    int m_lastPosition = 0;
};
