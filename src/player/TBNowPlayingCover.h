#pragma once

#include "core/TBAudioItemFwd.h"

#include <QObject>
#include <QPointer>
#include <QString>

class TBCoverCache;
class TBPlayerController;

// The cover of the track the player holds, for everything that shows it (the
// panel, the desktop's media controls, notifications): whenever the current
// track changes it asks the cover cache for that track's album cover, which
// fetches it once when it is not on disk yet.
class TBNowPlayingCover : public QObject {
    Q_OBJECT
public:
    TBNowPlayingCover(TBPlayerController *player, TBCoverCache *cache, QObject *parent = nullptr);

    // The current track's cover file; empty while it has none, or none yet.
    QString file() const { return m_file; }
    // The current track's cover is on its way.
    bool isPending() const { return m_pending; }

    // Catches up with the player's current track. Runs on every change of the
    // player's state; harmless to repeat, so that others following the player
    // can make sure the cover is current before they read it.
    void follow();

Q_SIGNALS:
    void coverChanged(const QString &file);
    // The cover that was on its way has come, or will not come.
    void settled();

private:
    void arrived(const QString &url, const QString &file);
    void missed(const QString &url);
    void setFile(const QString &file);

    QPointer<TBPlayerController> m_player;
    QPointer<TBCoverCache> m_cache;
    TBAudioItemWeak m_track;
    QString m_url;
    QString m_file;
    bool m_pending = false;
};
