#pragma once

#include "core/TBAudioItemFwd.h"
#include "core/TBError.h"

class TBAlertView;
class TBDownloadItem;
class TBNetworkManager;

// A row of the results table and its track, handed to the player by a table
// cell (made on demand for rows that are off screen).
struct TBActionsCellRef {
    int row = -1;
    TBAudioItemPtr audioItem;
};

// The operations through which table cells and download records reach the
// main window; TBMainWindow implements them by forwarding to its subsystems.
class TBPlayer {
public:
    virtual ~TBPlayer() = default;

    virtual void playFromActionsCell(const TBActionsCellRef &cell) = 0;
    virtual void stopMusic() = 0;

    virtual void addDownloadFromAudioItem(const TBAudioItemPtr &audioItem) = 0;
    virtual void updateDownloadItem(TBDownloadItem *item) = 0;
    virtual void updateAudioItem(const TBAudioItemPtr &audioItem) = 0;
    virtual bool readyForStartDownload() = 0;
    virtual void downloadCompleted() = 0;
    virtual void updateDownloadsButtons() = 0;

    virtual bool isCurrentAudioRow(int row) const = 0;

    virtual void showError(const TBError &error, TBErrorType type) = 0;
    virtual TBNetworkManager *networkManager() = 0;
    virtual void setNetworkManager(TBNetworkManager *manager) = 0;

    virtual TBAlertView *alertView() const = 0;
    virtual void setAlertView(TBAlertView *view) = 0;

    virtual bool internetAvailable() const = 0;
    virtual void setInternetAvailable(bool available) = 0;
};
