// Helpers of the platform suites that open real displays.
#pragma once

#include "atlimage/platform/backend.h"

#include <SDL.h>

#include <cstdint>

namespace display_test {

// True when SDL's video starts here (a display, or SDL's offscreen driver); tests that
// need a window skip otherwise.
inline bool video_available() {
    static const bool available = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    return available;
}

// The quad (x0, y0)-(x1, y1) showing a whole texture, white, with vertex alpha `a`.
inline void draw_rect(gfx::Backend& backend, gfx::TextureHandle texture, float x0, float y0, float x1, float y1,
                      std::uint8_t a = 255) {
    const gfx::Vertex quad[4] = {{x0, y0, 255, 255, 255, a, 0.0f, 0.0f},
                                 {x1, y0, 255, 255, 255, a, 1.0f, 0.0f},
                                 {x1, y1, 255, 255, 255, a, 1.0f, 1.0f},
                                 {x0, y1, 255, 255, 255, a, 0.0f, 1.0f}};
    backend.draw_quad(texture, quad);
}

}  // namespace display_test
