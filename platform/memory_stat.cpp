#include "atlimage/platform/memory_stat.h"

#include <malloc.h>

#include <limits>

// AddressSanitizer replaces the allocator, and glibc's statistics no longer see the
// program's heap; ask the sanitizer's allocator instead.
#if defined(__SANITIZE_ADDRESS__)
#define ATLAS_ASAN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ATLAS_ASAN_HEAP 1
#endif
#endif

#ifdef ATLAS_ASAN_HEAP
#include <sanitizer/allocator_interface.h>
#endif

namespace gfx {

std::int32_t allocated_bytes() {
#ifdef ATLAS_ASAN_HEAP
    const std::size_t bytes = __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    const std::size_t bytes = info.uordblks + info.hblkhd;
#endif
    constexpr auto max = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(bytes < max ? bytes : max);
}

}  // namespace gfx
