#include "atlimage/platform/backend.h"

namespace gfx {

// Only the back-end made for a kind of caller's target overrides its attach().
bool Backend::attach(SDL_Window*, void*, Error* error) {
    return open_failed(error, "cannot draw on a caller's OpenGL context (the OpenGL back-end can)");
}

bool Backend::attach(SDL_Renderer*, Error* error) {
    return open_failed(error, "cannot draw through a caller's SDL renderer (the SDL renderer back-end can)");
}

}  // namespace gfx
