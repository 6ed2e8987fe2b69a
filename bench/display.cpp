#include "bench/display.h"

#include "atlimage/platform/graphics.h"

#include <memory>

namespace bench {
namespace {

constexpr int default_display_flags = 2;  // double-buffered back buffer
constexpr int blend_alpha = 3;

std::unique_ptr<gfx::Backend> make_backend(std::int32_t directX) {
    return directX == 1 ? gfx::make_sdl_renderer_backend() : gfx::make_gl_backend();
}

// Opens the display on the current back-end in the requested mode, falling back from
// full screen to a window. The back-end itself already tries desktop full screen
// before it gives up on a full-screen mode.
gfx::Error last_open_error;

bool open_in_mode(std::int32_t fullScreen) {
    const int depth = fullScreen == 1 ? 32 : 0;
    if (gfx::open_display(display_width_px, display_height_px, depth, display_hertz, 0, &last_open_error)) return true;
    return depth != 0 &&
           gfx::open_display(display_width_px, display_height_px, 0, display_hertz, 0, &last_open_error);
}

// Which switch value the current back-end answers to; -1 when there is none.
std::int32_t current_driver() {
    const gfx::Backend* backend = gfx::current_backend();
    if (backend == nullptr) return -1;
    switch (backend->kind()) {
        case gfx::BackendKind::opengl: return 0;
        case gfx::BackendKind::sdl_renderer: return 1;
        default: return -1;  // a test back-end: nothing to fall back to
    }
}

}  // namespace

const gfx::Error& LastOpenError() { return last_open_error; }

void OpenScreen(std::int32_t fullScreen) {
    gfx::close_display();
    if (!open_in_mode(fullScreen)) {
        // Nothing opens on this back-end: go on with the other one rather than with
        // no display at all.
        const std::int32_t driver = current_driver();
        if (driver >= 0) {
            if (auto other = make_backend(1 - driver)) {
                gfx::select_backend(std::move(other), default_display_flags);
                open_in_mode(fullScreen);
            }
        }
    }
    gfx::set_blend(blend_alpha);
}

void SelectDriver(std::int32_t directX, std::int32_t fullScreen) {
    gfx::close_display();
    auto backend = make_backend(directX);
    if (!backend) backend = make_backend(1 - directX);  // not built or not available here
    gfx::select_backend(std::move(backend), default_display_flags);
    OpenScreen(fullScreen);
}

}  // namespace bench
