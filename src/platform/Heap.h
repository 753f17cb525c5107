#pragma once
// The process's heap policy for large query results.
#include <cstddef>

namespace zelvar::platform {

// Keeps memory freed by closed results in the process for the next ones instead of
// handing every block back to the system and faulting it in again: results are held in
// 1 MiB blocks, and returning and re-mapping them made reading a million-row result cost
// more per row than reading a small one. Call once at start, before threads start.
void configureHeap();

// Blocks of at least this many bytes are mappings of their own (configureHeap; 32 MiB
// with a C library that takes no more); smaller ones come from the heap, which keeps
// them for reuse once freed.
constexpr std::size_t kMappedBlockBytes = 256u * 1024 * 1024;
// A result holding at least this many bytes counts as large.
constexpr std::size_t kLargeResultBytes = 32u * 1024 * 1024;
// How long after a large result was freed its memory goes back to the system.
constexpr int kReleaseDelayMs = 1000;

// A result has grown large and is held: no memory is handed back while it is.
void largeResultHeld();
// A large result was freed. The heap's free memory goes back to the system
// kReleaseDelayMs later, from the application's event loop, unless a large result is
// held by then: a million-row result closed and replaced by a small one leaves the
// process about as large as it was before, while a large result read right after it
// (no event loop in between, or already held) reuses the memory without faulting it in
// afresh, which cost more than reading the rows. Any thread; without an application
// object nothing is handed back.
void largeResultFreed();

// Hands the heap's free memory back to the system now, also free pages inside the heap
// that the kept top of the heap does not cover.
void releaseFreedMemory();

// Asks the system to back a large buffer that is about to be written (a mapping of its
// own: at least kMappedBlockBytes, allocated but not yet written) with huge pages: a
// buffer of some hundred megabytes otherwise takes one page fault per 4 KiB page, which
// cost far more than writing it. Only advice (ignored where not supported, and for
// smaller buffers); the buffer's contents and size are unchanged.
void adviseLargeBuffer(const void* data, std::size_t bytes);

} // namespace zelvar::platform
