// SDL video start-up and window creation shared by the two SDL-based back-ends.
//
// Private to the back-ends. The video subsystem is started on first use and left
// running when a display closes: keyboard polling and the next display need it, and
// restarting it on every display switch costs a reconnection to the window system.
#pragma once

#include "platform/backend.h"

#include <cstdint>

struct SDL_Window;

namespace gfx::detail {

// Starts SDL's video subsystem unless it runs already; false when there is no display
// to talk to (SDL's error text says why).
bool init_sdl_video();

enum class ScreenMode { window, full_screen, desktop_full_screen };

struct SdlWindow {
    SDL_Window* window = nullptr;
    ScreenMode screen = ScreenMode::window;
};

// Creates a shown window for `mode` with SDL window flags `extra_flags` added
// (SDL_WINDOW_OPENGL, for instance). mode.depth == 0 asks for a window of the mode's
// size. Otherwise full screen is tried in this order: a real screen mode of the mode's
// size at the refresh rate nearest mode.hertz, full screen at the desktop's resolution,
// a window. Only a failure of all three returns a null window.
SdlWindow create_sdl_window(const DisplayMode& mode, std::uint32_t extra_flags);

}  // namespace gfx::detail
