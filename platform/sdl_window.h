// SDL video start-up, window creation and display placement shared by the two
// SDL-based back-ends.
//
// Private to the back-ends. The video subsystem is started on first use and left
// running when a display closes: keyboard polling and the next display need it, and
// restarting it on every display switch costs a reconnection to the window system.
#pragma once

#include "atlimage/platform/backend.h"

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace gfx::detail {

// Starts SDL's video subsystem unless it runs already; false when there is no display
// to talk to (SDL's error text says why). SDL's invisible fallback drivers count as no
// display unless SDL_VIDEODRIVER asks for one.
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

// Where a display of `width` by `height` pixels lands in a window's output of
// `output_width` by `output_height` pixels: unscaled when the sizes match, otherwise
// scaled by the largest factor that fits, aspect kept, centred.
struct Placement {
    float scale = 1.0f;
    int x = 0;  // output pixels from the output's top-left corner
    int y = 0;
    int width = 0;  // output pixels the display covers
    int height = 0;

    int to_output(int display_pixels) const;
};
Placement place_display(int width, int height, int output_width, int output_height);

// The output rectangle (x, y, w, h, in output pixels) that shows the display rectangle
// (x, y, width, height); at least one pixel each way.
struct OutputRect {
    int x, y, width, height;
};
OutputRect output_rect(const Placement& placement, int x, int y, int width, int height);

// Samples `output` (top-down RGBA rows of an output_rect(...) read back) at the centre
// of every display pixel of a `width` by `height` rectangle.
std::vector<std::uint8_t> sample_display_rect(const std::vector<std::uint8_t>& output, const OutputRect& rect,
                                              const Placement& placement, int width, int height);

}  // namespace gfx::detail
