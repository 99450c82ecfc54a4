#pragma once

// How the C library's allocator keeps the program's freed memory. Applied
// once, as the program starts and before any thread.
//
// With glibc's defaults, the first large block given back (the JSON parser's
// buffers of a long answer, some 10 MB) raises the size from which blocks get
// pages of their own to that block's size, and the free memory a heap keeps
// at its top to twice that. From then on the freed memory of a decoded list
// or of a track's buffers stays with the process: some 20 MB of PSS while
// playing a track of a 6,000-track list.
class TBHeapPolicy {
public:
    // Blocks of this size and more get pages of their own, returned when freed.
    static constexpr int mmapThresholdBytes = 256 * 1024;
    // Free memory past this at the top of a heap goes back to the system.
    static constexpr int trimThresholdBytes = 512 * 1024;
    // Two arenas: the player's threads would each take one of their own,
    // each keeping pages of its freed memory (some 12 MB of PSS in all).
    static constexpr int arenas = 2;

    static void apply();
};
