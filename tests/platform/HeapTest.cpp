// The programs' heap set-up: a large block, freed, is kept for the next one rather than
// handed back and faulted in afresh.
#include "platform/Heap.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

namespace {

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Minor page faults taken while a block of `bytes` is allocated, written whole and freed.
long faultsOfBlock(std::size_t bytes)
{
    const long before = minorFaults();
    auto* block = static_cast<char*>(std::malloc(bytes));
    if (!block) return -1;
    std::memset(block, 1, bytes);
    // The compiler may not drop the writes of a block that is freed unread.
    const volatile char last = block[bytes - 1];
    (void)last;
    std::free(block);
    return minorFaults() - before;
}

} // namespace

TEST(HeapTest, LargeBlockIsReusedWithoutFaultingItInAgain)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator ignores the heap set-up";
#endif
    if (mallopt(M_MMAP_THRESHOLD, int(zelvar::platform::kMappedBlockBytes)) == 0)
        GTEST_SKIP() << "this C library maps every block of more than 32 MiB";
    zelvar::platform::configureHeap();
    // The size of a console's text of some hundred thousand lines: twice the 32 MiB that
    // were once the mapping threshold, well below the present one.
    const std::size_t bytes = std::size_t(64) << 20;
    ASSERT_GE(faultsOfBlock(bytes), 0);
    // The second time the block is the heap's own memory: (almost) no page is new.
    EXPECT_LT(faultsOfBlock(bytes), long(bytes / 4096 / 20));
    zelvar::platform::releaseFreedMemory();
}
