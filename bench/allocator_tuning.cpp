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
#include "bench/allocator_tuning.h"

#include <cstdlib>  // any C library header: defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bench {

void TuneAllocator() {
#if defined(__GLIBC__)
    constexpr int mmap_threshold = 32 * 1024 * 1024;
    constexpr int trim_threshold = 256 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, mmap_threshold);
    mallopt(M_TRIM_THRESHOLD, trim_threshold);
#endif
}

}  // namespace bench
