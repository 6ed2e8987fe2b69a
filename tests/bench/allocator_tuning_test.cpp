#include "bench/allocator_tuning.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// After tuning, blocks of a few MiB (the size of the software rasteriser's per-frame
// buffers) come from the heap instead of their own mmap, and freeing them does not
// shrink the heap, so the next frame reuses the same pages.
TEST(AllocatorTuningTest, LargeBlocksStayInTheHeap) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "tuning applies to glibc's malloc only";
#else
    bench::TuneAllocator();
    for (const std::size_t size : {std::size_t{1} << 20, std::size_t{16} << 20}) {
        const struct mallinfo2 before = mallinfo2();
        void* block = std::malloc(size);
        ASSERT_NE(block, nullptr);
        static_cast<volatile char*>(block)[size - 1] = 1;
        const struct mallinfo2 during = mallinfo2();
        EXPECT_EQ(during.hblks, before.hblks) << size << " bytes were mmapped on their own";
        std::free(block);
        const struct mallinfo2 after = mallinfo2();
        EXPECT_GE(after.arena, during.arena) << "the heap was trimmed after freeing " << size << " bytes";
    }
#endif
}

}  // namespace
