// What only the SDL-renderer back-end does. The contract both real back-ends share
// (geometry, blending, batching, viewport, textures) is tested on each in
// backend_parity_test.cpp.
//
// Needs a display: run under xvfb-run. Without one, the tests skip.
#include "atlimage/platform/graphics.h"

#include "tests/platform/display_test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using gfx::BlendMode;
using gfx::Vertex;

using display_test::video_available;

using display_test::draw_rect;
using display_test::submit_clear;

std::array<int, 4> pixel(gfx::Backend& backend, int x, int y) {
    const auto p = backend.read_pixels(x, y, 1, 1);
    if (p.size() != 4) return {-1, -1, -1, -1};
    return {p[0], p[1], p[2], p[3]};
}

class SdlRendererBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!video_available()) GTEST_SKIP() << "no display: " << SDL_GetError();
        gfx::select_backend(gfx::make_sdl_window_backend);
        ASSERT_TRUE(gfx::open_display(64, 64)) << SDL_GetError();
        backend = gfx::current_backend();
    }
    void TearDown() override { gfx::close_display(); }
    gfx::Backend* backend = nullptr;
};

TEST_F(SdlRendererBackendTest, IsTheSdlRendererKindAndImagesGetCornerFrames) {
    EXPECT_EQ(backend->capabilities().kind, gfx::BackendKind::sdl_renderer);
    EXPECT_EQ(backend->capabilities().frames, gfx::FrameKind::sdl_renderer);
    gfx::Pixmap p;
    p.width = 3;
    p.height = 2;
    p.rgba.assign(3 * 2 * 4, 255);
    gfx::TImage image(std::move(p), 3, 2, 0, 1, 0);
    const gfx::TImageFrame* frame = image.frame(0);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->kind(), gfx::FrameKind::sdl_renderer);
    const auto& corners = static_cast<const gfx::TSdlImageFrame&>(*frame);
    EXPECT_FLOAT_EQ(corners.u[1], 3.0f / 4.0f);
    EXPECT_FLOAT_EQ(corners.v[3], 2.0f / 2.0f);
}

// Pixels come back as the bytes R, G, B, A in memory, whatever the machine's byte order.
TEST_F(SdlRendererBackendTest, ReadBackBytesAreRedGreenBlueAlpha) {
    const std::uint8_t rgba[4] = {250, 120, 30, 255};
    const gfx::TextureHandle texture = backend->create_texture(rgba, 1, 1, false);
    ASSERT_NE(texture, 0u);
    submit_clear(*backend, 0, 0, 0);
    draw_rect(*backend, texture, 0.0f, 0.0f, 8.0f, 8.0f);
    EXPECT_EQ(pixel(*backend, 4, 4), (std::array<int, 4>{250, 120, 30, 255}));
}

// SDL's renderer has no alpha test, so mask mode blends by the texel's alpha: fully
// transparent texels vanish and opaque ones cover, as with an alpha test, but texels in
// between are mixed rather than kept or dropped.
TEST_F(SdlRendererBackendTest, MaskModeBlendsByTexelAlpha) {
    const std::array<int, 3> background{20, 40, 60};
    const std::array<int, 3> colour{240, 200, 10};
    for (const int alpha : {0, 100, 200, 255}) {
        SCOPED_TRACE(alpha);
        const std::uint8_t rgba[4] = {240, 200, 10, static_cast<std::uint8_t>(alpha)};
        const gfx::TextureHandle texture = backend->create_texture(rgba, 1, 1, false);
        ASSERT_NE(texture, 0u);
        submit_clear(*backend, 20, 40, 60);
        draw_rect(*backend, texture, 10.0f, 10.0f, 30.0f, 30.0f, 255, BlendMode::mask);
        const auto got = pixel(*backend, 20, 20);
        for (std::size_t k = 0; k < 3; ++k) {
            const double a = alpha / 255.0;
            EXPECT_NEAR(got[k], colour[k] * a + background[k] * (1.0 - a), 2.0) << "channel " << k;
        }
        backend->destroy_texture(texture);
    }
}

// Handles are slots that released textures give back; a released or never-made handle
// draws nothing.
TEST_F(SdlRendererBackendTest, ReleasedAndUnknownHandlesDrawNothing) {
    const std::uint8_t white[4] = {255, 255, 255, 255};
    const gfx::TextureHandle first = backend->create_texture(white, 1, 1, false);
    const gfx::TextureHandle second = backend->create_texture(white, 1, 1, false);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    backend->destroy_texture(first);
    backend->destroy_texture(first);  // twice: harmless

    submit_clear(*backend, 0, 0, 0);
    draw_rect(*backend, first, 0.0f, 0.0f, 10.0f, 10.0f);
    draw_rect(*backend, second + 1000, 0.0f, 0.0f, 10.0f, 10.0f);
    EXPECT_EQ(pixel(*backend, 5, 5), (std::array<int, 4>{0, 0, 0, 255}));

    const gfx::TextureHandle reused = backend->create_texture(white, 1, 1, false);
    EXPECT_EQ(reused, first);
    draw_rect(*backend, reused, 0.0f, 0.0f, 10.0f, 10.0f);
    EXPECT_EQ(pixel(*backend, 5, 5), (std::array<int, 4>{255, 255, 255, 255}));
}

// Each corner's own texture coordinate is used: a frame pointed at one texel of a
// 2 x 2 picture (as an atlas entry is) shows that texel only, and one whose corners
// are given in mirrored order shows the picture mirrored.
TEST_F(SdlRendererBackendTest, FramesCornerCoordinatesAreHonoured) {
    gfx::Pixmap p;
    p.width = 2;
    p.height = 2;
    p.rgba = {255, 0, 0, 255, 0, 255, 0, 255,  // red, green
              0, 0, 255, 255, 255, 255, 0, 255};  // blue, yellow
    gfx::TImage image(std::move(p), 2, 2, 0, 1, 0);
    auto* frame = static_cast<gfx::TSdlImageFrame*>(image.frame(0));
    ASSERT_NE(frame, nullptr);

    frame->set_tex_coords(0.5f, 0.0f, 1.0f, 0.5f);
    gfx::clear_screen();
    gfx::draw_image_rect(image, 0.0f, 0.0f, 20.0f, 20.0f);
    gfx::default_renderer().flush();
    EXPECT_EQ(pixel(*backend, 2, 2), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(pixel(*backend, 17, 17), (std::array<int, 4>{0, 255, 0, 255}));

    frame->set_tex_coords(1.0f, 0.0f, 0.0f, 1.0f);  // left and right swapped
    gfx::clear_screen();
    gfx::draw_image_rect(image, 0.0f, 0.0f, 20.0f, 20.0f);
    gfx::default_renderer().flush();
    EXPECT_EQ(pixel(*backend, 2, 2), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(pixel(*backend, 17, 2), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*backend, 2, 17), (std::array<int, 4>{255, 255, 0, 255}));
}

// SDL's software renderer takes no custom blend modes: its capabilities leave out the
// premultiplied ones, and a premultiplied picture makes no texture there and says so,
// where it would otherwise be drawn with a blend the renderer refused.
TEST(SdlRendererCapabilities, SoftwareRendererRefusesPremultipliedPicturesInOneLine) {
    if (!video_available()) GTEST_SKIP() << "no display: " << SDL_GetError();
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    gfx::Renderer renderer(gfx::make_sdl_window_backend);
    const bool opened = renderer.open(gfx::DisplayMode{32, 32});
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
    ASSERT_TRUE(opened);
    const gfx::Capabilities& can = renderer.capabilities();
    for (const BlendMode mode : {BlendMode::mask, BlendMode::solid, BlendMode::alpha, BlendMode::light, BlendMode::shade})
        EXPECT_TRUE(can.can(mode)) << static_cast<int>(mode);
    EXPECT_FALSE(can.premultiplied());

    gfx::Pixmap p;
    p.width = p.height = 2;
    p.rgba.assign(2 * 2 * 4, 128);
    gfx::TImage image(std::move(p), 2, 2, 0, 1, 0);
    image.set_premultiplied(true);
    gfx::Error why;
    EXPECT_FALSE(image.make_texture(renderer, &why));
    EXPECT_EQ(why.message(), "SDL renderer back-end: not supported by the back-end: cannot blend premultiplied colours");
    EXPECT_EQ(image.frame(0, renderer), nullptr);
    image.set_premultiplied(false);
    EXPECT_TRUE(image.make_texture(renderer, &why)) << why.message();
    EXPECT_NE(image.frame(0, renderer), nullptr);
}

// A flipped sprite is a quad whose corners run the mirrored way round. SDL's software
// renderer draws such a quad off by a texel in places; the back-end asks for it as the
// same rectangle with mirrored texture coordinates, which every SDL renderer draws
// exactly. Checked on the software renderer and the default one: each
// flip of a 13 x 9 noise picture, against the picture mirrored in memory and drawn
// unflipped.
TEST(SdlRendererFlips, MirroredQuadsDrawLikeMirroredPictures) {
    if (!video_available()) GTEST_SKIP() << "no display: " << SDL_GetError();
    constexpr int w = 13, h = 9;
    const auto texel = [](int x, int y) {
        const auto n = static_cast<std::uint8_t>((x * 73 + y * 151 + x * y * 19) & 0xff);
        return std::array<std::uint8_t, 4>{n, static_cast<std::uint8_t>(255 - n), static_cast<std::uint8_t>(n * 3), 255};
    };
    const auto picture = [&](bool mirror_x, bool mirror_y) {
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto t = texel(mirror_x ? w - 1 - x : x, mirror_y ? h - 1 - y : y);
                rgba.insert(rgba.end(), t.begin(), t.end());
            }
        return rgba;
    };
    for (const char* driver : {"software", ""}) {
        SCOPED_TRACE(*driver != '\0' ? driver : "default");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
        gfx::Renderer renderer(gfx::make_sdl_window_backend);
        ASSERT_TRUE(renderer.open(gfx::DisplayMode{64, 64})) << SDL_GetError();
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
        const std::vector<std::uint8_t> plain = picture(false, false);
        gfx::Region region;
        region.texture = renderer.create_texture(plain.data(), w, h, false);
        region.width = region.whole_width = w;
        region.height = region.whole_height = h;
        gfx::Transform at;  // drawn at scale 2, centred on (33, 39)
        at.x = 20.0f + w;
        at.y = 30.0f + h;
        at.scale_x = at.scale_y = 2.0f;
        at.pivot = gfx::Transform::Pivot::centre;
        for (const auto& [flip_x, flip_y] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
            SCOPED_TRACE(std::string(flip_x ? "x" : "") + (flip_y ? "y" : ""));
            gfx::Transform flipped = at;
            flipped.flip_x = flip_x;
            flipped.flip_y = flip_y;
            renderer.clear();
            renderer.draw(region, flipped);
            const std::vector<std::uint8_t> got = renderer.read_pixels(0, 0, 64, 64);
            const std::vector<std::uint8_t> mirrored_rgba = picture(flip_x, flip_y);
            gfx::Region mirrored = region;
            mirrored.texture = renderer.create_texture(mirrored_rgba.data(), w, h, false);
            renderer.clear();
            renderer.draw(mirrored, at);
            const std::vector<std::uint8_t> want = renderer.read_pixels(0, 0, 64, 64);
            renderer.destroy_texture(mirrored.texture);
            ASSERT_EQ(got.size(), want.size());
            int differ = 0, largest = 0;
            for (std::size_t i = 0; i < got.size(); ++i) {
                differ += got[i] != want[i];
                largest = std::max(largest, std::abs(got[i] - want[i]));
            }
            EXPECT_EQ(differ, 0) << "colour values differ, by up to " << largest;
        }
    }
}

}  // namespace
