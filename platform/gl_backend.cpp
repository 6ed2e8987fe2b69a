// Placeholder until the OpenGL back-end lands.
#include "platform/backend.h"
namespace gfx {
std::unique_ptr<Backend> make_gl_backend() { return nullptr; }
}  // namespace gfx
