#include "platform/memory_stat.h"

#include <cstdlib>  // defines __GLIBC__ where glibc is the C library
#include <limits>

// Each allocator reports what it holds in its own way; one branch per allocator, and a
// fallback that reports 0 ("unknown") where none is known yet. A port adds a branch.

// AddressSanitizer replaces the allocator, and glibc's statistics no longer see the
// program's heap; ask the sanitizer's allocator instead.
#if defined(__SANITIZE_ADDRESS__)
#define ATLAS_ASAN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ATLAS_ASAN_HEAP 1
#endif
#endif

#if defined(ATLAS_ASAN_HEAP)
#include <sanitizer/allocator_interface.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#elif defined(__APPLE__)
#include <malloc/malloc.h>
#endif

namespace gfx {

std::int32_t allocated_bytes() {
#if defined(ATLAS_ASAN_HEAP)
    const std::size_t bytes = __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    const std::size_t bytes = info.uordblks + info.hblkhd;
#elif defined(__APPLE__)
    malloc_statistics_t stats{};
    malloc_zone_statistics(nullptr, &stats);
    const std::size_t bytes = stats.size_in_use;
#else
    const std::size_t bytes = 0;
#endif
    constexpr auto max = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(bytes < max ? bytes : max);
}

}  // namespace gfx
