#include "Heap.h"

#include <malloc.h>

namespace zelvar::platform {

void configureHeap()
{
    // Blocks up to 32 MiB come from the heap rather than from a mapping of their own,
    // and up to 256 MiB of free memory at the top of the heap stays with the process
    // while results are read; releaseFreedMemory hands it back when a large one closes.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

void releaseFreedMemory()
{
    malloc_trim(0);
}

} // namespace zelvar::platform
