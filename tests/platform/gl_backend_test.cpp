// What only the OpenGL back-end does. The contract both real back-ends share (geometry,
// blending, batching, viewport, textures) is tested on each in backend_parity_test.cpp.
//
// Needs a display: run under xvfb-run. Without one, the tests skip.
#include "atlimage/platform/backend.h"

#include "tests/platform/display_test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

using gfx::BlendMode;
using gfx::Vertex;

using display_test::video_available;

using display_test::draw_rect;

std::array<int, 3> pixel(gfx::Backend& backend, int x, int y) {
    const auto p = backend.read_pixels(x, y, 1, 1);
    if (p.size() != 4) return {-1, -1, -1};
    return {p[0], p[1], p[2]};
}

class GlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!video_available()) GTEST_SKIP() << "no display: " << SDL_GetError();
        backend = gfx::make_gl_backend();
        ASSERT_NE(backend, nullptr);
        ASSERT_TRUE(backend->open(gfx::DisplayMode{64, 64})) << SDL_GetError();
    }
    std::unique_ptr<gfx::Backend> backend;
};

TEST_F(GlBackendTest, IsTheOpenGlKindAndMakesOpenGlFrames) {
    EXPECT_EQ(backend->kind(), gfx::BackendKind::opengl);
    EXPECT_EQ(backend->frame_kind(), gfx::FrameKind::opengl);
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
        backend->clear(static_cast<std::uint8_t>(background[0]), static_cast<std::uint8_t>(background[1]),
                       static_cast<std::uint8_t>(background[2]));
        backend->set_blend(BlendMode::mask);
        draw_rect(*backend, texture, 10.0f, 10.0f, 30.0f, 30.0f);
        const std::array<int, 3> expected = row.kept ? std::array<int, 3>{240, 200, 10} : background;
        EXPECT_EQ(pixel(*backend, 20, 20), expected);
        backend->destroy_texture(texture);
    }
}

}  // namespace
