// Heap tuning for the benchmark programs.
#pragma once

namespace bench {

// Keeps freed heap memory in the process instead of returning it to the kernel after
// every frame (see allocator_tuning.cpp for why). Call once, first thing in main,
// before any large allocation. Does nothing outside glibc.
void TuneAllocator();

}  // namespace bench
