#include "atlimage/platform/graphics.h"
#include "atlimage/platform/image_font.h"
#include "atlimage/platform/recording_backend.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

gfx::Pixmap solid(int width, int height) {
    gfx::Pixmap p;
    p.width = width;
    p.height = height;
    p.has_alpha = true;
    p.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
    return p;
}

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<gfx::RecordingBackend>();
        recorder = backend.get();
        gfx::select_backend(std::move(backend));
        ASSERT_TRUE(gfx::open_display(800, 600));
    }
    void TearDown() override { gfx::close_display(); }

    const gfx::RecordingBackend::Quad& only_quad() const {
        EXPECT_EQ(recorder->quads.size(), 1u);
        return recorder->quads.back();
    }
    gfx::RecordingBackend* recorder = nullptr;
};

struct Corners {
    float x[4], y[4];
};

void expect_corners(const gfx::RecordingBackend::Quad& q, const Corners& want, const char* label) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q.corners[i].x, want.x[i], 1e-4) << label << " corner " << i;
        EXPECT_NEAR(q.corners[i].y, want.y[i], 1e-4) << label << " corner " << i;
    }
}

// Handle, scale, rotation and origin in one table: corners of a 16 x 8 image drawn at
// (100, 50). Rotation turns clockwise on screen (y grows downwards).
TEST_F(GraphicsTest, ImageQuadsFollowHandleScaleRotationAndOrigin) {
    gfx::TImage image(solid(16, 8), 16, 8, 0, 1, 3);
    struct Case {
        const char* label;
        float hx, hy, rotation, sx, sy, ox, oy;
        Corners want;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, 1, 1, 0, 0, {{100, 116, 116, 100}, {50, 50, 58, 58}}},
        {"centre handle", 8, 4, 0, 1, 1, 0, 0, {{92, 108, 108, 92}, {46, 46, 54, 54}}},
        {"origin", 0, 0, 0, 1, 1, 10, 20, {{110, 126, 126, 110}, {70, 70, 78, 78}}},
        {"scale", 8, 4, 0, 2, 0.5f, 0, 0, {{84, 116, 116, 84}, {48, 48, 52, 52}}},
        {"rotation 90 about the handle", 8, 4, 90, 1, 1, 0, 0, {{104, 104, 96, 96}, {42, 58, 58, 42}}},
        {"rotation 180", 0, 0, 180, 1, 1, 0, 0, {{100, 84, 84, 100}, {50, 50, 42, 42}}},
    };
    for (const auto& c : cases) {
        recorder->quads.clear();
        image.set_handle(c.hx, c.hy);
        gfx::set_transform(c.rotation, c.sx, c.sy);
        gfx::set_origin(c.ox, c.oy);
        gfx::draw_image(image, 100, 50);
        expect_corners(only_quad(), c.want, c.label);
    }
}

TEST_F(GraphicsTest, StretchedDrawsUseTheGivenSizeAndTheImageHandle) {
    gfx::TImage image(solid(16, 8), 16, 8, 0, 1, 3);
    image.set_handle(2, 1);
    gfx::draw_image_rect(image, 10, 10, 40, 30);
    expect_corners(only_quad(), {{8, 48, 48, 8}, {9, 9, 39, 39}}, "stretched");
}

TEST_F(GraphicsTest, ColourAndAlphaGoIntoEveryVertex) {
    gfx::TImage image(solid(4, 4), 4, 4, 0, 1, 3);
    gfx::set_colour(10, 20, 300);
    gfx::set_alpha(0.5f);
    gfx::draw_image(image, 0, 0);
    for (const auto& v : only_quad().corners) {
        EXPECT_EQ(v.r, 10);
        EXPECT_EQ(v.g, 20);
        EXPECT_EQ(v.b, 255);  // clamped
        EXPECT_EQ(v.a, 128);
    }
}

TEST_F(GraphicsTest, TextureCoordinatesComeFromEitherFrameKind) {
    for (const auto kind : {gfx::FrameKind::opengl, gfx::FrameKind::sdl_renderer}) {
        auto backend = std::make_unique<gfx::RecordingBackend>(kind);
        auto* rec = backend.get();
        gfx::select_backend(std::move(backend));
        gfx::open_display(800, 600);
        gfx::TImage image(solid(64, 32), 32, 32, 1, 1, 3);  // right half of a 64 x 32 picture
        gfx::draw_image(image, 0, 0);
        ASSERT_EQ(rec->quads.size(), 1u);
        const auto& q = rec->quads[0].corners;
        EXPECT_FLOAT_EQ(q[0].u, 0.5f);
        EXPECT_FLOAT_EQ(q[0].v, 0.0f);
        EXPECT_FLOAT_EQ(q[1].u, 1.0f);
        EXPECT_FLOAT_EQ(q[2].v, 1.0f);
        EXPECT_FLOAT_EQ(q[3].u, 0.5f);
    }
}

TEST_F(GraphicsTest, OpeningResetsTheDrawingStateAndSetsAlphaBlending) {
    gfx::set_alpha(0.25f);
    gfx::set_colour(1, 2, 3);
    gfx::set_transform(45, 2, 2);
    gfx::set_origin(5, 5);
    gfx::set_blend(static_cast<int>(gfx::BlendMode::light));
    ASSERT_EQ(recorder->blend, gfx::BlendMode::light);
    gfx::open_display(640, 480);
    int r, g, b, vx, vy, vw, vh;
    float ox, oy, sx, sy;
    gfx::get_colour(r, g, b);
    gfx::get_origin(ox, oy);
    gfx::get_scale(sx, sy);
    gfx::get_viewport(vx, vy, vw, vh);
    EXPECT_EQ(gfx::get_alpha(), 1.0f);
    EXPECT_EQ(r + g + b, 3 * 255);
    EXPECT_EQ(gfx::get_rotation(), 0.0f);
    EXPECT_EQ(sx * sy, 1.0f);
    EXPECT_EQ(ox + oy, 0.0f);
    EXPECT_EQ(vw, 640);
    EXPECT_EQ(vh, 480);
    EXPECT_EQ(gfx::get_blend(), 3);
    EXPECT_EQ(recorder->blend, gfx::BlendMode::alpha);
}

TEST_F(GraphicsTest, InvalidBlendModesAreIgnored) {
    gfx::set_blend(0);
    gfx::set_blend(6);
    EXPECT_EQ(gfx::get_blend(), 3);
}

TEST_F(GraphicsTest, ViewportChangesReachTheBackend) {
    gfx::set_viewport(10, 20, 300, 200);
    EXPECT_EQ(recorder->viewport.x, 10);
    EXPECT_EQ(recorder->viewport.h, 200);
}

TEST_F(GraphicsTest, TextDrawsOneQuadPerGlyphAtTheFontAdvance) {
    const auto font = gfx::get_image_font();
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->has_glyph('A'));
    const int advance = font->advance('A');
    EXPECT_GT(advance, 0);
    gfx::set_handle(0, 0);
    gfx::draw_text("AB\nC\x01", 20, 30);  // code 1 has no glyph and is skipped
    ASSERT_EQ(recorder->quads.size(), 3u);
    EXPECT_FLOAT_EQ(recorder->quads[0].corners[0].x, 20);
    EXPECT_FLOAT_EQ(recorder->quads[0].corners[0].y, 30);
    EXPECT_FLOAT_EQ(recorder->quads[1].corners[0].x, 20.0f + static_cast<float>(advance));
    EXPECT_FLOAT_EQ(recorder->quads[2].corners[0].x, 20);
    EXPECT_FLOAT_EQ(recorder->quads[2].corners[0].y, 30.0f + static_cast<float>(font->line_height()));

    EXPECT_EQ(gfx::text_height("O"), font->line_height());
    EXPECT_EQ(gfx::text_height("a\nb\n"), 3 * font->line_height());
    EXPECT_EQ(gfx::text_width("AB\nC"), 2 * advance);
}

TEST_F(GraphicsTest, NothingIsDrawnWithoutADisplay) {
    gfx::TImage image(solid(4, 4), 4, 4, 0, 1, 3);
    gfx::close_display();
    gfx::draw_image(image, 0, 0);
    gfx::draw_text("x", 0, 0);
    EXPECT_TRUE(recorder->quads.empty());
    EXPECT_TRUE(gfx::read_pixels(0, 0, 1, 1).empty());
}

TEST_F(GraphicsTest, PresentEndsTheFrameStats) {
    gfx::TImage a(solid(4, 4), 4, 4, 0, 1, 3);
    gfx::TImage b(solid(4, 4), 4, 4, 0, 1, 3);
    for (int i = 0; i < 10; ++i) gfx::draw_image(a, 0, 0);
    gfx::draw_image(b, 0, 0);
    gfx::present(true);
    EXPECT_EQ(recorder->last_frame_stats().quads, 11);
    EXPECT_EQ(recorder->last_frame_stats().draw_calls, 2);
    EXPECT_EQ(recorder->current_stats().quads, 0);
    EXPECT_TRUE(recorder->last_vsync);
}

}  // namespace
