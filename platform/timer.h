// The millisecond timer: milliseconds of a monotonic clock, as a signed 32-bit integer.
// Like a system tick count it starts far from zero and wraps around after 2^32 ms;
// readers must compute differences without overflow.
#pragma once

#include <cstdint>

namespace gfx {

std::int32_t millisecs();

}  // namespace gfx
