#pragma once

#include "core/TBNetworkManager.h"
#include "core/TBPlayer.h"
#include "downloads/TBDownloadItem.h"
#include "ui/TBAlertView.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

// A small TBPlayer for tests: the window-side operations without a window.
//
// - It owns a real TBAlertView (made on first use, never shown) and a real TBNetworkManager,
//   created on first use like the main window's shared client; the manager's
//   API base comes from TBConfiguration::shared() unless one is set with
//   setNetworkManager() or given to the constructor.
// - showError() records the call and reports it for real through
//   TBErrorReporter, so the banner shows what the main window would show.
// - internetAvailable is a plain settable flag (true by default).
// - Every other operation is only recorded; readyForStartDownload() answers
//   `readyForStartDownloadAnswer`, isCurrentAudioRow() compares with
//   `currentAudioRow`.
// - Each recorded call also emits called(operation name), for QSignalSpy.
//
//     TBTestPlayer player(sandbox.baseUrl());
//     player.setInternetAvailable(false);
//     ... code under test ...
//     QCOMPARE(player.errors.size(), 1);
//     QCOMPARE(player.errors[0].error.code, -1009L);
class TBTestPlayer : public QObject, public TBPlayer {
    Q_OBJECT
public:
    struct ErrorCall {
        TBError error;
        TBErrorType type;
    };

    explicit TBTestPlayer(QObject *parent = nullptr);
    // With a shared client pointed at this API base (e.g. a sandbox's baseUrl()).
    explicit TBTestPlayer(const QUrl &apiBaseUrl, QObject *parent = nullptr);
    ~TBTestPlayer() override;

    // --- TBPlayer
    void playFromActionsCell(const TBActionsCellRef &cell) override;
    void stopMusic() override;
    void addDownloadFromAudioItem(const TBAudioItemPtr &audioItem) override;
    void updateDownloadItem(TBDownloadItem *item) override;
    void updateAudioItem(const TBAudioItemPtr &audioItem) override;
    bool readyForStartDownload() override;
    void downloadCompleted() override;
    void updateDownloadsButtons() override;
    bool isCurrentAudioRow(int row) const override;
    void showError(const TBError &error, TBErrorType type) override;
    TBNetworkManager *networkManager() override;
    void setNetworkManager(TBNetworkManager *manager) override;
    TBAlertView *alertView() const override;
    void setAlertView(TBAlertView *view) override;
    bool internetAvailable() const override { return m_internetAvailable; }
    void setInternetAvailable(bool available) override;

    // What the code under test asked for, in order.
    QList<ErrorCall> errors;
    QList<TBActionsCellRef> playedCells;
    QList<TBAudioItemPtr> downloadRequests;
    QList<TBAudioItemPtr> updatedAudioItems;
    QList<QPointer<TBDownloadItem>> updatedDownloadItems;
    int stopMusicCalls = 0;
    int readyForStartDownloadCalls = 0;
    int downloadCompletedCalls = 0;
    int updateDownloadsButtonsCalls = 0;

    // Answers of the queries.
    bool readyForStartDownloadAnswer = true;
    int currentAudioRow = -1;

Q_SIGNALS:
    // The name of each operation as it is called ("showError", "stopMusic", ...).
    void called(const QString &operation);

private:
    QUrl m_apiBaseUrl;
    QPointer<TBNetworkManager> m_networkManager;
    // The banner made on first use, and the one in use (ours or a given one).
    mutable std::unique_ptr<TBAlertView> m_ownAlertView;
    mutable QPointer<TBAlertView> m_alertView;
    bool m_internetAvailable = true;
};
