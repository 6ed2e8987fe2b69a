#include "platform/timer.h"

#include <chrono>

namespace gfx {

std::int32_t millisecs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // Keep the low 32 bits and read them as signed: the count wraps like a tick counter.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

}  // namespace gfx
