#pragma once

#include "core/TBServices.h"
#include "downloads/TBDownloadItem.h"
#include "ui/TBAlertView.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

// The shared services for tests, without a window (it is a TBServices).
//
// - The HTTP client is a real TBNetworkManager, created on first use like the
//   main window's; its API base is the one given to the constructor, else
//   the one of TBConfiguration::shared().
// - Under a QApplication it owns a real TBAlertView (never shown) that
//   follows its notices, so the banner shows what the main window would show.
// - Every reported error is recorded in `errors`.
// - internetAvailable is a plain settable flag (true by default).
//
//     TBTestPlayer player(sandbox.baseUrl());
//     player.setInternetAvailable(false);
//     ... code under test ...
//     QCOMPARE(player.errors.size(), 1);
//     QCOMPARE(player.errors[0].error.kind, TBError::Kind::Offline);
class TBTestPlayer : public TBServices {
    Q_OBJECT
public:
    struct ErrorCall {
        TBError error;
    };

    explicit TBTestPlayer(QObject *parent = nullptr);
    // With a shared client pointed at this API base (e.g. a sandbox's baseUrl()).
    explicit TBTestPlayer(const QUrl &apiBaseUrl, QObject *parent = nullptr);
    ~TBTestPlayer() override;

    // The banner that follows the notices (null without a QApplication).
    TBAlertView *alertView() const { return m_alertView.get(); }

    // The failures the code under test reported, in order.
    QList<ErrorCall> errors;

private:
    void followNotices();

    std::unique_ptr<TBAlertView> m_alertView;
};
