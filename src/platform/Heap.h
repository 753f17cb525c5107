#pragma once
// The process's heap policy for large query results.

namespace zelvar::platform {

// Keeps memory freed by closed results in the process for the next ones instead of
// handing every block back to the system and faulting it in again: results are held in
// 1 MiB blocks, and returning and re-mapping them made reading a million-row result cost
// more per row than reading a small one. Call once at start, before threads start.
void configureHeap();

} // namespace zelvar::platform
