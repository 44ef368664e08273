// How the C library's heap keeps memory the program frees: see heap.h.
#include "backends/sdl/heap.h"

#include <malloc.h>

void keepFreedHeapMemory() {
    // Fixed thresholds also end the library's own adjusting of them as the program runs.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
}
