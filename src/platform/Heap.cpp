#include "Heap.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <malloc.h>

namespace zelvar::platform {

namespace {

std::atomic<int> largeHeld{0};

} // namespace

void configureHeap()
{
    // Blocks up to 32 MiB come from the heap rather than from a mapping of their own,
    // and up to 256 MiB of free memory at the top of the heap stays with the process
    // while results are read; largeResultFreed hands it back after a large one.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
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

} // namespace zelvar::platform
