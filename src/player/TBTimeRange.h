#pragma once

// A stretch of a track's timeline, in seconds: where it starts and how long it is.
struct TBTimeRange {
    double start = 0.0;
    double duration = 0.0;
};
