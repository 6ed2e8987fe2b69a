// What only the OpenGL back-end does. The contract both real back-ends share (geometry,
// blending, batching, viewport, textures) is tested on each in backend_parity_test.cpp.
//
// Needs a display: run under xvfb-run. Without one, the tests skip.
#include "atlimage/platform/backend.h"
#include "platform/gl_loader.h"

#include "tests/platform/display_test_support.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using gfx::BlendMode;
using gfx::Vertex;

using display_test::video_available;

using display_test::draw_rect;
using display_test::submit_clear;
using display_test::submit_quad;

std::array<int, 3> pixel(gfx::Backend& backend, int x, int y) {
    const auto p = backend.read_pixels(x, y, 1, 1);
    if (p.size() != 4) return {-1, -1, -1};
    return {p[0], p[1], p[2]};
}

class GlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!video_available()) GTEST_SKIP() << "no display: " << SDL_GetError();
        gfx::Error error;
        backend = gfx::make_gl_window_backend(gfx::DisplayMode{64, 64}, &error);
        ASSERT_NE(backend, nullptr) << error.message();
    }
    std::unique_ptr<gfx::Backend> backend;
};

TEST_F(GlBackendTest, IsTheOpenGlKindAndMakesOpenGlFrames) {
    EXPECT_EQ(backend->capabilities().kind, gfx::BackendKind::opengl);
    EXPECT_EQ(backend->capabilities().frames, gfx::FrameKind::opengl);
    EXPECT_EQ(backend->capabilities().blend_modes, gfx::all_blend_modes);
    EXPECT_GE(backend->capabilities().max_texture_size, 1024);
}

// Mask mode keeps texels whose alpha is at least one half, fully opaque, and discards
// the others: nothing in between, whatever the texel's alpha.
TEST_F(GlBackendTest, MaskModeKeepsTexelsFromHalfAlphaUpAndDiscardsTheRest) {
    struct Row {
        std::uint8_t texel_alpha;
        bool kept;
    };
    const Row rows[] = {{0, false}, {100, false}, {127, false}, {128, true}, {200, true}, {255, true}};
    const std::array<int, 3> background{20, 40, 60};
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.texel_alpha));
        const std::uint8_t rgba[4] = {240, 200, 10, row.texel_alpha};
        const gfx::TextureHandle texture = backend->create_texture(rgba, 1, 1, false);
        ASSERT_NE(texture, 0u);
        submit_clear(*backend, static_cast<std::uint8_t>(background[0]), static_cast<std::uint8_t>(background[1]),
                     static_cast<std::uint8_t>(background[2]));
        draw_rect(*backend, texture, 10.0f, 10.0f, 30.0f, 30.0f, 255, BlendMode::mask);
        const std::array<int, 3> expected = row.kept ? std::array<int, 3>{240, 200, 10} : background;
        EXPECT_EQ(pixel(*backend, 20, 20), expected);
        backend->destroy_texture(texture);
    }
}

constexpr int scene_side = 64;
constexpr int tinted_corner = 52;  // the tinted copies of the scene land at x, y >= tinted_corner + 6

// A scene that exercises every program: white quads of a noisy, translucent, filtered
// picture, turned and stretched, with a different alpha at each corner, under every
// blend mode, over a patterned background; with a slightly tinted copy of each quad (red
// 254) in the corner at tinted_corner when asked. Returns the frame read back.
std::vector<std::uint8_t> draw_blend_scene(gfx::Backend& backend, bool with_tinted_copies,
                                           std::vector<std::uint8_t>* pattern_out = nullptr) {
    constexpr int side = scene_side;
    std::vector<std::uint8_t> rgba(16 * 16 * 4);
    for (int i = 0; i < 16 * 16; ++i) {
        const auto n = static_cast<std::uint8_t>((i * 73 + (i / 16) * 151) & 0xff);
        const std::uint8_t texel[4] = {n, static_cast<std::uint8_t>(255 - n), static_cast<std::uint8_t>(n * 3),
                                       static_cast<std::uint8_t>(n < 40 ? 0 : n)};
        std::copy(texel, texel + 4, rgba.begin() + i * 4);
    }
    const gfx::TextureHandle texture = backend.create_texture(rgba.data(), 16, 16, true);
    std::vector<std::uint8_t> pattern(side * side * 4);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>((i * 37) & 0xff);
    const gfx::TextureHandle background = backend.create_texture(pattern.data(), side, side, false);
    if (texture == 0 || background == 0) return {};

    const BlendMode modes[] = {BlendMode::alpha, BlendMode::light, BlendMode::shade, BlendMode::mask, BlendMode::solid,
                               BlendMode::alpha_premultiplied, BlendMode::light_premultiplied};
    submit_clear(backend, 0, 0, 0);
    draw_rect(backend, background, 0.0f, 0.0f, side, side, 255, BlendMode::solid);
    int k = 0;
    for (const BlendMode mode : modes) {
        const float cx = 8.0f + static_cast<float>(k % 4) * 12.0f, cy = 8.0f + static_cast<float>(k / 4) * 14.0f;
        const float c = std::cos(0.4f + static_cast<float>(k)), s = std::sin(0.4f + static_cast<float>(k));
        Vertex quad[4];
        const float local[4][2] = {{-9, -7}, {9, -7}, {9, 7}, {-9, 7}};
        for (int v = 0; v < 4; ++v) {
            const auto alpha = static_cast<std::uint8_t>(255 - 50 * v - 10 * k);
            quad[v] = {cx + local[v][0] * c - local[v][1] * s, cy + local[v][0] * s + local[v][1] * c, 255, 255, 255,
                       alpha, local[v][0] > 0 ? 1.0f : 0.0f, local[v][1] > 0 ? 1.0f : 0.0f};
        }
        submit_quad(backend, texture, quad, mode);
        if (with_tinted_copies) {
            for (Vertex& v : quad) {
                v.x += static_cast<float>(tinted_corner + 6) - cx;
                v.y += static_cast<float>(tinted_corner + 6) - cy;
                v.r = 254;
            }
            submit_quad(backend, texture, quad, mode);
        }
        ++k;
    }
    std::vector<std::uint8_t> frame = backend.read_pixels(0, 0, side, side);
    backend.destroy_texture(texture);
    backend.destroy_texture(background);
    if (pattern_out != nullptr) *pattern_out = std::move(pattern);
    return frame;
}

// Untinted runs are drawn by a program of their own that reads alpha alone from the
// colour; it must give the pixels of the general program byte for byte: the scene drawn
// once alone (every run untinted) and once with its tinted copies (every run has the
// general program), compared outside the corner of the copies.
TEST_F(GlBackendTest, UntintedRunsGiveThePixelsOfTheGeneralProgram) {
    constexpr int side = scene_side;
    std::vector<std::uint8_t> pattern;
    const std::vector<std::uint8_t> untinted = draw_blend_scene(*backend, false, &pattern);
    const std::vector<std::uint8_t> general = draw_blend_scene(*backend, true);
    ASSERT_EQ(untinted.size(), std::size_t{side * side * 4});
    ASSERT_EQ(untinted.size(), general.size());
    int differ = 0, drawn = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            if (x >= tinted_corner - 8 && y >= tinted_corner - 8) continue;
            const std::size_t i = (static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x)) * 4;
            drawn += !std::equal(&untinted[i], &untinted[i] + 3, &pattern[i]);
            if (!std::equal(&untinted[i], &untinted[i] + 3, &general[i]) && differ++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs between the two programs";
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(drawn, 500) << "the scene should cover much of the background";
}

// What the current context is, as its version string and profile say.
std::string current_context_kind() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr) return "none";
    if (std::string(version).rfind("OpenGL ES", 0) == 0) return "es";
    GLint profile = 0;
    glGetIntegerv(0x9126, &profile);  // the context's profile mask
    return (profile & 0x1) != 0 ? "core" : "compatibility";
}

// A window of our own gets the kind of context its mode asks for, and each kind draws
// the scene (every program, every blend mode, linear and nearest textures) as the 2.1
// context does, pixel for pixel.
TEST_F(GlBackendTest, EveryContextKindOpensAsAskedAndDrawsLikeOpenGl21) {
    backend.reset();
    const struct {
        gfx::GlContextKind kind;
        const char* want;
    } rows[] = {{gfx::GlContextKind::gl21, "compatibility"},
                {gfx::GlContextKind::core33, "core"},
                {gfx::GlContextKind::es30, "es"}};
    std::vector<std::uint8_t> frame_of_21;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.want);
        gfx::DisplayMode mode{scene_side, scene_side};
        mode.gl_context = row.kind;
        gfx::Error error;
        backend = gfx::make_gl_window_backend(mode, &error);
        ASSERT_NE(backend, nullptr) << error.message();
        EXPECT_EQ(current_context_kind(), row.want);
        const std::vector<std::uint8_t> frame = draw_blend_scene(*backend, true);
        ASSERT_EQ(frame.size(), std::size_t{scene_side * scene_side * 4});
        if (frame_of_21.empty()) frame_of_21 = frame;
        int differ = 0, largest = 0;
        for (std::size_t i = 0; i < frame.size(); ++i) {
            const int d = std::abs(frame[i] - frame_of_21[i]);
            differ += d != 0;
            largest = std::max(largest, d);
        }
        EXPECT_EQ(differ, 0) << "values differ from the 2.1 frame, by up to " << largest;
        backend.reset();
    }
}

// ATLAS_GL_CONTEXT naming no context kind is refused in one line, not taken for 2.1;
// a mode that names its kind does not read it.
TEST_F(GlBackendTest, AContextSettingThatNamesNoKindIsRefusedInOneLine) {
    backend.reset();
    const char* old = std::getenv("ATLAS_GL_CONTEXT");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("ATLAS_GL_CONTEXT", "3.3", 1);
    gfx::Error error;
    const bool opened = gfx::make_gl_window_backend(gfx::DisplayMode{64, 64}, &error) != nullptr;
    gfx::DisplayMode named{64, 64};
    named.gl_context = gfx::GlContextKind::gl21;
    gfx::Error named_error;
    const bool named_opened = gfx::make_gl_window_backend(named, &named_error) != nullptr;
    if (old != nullptr)
        ::setenv("ATLAS_GL_CONTEXT", saved.c_str(), 1);
    else
        ::unsetenv("ATLAS_GL_CONTEXT");
    EXPECT_FALSE(opened);
    EXPECT_EQ(error.code, gfx::ErrorCode::display_failed);
    EXPECT_EQ(error.message(),
              "OpenGL back-end: cannot open the display: ATLAS_GL_CONTEXT=3.3 names no OpenGL context kind "
              "(2.1, 3.3core or es3.0)");
    EXPECT_TRUE(named_opened) << named_error.message();
}

// A context too old to draw on is refused, before any call into it, in one sentence that
// names what it lacks and what it is (Mesa hands out a later ES for an ES 2.0 request, so
// the contexts are described rather than made).
TEST(GlContextCheck, RefusesContextsTooOldInOneSentence) {
    const struct {
        gfx::detail::GlContextInfo info;
        const char* says;
    } rows[] = {
        {{true, false, 2, 0}, "OpenGL ES 3.0 or later is needed (32-bit indices, GLSL ES 3.00); the context offers "
                              "OpenGL ES 2.0"},
        {{false, false, 1, 4}, "OpenGL 2.0 or later is needed (shaders, vertex buffers); the context offers OpenGL 1.4"},
        {{false, false, 0, 0}, "OpenGL 2.0 or later is needed (shaders, vertex buffers); the context offers OpenGL 0.0"},
    };
    for (const auto& row : rows) {
        gfx::detail::GlFunctions functions;
        EXPECT_EQ(gfx::detail::load_functions(row.info, functions), row.says);
    }
}

}  // namespace
