// Counts of the objects the real back-ends hold on the window system and the driver:
// windows, GL contexts, programs and textures, SDL renderers and textures. Each is
// counted where it is made and where it is released, so that a test can see that
// opening and closing displays, however often, leaves nothing behind.
//
// Private to the drawing layer and its tests. One thread, as the drawing layer.
#pragma once

#include <cstdint>

namespace gfx::detail {

enum class LiveObject { window, gl_context, gl_program, gl_texture, sdl_renderer, sdl_texture };
inline constexpr int live_object_kinds = 6;

void count_made(LiveObject kind, std::int64_t n = 1);
void count_released(LiveObject kind, std::int64_t n = 1);
// Made minus released since the program started.
std::int64_t live_objects(LiveObject kind);

}  // namespace gfx::detail
