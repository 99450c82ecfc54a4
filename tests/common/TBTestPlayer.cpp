#include "TBTestPlayer.h"

#include "core/TBErrorReporter.h"
#include "core/TBNetworkManager.h"
#include "ui/TBAlertView.h"

TBTestPlayer::TBTestPlayer(QObject *parent) : QObject(parent) {}

TBTestPlayer::TBTestPlayer(const QUrl &apiBaseUrl, QObject *parent)
    : QObject(parent), m_apiBaseUrl(apiBaseUrl) {}

TBTestPlayer::~TBTestPlayer() = default;

void TBTestPlayer::playFromActionsCell(const TBActionsCellRef &cell) {
    playedCells.append(cell);
    Q_EMIT called(QStringLiteral("playFromActionsCell"));
}

void TBTestPlayer::stopMusic() {
    ++stopMusicCalls;
    Q_EMIT called(QStringLiteral("stopMusic"));
}

void TBTestPlayer::addDownloadFromAudioItem(const TBAudioItemPtr &audioItem) {
    downloadRequests.append(audioItem);
    Q_EMIT called(QStringLiteral("addDownloadFromAudioItem"));
}

void TBTestPlayer::updateDownloadItem(TBDownloadItem *item) {
    updatedDownloadItems.append(item);
    Q_EMIT called(QStringLiteral("updateDownloadItem"));
}

void TBTestPlayer::updateAudioItem(const TBAudioItemPtr &audioItem) {
    updatedAudioItems.append(audioItem);
    Q_EMIT called(QStringLiteral("updateAudioItem"));
}

bool TBTestPlayer::readyForStartDownload() {
    ++readyForStartDownloadCalls;
    Q_EMIT called(QStringLiteral("readyForStartDownload"));
    return readyForStartDownloadAnswer;
}

void TBTestPlayer::downloadCompleted() {
    ++downloadCompletedCalls;
    Q_EMIT called(QStringLiteral("downloadCompleted"));
}

void TBTestPlayer::updateDownloadsButtons() {
    ++updateDownloadsButtonsCalls;
    Q_EMIT called(QStringLiteral("updateDownloadsButtons"));
}

bool TBTestPlayer::isCurrentAudioRow(int row) const {
    return row >= 0 && row == currentAudioRow;
}

void TBTestPlayer::showError(const TBError &error, TBErrorType type) {
    errors.append({error, type});
    TBErrorReporter::showError(error, type, alertView());
    Q_EMIT called(QStringLiteral("showError"));
}

TBNetworkManager *TBTestPlayer::networkManager() {
    if (!m_networkManager) {
        m_networkManager =
            m_apiBaseUrl.isValid() ? new TBNetworkManager(m_apiBaseUrl, this) : new TBNetworkManager(this);
    }
    return m_networkManager;
}

void TBTestPlayer::setNetworkManager(TBNetworkManager *manager) {
    if (m_networkManager && m_networkManager != manager && m_networkManager->parent() == this)
        m_networkManager->deleteLater();
    m_networkManager = manager;
}

TBAlertView *TBTestPlayer::alertView() const {
    if (!m_alertView) {
        if (!m_ownAlertView)
            m_ownAlertView = std::make_unique<TBAlertView>();
        m_alertView = m_ownAlertView.get();
    }
    return m_alertView;
}

void TBTestPlayer::setAlertView(TBAlertView *view) {
    m_alertView = view;
}

void TBTestPlayer::setInternetAvailable(bool available) {
    m_internetAvailable = available;
    Q_EMIT called(QStringLiteral("setInternetAvailable"));
}
