/*
 * Holds the load status of one track with its error text, and announces a change only when one of
 * the two differs from what is stored.
 */
#include "player/TBPlaybackItem.h"

TBPlaybackItem::TBPlaybackItem(const QUrl &url, QObject *parent) : QObject(parent), m_url(url) {}

TBPlaybackItem::~TBPlaybackItem() = default;

void TBPlaybackItem::setStatus(Status status, const QString &errorString) {
    // An error text passed with another status is dropped, so it cannot cause an emission by
    // itself.
    const QString error = status == Status::Failed ? errorString : QString();
    if (status == m_status && error == m_errorString)
        return;
    m_status = status;
    m_errorString = error;
    Q_EMIT statusChanged(m_status);
}

void TBPlaybackItem::notifyPlayedToEnd() {
    Q_EMIT didPlayToEnd();
}
