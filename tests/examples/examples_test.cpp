// The example programs, run as a user runs them (under Xvfb), for a fixed number of
// frames; their last frame is read back and checked against the atlas it came from.
// The two that attach the library to a game's own target are checked against the whole
// frame composed here from their art, layer by layer.
#include "atlimage/atl.h"
#include "atlimage/glyph_layout.h"
#include "atlimage/platform/png_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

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

// ---- a game's own target -----------------------------------------------------------------

// The scene of examples/attach_gl_context and examples/attach_sdl_renderer, as their
// constants give it: the game's background and panel, then the library's sprites, image
// and text, then the game's bar.
constexpr int scene_width = 640, scene_height = 480;
struct Box {
    int x, y, w, h;
    int rgb[3];
};
constexpr int background_rgb[3] = {24, 32, 64};
constexpr Box panel_box{40, 180, 560, 160, {200, 120, 40}};
constexpr Box bar_box{296, 20, 40, 440, {40, 200, 90}};
constexpr int balls = 5, ball_step = 100, first_ball_x = 80, balls_y = 228;
constexpr int image_x = 480, image_y = 380;
constexpr int text_x = 40, text_y = 40;

// Who painted a pixel last, to say where a frame differs.
enum class Layer { background, panel, sprites, image, text, bar };
const char* const layer_names[] = {"the game's background", "the game's panel", "the library's sprites",
                                   "the library's image", "the library's text", "the game's bar"};

// The frame as it must come out: each layer over the ones before, alpha-blended as the
// library blends (source alpha, one minus source alpha).
class Composite {
public:
    Composite() : rgb_(std::size_t(scene_width) * scene_height * 3), layer_(rgb_.size() / 3, Layer::background) {
        fill({0, 0, scene_width, scene_height, {background_rgb[0], background_rgb[1], background_rgb[2]}}, Layer::background);
    }
    void fill(const Box& box, Layer layer) {
        for (int y = box.y; y < box.y + box.h; ++y)
            for (int x = box.x; x < box.x + box.w; ++x) {
                if (layer_[at(x, y)] != Layer::background && layer_[at(x, y)] != Layer::panel) ++covered_library_;
                for (int c = 0; c < 3; ++c) rgb_[at(x, y) * 3 + c] = box.rgb[c];
                layer_[at(x, y)] = layer;
            }
    }
    // The w x h pixels of `art` at (sx, sy) with their top-left on (dx, dy).
    void blend(const gfx::Pixmap& art, int sx, int sy, int w, int h, int dx, int dy, Layer layer) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* src = &art.rgba[(std::size_t(sy + y) * art.width + std::size_t(sx + x)) * 4];
                if (src[3] == 0) continue;
                const std::size_t i = at(dx + x, dy + y);
                if (layer_[i] == Layer::panel) ++over_panel_;
                for (int c = 0; c < 3; ++c)
                    rgb_[i * 3 + c] = (src[c] * src[3] + rgb_[i * 3 + c] * (255 - src[3]) + 127) / 255;
                layer_[i] = layer;
            }
    }
    void blend_entry(const atlas::TAtl& atl, int entry, float x, float y, Layer layer) {
        const atlas::TAtl::Rect r = atl.EntryRect(entry);
        blend(*atl.Pixels(), int(r.x), int(r.y), int(r.w), int(r.h), int(x), int(y), layer);
    }

    const int* rgb(int x, int y) const { return &rgb_[at(x, y) * 3]; }
    Layer layer(int x, int y) const { return layer_[at(x, y)]; }
    // Library pixels the game's bar went over, and library pixels over the game's panel:
    // where drawing in the wrong order would show.
    int library_under_bar() const { return covered_library_; }
    int library_over_panel() const { return over_panel_; }

private:
    static std::size_t at(int x, int y) { return std::size_t(y) * scene_width + std::size_t(x); }
    std::vector<int> rgb_;
    std::vector<Layer> layer_;
    int covered_library_ = 0, over_panel_ = 0;
};

Composite expected_attach_scene() {
    Composite scene;
    scene.fill(panel_box, Layer::panel);
    const auto sprites = atlas::TAtl::Load(ASSETS_DIR "/atlone.atl", -1);
    const auto letters = atlas::TAtl::Load(MONO_ATLAS, -1);
    const gfx::Pixmap picture = gfx::load_png(ASSETS_DIR "/testa.png");
    EXPECT_TRUE(sprites && letters && !picture.rgba.empty()) << "the examples' art does not load";
    if (!sprites || !letters || picture.rgba.empty()) return scene;
    const auto ball = sprites->FramesOf("part_2");
    for (int i = 0; i < balls; ++i)
        scene.blend_entry(*sprites, (*ball)[std::size_t((frames - 1) / 6 + i) % ball->size()],
                          float(first_ball_x + i * ball_step), float(balls_y), Layer::sprites);
    scene.blend(picture, 0, 0, picture.width, picture.height, image_x, image_y, Layer::image);
    atlas::for_each_glyph(*letters, *letters->FramesOf("mono"), u"Batched from one texture", float(text_x),
                          float(text_y), 0, 0, [&](const atlas::PlacedGlyph& g) {
                              scene.blend_entry(*letters, g.entry, g.x, g.y, Layer::text);
                          });
    scene.fill(bar_box, Layer::bar);
    return scene;
}

struct AttachExample {
    const char* name;
    const char* program;
};

void PrintTo(const AttachExample& example, std::ostream* os) { *os << example.name; }

class AttachExamples : public ::testing::TestWithParam<AttachExample> {};

// The game's drawing, the library's sprites, image and text, and the game's drawing
// again all appear, each over the ones before: the whole frame matches the composite
// within 2 levels a channel, and every layer is seen.
TEST_P(AttachExamples, DrawTheGameTheLibraryAndTheGameAgainInOrder) {
    const Composite want = expected_attach_scene();
    // The scene is one where order shows: the bar covers library pixels, the library
    // draws over the panel.
    ASSERT_GT(want.library_under_bar(), 100);
    ASSERT_GT(want.library_over_panel(), 1000);

    // SDL_Quit unloads the GL driver; see OwnRendererDrawsTheSameScene.
    const gfx::Pixmap shot = run_example(GetParam().program, GetParam().name, "ASAN_OPTIONS=detect_leaks=0");
    ASSERT_EQ(shot.width, scene_width);
    ASSERT_EQ(shot.height, scene_height);
    std::map<Layer, int> seen, differing;
    std::map<Layer, std::string> first_difference;
    for (int y = 0; y < scene_height; ++y)
        for (int x = 0; x < scene_width; ++x) {
            const std::uint8_t* out = pixel(shot, x, y);
            const int* in = want.rgb(x, y);
            ++seen[want.layer(x, y)];
            if (std::abs(out[0] - in[0]) <= 2 && std::abs(out[1] - in[1]) <= 2 && std::abs(out[2] - in[2]) <= 2)
                continue;
            if (differing[want.layer(x, y)]++ == 0) {
                char where[96];
                std::snprintf(where, sizeof where, "(%d, %d) is %d %d %d, not %d %d %d", x, y, out[0], out[1],
                              out[2], in[0], in[1], in[2]);
                first_difference[want.layer(x, y)] = where;
            }
        }
    for (int l = 0; l <= int(Layer::bar); ++l) {
        const auto layer = static_cast<Layer>(l);
        EXPECT_GT(seen[layer], 100) << layer_names[l] << " hardly shows in the scene";
        EXPECT_EQ(differing[layer], 0) << "pixels of " << layer_names[l] << " differ; the first at "
                                       << first_difference[layer];
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, AttachExamples,
                         ::testing::Values(AttachExample{"attach_gl_context", ATTACH_GL_CONTEXT},
                                           AttachExample{"attach_sdl_renderer", ATTACH_SDL_RENDERER}),
                         [](const auto& example) { return std::string(example.param.name); });

}  // namespace
