#include "bench/allocator_tuning.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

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

// The heap's growth asks for huge pages: some part of [heap] carries the "hg" flag.
// (A malloc and free pair whose result is unused is dropped by the compiler, and then
// the heap does not grow and nothing is advised.)
TEST(AllocatorTuningTest, HeapGrowthIsAdvisedForHugePages) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "tuning applies to glibc's malloc only";
#else
    std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    if (!std::getline(thp, modes) || modes.find("[never]") != std::string::npos)
        GTEST_SKIP() << "transparent huge pages are off here";
    bench::TuneAllocator();
    std::ifstream smaps("/proc/self/smaps");
    ASSERT_TRUE(smaps) << "cannot read /proc/self/smaps";
    bool in_heap = false, advised = false;
    for (std::string line; std::getline(smaps, line);) {
        // A mapping's first line starts with its address range; its fields follow as
        // "Name: value" lines, VmFlags last.
        const std::string first = line.substr(0, line.find(' '));
        if (first.empty()) continue;
        if (first.back() != ':')
            in_heap = line.find("[heap]") != std::string::npos;
        else if (in_heap && first == "VmFlags:" && (line + ' ').find(" hg ") != std::string::npos)
            advised = true;
    }
    EXPECT_TRUE(advised) << "no part of the heap is advised for huge pages";
#endif
}

}  // namespace
