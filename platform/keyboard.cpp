#include "atlimage/platform/keyboard.h"

#include <SDL.h>

#include <array>

namespace gfx {
namespace {

std::array<bool, 256> hits{};

// SDL key codes of letters and digits are their lower-case ASCII codes; virtual-key
// codes are the upper-case ones. Other keys the programs use are mapped by hand.
int to_virtual_key(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<int>(key - SDLK_a) + 'A';
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<int>(key);
    switch (key) {
        case SDLK_ESCAPE: return vk_escape;
        case SDLK_SPACE: return 32;
        case SDLK_RETURN: return 13;
        default: return -1;
    }
}

}  // namespace

bool key_hit(int vk) {
    if (vk < 0 || vk >= static_cast<int>(hits.size())) return false;
    const bool hit = hits[static_cast<std::size_t>(vk)];
    hits[static_cast<std::size_t>(vk)] = false;
    return hit;
}

void press_key(int vk) {
    if (vk >= 0 && vk < static_cast<int>(hits.size())) hits[static_cast<std::size_t>(vk)] = true;
}

void flush_keys() { hits.fill(false); }

void poll_events() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) press_key(vk_escape);
        if (event.type == SDL_KEYDOWN && event.key.repeat == 0) press_key(to_virtual_key(event.key.keysym.sym));
    }
}

}  // namespace gfx
