// Why the benchmark tunes glibc's malloc.
//
// Without a GPU, Mesa renders in software (llvmpipe), and the driver allocates and
// frees large blocks every frame: the rasteriser's 64 KiB scene blocks, vertex
// uploads, staging copies. glibc serves blocks above its mmap threshold (128 KiB at
// first, raised automatically up to 32 MiB) with mmap and unmaps them on free, and it
// gives the top of the heap back to the kernel whenever more than the trim threshold
// (128 KiB) is free there. Either way the next frame page-faults the same memory in
// again, zero-filled by the kernel. Measured under Xvfb on the separate-images path
// (hundreds of draw calls a frame): about 20 brk calls per frame, and the thread that
// feeds the rasteriser spent more than half of its time in the kernel; with the
// settings below, a few hundred brk calls in a whole run and almost no kernel time.
// The benchmark measures drawing, not the kernel's page allocator, so freed memory
// stays in the process:
//   - M_MMAP_THRESHOLD 32 MiB: the largest value glibc accepts on 64-bit systems
//     (HEAP_MAX_SIZE / 2); every block a frame needs comes from the heap and is reused.
//     Setting it also switches off the automatic adjustment, so it stays put.
//   - M_TRIM_THRESHOLD 256 MiB: far above what the program ever has free at once
//     (a few tens of MiB), so the heap is never trimmed in the middle of a run.
// The cost is that memory freed once stays counted against the process until it
// exits; for a benchmark that runs one steady workload that is what we want.
//
// Start-up pays for the heap's growth instead: every page the program touches for the
// first time is a page fault, and the GLSL compiler, llvmpipe, the vertex batch and the
// decoded pictures touch some 15 MiB before the first frame is shown. Counted with
// `perf stat -e page-faults` under Xvfb: 9,470 faults for `atlasbench-measure
// --startup-self` against 5,700 for the floor (a window, a context, one clear), and
// on this 2-core virtual machine a fault costs several microseconds, some 25 ms of
// the start-up. So the heap grows once, by 64 MiB (M_TOP_PAD: only address space until
// it is touched), and that range asks for transparent huge pages: one fault maps 2 MiB.
// Measured the same way: 5,600 faults, and 40 ms less CPU time up to the first frame.
// Where huge pages are off (or never apply) the advice is ignored and nothing changes.
//
// What is left of the faults is the zeroing of those huge pages, on a virtual machine
// whose memory is itself filled in on first touch: some 10 ms of the start-up's main
// thread (perf: clear_page_erms under the GLSL compiler and the vertex batch). StartUp
// has PrefaultHeap do it on another thread while the window opens (150 ms and more,
// spent in the dynamic loader and the X server, on one core).
#include "bench/allocator_tuning.h"

#include <algorithm>
#include <cstdlib>  // any C library header: defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace bench {

#if defined(__GLIBC__)
namespace {

constexpr std::size_t heap_growth = std::size_t{64} << 20;
constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;

// The range advised for huge pages; empty until TuneAllocator advises one.
std::uintptr_t advised_begin = 0;
std::uintptr_t advised_end = 0;

// Grows the heap by heap_growth now and advises huge pages over the whole 2 MiB pages
// inside the new range. Nothing is advised when the heap did not grow in place (glibc
// falls back to mmap when the break cannot move), so no other mapping is touched.
void advise_huge_pages_for_heap_growth() {
    mallopt(M_TOP_PAD, static_cast<int>(heap_growth));
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // More than the few hundred KiB a fresh heap has free, so the heap must grow; the
    // volatile keeps the compiler from dropping the malloc and free pair.
    void* volatile grow = std::malloc(std::size_t{1} << 20);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::free(grow);
    if (before == static_cast<std::uintptr_t>(-1) || after <= before) return;
    const std::uintptr_t begin = (before + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t end = after & ~(huge_page - 1);
    if (end <= begin) return;
    if (madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) != 0) return;
    advised_begin = begin;
    advised_end = end;
}

}  // namespace
#endif

void TuneAllocator() {
#if defined(__GLIBC__)
    constexpr int mmap_threshold = 32 * 1024 * 1024;
    constexpr int trim_threshold = 256 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, mmap_threshold);
    mallopt(M_TRIM_THRESHOLD, trim_threshold);
    advise_huge_pages_for_heap_growth();
#endif
}

void PrefaultHeap(std::size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    if (advised_end <= advised_begin) return;
    const std::size_t length = std::min(bytes, static_cast<std::size_t>(advised_end - advised_begin));
    // Faults the pages in as writes would, without writing: whatever the heap already
    // keeps there stays as it is, so this may run beside threads that allocate. Kernels
    // before 5.14 refuse the advice, and then nothing happens. From the far end back,
    // a huge page at a time: the heap is used from the near end on, so a thread that
    // allocates meanwhile does not wait for the very page being filled here (forwards,
    // the vertex batch's first touch waited 5 to 10 ms for it).
    const std::uintptr_t first = advised_begin;
    for (std::uintptr_t page = first + ((length + huge_page - 1) & ~(huge_page - 1)); page > first;) {
        page -= huge_page;
        if (madvise(reinterpret_cast<void*>(page), huge_page, MADV_POPULATE_WRITE) != 0) return;
    }
#else
    (void)bytes;
#endif
}

}  // namespace bench
