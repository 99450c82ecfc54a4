/*
 * Holds what both kinds of transfer share: the choice by address, the stall timer and the
 * transport-level error. A transfer calls expectBytes() at each sign of life, which starts the
 * single-shot timer over. If the timer runs out while the state is Running, the subclass's
 * stalled() takes over.
 */
#include "downloads/TBDownloadTransfer.h"

#include "core/TBNetworkManager.h"
#include "downloads/TBDownloadOperation.h"
#include "downloads/TBHlsDownloadOperation.h"
#include "hls/TBHlsPlaylist.h"

#include <QNetworkReply>

TBDownloadTransfer *TBDownloadTransfer::create(const QUrl &url, const QString &filePath, ReplyFactory factory,
                                               ErrorMapper errorMapper, QObject *parent) {
    if (TBHlsPlaylist::isPlaylistUrl(url))
        return new TBHlsDownloadOperation(url, filePath, std::move(factory), std::move(errorMapper), parent);
    return new TBDownloadOperation(url, filePath, std::move(factory), std::move(errorMapper), parent);
}

TBDownloadTransfer::TBDownloadTransfer(const QString &filePath, QObject *parent)
    : QObject(parent), m_filePath(filePath) {
    m_stallTimer.setSingleShot(true);
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        if (m_state == Running)
            stalled();
    });
}

// With a time-out of 0 the timer is not started, so the wait has no end.
void TBDownloadTransfer::expectBytes() {
    if (m_stallTimeoutMs > 0)
        m_stallTimer.start(m_stallTimeoutMs);
}

TBError TBDownloadTransfer::stalledError() {
    return TBError::of(TBError::Kind::Stalled, QStringLiteral("The server stopped sending"));
}

// The mapper's verdict is final: the reply's own error is looked at only without one.
TBError TBDownloadTransfer::transportError(const ErrorMapper &mapper, QNetworkReply *reply) {
    if (mapper)
        return mapper(reply);
    if (reply->error() != QNetworkReply::NoError)
        return TBError::of(TBNetworkManager::errorKind(reply->error(), false), reply->errorString());
    return TBError{};
}
