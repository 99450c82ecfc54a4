#pragma once

#include "core/TBAudioItemFwd.h"

// A row of the results table and its track, handed to the player by a table
// cell (made on demand for rows that are off screen).
struct TBActionsCellRef {
    int row = -1;
    TBAudioItemPtr audioItem;
};

// The call that passes between subsystems which do not know each other: the
// player asks for its track's download. The application object (TBApplication)
// implements it by forwarding to the download queue; a pane that starts
// playback calls the player controller itself. The HTTP client, reachability
// and the notices are not here: they are TBServices.
class TBPlayer {
public:
    virtual ~TBPlayer() = default;

    virtual void addDownloadFromAudioItem(const TBAudioItemPtr &audioItem) = 0;
};
