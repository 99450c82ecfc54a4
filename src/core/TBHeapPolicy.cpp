#include "core/TBHeapPolicy.h"

#include <cstdlib> // __GLIBC__

#ifdef __GLIBC__
#include <malloc.h>
#endif

void TBHeapPolicy::apply() {
#ifdef __GLIBC__
    // Setting either threshold also ends glibc's raising them as blocks are freed.
    mallopt(M_ARENA_MAX, arenas);
    mallopt(M_MMAP_THRESHOLD, mmapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, trimThresholdBytes);
#endif
}
