// The example programs, run as a user runs them (under Xvfb), for a fixed number of
// frames; their last frame is read back and checked against the atlas it came from.
#include "atlimage/atl.h"
#include "atlimage/platform/png_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int frames = 30;
constexpr int ball_frame = (frames - 1) / 6 % 8;  // of part_2, in the last frame drawn
constexpr int ball_x = 288, ball_y = 228;  // its top-left: centre (320, 260) less half of 64

// `environment` goes in front of the command, as VAR=value words.
gfx::Pixmap run_example(const std::string& program, const std::string& name, const std::string& environment = "") {
    const std::string shot = ::testing::TempDir() + name + ".png";
    std::remove(shot.c_str());
    const std::string command =
        environment + " '" + program + "' " + std::to_string(frames) + " '" + shot + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return gfx::load_png(shot);
}

const std::uint8_t* pixel(const gfx::Pixmap& p, int x, int y) {
    return &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
}

// The ball's entry, alpha-blended onto the black background, pixel for pixel; and
// nothing but black around the ball and the text.
void expect_ball_and_black_elsewhere(const gfx::Pixmap& shot) {
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    const auto atl = atlas::TAtl::Load(ASSETS_DIR "/atlone.atl", -1);
    ASSERT_NE(atl, nullptr);
    const int entry = (*atl->FramesOf("part_2"))[ball_frame];
    const atlas::TAtl::Rect r = atl->EntryRect(entry);
    ASSERT_EQ(r.w, 64.0f);
    int differing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t* src = pixel(*atl->Pixels(), int(r.x) + x, int(r.y) + y);
            const std::uint8_t* out = pixel(shot, ball_x + x, ball_y + y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(out[c] - src[c] * src[3] / 255) > 2) ++differing;
        }
    EXPECT_EQ(differing, 0);

    int lit_outside = 0, lit_text = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* out = pixel(shot, x, y);
            const bool lit = out[0] + out[1] + out[2] > 0;
            const bool in_ball = x >= ball_x && x < ball_x + 64 && y >= ball_y && y < ball_y + 64;
            const bool in_text = x >= 30 && x < 400 && y >= 35 && y < 70;
            if (lit && in_text) ++lit_text;
            if (lit && !in_ball && !in_text) ++lit_outside;
        }
    EXPECT_EQ(lit_outside, 0);
    EXPECT_GT(lit_text, 500) << "the line of text is missing";
}

TEST(Examples, MinimalGameDrawsTheAnimatedSpriteAndText) {
    expect_ball_and_black_elsewhere(run_example(MINIMAL_GAME, "minimal_game"));
}

TEST(Examples, OwnRendererDrawsTheSameScene) {
    // This example ends with SDL_Quit, which unloads the GL driver: in sanitized builds
    // LeakSanitizer then finds a few of the driver's blocks with no module left to name
    // them by, so no suppression can single them out. Leak checking stays on for the
    // library, in every suite that runs it in-process, and for minimal_game.
    const gfx::Pixmap own = run_example(OWN_SDL_RENDERER, "own_sdl_renderer", "ASAN_OPTIONS=detect_leaks=0");
    expect_ball_and_black_elsewhere(own);
    // Unscaled and at whole pixels, both ways of drawing give the same picture.
    const gfx::Pixmap minimal = run_example(MINIMAL_GAME, "minimal_game_again");
    ASSERT_EQ(own.rgba.size(), minimal.rgba.size());
    int differing = 0;
    for (std::size_t i = 0; i < own.rgba.size(); ++i)
        if (i % 4 != 3 && std::abs(own.rgba[i] - minimal.rgba[i]) > 2) ++differing;
    EXPECT_EQ(differing, 0);
}

}  // namespace
