/*
 * Keeps the state of a player without any clock or sound: time, durations and buffer stay put
 * until a call changes them. Replacing the current item resets all three, so a test sets them
 * after the replacement. Completions are queued to their context object, except for held loads,
 * which completePlayableLoads() runs directly.
 */
#include "TBFakePlaybackEngine.h"

#include <QFile>

#include <algorithm>
#include <utility>

TBFakePlaybackEngine::TBFakePlaybackEngine(QObject *parent) : TBPlaybackEngine(parent) {}

TBFakePlaybackEngine::~TBFakePlaybackEngine() = default;

TBPlaybackItem *TBFakePlaybackEngine::setInitialItem(const QString &localFile) {
    // If the old initial item is still current, deleting it clears the QPointer m_currentItem, so
    // replaceCurrentItem() cannot mistake a new item at the same address for it.
    delete m_initialItem;
    m_initialItem = new TBPlaybackItem(QUrl::fromLocalFile(localFile), this);
    replaceCurrentItem(m_initialItem);
    return m_initialItem;
}

void TBFakePlaybackEngine::loadPlayable(TBPlaybackItem *item, QObject *context,
                                        std::function<void(bool playable)> completion) {
    m_playableRequests.append(item ? item->url() : QUrl());
    if (!context || !completion)
        return;
    if (m_autoComplete) {
        // Queued, so the completion never runs inside this call and is dropped if the context dies
        // first. The result is fixed here, whereas held loads take the one set when they are
        // completed.
        QMetaObject::invokeMethod(
            context,
            [completion = std::move(completion), playable = m_playableResult] { completion(playable); },
            Qt::QueuedConnection);
        return;
    }
    m_pendingLoads.append({context, std::move(completion)});
}

int TBFakePlaybackEngine::completePlayableLoads() {
    // The list is emptied first, so a load requested from within a completion waits for the next
    // call.
    const QList<PendingLoad> loads = std::exchange(m_pendingLoads, {});
    int completed = 0;
    for (const PendingLoad &load : loads) {
        if (!load.context)
            continue;
        load.completion(m_playableResult);
        ++completed;
    }
    return completed;
}

void TBFakePlaybackEngine::replaceCurrentItem(TBPlaybackItem *item) {
    // Setting the same item again keeps its time and the next item, and records nothing.
    if (item == m_currentItem)
        return;
    // Taking the next item in uses it up; any other replacement forgets it.
    m_nextItem = nullptr;
    m_currentItem = item;
    m_replaced.append(item);
    m_currentTime = 0.0;
    m_itemDuration = nan();
    m_assetDuration = nan();
    m_loadedRange.reset();
}

void TBFakePlaybackEngine::play() {
    ++m_playCount;
    m_playing = true;
}

void TBFakePlaybackEngine::pause() {
    ++m_pauseCount;
    m_playing = false;
}

void TBFakePlaybackEngine::seek(double seconds) {
    m_seeks.append(seconds);
    if (m_currentItem)
        m_currentTime = seconds;
}

void TBFakePlaybackEngine::setVolume(float volume) {
    // std::clamp would let NaN through, so it becomes silence; 1.5 becomes 1.0.
    m_volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

void TBFakePlaybackEngine::setPlayerStatus(Status status, const QString &errorString) {
    m_status = status;
    m_errorString = status == Status::Failed ? errorString : QString();
    Q_EMIT statusChanged(m_status);
}

void TBFakePlaybackEngine::makeCurrentItemReady() {
    if (m_currentItem)
        m_currentItem->setStatus(Status::ReadyToPlay);
}

void TBFakePlaybackEngine::failCurrentItem(const QString &errorString) {
    if (m_currentItem)
        m_currentItem->setStatus(Status::Failed, errorString);
}

void TBFakePlaybackEngine::finishCurrentItem() {
    if (!m_currentItem)
        return;
    // Rate and time are settled before the notification, so its handlers already see a stopped
    // player at the item's end.
    m_playing = false;
    if (std::isfinite(m_itemDuration))
        m_currentTime = m_itemDuration;
    m_currentItem->notifyPlayedToEnd();
}

void TBFakePlaybackEngine::setDurations(double itemDuration, double assetDuration) {
    m_itemDuration = itemDuration;
    m_assetDuration = assetDuration;
}

void TBFakePlaybackEngine::tick() {
    Q_EMIT periodicTimeObserved(currentTime());
}

void TBFakePlaybackEngine::saveStream(const QString &file, QObject *context,
                                      std::function<void(bool written)> completion) {
    if (!context || !completion)
        return;
    // With an asset of 180 seconds, a range from 0 lasting 180 counts as whole and one lasting 179
    // does not. An unknown (NaN) duration never does, and then the file is not touched.
    const bool whole = m_currentItem && m_loadedRange && m_loadedRange->start <= 0.0 &&
                       std::isfinite(m_assetDuration) &&
                       m_loadedRange->start + m_loadedRange->duration >= m_assetDuration;
    bool written = false;
    if (whole) {
        QFile out(file);
        written = out.open(QIODevice::WriteOnly) && out.write(m_streamBytes) == m_streamBytes.size();
        if (written)
            m_saved.append(file);
    }
    QMetaObject::invokeMethod(
        context, [completion = std::move(completion), written] { completion(written); },
        Qt::QueuedConnection);
}
