#include "Heap.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zelvar::platform {

namespace {

std::atomic<int> largeHeld{0};
// The size from which blocks are mappings of their own, as configureHeap set it.
std::atomic<std::size_t> mappedFrom{kMappedBlockBytes};

} // namespace

void configureHeap()
{
    // Blocks below kMappedBlockBytes come from the heap rather than from a mapping of
    // their own, and up to 256 MiB of free memory at the top of the heap (beyond the spare
    // below) stays with the process while results are read; largeResultFreed hands it
    // back after a large one. A block of its own mapping is handed back to the system when
    // freed and faulted in afresh, page by page, the next time one is allocated, which cost
    // more than writing it: a text of a hundred megabytes (a console's output, a script of
    // a large table) rebuilt again and again would pay that at every run, a smaller one
    // reused from the heap would not, so that twice the lines took well over twice the
    // time. The heap keeps the same amount of free memory on top anyway.
    //
    // A thread other than the application's allocates from heaps of 64 MiB of its own,
    // which are unmapped as soon as they fall empty, so a thread that builds large lists
    // again (the dictionary loader at every reload) would map and fault in fresh memory
    // each time. A spare of one such heap's size keeps them for reuse. On the
    // application's heap the spare is address space reserved ahead, which it keeps when
    // it gives memory back; the trim threshold counts it. releaseFreedMemory still hands
    // back the free blocks inside every heap; the free end of a thread's last heap stays.
    constexpr int spare = 64 * 1024 * 1024;
    // An older C library takes a threshold of at most 32 MiB; refused, the threshold
    // would stay the library's own, which starts at 128 KiB.
    constexpr std::size_t oldLimit = 32u * 1024 * 1024;
    if (mallopt(M_MMAP_THRESHOLD, int(kMappedBlockBytes)) == 0) {
        mallopt(M_MMAP_THRESHOLD, int(oldLimit));
        mappedFrom = oldLimit;
    }
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024 + spare);
    mallopt(M_TOP_PAD, spare);
}

void largeResultHeld()
{
    ++largeHeld;
}

void largeResultFreed()
{
    int held = largeHeld.load();
    while (held > 0 && !largeHeld.compare_exchange_weak(held, held - 1)) {
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // On the application's thread (at once when called there): one timer, started
    // afresh by each large result freed meanwhile.
    QMetaObject::invokeMethod(app, [app] {
        static QTimer* timer = nullptr;
        if (!timer) {
            timer = new QTimer(app);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, [] {
                if (largeHeld.load() == 0) releaseFreedMemory();
            });
        }
        timer->start(kReleaseDelayMs);
    });
}

void releaseFreedMemory()
{
    malloc_trim(0);
}

void adviseLargeBuffer(const void* data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    // Smaller blocks live inside the heap, whose pages the advice must not change.
    if (bytes < mappedFrom.load()) return;
    // A block this large is a mapping of its own (configureHeap): the advice covers the
    // pages the buffer touches, which are the whole mapping, so that it stays one area
    // that a later realloc can still grow in place.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace zelvar::platform
