// Replacement operator new and delete on malloc that count the bytes held and their peak.
#include "tests/support/heap_counter.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// Sum of the sizes asked for by blocks not yet freed; their prefixes are not counted.
std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};
// Every block carries its size in front, so that unsized delete can count it back.
constexpr std::size_t size_prefix = alignof(std::max_align_t);

// With a 16-byte prefix, a request for 100 bytes takes 116 from malloc, stores 100 at the front
// and returns the address 16 bytes in. The prefix is as long as the strictest ordinary alignment,
// so that address stays aligned.
void* counted_alloc(std::size_t size) noexcept {
    // For a huge size the sum below would wrap round to a small one.
    if (size > std::numeric_limits<std::size_t>::max() - size_prefix) return nullptr;
    void* block = std::malloc(size + size_prefix);
    if (block == nullptr) return nullptr;
    *static_cast<std::size_t*>(block) = size;
    const std::size_t now = live_bytes.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = peak_bytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak: if now is 500 and another thread has just stored 600, the
    // loop ends and 600 stays.
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return static_cast<unsigned char*>(block) + size_prefix;
}

void counted_free(void* p) noexcept {
    if (p == nullptr) return;
    void* block = static_cast<unsigned char*>(p) - size_prefix;
    // The size lies inside the block, so it must be read before the block is freed.
    live_bytes.fetch_sub(*static_cast<std::size_t*>(block), std::memory_order_relaxed);
    std::free(block);
}

void* counted_new(std::size_t size) {
    if (void* p = counted_alloc(size)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace testing_support {

std::size_t heap_bytes_held() { return live_bytes.load(std::memory_order_relaxed); }

// Brings the shared peak down to the bytes held now. There is one peak for all watches, so making
// a second one resets what the first reads.
HeapWatch::HeapWatch() : base_(live_bytes.load()) { peak_bytes.store(base_); }

std::size_t HeapWatch::peak() const { return peak_bytes.load() - base_; }

}  // namespace testing_support

void* operator new(std::size_t size) { return counted_new(size); }
void* operator new[](std::size_t size) { return counted_new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
// The size passed in is ignored, since the prefix already holds it.
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }
