// What every real back-end must do alike, checked on each by reading pixels back, and
// comparisons between the two. What only one back-end does is tested in
// gl_backend_test.cpp and sdl_renderer_backend_test.cpp.
//
// Needs a display: run under xvfb-run. Without one, the tests skip.
#include "atlimage/platform/graphics.h"
#include "platform/quad_batch.h"

#include "tests/platform/display_test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using gfx::BlendMode;
using gfx::Pixmap;
using gfx::TImage;

using Rgb = std::array<int, 3>;

using display_test::video_available;

struct BackendCase {
    const char* name;
    std::unique_ptr<gfx::Backend> (*make)(const gfx::DisplayMode&, gfx::Error*);
};
void PrintTo(const BackendCase& c, std::ostream* os) { *os << c.name; }

const BackendCase gl_case{"OpenGL", gfx::make_gl_window_backend};
const BackendCase sdl_case{"SdlRenderer", gfx::make_sdl_window_backend};

// A picture of `width` by `height` whose pixel (x, y) is colour(x, y) as R, G, B, A.
Pixmap picture(int width, int height, const std::function<std::array<std::uint8_t, 4>(int, int)>& colour) {
    Pixmap p;
    p.width = width;
    p.height = height;
    p.has_alpha = true;
    p.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto c = colour(x, y);
            for (int k = 0; k < 4; ++k) p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(k)] = c[static_cast<std::size_t>(k)];
        }
    return p;
}

// One image of the whole picture, nearest filtering, no mask.
std::unique_ptr<TImage> image_of(Pixmap p) {
    const int w = p.width, h = p.height;
    return std::make_unique<TImage>(std::move(p), w, h, 0, 1, 0);
}

// A read-back of the whole display.
struct Screen {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    static Screen grab() {
        Screen s{gfx::display_width(), gfx::display_height(), {}};
        s.rgba = gfx::read_pixels(0, 0, s.width, s.height);
        return s;
    }
    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

::testing::AssertionResult near(const Screen& s, int x, int y, Rgb want, int tolerance) {
    const Rgb got = s.at(x, y);
    for (int k = 0; k < 3; ++k)
        if (std::abs(got[static_cast<std::size_t>(k)] - want[static_cast<std::size_t>(k)]) > tolerance)
            return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got[0] << "," << got[1] << ","
                                                 << got[2] << "; want " << want[0] << "," << want[1] << "," << want[2]
                                                 << " +-" << tolerance;
    return ::testing::AssertionSuccess();
}

// Fixture: the parameter's back-end selected and a display of 160 x 120 open.
class RealBackend : public ::testing::TestWithParam<BackendCase> {
protected:
    static constexpr int width = 160;
    static constexpr int height = 120;

    void SetUp() override {
        if (!video_available()) GTEST_SKIP() << "no display: " << SDL_GetError();
        gfx::select_backend(GetParam().make);
        ASSERT_TRUE(gfx::open_display(width, height)) << SDL_GetError();
    }
    void TearDown() override { gfx::close_display(); }
};

// ---- geometry --------------------------------------------------------------------------------

// A 16 x 8 image, left half red, right half green, handle at its centre, rotated 90
// degrees (clockwise on screen), scale 2, alpha 0.5, drawn at (40, 50) over black. Its
// local x runs along the screen's y: it covers x 32..47 and y 34..65, red above y 50.
// Colours are probed a row away from the red-green seam, where a rasteriser's texel
// rounding convention decides; the pixel count pins the rectangle down exactly.
TEST_P(RealBackend, RotatedScaledTranslucentImageLandsWhereItShould) {
    auto img = image_of(picture(16, 8, [](int x, int) -> std::array<std::uint8_t, 4> {
        return x < 8 ? std::array<std::uint8_t, 4>{255, 0, 0, 255} : std::array<std::uint8_t, 4>{0, 255, 0, 255};
    }));
    img->set_handle(8.0f, 4.0f);
    gfx::clear_screen();
    gfx::set_transform(90.0f, 2.0f, 2.0f);
    gfx::set_alpha(0.5f);
    gfx::draw_image(*img, 40.0f, 50.0f);
    const Screen s = Screen::grab();
    ASSERT_EQ(s.rgba.size(), static_cast<std::size_t>(width * height * 4));

    const Rgb half_red{128, 0, 0}, half_green{0, 128, 0}, black{0, 0, 0};
    struct Probe {
        int x, y;
        Rgb want;
    };
    const Probe probes[] = {
        {32, 34, half_red},   {47, 34, half_red},   {32, 48, half_red},  {47, 48, half_red},  {40, 40, half_red},
        {32, 51, half_green}, {47, 51, half_green}, {32, 65, half_green}, {47, 65, half_green}, {40, 60, half_green},
        {31, 40, black},      {48, 40, black},      {40, 33, black},      {40, 66, black},      {31, 33, black},
        {48, 66, black},      {24, 42, black},      {56, 58, black},
    };
    for (const Probe& p : probes) EXPECT_TRUE(near(s, p.x, p.y, p.want, 2));

    int lit = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) lit += s.at(x, y) != black ? 1 : 0;
    EXPECT_EQ(lit, 16 * 32) << "pixels covered by the 16 x 32 rotated rectangle";
}

// A 300 x 200 picture lives in the top-left of a 512 x 256 texture; the frame's
// texture coordinates cover just the picture, so a stretched draw shows all of it and
// none of the padding.
TEST_P(RealBackend, NonPowerOfTwoPictureSitsTopLeftInItsTexture) {
    const std::array<std::uint8_t, 4> tl{255, 0, 0, 255}, tr{0, 255, 0, 255}, bl{0, 0, 255, 255}, br{255, 255, 0, 255};
    auto img = image_of(picture(300, 200, [&](int x, int y) { return y < 100 ? (x < 150 ? tl : tr) : (x < 150 ? bl : br); }));

    const gfx::TImageFrame* frame = img->frame(0);
    ASSERT_NE(frame, nullptr);
    float u0, v0, u1, v1;
    if (frame->kind() == gfx::FrameKind::opengl) {
        const auto& f = static_cast<const gfx::TGLImageFrame&>(*frame);
        u0 = f.left, v0 = f.top, u1 = f.right, v1 = f.bottom;
    } else {
        const auto& f = static_cast<const gfx::TSdlImageFrame&>(*frame);
        u0 = f.u[0], v0 = f.v[0], u1 = f.u[2], v1 = f.v[2];
    }
    EXPECT_FLOAT_EQ(u0, 0.0f);
    EXPECT_FLOAT_EQ(v0, 0.0f);
    EXPECT_FLOAT_EQ(u1, 300.0f / 512.0f);
    EXPECT_FLOAT_EQ(v1, 200.0f / 256.0f);

    gfx::clear_screen();
    gfx::draw_image_rect(*img, 5.0f, 5.0f, 150.0f, 100.0f);
    const Screen s = Screen::grab();
    const auto rgb = [](const std::array<std::uint8_t, 4>& c) { return Rgb{c[0], c[1], c[2]}; };
    struct Probe {
        int x, y;
        Rgb want;
    };
    const Probe probes[] = {
        {5, 5, rgb(tl)},     {79, 54, rgb(tl)},   {80, 5, rgb(tr)},    {154, 5, rgb(tr)},  {5, 55, rgb(bl)},
        {79, 104, rgb(bl)},  {80, 55, rgb(br)},   {154, 104, rgb(br)}, {155, 50, {0, 0, 0}}, {80, 105, {0, 0, 0}},
        {4, 50, {0, 0, 0}},  {80, 4, {0, 0, 0}},
    };
    for (const Probe& p : probes) EXPECT_TRUE(near(s, p.x, p.y, p.want, 0));
}

// ---- blending ------------------------------------------------------------------------------

struct BlendCase {
    const char* name;
    BlendMode mode;
    float alpha;
    // Expected result of source colour `s` (texel times vertex colour) with source
    // alpha `a` (texel alpha times vertex alpha) over destination `d`, per channel.
    double (*expect)(double s, double a, double d);
};
const BlendCase blend_cases[] = {
    {"solid", BlendMode::solid, 0.5f, [](double s, double, double) { return s; }},
    {"alpha", BlendMode::alpha, 0.5f, [](double s, double a, double d) { return s * a + d * (1.0 - a); }},
    {"light", BlendMode::light, 0.5f, [](double s, double a, double d) { return std::min(255.0, s * a + d); }},
    {"shade", BlendMode::shade, 0.5f, [](double s, double, double d) { return s * d / 255.0; }},
    // Mask mode: opaque where the texel's alpha is at least one half, nothing elsewhere.
    {"mask", BlendMode::mask, 1.0f, [](double s, double a, double d) { return a >= 0.5 ? s : d; }},
};

// A 2 x 1 picture of one colour, opaque on the left, transparent on the right, drawn
// stretched to 40 x 20 over a grey background under each blend mode.
TEST_P(RealBackend, EachBlendModeCombinesSourceAndDestinationAsDefined) {
    const std::array<std::uint8_t, 4> src{200, 60, 20, 255};
    auto img = image_of(picture(2, 1, [&](int x, int) {
        auto c = src;
        c[3] = x == 0 ? 255 : 0;
        return c;
    }));
    const Rgb background{100, 120, 140};
    for (const BlendCase& c : blend_cases) {
        SCOPED_TRACE(c.name);
        gfx::set_clear_colour(background[0], background[1], background[2]);
        gfx::clear_screen();
        gfx::set_blend(static_cast<int>(c.mode));
        gfx::set_alpha(c.alpha);
        gfx::draw_image_rect(*img, 20.0f, 20.0f, 40.0f, 20.0f);
        const Screen s = Screen::grab();
        for (const int texel : {0, 1}) {
            const double a = (texel == 0 ? 1.0 : 0.0) * std::round(c.alpha * 255.0) / 255.0;
            Rgb want;
            for (std::size_t k = 0; k < 3; ++k)
                want[k] = static_cast<int>(std::lround(c.expect(src[k], a, background[k])));
            EXPECT_TRUE(near(s, 30 + texel * 20, 30, want, 2)) << "texel " << texel;
        }
        EXPECT_TRUE(near(s, 10, 10, background, 0));
    }
}

// ---- viewport ----------------------------------------------------------------------------------

TEST_P(RealBackend, ViewportClipsWithoutMovingCoordinatesAndClearIgnoresIt) {
    auto white = image_of(picture(4, 4, [](int, int) { return std::array<std::uint8_t, 4>{255, 255, 255, 255}; }));
    gfx::set_viewport(10, 20, 30, 40);
    gfx::set_clear_colour(0, 0, 80);
    gfx::clear_screen();
    gfx::draw_image_rect(*white, 0.0f, 0.0f, 100.0f, 100.0f);
    const Screen s = Screen::grab();
    int lit = 0, x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (s.at(x, y) == Rgb{255, 255, 255}) {
                ++lit;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            } else {
                EXPECT_TRUE(near(s, x, y, {0, 0, 80}, 0)) << "cleared everywhere, viewport or not";
                if (HasFailure()) return;
            }
        }
    EXPECT_EQ(lit, 30 * 40);
    EXPECT_EQ(x0, 10);
    EXPECT_EQ(y0, 20);
    EXPECT_EQ(x1, 39);
    EXPECT_EQ(y1, 59);
}

// Viewports change within a frame: each draw is clipped by the viewport it was made under.
TEST_P(RealBackend, ViewportChangesBetweenWholeDisplayAndPartsTakeEffect) {
    auto white = image_of(picture(1, 1, [](int, int) { return std::array<std::uint8_t, 4>{255, 255, 255, 255}; }));
    gfx::clear_screen();
    gfx::set_viewport(0, 0, 20, 20);
    gfx::draw_image_rect(*white, 0.0f, 0.0f, 40.0f, 10.0f);  // row band 0..9, clipped to x < 20
    gfx::set_viewport(0, 0, width, height);
    gfx::draw_image_rect(*white, 0.0f, 30.0f, 40.0f, 10.0f);  // row band 30..39, unclipped
    gfx::set_viewport(100, 0, 20, height);
    gfx::draw_image_rect(*white, 0.0f, 60.0f, 160.0f, 10.0f);  // row band 60..69, x 100..119 only
    const Screen s = Screen::grab();
    const Rgb on{255, 255, 255}, off{0, 0, 0};
    struct Probe {
        int x, y;
        Rgb want;
    };
    const Probe probes[] = {{19, 5, on},  {20, 5, off},  {39, 35, on},  {40, 35, off},
                            {99, 65, off}, {100, 65, on}, {119, 65, on}, {120, 65, off}};
    for (const Probe& p : probes) EXPECT_TRUE(near(s, p.x, p.y, p.want, 0));
}

TEST_P(RealBackend, EmptyViewportShowsNothing) {
    auto white = image_of(picture(4, 4, [](int, int) { return std::array<std::uint8_t, 4>{255, 255, 255, 255}; }));
    for (const auto& [w, h] : {std::pair{0, 0}, {0, 50}, {50, 0}, {-5, 50}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        gfx::clear_screen();
        gfx::set_viewport(10, 10, w, h);
        gfx::draw_image_rect(*white, 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
        const Screen s = Screen::grab();
        EXPECT_TRUE(near(s, 20, 20, {0, 0, 0}, 0));
        EXPECT_TRUE(near(s, 100, 100, {0, 0, 0}, 0));
    }
}

// ---- textures and read-back -----------------------------------------------------------------

// A 2 x 1 picture, red then green, stretched to 40 x 10: nearest filtering shows two
// flat halves; linear filtering blends across the middle, and clamping to the edge keeps
// the outermost columns pure (repeating would blend the far texel into them).
TEST_P(RealBackend, FilterFlagChoosesLinearOrNearestAndEdgesClamp) {
    const auto red_green = [](int x, int) {
        return x == 0 ? std::array<std::uint8_t, 4>{255, 0, 0, 255} : std::array<std::uint8_t, 4>{0, 255, 0, 255};
    };
    struct Row {
        int flags;
        int x;
        Rgb want;
        int tolerance;
    };
    const Row rows[] = {
        {0, 0, {255, 0, 0}, 0},     {0, 19, {255, 0, 0}, 0},   {0, 20, {0, 255, 0}, 0},
        {0, 39, {0, 255, 0}, 0},    {gfx::image_filtered, 0, {255, 0, 0}, 2},
        {gfx::image_filtered, 39, {0, 255, 0}, 2},              {gfx::image_filtered, 19, {134, 121, 0}, 8},
        {gfx::image_filtered, 20, {121, 134, 0}, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("flags " + std::to_string(row.flags) + " x " + std::to_string(row.x));
        TImage img(picture(2, 1, red_green), 2, 1, 0, 1, row.flags);
        gfx::clear_screen();
        gfx::draw_image_rect(img, 10.0f, 10.0f, 40.0f, 10.0f);
        EXPECT_TRUE(near(Screen::grab(), 10 + row.x, 15, row.want, row.tolerance));
    }
}

// Exact draws (scale 1, upright, on whole pixels) of a filtered image and of text go to
// nearest sampling; the picture must be the one linear sampling gives, byte for byte,
// and draws that are not exact must stay linear. The scene holds both kinds, over each
// other, in a noisy picture of odd size (so its texture is padded), drawn once with the
// choice on and once with every filtered draw sampled linearly.
TEST_P(RealBackend, ExactDrawsSampleNearestWithThePixelsOfLinear) {
    gfx::Renderer& renderer = gfx::default_renderer();
    const auto noise = [](int x, int y) {
        const auto n = static_cast<std::uint8_t>((x * 73 + y * 151 + x * y * 19) & 0xff);
        return std::array<std::uint8_t, 4>{n, static_cast<std::uint8_t>(255 - n), static_cast<std::uint8_t>(n * 3),
                                           static_cast<std::uint8_t>(n < 40 ? 0 : n < 90 ? 128 : 255)};
    };
    TImage img(picture(13, 7, noise), 13, 7, 0, 1, gfx::image_filtered);
    const struct Draw {
        float x, y, degrees, scale, alpha;
    } draws[] = {
        {10.0f, 10.0f, 0.0f, 1.0f, 1.0f},    // exact
        {30.0f, 10.0f, 0.0f, 1.0f, 0.5f},    // exact, translucent
        {35.0f, 13.0f, 0.0f, 1.0f, 1.0f},    // exact, over the one before
        {50.5f, 10.0f, 0.0f, 1.0f, 1.0f},    // half a pixel off: linear
        {70.0f, 10.25f, 0.0f, 1.0f, 1.0f},   // a quarter off: linear
        {90.0f, 10.0f, 0.0f, 2.0f, 1.0f},    // scaled: linear
        {10.0f, 40.0f, 30.0f, 1.0f, 1.0f},   // rotated: linear
        {40.0f, 40.0f, 0.0f, 1.0f, 1.0f},    // exact after a linear draw of the same texture
    };
    const auto scene = [&] {
        gfx::clear_screen();
        for (const Draw& d : draws) {
            gfx::set_transform(d.degrees, d.scale, d.scale);
            gfx::set_alpha(d.alpha);
            gfx::draw_image(img, d.x, d.y);
        }
        gfx::set_transform(0.0f, 1.0f, 1.0f);
        gfx::set_alpha(1.0f);
        gfx::draw_text("Exact 0123 {}", 8.0f, 70.0f);
        gfx::draw_text("half", 8.5f, 90.0f);
        const gfx::Geometry geometry = gfx::get_geometry();
        gfx::set_geometry(gfx::Geometry::polygons);  // glyphs as their tight polygons
        gfx::draw_text("Polygons @&%", 80.0f, 70.0f);
        gfx::set_geometry(geometry);
        return Screen::grab();
    };
    const Screen nearest = scene();
    renderer.set_nearest_for_exact_draws(false);
    const Screen linear = scene();
    renderer.set_nearest_for_exact_draws(true);
    const Screen again = scene();
    ASSERT_EQ(nearest.rgba.size(), linear.rgba.size());
    int differ = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (nearest.at(x, y) != linear.at(x, y) && differ++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs between nearest and linear sampling";
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(again.rgba, nearest.rgba) << "switching back gives the first picture";

    // The scene can tell the two apart: the off-pixel draws sampled nearest would differ.
    TImage unfiltered(picture(13, 7, noise), 13, 7, 0, 1, 0);
    gfx::clear_screen();
    gfx::draw_image(unfiltered, 50.5f, 10.0f);
    const Screen forced = Screen::grab();
    bool any = false;
    for (int y = 10; y < 17; ++y)
        for (int x = 50; x < 64; ++x) any = any || forced.at(x, y) != linear.at(x, y);
    EXPECT_TRUE(any) << "nearest sampling of a draw half a pixel off should show";
}

TEST_P(RealBackend, ReadPixelsOfASubRectangleComesTopDown) {
    auto img = image_of(picture(2, 2, [](int x, int y) -> std::array<std::uint8_t, 4> {
        return {static_cast<std::uint8_t>(x * 255), static_cast<std::uint8_t>(y * 255), 77, 255};
    }));
    gfx::clear_screen();
    gfx::draw_image_rect(*img, 20.0f, 30.0f, 20.0f, 20.0f);
    // The 4 x 2 rectangle at (28, 38) straddles the picture's vertical and horizontal seams.
    const auto p = gfx::read_pixels(28, 39, 4, 2);
    ASSERT_EQ(p.size(), 4u * 2u * 4u);
    const auto at = [&p](int x, int y) {
        const std::size_t i = static_cast<std::size_t>(y * 4 + x) * 4;
        return std::array<int, 4>{p[i], p[i + 1], p[i + 2], p[i + 3]};
    };
    EXPECT_EQ(at(0, 0), (std::array<int, 4>{0, 0, 77, 255}));
    EXPECT_EQ(at(3, 0), (std::array<int, 4>{255, 0, 77, 255}));
    EXPECT_EQ(at(0, 1), (std::array<int, 4>{0, 255, 77, 255}));
    EXPECT_EQ(at(3, 1), (std::array<int, 4>{255, 255, 77, 255}));
}

// Releasing a texture with quads still batched draws them first.
TEST_P(RealBackend, DestroyingATextureDrawsItsPendingQuadsFirst) {
    gfx::Renderer& renderer = gfx::default_renderer();
    const std::uint8_t white[4] = {255, 255, 255, 255};
    gfx::Region square;
    square.texture = renderer.create_texture(white, 1, 1, false);
    ASSERT_NE(square.texture, 0u);
    square.width = square.height = square.whole_width = square.whole_height = 10.0f;
    gfx::Transform at_10;
    at_10.x = at_10.y = 10.0f;
    at_10.pivot = gfx::Transform::Pivot::top_left;
    renderer.clear();
    renderer.draw(square, at_10);
    renderer.destroy_texture(square.texture);
    EXPECT_TRUE(near(Screen::grab(), 15, 15, {255, 255, 255}, 0));
    // A new texture may reuse the handle; it draws its own pixels.
    const std::uint8_t blue[4] = {0, 0, 255, 255};
    square.texture = renderer.create_texture(blue, 1, 1, false);
    ASSERT_NE(square.texture, 0u);
    renderer.draw(square, at_10);
    EXPECT_TRUE(near(Screen::grab(), 15, 15, {0, 0, 255}, 0));
}

// A back-end caches the state it has set; a new display must not inherit that belief.
TEST_P(RealBackend, ReopenedDisplayDrawsTheSameAsTheFirst) {
    auto img = image_of(picture(4, 4, [](int, int) { return std::array<std::uint8_t, 4>{250, 200, 0, 255}; }));
    const auto scene = [&img] {
        gfx::set_clear_colour(0, 0, 200);
        gfx::clear_screen();
        gfx::set_alpha(0.5f);
        gfx::set_viewport(10, 10, 60, 60);
        gfx::draw_image_rect(*img, 0.0f, 0.0f, 50.0f, 50.0f);
        return Screen::grab();
    };
    const Screen first = scene();
    ASSERT_TRUE(gfx::open_display(width, height));
    const Screen second = scene();
    EXPECT_TRUE(near(first, 30, 30, {125, 100, 100}, 2));
    EXPECT_TRUE(near(first, 5, 30, {0, 0, 200}, 0));
    EXPECT_EQ(first.rgba, second.rgba);
}

// ---- batching ----------------------------------------------------------------------------------

// A frame script and what the back-end must report for it. Every script runs after a
// frame that drew with texture B, then A, so A is the texture in use when it starts.
struct BatchCase {
    const char* name;
    std::function<void(TImage& a, TImage& b)> draw;
    std::int64_t draw_calls;
    std::int64_t texture_binds;
    std::int64_t quads;
};

const int full_batch = gfx::QuadBatch::default_capacity;

const BatchCase batch_cases[] = {
    {"one_texture_one_call",
     [](TImage& a, TImage&) {
         for (int i = 0; i < 100; ++i) gfx::draw_image(a, static_cast<float>(i), 10.0f);
     },
     1, 0, 100},
    {"colour_alpha_transform_handle_origin_keep_the_batch",
     [](TImage& a, TImage&) {
         for (int i = 0; i < 20; ++i) {
             gfx::set_colour(i * 10, 255 - i * 10, 7);
             gfx::set_alpha(static_cast<float>(i) / 20.0f);
             gfx::set_transform(static_cast<float>(i) * 17.0f, 1.0f + static_cast<float>(i) * 0.1f, 0.5f);
             gfx::set_handle(static_cast<float>(i), 1.0f);
             gfx::set_origin(static_cast<float>(i), 2.0f);
             a.set_handle(static_cast<float>(i % 3), 0.0f);
             gfx::draw_image(a, 50.0f, 50.0f);
         }
     },
     1, 0, 20},
    {"alternating_textures_one_call_each",
     [](TImage& a, TImage& b) {
         for (int i = 0; i < 50; ++i) {
             gfx::draw_image(b, 10.0f, 10.0f);
             gfx::draw_image(a, 10.0f, 10.0f);
         }
     },
     100, 100, 100},
    {"blend_change_splits_and_same_blend_does_not",
     [](TImage& a, TImage&) {
         for (int i = 0; i < 3; ++i) gfx::draw_image(a, 0.0f, 0.0f);
         gfx::set_blend(static_cast<int>(BlendMode::light));
         for (int i = 0; i < 3; ++i) gfx::draw_image(a, 0.0f, 0.0f);
         gfx::set_blend(static_cast<int>(BlendMode::light));
         for (int i = 0; i < 3; ++i) gfx::draw_image(a, 0.0f, 0.0f);
     },
     2, 0, 9},
    {"viewport_change_splits_and_same_viewport_does_not",
     [](TImage& a, TImage&) {
         gfx::draw_image(a, 0.0f, 0.0f);
         gfx::set_viewport(0, 0, 32, 32);
         gfx::draw_image(a, 0.0f, 0.0f);
         gfx::set_viewport(0, 0, 32, 32);
         gfx::draw_image(a, 0.0f, 0.0f);
     },
     2, 0, 3},
    {"more_quads_than_a_batch_holds",
     [](TImage& a, TImage&) {
         for (int i = 0; i < full_batch + 1; ++i) gfx::draw_image(a, 0.0f, 0.0f);
     },
     2, 0, full_batch + 1},
};

TEST_P(RealBackend, BatchingCountsDrawCallsAndBinds) {
    auto a = image_of(picture(4, 4, [](int, int) { return std::array<std::uint8_t, 4>{255, 0, 0, 255}; }));
    auto b = image_of(picture(4, 4, [](int, int) { return std::array<std::uint8_t, 4>{0, 0, 255, 255}; }));
    for (const BatchCase& c : batch_cases) {
        SCOPED_TRACE(c.name);
        gfx::reset_drawing_state();
        gfx::draw_image(*b, 0.0f, 0.0f);
        gfx::draw_image(*a, 0.0f, 0.0f);
        gfx::present(false);

        c.draw(*a, *b);
        EXPECT_EQ(gfx::default_renderer().current_stats().quads, c.quads) << "counted before present too";
        gfx::present(false);
        const gfx::FrameStats stats = gfx::current_backend()->last_frame_stats();
        EXPECT_EQ(stats.draw_calls, c.draw_calls);
        EXPECT_EQ(stats.texture_binds, c.texture_binds);
        EXPECT_EQ(stats.quads, c.quads);
        const gfx::FrameStats next = gfx::default_renderer().current_stats();
        EXPECT_EQ(next.draw_calls, 0) << "a new frame starts at zero";
        EXPECT_EQ(next.quads, 0);
    }
}

// Sprites moving at sub-pixel speed sit some on whole pixels (exact draws, which may
// sample nearest) and some not: 2,000 of them from one filtered atlas, alternating whole
// and half pixels, must still go out in one batch, not a call each.
TEST_P(RealBackend, SpritesOnWholeAndHalfPixelsOfOneAtlasShareTheirDrawCalls) {
    TImage atlas(picture(16, 16, [](int x, int y) {
                     return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16),
                                                        90, 255};
                 }),
                 16, 16, 0, 1, gfx::image_filtered);
    gfx::draw_image(atlas, 0.0f, 0.0f);  // uploads the texture
    gfx::present(false);
    constexpr int sprites = 2000;
    for (int i = 0; i < sprites; ++i) {
        const float half = i % 2 == 0 ? 0.0f : 0.5f;
        gfx::draw_image(atlas, static_cast<float>(i % 140) + half, static_cast<float>(i / 140 * 7) + half);
    }
    gfx::present(false);
    const gfx::FrameStats stats = gfx::current_backend()->last_frame_stats();
    EXPECT_EQ(stats.quads, sprites);
    EXPECT_GE(stats.draw_calls, 1);
    EXPECT_LE(stats.draw_calls, 3);
}

// A frame of more than two batches, whose runs end because the batch is full (the
// back-ends then hand each run to the driver at once): 4 x 4 quads of one white image,
// coloured quad by quad, overdraw 37 cells in turn, so every cell must show the colour
// of the last quad drawn there. A run lost or drawn out of order changes cells.
TEST_P(RealBackend, AFrameOfSeveralFullBatchesKeepsItsDrawingOrder) {
    auto white = image_of(picture(4, 4, [](int, int) { return std::array<std::uint8_t, 4>{255, 255, 255, 255}; }));
    constexpr int cells = 37;
    const int quads = 2 * full_batch + 11;
    const auto colour_of = [](int i) { return Rgb{i * 7 % 256, i * 13 % 256, i * 29 % 256}; };
    const auto cell_x = [](int cell) { return static_cast<float>(4 + cell % 19 * 8); };
    const auto cell_y = [](int cell) { return static_cast<float>(4 + cell / 19 * 8); };
    gfx::clear_screen();
    for (int i = 0; i < quads; ++i) {
        const Rgb c = colour_of(i);
        gfx::set_colour(c[0], c[1], c[2]);
        gfx::draw_image(*white, cell_x(i % cells), cell_y(i % cells));
    }
    EXPECT_EQ(gfx::default_renderer().current_stats().draw_calls, 2) << "two runs ended by a full batch";
    const Screen s = Screen::grab();
    for (int cell = 0; cell < cells; ++cell) {
        const int last = quads - 1 - (quads - 1 - cell) % cells;  // the last quad drawn on this cell
        SCOPED_TRACE("cell " + std::to_string(cell));
        EXPECT_EQ(s.at(static_cast<int>(cell_x(cell)) + 1, static_cast<int>(cell_y(cell)) + 1), colour_of(last));
    }
    gfx::set_colour(255, 255, 255);
}

INSTANTIATE_TEST_SUITE_P(Backends, RealBackend, ::testing::Values(gl_case, sdl_case),
                         [](const ::testing::TestParamInfo<BackendCase>& row) { return std::string(row.param.name); });

// ---- a renderer without a target -----------------------------------------------------------------

class ClosedBackend : public ::testing::TestWithParam<BackendCase> {};

TEST_P(ClosedBackend, DoesNothingAndHandsOutNothing) {
    gfx::Renderer renderer(GetParam().make);
    const std::uint8_t rgba[4] = {1, 2, 3, 4};
    EXPECT_FALSE(renderer.is_open());
    gfx::Error error;
    EXPECT_EQ(renderer.create_texture(rgba, 1, 1, false, &error), 0u);
    EXPECT_EQ(error.code, gfx::ErrorCode::no_display);
    EXPECT_TRUE(renderer.read_pixels(0, 0, 4, 4).empty());
    EXPECT_TRUE(renderer.set_blend(BlendMode::light));
    renderer.set_viewport(0, 0, 1, 1);
    renderer.clear();
    renderer.destroy_texture(1);
    renderer.present(true);
    renderer.close();
    renderer.close();
    EXPECT_FALSE(renderer.is_open());
}

TEST_P(ClosedBackend, OpensAgainAfterClosingWithTexturesLeft) {
    if (!video_available()) GTEST_SKIP() << "no display: " << SDL_GetError();
    gfx::Renderer renderer(GetParam().make);
    const std::uint8_t rgba[4] = {255, 255, 255, 255};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(renderer.open(gfx::DisplayMode{64, 48}));
        EXPECT_EQ(renderer.width(), 64);
        EXPECT_EQ(renderer.height(), 48);
        EXPECT_FALSE(renderer.backend()->is_full_screen());
        EXPECT_NE(renderer.create_texture(rgba, 1, 1, true), 0u);
        renderer.close();
        EXPECT_FALSE(renderer.is_open());
    }
}

// Without any screen mode of the requested size (Xvfb has one mode: its own size), full
// screen falls back to the desktop's resolution and the display is scaled into it;
// drawing and reading back still work in display pixels.
TEST_P(ClosedBackend, FullScreenFallsBackButAlwaysOpensAndDrawsInDisplayPixels) {
    if (!video_available()) GTEST_SKIP() << "no display: " << SDL_GetError();
    gfx::select_backend(GetParam().make);
    ASSERT_TRUE(gfx::open_display(320, 240, 32, 60));
    EXPECT_TRUE(gfx::current_backend()->is_full_screen());
    EXPECT_EQ(gfx::display_width(), 320);
    EXPECT_EQ(gfx::display_height(), 240);
    auto red = image_of(picture(1, 1, [](int, int) { return std::array<std::uint8_t, 4>{255, 0, 0, 255}; }));
    gfx::clear_screen();
    gfx::draw_image_rect(*red, 100.0f, 100.0f, 100.0f, 50.0f);
    const Screen s = Screen::grab();
    ASSERT_EQ(s.rgba.size(), 320u * 240u * 4u);
    for (const auto& [x, y] : {std::pair{102, 102}, {197, 147}, {150, 125}}) EXPECT_TRUE(near(s, x, y, {255, 0, 0}, 0));
    for (const auto& [x, y] : {std::pair{97, 125}, {203, 125}, {150, 97}, {150, 153}, {0, 0}, {319, 239}})
        EXPECT_TRUE(near(s, x, y, {0, 0, 0}, 0));
    gfx::close_display();
    EXPECT_EQ(gfx::current_backend(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Backends, ClosedBackend, ::testing::Values(gl_case, sdl_case),
                         [](const ::testing::TestParamInfo<BackendCase>& row) { return std::string(row.param.name); });

// ---- between back-ends -------------------------------------------------------------------------

// A scene that uses everything a frame can vary: rotations that are not multiples of
// 90 degrees, scale, handle, origin, colour, alpha, every blend mode, filtering, a
// viewport, and two textures.
// Mask mode is drawn with a nearest-filtered image, whose texels are fully opaque or
// fully transparent: on those the alpha test (OpenGL) and blending (SDL's renderer,
// which has no alpha test) agree; on filtered, half-transparent edges they may not.
void draw_mixed_scene(TImage& ring, TImage& hard_ring, TImage& stripes) {
    gfx::set_clear_colour(30, 40, 50);
    gfx::clear_screen();
    gfx::set_blend(static_cast<int>(BlendMode::alpha));
    gfx::set_transform(30.0f, 2.0f, 1.5f);
    gfx::draw_image(ring, 40.0f, 40.0f);
    gfx::set_colour(255, 200, 100);
    gfx::set_alpha(0.6f);
    gfx::set_transform(-45.0f, 1.0f, 1.0f);
    gfx::draw_image(stripes, 100.0f, 40.0f);
    gfx::set_blend(static_cast<int>(BlendMode::light));
    gfx::set_transform(117.0f, 1.5f, 1.5f);
    gfx::draw_image(ring, 60.0f, 80.0f);
    gfx::set_blend(static_cast<int>(BlendMode::shade));
    gfx::set_colour(255, 255, 255);
    gfx::set_alpha(1.0f);
    gfx::set_transform(0.0f, 3.0f, 3.0f);
    gfx::draw_image(stripes, 110.0f, 90.0f);
    gfx::set_blend(static_cast<int>(BlendMode::solid));
    gfx::set_origin(5.0f, -3.0f);
    gfx::set_viewport(0, 60, 80, 60);
    gfx::set_transform(10.0f, 1.0f, 1.0f);
    gfx::draw_image(stripes, 20.0f, 100.0f);
    gfx::set_blend(static_cast<int>(BlendMode::mask));
    gfx::set_transform(0.0f, 2.0f, 2.0f);
    gfx::draw_image(hard_ring, 60.0f, 100.0f);
}

std::unique_ptr<TImage> ring_image(int flags) {
    // A 16 x 16 ring of opaque orange with a transparent centre and corners.
    auto p = picture(16, 16, [](int x, int y) -> std::array<std::uint8_t, 4> {
        const float dx = static_cast<float>(x) - 7.5f, dy = static_cast<float>(y) - 7.5f;
        const float r = std::sqrt(dx * dx + dy * dy);
        return r > 3.0f && r < 7.5f ? std::array<std::uint8_t, 4>{250, 140, 20, 255}
                                    : std::array<std::uint8_t, 4>{0, 0, 0, 0};
    });
    auto img = std::make_unique<TImage>(std::move(p), 16, 16, 0, 1, flags);
    img->set_handle(8.0f, 8.0f);
    return img;
}

std::unique_ptr<TImage> stripes_image() {
    // 12 x 10, vertical stripes of three colours; nearest filtering.
    auto img = image_of(picture(12, 10, [](int x, int) -> std::array<std::uint8_t, 4> {
        switch ((x / 4) % 3) {
            case 0: return {255, 255, 255, 255};
            case 1: return {40, 200, 90, 255};
            default: return {90, 60, 220, 255};
        }
    }));
    img->set_handle(6.0f, 5.0f);
    return img;
}

Screen draw_on(const BackendCase& backend, TImage& ring, TImage& hard_ring, TImage& stripes) {
    gfx::select_backend(backend.make);
    if (!gfx::open_display(160, 120)) return {};
    draw_mixed_scene(ring, hard_ring, stripes);
    Screen s = Screen::grab();
    gfx::close_display();
    return s;
}

// The two back-ends may run on different rasterisers (SDL's renderer picks whichever
// GPU interface the system offers), which may round a blend or a filtered texel one step apart, and
// may decide differently for a pixel whose centre lies exactly on a slanted edge. (SDL's
// software renderer, its last resort, is not held to this: it does not filter geometry
// and samples half a texel off.) So the scenes must agree within 3 levels per channel, except on at most 1% of the
// pixels (192 of 19,200; the scene's slanted edges alone are about 400 pixels long).
// A back-end that places, rotates, scales, blends or filters a draw differently changes
// whole areas: the smallest draw here covers about 100 pixels, the scene about 2,300.
TEST(BackendParity, SameSceneDrawsTheSameOnBothBackends) {
    if (!video_available()) GTEST_SKIP() << "no display: " << SDL_GetError();
    auto ring = ring_image(gfx::image_filtered);
    auto hard_ring = ring_image(0);
    auto stripes = stripes_image();
    const Screen gl = draw_on(gl_case, *ring, *hard_ring, *stripes);
    const Screen sdl = draw_on(sdl_case, *ring, *hard_ring, *stripes);
    ASSERT_FALSE(gl.rgba.empty());
    ASSERT_EQ(gl.rgba.size(), sdl.rgba.size());

    int differing = 0, lit = 0;
    for (int y = 0; y < gl.height; ++y)
        for (int x = 0; x < gl.width; ++x) {
            const Rgb a = gl.at(x, y), b = sdl.at(x, y);
            int worst = 0;
            for (std::size_t k = 0; k < 3; ++k) worst = std::max(worst, std::abs(a[k] - b[k]));
            differing += worst > 3 ? 1 : 0;
            lit += a != Rgb{30, 40, 50} ? 1 : 0;
        }
    EXPECT_GT(lit, 1500) << "the scene draws something";
    EXPECT_LE(differing, gl.width * gl.height / 100);
}

// An image made on one back-end's display is remade on the next back-end's display.
TEST(BackendParity, ImagesStayDrawableAcrossBackendSwitches) {
    if (!video_available()) GTEST_SKIP() << "no display: " << SDL_GetError();
    auto img = image_of(picture(8, 8, [](int x, int) {
        return x < 4 ? std::array<std::uint8_t, 4>{255, 0, 255, 255} : std::array<std::uint8_t, 4>{0, 255, 255, 255};
    }));
    for (const BackendCase& backend : {gl_case, sdl_case, gl_case}) {
        SCOPED_TRACE(backend.name);
        gfx::select_backend(backend.make);
        ASSERT_TRUE(gfx::open_display(64, 48));
        gfx::clear_screen();
        gfx::draw_image_rect(*img, 10.0f, 10.0f, 16.0f, 16.0f);
        const Screen s = Screen::grab();
        EXPECT_TRUE(near(s, 12, 15, {255, 0, 255}, 0));
        EXPECT_TRUE(near(s, 22, 15, {0, 255, 255}, 0));
        EXPECT_TRUE(near(s, 30, 15, {0, 0, 0}, 0));
        gfx::present(false);
    }
    gfx::close_display();
}

}  // namespace
