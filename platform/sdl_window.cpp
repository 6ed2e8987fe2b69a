#include "platform/sdl_window.h"

#include "platform/live_objects.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace gfx::detail {
namespace {

std::string& window_title() {
    static std::string title = "atlimage";
    return title;
}

SDL_Window* make(const DisplayMode& mode, std::uint32_t flags) {
    SDL_Window* window = SDL_CreateWindow(window_title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          mode.width, mode.height, flags);
    if (window != nullptr) count_made(LiveObject::window);
    return window;
}

// A real screen mode of exactly the requested size, at the refresh rate nearest the
// requested one; false when the display offers none (Xvfb offers only its own size).
bool find_screen_mode(const DisplayMode& mode, SDL_DisplayMode& found) {
    SDL_DisplayMode wanted{};
    wanted.w = mode.width;
    wanted.h = mode.height;
    wanted.refresh_rate = mode.hertz;
    if (SDL_GetClosestDisplayMode(0, &wanted, &found) == nullptr) return false;
    return found.w == mode.width && found.h == mode.height;
}

}  // namespace

bool init_sdl_video() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Without a window system SDL falls back to drivers that draw where nobody sees
    // (offscreen, dummy): a program would run on with no way to see it or press a key.
    // They stay available to whoever names one in SDL_VIDEODRIVER.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (invisible && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        const char* x_display = SDL_getenv("DISPLAY");
        if (x_display == nullptr || *x_display == '\0')
            SDL_SetError("no display to open a window on (DISPLAY is not set)");
        else
            SDL_SetError("no display to open a window on (no X server answers at DISPLAY=%s)", x_display);
        return false;
    }
    return true;
}

SdlWindow create_sdl_window(const DisplayMode& mode, std::uint32_t extra_flags) {
    if (mode.width <= 0 || mode.height <= 0 || !init_sdl_video()) return {};
    if (mode.depth != 0) {
        SDL_DisplayMode screen_mode{};
        if (find_screen_mode(mode, screen_mode)) {
            if (SDL_Window* window = make(mode, extra_flags | SDL_WINDOW_FULLSCREEN)) {
                if (SDL_SetWindowDisplayMode(window, &screen_mode) == 0) return {window, ScreenMode::full_screen};
                SDL_DestroyWindow(window);
                count_released(LiveObject::window);
            }
        }
        // Made at the desktop's size from the start: without a window manager (Xvfb, a
        // bare X server) nothing would resize the window, while SDL would report it as
        // desktop-sized all the same.
        SDL_DisplayMode desktop{};
        DisplayMode covering = mode;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
            covering.width = desktop.w;
            covering.height = desktop.h;
        }
        if (SDL_Window* window = make(covering, extra_flags | SDL_WINDOW_FULLSCREEN_DESKTOP))
            return {window, ScreenMode::desktop_full_screen};
    }
    if (SDL_Window* window = make(mode, extra_flags)) return {window, ScreenMode::window};
    return {};
}

int Placement::to_output(int display_pixels) const {
    return static_cast<int>(std::lround(static_cast<float>(display_pixels) * scale));
}

Placement place_display(int width, int height, int output_width, int output_height) {
    if (width <= 0 || height <= 0 || (output_width == width && output_height == height))
        return {1.0f, 0, 0, width, height};
    Placement p;
    p.scale = std::min(static_cast<float>(output_width) / static_cast<float>(width),
                       static_cast<float>(output_height) / static_cast<float>(height));
    p.width = p.to_output(width);
    p.height = p.to_output(height);
    p.x = (output_width - p.width) / 2;
    p.y = (output_height - p.height) / 2;
    return p;
}

OutputRect output_rect(const Placement& placement, int x, int y, int width, int height) {
    return {placement.x + placement.to_output(x), placement.y + placement.to_output(y),
            std::max(placement.to_output(width), 1), std::max(placement.to_output(height), 1)};
}

std::vector<std::uint8_t> sample_display_rect(const std::vector<std::uint8_t>& output, const OutputRect& rect,
                                              const Placement& placement, int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const auto centre = [&placement](int i, int limit) {
        return std::min(limit - 1, static_cast<int>((static_cast<float>(i) + 0.5f) * placement.scale));
    };
    for (int j = 0; j < height; ++j) {
        const std::uint8_t* src = output.data() + static_cast<std::size_t>(centre(j, rect.height)) *
                                                      static_cast<std::size_t>(rect.width) * 4;
        std::uint8_t* dst = pixels.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(width) * 4;
        for (int i = 0; i < width; ++i)
            std::memcpy(dst + static_cast<std::size_t>(i) * 4, src + static_cast<std::size_t>(centre(i, rect.width)) * 4, 4);
    }
    return pixels;
}

}  // namespace gfx::detail

namespace gfx {

void set_window_title(std::string_view title) { detail::window_title().assign(title); }

}  // namespace gfx
