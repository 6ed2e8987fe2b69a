/*
 * Holds the window a back-end draws on, created here or lent by the caller; attached_ records
 * which, and so decides whether release destroys it.
 */
#include "platform/sdl_target_backend.h"

#include "platform/live_objects.h"

#include <SDL.h>

#include <string>

namespace gfx {

bool SdlTargetBackend::make_window(const DisplayMode& mode, std::uint32_t extra_flags, std::string_view what,
                                  Error* error) {
    if (mode.width <= 0 || mode.height <= 0)
        return open_failed(error, "cannot open a display of " + std::to_string(mode.width) + "x" +
                                      std::to_string(mode.height) + " pixels");
    if (!detail::init_sdl_video()) return open_failed(error, std::string("cannot start SDL video: ") + SDL_GetError());
    const detail::SdlWindow window = detail::create_sdl_window(mode, extra_flags);
    if (window.window == nullptr)
        return open_failed(error, "cannot create " + std::string(what) + ": " + SDL_GetError());
    // Overwrites the old pointer without destroying it, so release_window() must come first.
    window_ = window.window;
    attached_ = false;
    screen_ = window.screen;
    // The requested size, even if the window covers the desktop: 640x480 on a 1920x1080 output is
    // later placed at scale 2.25, 1440 pixels wide from x = 240.
    width_ = mode.width;
    height_ = mode.height;
    return true;
}

void SdlTargetBackend::release_window() {
    if (window_ != nullptr && !attached_) {
        SDL_DestroyWindow(window_);
        detail::count_released(detail::LiveObject::window);
    }
    window_ = nullptr;
    attached_ = false;
    screen_ = detail::ScreenMode::window;
    width_ = 0;
    height_ = 0;
    placement_ = {};
}

void SdlTargetBackend::take_callers_window(SDL_Window* window, int width, int height) {
    window_ = window;
    attached_ = true;
    screen_ = detail::ScreenMode::window;
    width_ = width;
    height_ = height;
    // Needs width_ and height_ already set; equal sizes give scale 1, so exact_pixels becomes
    // true.
    place_in_output(width, height);
}

}  // namespace gfx
