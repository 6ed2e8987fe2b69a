// Why open_display failed, in one line. Runs without a display: each case is one a
// user meets when there is none, or when they ask for an impossible size.
#include "atlimage/platform/graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Points DISPLAY somewhere for the test and puts it back afterwards.
class DisplayVariable {
public:
    explicit DisplayVariable(const char* value) {
        if (const char* old = std::getenv("DISPLAY")) saved_ = old, had_ = true;
        if (value == nullptr)
            ::unsetenv("DISPLAY");
        else
            ::setenv("DISPLAY", value, 1);
    }
    ~DisplayVariable() {
        if (had_)
            ::setenv("DISPLAY", saved_.c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }

private:
    std::string saved_;
    bool had_ = false;
};

struct Case {
    const char* name;
    gfx::BackendOpener make;
    const char* display;  // DISPLAY for the case; null unsets it
    int width, height;
    const char* expected;  // the whole line
};

TEST(DisplayError, SaysWhyTheDisplayDidNotOpen) {
    // WAYLAND_DISPLAY would let SDL find a window system after all.
    ::unsetenv("WAYLAND_DISPLAY");
    const Case cases[] = {
        {"no DISPLAY, OpenGL", gfx::make_gl_window_backend, nullptr, 800, 600,
         "OpenGL back-end: cannot open the display: cannot start SDL video: no display to open a window on (DISPLAY is not set)"},
        {"no X server, SDL renderer", gfx::make_sdl_window_backend, ":12345", 800, 600,
         "SDL renderer back-end: cannot open the display: cannot start SDL video: no display to open a window on "
         "(no X server answers at DISPLAY=:12345)"},
        {"empty size, OpenGL", gfx::make_gl_window_backend, ":12345", 0, 600,
         "OpenGL back-end: cannot open the display: cannot open a display of 0x600 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayVariable display(c.display);
        gfx::select_backend(c.make);
        gfx::Error error;
        EXPECT_FALSE(gfx::open_display(c.width, c.height, 0, 60, 0, &error));
        EXPECT_FALSE(gfx::display_is_open());
        EXPECT_EQ(error.code, gfx::ErrorCode::display_failed);
        EXPECT_EQ(error.message(), c.expected);
    }
}

TEST(DisplayError, WithoutASelectedBackEndOpenGLIsTried) {
    DisplayVariable display(nullptr);
    gfx::select_backend(nullptr);
    gfx::Error error;
    EXPECT_FALSE(gfx::open_display(320, 200, 0, 60, 0, &error));
    EXPECT_EQ(gfx::current_backend(), nullptr);
    EXPECT_EQ(error.where, "OpenGL back-end");
    EXPECT_NE(error.message().find("DISPLAY is not set"), std::string::npos) << error.message();
}

}  // namespace
