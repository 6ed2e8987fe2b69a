// Helpers of the platform suites that open real displays.
#pragma once

#include "atlimage/platform/backend.h"
#include "platform/quad_batch.h"

#include <SDL.h>

#include <cstdint>

namespace display_test {

// True when SDL's video starts here (a display, or SDL's offscreen driver); tests that
// need a window skip otherwise.
inline bool video_available() {
    static const bool available = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    return available;
}

// Hands `backend` a list of one run: the quad `corners` (in order around it) of
// `texture`, alpha-blended, clipped to the whole target, sampled as the texture says.
inline void submit_quad(gfx::Backend& backend, gfx::TextureHandle texture, const gfx::Vertex (&corners)[4],
                        gfx::BlendMode blend = gfx::BlendMode::alpha) {
    static constexpr gfx::BatchIndex fan[6] = {0, 1, 2, 0, 2, 3};
    gfx::DrawCommand run;
    run.texture = texture;
    run.blend = blend;
    run.viewport = {0, 0, backend.width(), backend.height()};
    run.vertices = corners;
    run.indices = fan;
    run.quads = 1;
    run.vertex_count = 4;
    run.index_count = 6;
    run.untinted = gfx::untinted(corners, 4);
    backend.submit({std::span(&run, 1)});
}

// Hands `backend` a list of one clear command.
inline void submit_clear(gfx::Backend& backend, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    gfx::DrawCommand clear;
    clear.kind = gfx::DrawCommand::Kind::clear;
    clear.clear_rgb[0] = r;
    clear.clear_rgb[1] = g;
    clear.clear_rgb[2] = b;
    backend.submit({std::span(&clear, 1)});
}

// The quad (x0, y0)-(x1, y1) showing a whole texture, white, with vertex alpha `a`.
inline void draw_rect(gfx::Backend& backend, gfx::TextureHandle texture, float x0, float y0, float x1, float y1,
                      std::uint8_t a = 255, gfx::BlendMode blend = gfx::BlendMode::alpha) {
    const gfx::Vertex quad[4] = {{x0, y0, 255, 255, 255, a, 0.0f, 0.0f},
                                 {x1, y0, 255, 255, 255, a, 1.0f, 0.0f},
                                 {x1, y1, 255, 255, 255, a, 1.0f, 1.0f},
                                 {x0, y1, 255, 255, 255, a, 0.0f, 1.0f}};
    submit_quad(backend, texture, quad, blend);
}

}  // namespace display_test
