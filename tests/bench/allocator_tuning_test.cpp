#include "bench/allocator_tuning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// AddressSanitizer brings its own malloc, which neither grows glibc's heap nor takes
// its advice.
#if defined(__SANITIZE_ADDRESS__)
#define ATLAS_OWN_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ATLAS_OWN_MALLOC 1
#endif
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

#if defined(__GLIBC__) && !defined(ATLAS_OWN_MALLOC)
// What /proc/self/smaps says of the heap's part advised for huge pages (VmFlags "hg").
struct AdvisedHeap {
    bool found = false;
    long rss_kib = 0;
};

AdvisedHeap advised_heap() {
    AdvisedHeap result;
    std::ifstream smaps("/proc/self/smaps");
    bool in_heap = false;
    long rss_kib = 0;
    for (std::string line; std::getline(smaps, line);) {
        // A mapping's first line starts with its address range; its fields follow as
        // "Name: value" lines, VmFlags last.
        const std::string first = line.substr(0, line.find(' '));
        if (first.empty()) continue;
        if (first.back() != ':') {
            in_heap = line.find("[heap]") != std::string::npos;
        } else if (in_heap && first == "Rss:") {
            rss_kib = std::stol(line.substr(first.size()));
        } else if (in_heap && first == "VmFlags:" && (line + ' ').find(" hg ") != std::string::npos) {
            result.found = true;
            result.rss_kib += rss_kib;
        }
    }
    return result;
}

bool huge_pages_off() {
    std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    return !std::getline(thp, modes) || modes.find("[never]") != std::string::npos;
}
#endif

// The heap's growth asks for huge pages, and PrefaultHeap makes the start of that range
// present. (A malloc and free pair whose result is unused is dropped by the compiler,
// and then the heap does not grow and nothing is advised.)
TEST(AllocatorTuningTest, HeapGrowthIsAdvisedForHugePagesAndCanBeFaultedInAhead) {
#if !defined(__GLIBC__) || defined(ATLAS_OWN_MALLOC)
    GTEST_SKIP() << "tuning applies to glibc's malloc only";
#else
    if (huge_pages_off()) GTEST_SKIP() << "transparent huge pages are off here";
    bench::TuneAllocator();
    const AdvisedHeap before = advised_heap();
    ASSERT_TRUE(before.found) << "no part of the heap is advised for huge pages";
    constexpr long ahead_kib = 16 * 1024;
    bench::PrefaultHeap(std::size_t{ahead_kib} * 1024);
    const AdvisedHeap after = advised_heap();
    // Whatever was present before may lie inside the populated range, hence the max.
    EXPECT_GE(after.rss_kib, std::max(before.rss_kib, ahead_kib));
#endif
}

}  // namespace
