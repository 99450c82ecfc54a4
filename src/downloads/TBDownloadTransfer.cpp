/*
 * Picks the class that fits an address and gives both kinds of transfer one way to read a finished
 * reply's failure.
 */
#include "downloads/TBDownloadTransfer.h"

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

TBError TBDownloadTransfer::transportError(const ErrorMapper &mapper, QNetworkReply *reply) {
    // Without a mapper only Qt's own error number and text are passed on, and a reply without an
    // error gives code 0.
    if (mapper)
        return mapper(reply);
    if (reply->error() != QNetworkReply::NoError)
        return TBError{QString(), static_cast<long>(reply->error()), reply->errorString()};
    return TBError{};
}
