/*
 * Both constructors end in followNotices(), which connects the error log and, under a
 * QApplication, the banner as well.
 */
#include "TBTestPlayer.h"

#include <QApplication>

TBTestPlayer::TBTestPlayer(QObject *parent) : TBServices(QUrl(), parent) {
    followNotices();
}

TBTestPlayer::TBTestPlayer(const QUrl &apiBaseUrl, QObject *parent) : TBServices(apiBaseUrl, parent) {
    followNotices();
}

TBTestPlayer::~TBTestPlayer() = default;

void TBTestPlayer::followNotices() {
    // The cast gives null under a plain QCoreApplication, so m_alertView stays null there.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        m_alertView = std::make_unique<TBAlertView>();
        m_alertView->follow(this);
    }
    connect(this, &TBServices::errorReported, this, [this](const TBError &error) { errors.append({error}); });
}
