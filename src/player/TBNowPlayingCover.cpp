/*
 * Turns changes of the player's current track into one cover file, asking the cache by address and
 * matching its later answers against that address. follow() starts each lookup; arrived() or
 * missed() ends a pending one with settled().
 */
#include "player/TBNowPlayingCover.h"

#include "core/TBAudioItem.h"
#include "player/TBPlayerController.h"
#include "search/TBCoverCache.h"

TBNowPlayingCover::TBNowPlayingCover(TBPlayerController *player, TBCoverCache *cache, QObject *parent)
    : QObject(parent), m_player(player), m_cache(cache) {
    if (m_player)
        connect(m_player, &TBPlayerController::uiStateChanged, this, &TBNowPlayingCover::follow);
    if (m_cache) {
        connect(m_cache, &TBCoverCache::coverReady, this, &TBNowPlayingCover::arrived);
        connect(m_cache, &TBCoverCache::coverFailed, this, &TBNowPlayingCover::missed);
    }
    follow();
}

void TBNowPlayingCover::follow() {
    const TBAudioItemPtr track = m_player ? m_player->currentAudioItem() : nullptr;
    if (track == m_track.lock())
        return;
    m_track = track;
    m_url = track ? track->coverUrl() : QString();
    const QString file = m_cache ? m_cache->cover(m_url) : QString();
    // Asked after cover(), which may have started the fetch, and set before setFile() so that
    // coverChanged listeners already read the right isPending().
    m_pending = file.isEmpty() && m_cache && m_cache->isFetching(m_url);
    setFile(file);
}

void TBNowPlayingCover::arrived(const QString &url, const QString &file) {
    // Answers for an earlier track's cover, or repeated ones, end here.
    if (url != m_url || !m_pending)
        return;
    m_pending = false;
    setFile(file);
    Q_EMIT settled();
}

void TBNowPlayingCover::missed(const QString &url) {
    if (url != m_url || !m_pending)
        return;
    m_pending = false;
    Q_EMIT settled();
}

void TBNowPlayingCover::setFile(const QString &file) {
    if (file == m_file)
        return;
    m_file = file;
    Q_EMIT coverChanged(m_file);
}
