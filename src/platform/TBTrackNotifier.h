#pragma once

#include "core/TBAudioItemFwd.h"

#include <QObject>
#include <QPointer>

#include <chrono>

class QTimer;
class TBDesktopNotifications;
class TBNowPlayingCover;
class TBPlayerController;

// Announces each new track on the desktop: a notification with the title as
// its summary, the artist as its body and the album cover as its picture,
// each one replacing the previous track's (group "track").
//
// A track is new when the player starts playing a track other than the one
// it announced last: resuming after a pause, seeking and restarting the same
// track announce nothing. While the track's cover is still on its way the
// notice waits for it, at most coverWait, and then goes without it. Nothing
// is announced while the "Track Notifications" setting is off (read at each
// new track).
class TBTrackNotifier : public QObject {
    Q_OBJECT
public:
    static inline const QString group = QStringLiteral("track");
    static constexpr std::chrono::milliseconds defaultCoverWait{2000};

    TBTrackNotifier(TBPlayerController *player, TBNowPlayingCover *cover,
                    TBDesktopNotifications *notifications, QObject *parent = nullptr);

    void setCoverWait(std::chrono::milliseconds wait);

private:
    void follow();
    void announce();

    QPointer<TBPlayerController> m_player;
    QPointer<TBNowPlayingCover> m_cover;
    QPointer<TBDesktopNotifications> m_notifications;
    TBAudioItemWeak m_announced;
    // The track whose notice waits for its cover.
    TBAudioItemWeak m_waiting;
    QTimer *m_coverWait = nullptr;
};
