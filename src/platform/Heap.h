#pragma once
// The process's heap policy for large query results.
#include <cstddef>

namespace zelvar::platform {

// Keeps memory freed by closed results in the process for the next ones instead of
// handing every block back to the system and faulting it in again: results are held in
// 1 MiB blocks, and returning and re-mapping them made reading a million-row result cost
// more per row than reading a small one. Call once at start, before threads start.
void configureHeap();

// Results of at least this many bytes hand their memory back to the system when they
// are freed (see releaseFreedMemory).
constexpr std::size_t kLargeResultBytes = 32u * 1024 * 1024;

// Hands the free memory of the heap back to the system, also free pages inside the
// heap that the kept top of the heap does not cover. Called after a large result was
// freed, so that a million-row result closed and replaced by a small one leaves the
// process about as large as it was before; the cost (a walk over the heap's free
// lists, some milliseconds) is small against reading such a result.
void releaseFreedMemory();

} // namespace zelvar::platform
