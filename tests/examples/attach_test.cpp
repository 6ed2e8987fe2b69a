// Attaching the library to a game's target that is not there: a null or destroyed
// window, a null context, a window made without OpenGL, a null or destroyed SDL
// renderer. Each attach fails with no renderer, says so in one line naming the back-end
// and the cause, and leaves the game's live objects usable.
#include "atlimage/platform/renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

// What a case hands to the attach, and the game's live objects, released afterwards
// (what was handed over may already be destroyed).
struct GameTarget {
    SDL_Window* window = nullptr;      // for attach_gl
    SDL_GLContext context = nullptr;   // for attach_gl
    SDL_Renderer* renderer = nullptr;  // for attach_sdl_renderer
    SDL_Window* gl_window = nullptr;   // live, with gl_context made on it
    SDL_GLContext gl_context = nullptr;
    SDL_Window* plain_window = nullptr;  // live, made without OpenGL
};

SDL_Window* make_window(Uint32 flags) { return SDL_CreateWindow("game", 0, 0, 64, 64, flags | SDL_WINDOW_HIDDEN); }

// A live GL 2.1 window and context, the context handed to the attach (the window not).
GameTarget gl_target() {
    GameTarget t;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    t.gl_window = make_window(SDL_WINDOW_OPENGL);
    t.gl_context = t.gl_window ? SDL_GL_CreateContext(t.gl_window) : nullptr;
    t.context = t.gl_context;
    return t;
}

struct AttachCase {
    const char* name;
    bool gl;  // attach_gl, else attach_sdl_renderer
    GameTarget (*make)();
    const char* says;  // the library's words for the cause; SDL's own follow them
};

const AttachCase cases[] = {
    {"gl_null_window", true, gl_target, "no window or no OpenGL context given"},
    {"gl_null_context", true,
     [] {
         GameTarget t = gl_target();
         t.window = t.gl_window;
         t.context = nullptr;
         return t;
     },
     "no window or no OpenGL context given"},
    {"gl_destroyed_window", true,
     [] {
         GameTarget t = gl_target();
         t.window = make_window(SDL_WINDOW_OPENGL);
         SDL_DestroyWindow(t.window);  // the game let this window go and kept the pointer
         return t;
     },
     "the given window is not a live SDL window (destroyed?)"},
    {"gl_window_without_opengl", true,
     [] {
         GameTarget t = gl_target();
         t.window = t.plain_window = make_window(0);
         return t;
     },
     "the given window was made without SDL_WINDOW_OPENGL"},
    {"sdl_null_renderer", false, [] { return GameTarget{}; }, "no SDL renderer given"},
    {"sdl_destroyed_renderer", false,
     [] {
         GameTarget t;
         t.plain_window = make_window(0);
         t.renderer = t.plain_window ? SDL_CreateRenderer(t.plain_window, -1, 0) : nullptr;
         SDL_DestroyRenderer(t.renderer);  // the game let its renderer go and kept the pointer
         return t;
     },
     "the given SDL renderer is not a live one (destroyed?)"},
};

void PrintTo(const AttachCase& c, std::ostream* os) { *os << c.name; }

class AttachToGone : public ::testing::TestWithParam<AttachCase> {
protected:
    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
    }
};

TEST_P(AttachToGone, FailsInOneLineThatSaysWhy) {
    const AttachCase& c = GetParam();
    const GameTarget target = c.make();
    if (c.gl && target.gl_context == nullptr) GTEST_SKIP() << "no GL 2.1 context here: " << SDL_GetError();
    gfx::Error why;
    const std::unique_ptr<gfx::Renderer> renderer = c.gl ? gfx::Renderer::attach_gl(target.window, target.context, &why)
                                                         : gfx::Renderer::attach_sdl_renderer(target.renderer, &why);
    EXPECT_EQ(renderer, nullptr);
    EXPECT_EQ(why.code, gfx::ErrorCode::display_failed);
    const std::string line = why.message();
    const std::string back_end = c.gl ? "OpenGL back-end: cannot open the display: "
                                      : "SDL renderer back-end: cannot open the display: ";
    EXPECT_EQ(line.rfind(back_end, 0), 0u) << line;
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;

    // The game's own context is still there to make current.
    if (target.gl_context != nullptr) {
        EXPECT_EQ(SDL_GL_MakeCurrent(target.gl_window, target.gl_context), 0) << SDL_GetError();
        SDL_GL_DeleteContext(target.gl_context);
    }
    if (target.gl_window != nullptr) SDL_DestroyWindow(target.gl_window);
    if (target.plain_window != nullptr) SDL_DestroyWindow(target.plain_window);
}

INSTANTIATE_TEST_SUITE_P(Attach, AttachToGone, ::testing::ValuesIn(cases),
                         [](const auto& example) { return std::string(example.param.name); });

}  // namespace
