#include "bench/display.h"

#include "atlimage/platform/graphics.h"

#include <memory>

namespace bench {
namespace {

constexpr int default_display_flags = 2;  // double-buffered back buffer
constexpr int blend_alpha = 3;

gfx::BackendOpener opener_of(std::int32_t directX) {
    return directX == 1 ? gfx::make_sdl_window_backend : gfx::make_gl_window_backend;
}

// The driver SelectDriver chose last; -1 when a test selected a back-end of its own.
std::int32_t selected_driver = -1;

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

}  // namespace

const gfx::Error& LastOpenError() { return last_open_error; }

void OpenScreen(std::int32_t fullScreen) {
    gfx::close_display();
    if (!open_in_mode(fullScreen)) {
        // Nothing opens on this back-end: go on with the other one rather than with
        // no display at all.
        if (selected_driver >= 0) {
            selected_driver = 1 - selected_driver;
            gfx::select_backend(opener_of(selected_driver), default_display_flags);
            open_in_mode(fullScreen);
        }
    }
    gfx::set_blend(blend_alpha);
}

void SelectDriver(std::int32_t directX, std::int32_t fullScreen) {
    gfx::close_display();
    selected_driver = directX == 1 ? 1 : 0;
    gfx::select_backend(opener_of(selected_driver), default_display_flags);
    OpenScreen(fullScreen);
}

}  // namespace bench
