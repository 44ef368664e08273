// How the C library's heap keeps memory the program frees: set once, first thing at start-up.
#pragma once

// Mesa's software renderer takes and frees megabytes of heap blocks in every frame that draws
// text. With the C library's defaults each frame gave them back to the system at its end and took
// them again, page by page, in the next; this keeps freed memory in the process (up to 64 MiB at
// the top of the heap) and serves blocks below 4 MiB from the heap, so one frame reuses the last
// one's. The process's peak memory stays the same; only its memory between frames does not fall.
void keepFreedHeapMemory();
