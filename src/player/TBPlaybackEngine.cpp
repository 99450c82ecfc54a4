/*
 * Derives the buffered end from whatever range the concrete engine reports through
 * firstLoadedRange().
 */
#include "player/TBPlaybackEngine.h"

#include "player/TBPlaybackMath.h"

TBPlaybackEngine::TBPlaybackEngine(QObject *parent) : QObject(parent) {}

TBPlaybackEngine::~TBPlaybackEngine() = default;

double TBPlaybackEngine::availableDuration() const {
    return TBPlaybackMath::availableDuration(firstLoadedRange());
}
