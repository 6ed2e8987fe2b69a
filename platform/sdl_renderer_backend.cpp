// Placeholder until the SDL-renderer back-end lands.
#include "platform/backend.h"
namespace gfx {
std::unique_ptr<Backend> make_sdl_renderer_backend() { return nullptr; }
}  // namespace gfx
