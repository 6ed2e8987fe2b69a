// Linked into atl_fuzzer and page_index_fuzzer only: a global operator new that keeps
// large blocks for reuse.
//
// Why: a crafted entry count makes TAtl::Load allocate its per-entry arrays at the
// count floor (seven arrays of 65536 elements) and a far frame number makes frame lists
// of up to 65536 slots, from inputs of a few dozen bytes. AddressSanitizer serves every
// block above 128 KiB with a fresh mmap and unmaps it on free, so each such input paid
// hundreds of page faults, most of the target's time.
//
// Blocks of 64 KiB and more are therefore kept after delete (up to cache_bytes in all)
// and handed out again for a request of more than a quarter of their size. Checking is
// kept: a kept block is poisoned, so a use after free is still reported (as
// use-after-poison); a reused block is unpoisoned only as far as the request reaches,
// so a read or write past its end is reported too (as use-after-poison rather than
// heap-buffer-overflow). Smaller blocks go straight to malloc and free.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t large_block = 64 * 1024;
constexpr std::size_t cache_slots = 64;
constexpr std::size_t cache_bytes = std::size_t{64} << 20;

// In front of every block: the size it has (what it was first allocated with).
constexpr std::size_t prefix_size = alignof(std::max_align_t);

struct Kept {
    void* block = nullptr;
    std::size_t held = 0;
};
Kept kept[cache_slots];
std::size_t kept_total = 0;

std::size_t& held_size(void* block) { return *static_cast<std::size_t*>(block); }

// The smallest kept block that holds `size` and is less than four times as large.
void* take(std::size_t size) {
    Kept* best = nullptr;
    for (Kept& k : kept)
        if (k.block != nullptr && k.held >= size && k.held / 4 < size && (best == nullptr || k.held < best->held))
            best = &k;
    if (best == nullptr) return nullptr;
    void* block = best->block;
    kept_total -= best->held;
    *best = Kept{};
    ASAN_UNPOISON_MEMORY_REGION(block, prefix_size + size);
    return block;
}

void give_back(void* block) {
    const std::size_t held = held_size(block);
    if (kept_total + held <= cache_bytes) {
        for (Kept& k : kept) {
            if (k.block != nullptr) continue;
            k = Kept{block, held};
            kept_total += held;
            ASAN_POISON_MEMORY_REGION(block, prefix_size + held);
            return;
        }
    }
    ASAN_UNPOISON_MEMORY_REGION(block, prefix_size + held);
    std::free(block);
}

void* allocate(std::size_t size) noexcept {
    if (size > static_cast<std::size_t>(-1) / 2) return nullptr;
    void* block = size >= large_block ? take(size) : nullptr;
    if (block == nullptr) {
        block = std::malloc(prefix_size + size);
        if (block == nullptr) return nullptr;
        held_size(block) = size;
    }
    return static_cast<unsigned char*>(block) + prefix_size;
}

void release(void* p) noexcept {
    if (p == nullptr) return;
    void* block = static_cast<unsigned char*>(p) - prefix_size;
    if (held_size(block) >= large_block)
        give_back(block);
    else
        std::free(block);
}

void* allocate_or_throw(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size); }
void* operator new[](std::size_t size) { return allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
