#pragma once

#include "TBFakePlaybackEngine.h"

#include "core/TBAudioItem.h"
#include "player/TBPlayerController.h"

#include <QString>
#include <QTest>

// Tracks and playback steps shared by the tests that drive a player
// controller over the fake engine.
namespace TBPlayerTestSupport {

// Track n: "Artist n" - "Title n", 3 minutes at 320 kbps, size not yet known.
inline TBAudioItemPtr makeTrack(int n, const QString &owner = QStringLiteral("2002")) {
    return std::make_shared<TBAudioItem>(
        QStringLiteral("Artist %1").arg(n), QStringLiteral("Title %1").arg(n), 180, 320, 0,
        QStringLiteral("http://127.0.0.1:9/audio/%1.mp3").arg(n), QString::number(100 + n), owner, false);
}

// After a track was asked to play: waits until the engine holds the
// controller's item, lets it become ready, and tells whether the controller
// then plays.
inline bool becomesPlaying(TBPlayerController *controller, TBFakePlaybackEngine *engine) {
    if (!QTest::qWaitFor(
            [&] { return engine->currentItem() && engine->currentItem() == controller->playerItem(); })) {
        return false;
    }
    engine->makeCurrentItemReady();
    return controller->isPlaying();
}

} // namespace TBPlayerTestSupport
