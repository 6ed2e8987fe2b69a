// Heap tuning for the benchmark programs.
#pragma once

#include <cstddef>

namespace bench {

// Keeps freed heap memory in the process instead of returning it to the kernel after
// every frame, and grows the heap once by 64 MiB advised for transparent huge pages so
// that start-up takes fewer page faults (see allocator_tuning.cpp for why). Call once, first thing in main,
// before any large allocation. Does nothing outside glibc.
void TuneAllocator();

// Makes the first `bytes` of the heap range that TuneAllocator advised for huge pages
// present now, zero-filled as the kernel would on first touch, without changing what
// the heap keeps there; safe beside other threads that allocate. Does nothing when no
// range was advised or the kernel cannot populate ahead (before Linux 5.14).
void PrefaultHeap(std::size_t bytes);

}  // namespace bench
