// Heap tuning for the benchmark programs.
#pragma once

namespace bench {

// Keeps freed heap memory in the process instead of returning it to the kernel after
// every frame, and grows the heap once by 64 MiB advised for transparent huge pages so
// that start-up takes fewer page faults (see allocator_tuning.cpp for why). Call once, first thing in main,
// before any large allocation. Does nothing outside glibc.
void TuneAllocator();

}  // namespace bench
