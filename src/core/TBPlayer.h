#pragma once

#include "core/TBAudioItemFwd.h"

// A row of the results table and its track, handed to the player by a table
// cell (made on demand for rows that are off screen).
struct TBActionsCellRef {
    int row = -1;
    TBAudioItemPtr audioItem;
};

// The calls that pass between subsystems which do not know each other: the
// search and the player start playback and downloads, download records report
// to their queue and ask for their track's row to be redrawn. TBMainWindow
// implements them by forwarding to the subsystem concerned. The HTTP client,
// reachability and the notices are not here: they are TBServices.
class TBPlayer {
public:
    virtual ~TBPlayer() = default;

    virtual void playFromActionsCell(const TBActionsCellRef &cell) = 0;
    virtual void stopMusic() = 0;

    virtual void addDownloadFromAudioItem(const TBAudioItemPtr &audioItem) = 0;
};
