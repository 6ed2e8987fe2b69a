#include "platform/sdl_window.h"

#include <SDL.h>

namespace gfx::detail {
namespace {

constexpr const char* window_title = "atlasbench";

SDL_Window* make(const DisplayMode& mode, std::uint32_t flags) {
    return SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, mode.width, mode.height,
                            flags);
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
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

SdlWindow create_sdl_window(const DisplayMode& mode, std::uint32_t extra_flags) {
    if (mode.width <= 0 || mode.height <= 0 || !init_sdl_video()) return {};
    if (mode.depth != 0) {
        SDL_DisplayMode screen_mode{};
        if (find_screen_mode(mode, screen_mode)) {
            if (SDL_Window* window = make(mode, extra_flags | SDL_WINDOW_FULLSCREEN)) {
                if (SDL_SetWindowDisplayMode(window, &screen_mode) == 0) return {window, ScreenMode::full_screen};
                SDL_DestroyWindow(window);
            }
        }
        if (SDL_Window* window = make(mode, extra_flags | SDL_WINDOW_FULLSCREEN_DESKTOP))
            return {window, ScreenMode::desktop_full_screen};
    }
    if (SDL_Window* window = make(mode, extra_flags)) return {window, ScreenMode::window};
    return {};
}

}  // namespace gfx::detail
