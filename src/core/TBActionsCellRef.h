#pragma once

#include "core/TBAudioItemFwd.h"

// A row of the results table and its track, handed to the player by a table
// cell (made on demand for rows that are off screen).
struct TBActionsCellRef {
    int row = -1;
    TBAudioItemPtr audioItem;
};
