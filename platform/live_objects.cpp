/*
 * Keeps one signed tally per kind of object in a single process-wide array indexed by the enum's
 * value, updated without any locking.
 */
#include "platform/live_objects.h"

#include <array>

namespace gfx::detail {
namespace {

std::array<std::int64_t, live_object_kinds> live{};

}  // namespace

void count_made(LiveObject kind, std::int64_t n) { live[static_cast<std::size_t>(kind)] += n; }
void count_released(LiveObject kind, std::int64_t n) { live[static_cast<std::size_t>(kind)] -= n; }
std::int64_t live_objects(LiveObject kind) { return live[static_cast<std::size_t>(kind)]; }

}  // namespace gfx::detail
