#include "platform/memory_stat.h"

#include <malloc.h>

#include <limits>

namespace gfx {

std::int32_t allocated_bytes() {
    const struct mallinfo2 info = mallinfo2();
    const std::size_t bytes = info.uordblks + info.hblkhd;
    constexpr auto max = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(bytes < max ? bytes : max);
}

}  // namespace gfx
