// Replacement operator new/delete on malloc, counting while asked to. Kept in a file of
// its own so that the compiler never sees a new and a delete inlined into one caller.
#include "counting_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Both atomics are constant-initialised, so operator new can read them even while other globals
// are still being constructed.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// The request is counted before malloc runs, so a failed one counts too. Size 0 asks for 1 byte,
// because malloc(0) may return null, which operator new would take for failure.
void* counted_alloc(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

void* counted_aligned_alloc(std::size_t size, std::align_val_t align) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    const auto alignment = static_cast<std::size_t>(align);
    // Rounds the size up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at 16
    // become 35 / 16 * 16 = 32.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

}  // namespace

namespace atl_test {

// Zeroes the total before raising the flag, so no counted allocation is wiped. Counts do not nest:
// a second start discards the first.
void start_counting_allocations() {
    allocations = 0;
    counting = true;
}

// The total covers allocations from all threads, not just the caller's.
long stop_counting_allocations() {
    counting = false;
    return allocations.load();
}

}  // namespace atl_test

void* operator new(std::size_t size) {
    if (void* p = counted_alloc(size)) return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, so an array is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = counted_aligned_alloc(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
// free accepts memory from both malloc and aligned_alloc, so every delete form can ignore size and
// alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
