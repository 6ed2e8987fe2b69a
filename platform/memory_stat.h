// The allocation statistic: bytes that the heap allocator holds allocated right now,
// saturated to the signed 32-bit range. It rises and falls with the program's live
// heap: glibc's mallinfo2 (bytes in use in the arenas plus mmapped blocks), the
// sanitizer's allocator in AddressSanitizer builds, malloc_zone_statistics on macOS;
// 0 where the allocator offers no such figure.
#pragma once

#include <cstdint>

namespace gfx {

std::int32_t allocated_bytes();

}  // namespace gfx
