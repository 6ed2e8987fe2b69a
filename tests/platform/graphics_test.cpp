/*
 * Draws through the gfx functions with a recording back-end in place of a real one, then checks
 * the vertices, blend mode, viewport and frame statistics that arrived there. The fixture opens an
 * 800 x 600 display on a fresh recorder before each test and closes it afterwards. Colour, alpha,
 * transform, origin, blend mode and geometry are global state that later draws pick up, so a test
 * sets them first, draws, and then reads the recorder. Opening a display resets much of that
 * state, which is why tests that open their own do so before setting anything up. The recorder's
 * lists keep growing, so loops clear them between cases.
 */
#include "atlimage/platform/graphics.h"
#include "atlimage/platform/image_font.h"
#include "atlimage/platform/renderer.h"
#include "tests/support/recording_backend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>

namespace {

// Every byte is 255, so the picture is opaque white with four bytes to a texel: 16 x 8 gives 512
// bytes. The sizes are widened before they are multiplied, so the product is not computed in int.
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
        // The raw pointer has to be taken before the move on the next line, which leaves the
        // unique_ptr null.
        recorder = backend.get();
        gfx::select_backend(gfx::recording_opener(std::move(backend)));
        ASSERT_TRUE(gfx::open_display(800, 600));
    }
    void TearDown() override { gfx::close_display(); }

    // The count is checked with EXPECT because the ASSERT macros need a function that returns
    // void. Callers must have drawn something first, and must have cleared the quads of earlier
    // draws, since the last one recorded is returned.
    const gfx::RecordingBackend::Quad& only_quad() const {
        EXPECT_EQ(recorder->quads.size(), 1u);
        return recorder->quads.back();
    }
    // Does not own the back-end. A test that selects another one must read its own pointer instead
    // of this.
    gfx::RecordingBackend* recorder = nullptr;
};

// Corners in the order they are sent: top left, top right, bottom right, bottom left of the
// unrotated image. All the x values come first, then all the y values.
struct Corners {
    float x[4], y[4];
};

// Compares within a small tolerance because rotated corners come from float sines and cosines,
// which do not land exactly on whole pixels.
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
    // The handle (hx, hy) is the image point placed at the draw position. It is subtracted first,
    // then scale and rotation apply about it, and the origin (ox, oy) shifts the result.
    struct Case {
        const char* label;
        float hx, hy, rotation, sx, sy, ox, oy;
        Corners want;
    };
    // For "scale", the top left corner is (-8, -4) from the handle, becomes (-16, -2), and lands
    // at (84, 48). For "rotation 90 about the handle", a clockwise quarter turn takes (x, y) to
    // (-y, x), so (-8, -4) becomes (4, -8) and lands at (104, 42).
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
        // Each row sets the handle, transform and origin, even to their neutral values, so that
        // nothing carries over from the row before.
        image.set_handle(c.hx, c.hy);
        gfx::set_transform(c.rotation, c.sx, c.sy);
        gfx::set_origin(c.ox, c.oy);
        gfx::draw_image(image, 100, 50);
        expect_corners(only_quad(), c.want, c.label);
    }
}

// The handle is taken off in screen pixels and is not stretched with the image: the left edge is
// 10 - 2 = 8 and the right edge 8 + 40 = 48. A handle scaled by 40 / 16 would put the left edge at
// 5.
TEST_F(GraphicsTest, StretchedDrawsUseTheGivenSizeAndTheImageHandle) {
    gfx::TImage image(solid(16, 8), 16, 8, 0, 1, 3);
    image.set_handle(2, 1);
    gfx::draw_image_rect(image, 10, 10, 40, 30);
    expect_corners(only_quad(), {{8, 48, 48, 8}, {9, 9, 39, 39}}, "stretched");
}

TEST_F(GraphicsTest, ColourAndAlphaGoIntoEveryVertex) {
    gfx::TImage image(solid(4, 4), 4, 4, 0, 1, 3);
    gfx::set_colour(10, 20, 300);
    // Half of 255 is 127.5, and the expected 128 shows that alpha is rounded to nearest, not cut
    // off to 127.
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
        gfx::select_backend(gfx::recording_opener(std::move(backend)));
        gfx::open_display(800, 600);
        // Made after the display is opened, so its frame is of the kind under test. Cells are 32 x
        // 32 and the first one used is cell 1, so u runs from 32 / 64 = 0.5 to 1, while v spans
        // the full height.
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

// The blend mode and viewport reach the back-end with the runs drawn under them.
TEST_F(GraphicsTest, OpeningResetsTheDrawingStateAndSetsAlphaBlending) {
    gfx::TImage image(solid(4, 4), 4, 4, 0, 1, 3);
    gfx::set_alpha(0.25f);
    gfx::set_colour(1, 2, 3);
    gfx::set_transform(45, 2, 2);
    gfx::set_origin(5, 5);
    gfx::set_blend(static_cast<int>(gfx::BlendMode::light));
    gfx::draw_image(image, 0, 0);
    // Makes sure light blending had reached the recorder before the display is reopened; otherwise
    // finding alpha there at the end would not show a reset.
    ASSERT_EQ(recorder->blend, gfx::BlendMode::light);
    gfx::open_display(640, 480);
    gfx::draw_image(image, 0, 0);
    int r, g, b, vx, vy, vw, vh;
    float ox, oy, sx, sy;
    gfx::get_colour(r, g, b);
    gfx::get_origin(ox, oy);
    gfx::get_scale(sx, sy);
    gfx::get_viewport(vx, vy, vw, vh);
    EXPECT_EQ(gfx::get_alpha(), 1.0f);
    // Colour components are at most 255, so the sum reaches 765 only if all three are back at
    // full.
    EXPECT_EQ(r + g + b, 3 * 255);
    EXPECT_EQ(gfx::get_rotation(), 0.0f);
    EXPECT_EQ(sx * sy, 1.0f);
    EXPECT_EQ(ox + oy, 0.0f);
    EXPECT_EQ(vw, 640);
    EXPECT_EQ(vh, 480);
    EXPECT_EQ(gfx::get_blend(), 3);
    EXPECT_EQ(recorder->blend, gfx::BlendMode::alpha);
}

// set_blend takes a plain int, so numbers it does not accept can arrive. Both calls must leave the
// mode set at opening, 3, in force.
TEST_F(GraphicsTest, InvalidBlendModesAreIgnored) {
    gfx::set_blend(0);
    gfx::set_blend(6);
    EXPECT_EQ(gfx::get_blend(), 3);
}

TEST_F(GraphicsTest, ViewportChangesReachTheBackend) {
    gfx::TImage image(solid(4, 4), 4, 4, 0, 1, 3);
    gfx::set_viewport(10, 20, 300, 200);
    gfx::draw_image(image, 0, 0);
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
    gfx::set_geometry(gfx::Geometry::full_quads);  // the glyphs' whole cells show the placement
    // The newline goes back to x = 20 and down one line height, and draws no quad itself, so A, B
    // and C give three quads.
    gfx::draw_text("AB\nC\x01", 20, 30);  // code 1 has no glyph and is skipped
    gfx::set_geometry(gfx::Geometry::measured);
    ASSERT_EQ(recorder->quads.size(), 3u);
    EXPECT_FLOAT_EQ(recorder->quads[0].corners[0].x, 20);
    EXPECT_FLOAT_EQ(recorder->quads[0].corners[0].y, 30);
    EXPECT_FLOAT_EQ(recorder->quads[1].corners[0].x, 20.0f + static_cast<float>(advance));
    EXPECT_FLOAT_EQ(recorder->quads[2].corners[0].x, 20);
    EXPECT_FLOAT_EQ(recorder->quads[2].corners[0].y, 30.0f + static_cast<float>(font->line_height()));

    EXPECT_EQ(gfx::text_height("O"), font->line_height());
    // A newline at the end opens another, empty line, which counts towards the height: three lines
    // here.
    EXPECT_EQ(gfx::text_height("a\nb\n"), 3 * font->line_height());
    // The width is that of the widest line, "AB", not the sum of the lines.
    EXPECT_EQ(gfx::text_width("AB\nC"), 2 * advance);
}

// Text is UTF-8, as the atlas's text is: a code the font lacks is one skipped glyph
// however many bytes it takes, a malformed sequence one "?".
TEST_F(GraphicsTest, TextIsReadAsUtf8) {
    const auto font = gfx::get_image_font();
    ASSERT_NE(font, nullptr);
    const int advance = font->advance('A');
    gfx::set_handle(0, 0);
    // A skipped glyph takes no width, while "?" is drawn and advances like a letter. The literals
    // are split before "B" because B is a hexadecimal digit and would otherwise be read as part of
    // the escape.
    const struct {
        const char* text;
        int glyphs;  // quads drawn
        int width;   // in advances
    } cases[] = {
        {"A\xc3\xa9" "B", 2, 2},   // U+00E9, which the font lacks: skipped, not two glyphs
        {"A\xe2\x82\xac", 1, 1},  // U+20AC
        {"A\xff" "B", 3, 3},        // a byte that starts nothing: "?"
        {"A\xe2\x82", 2, 2},       // cut short at the end: "?"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        recorder->quads.clear();
        gfx::draw_text(c.text, 0, 0);
        EXPECT_EQ(static_cast<int>(recorder->quads.size()), c.glyphs);
        EXPECT_EQ(gfx::text_width(c.text), c.width * advance);
    }
}

TEST_F(GraphicsTest, NothingIsDrawnWithoutADisplay) {
    // The image is made while the display is still open, so it is the closed display that stops
    // the draw, not an image that failed to load.
    gfx::TImage image(solid(4, 4), 4, 4, 0, 1, 3);
    gfx::close_display();
    gfx::draw_image(image, 0, 0);
    gfx::draw_text("x", 0, 0);
    EXPECT_TRUE(recorder->quads.empty());
    EXPECT_TRUE(gfx::read_pixels(0, 0, 1, 1).empty());
}

// A region whose texture was never made (0) draws nothing, by every way of drawing one,
// and leaves a run of a real texture whole.
TEST_F(GraphicsTest, RegionsWithoutATextureDrawNothing) {
    gfx::TImage image(solid(4, 4), 4, 4, 0, 1, 3);
    gfx::Renderer& renderer = gfx::default_renderer();
    gfx::Region none;
    // The region is given a real size, so that its missing texture is what keeps it from being
    // drawn, not an empty area.
    none.width = none.height = none.whole_width = none.whole_height = 4.0f;
    const gfx::Sprite sprites[] = {{&none, {}}, {&none, {}}};
    gfx::draw_image(image, 0, 0);
    renderer.draw_region(none, 10.0f, 10.0f, 0.0f, 0.0f);
    renderer.draw(none, gfx::Transform{});
    renderer.draw(std::span<const gfx::Sprite>(sprites));
    gfx::draw_image(image, 8, 0);
    ASSERT_EQ(recorder->quads.size(), 2u);
    for (const auto& quad : recorder->quads) EXPECT_NE(quad.texture, 0u);
    gfx::present(false);
    // The two image draws stand on either side of the textureless ones. One draw call with two
    // quads shows that those neither added a quad nor split the run.
    EXPECT_EQ(recorder->last.draw_calls, 1);
    EXPECT_EQ(recorder->last.quads, 2);
}

TEST_F(GraphicsTest, PresentEndsTheFrameStats) {
    gfx::TImage a(solid(4, 4), 4, 4, 0, 1, 3);
    gfx::TImage b(solid(4, 4), 4, 4, 0, 1, 3);
    // Consecutive draws from one texture share a draw call: ten quads of the first image make one
    // call and the second image adds another, giving 11 quads in 2 calls.
    for (int i = 0; i < 10; ++i) gfx::draw_image(a, 0, 0);
    gfx::draw_image(b, 0, 0);
    gfx::present(true);
    EXPECT_EQ(recorder->last_frame_stats().quads, 11);
    EXPECT_EQ(recorder->last_frame_stats().draw_calls, 2);
    EXPECT_EQ(recorder->current_stats().quads, 0);
    EXPECT_TRUE(recorder->last_vsync);
}

// ---- tight geometry --------------------------------------------------------------------

// A 16 x 8 picture, unfiltered, whose only texels of alpha above 0 form a diamond in
// columns 4..11, rows 1..6: trimmed rectangle 8 x 6, polygon with four cut corners.
gfx::Pixmap diamond() {
    gfx::Pixmap p = solid(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // The centre (7.5, 3.5) lies between texels, which keeps the shape symmetric. In row 1
            // the y distance is 2.5, leaving 2.5 for x, so columns 5..10 are set; rows 2 to 5
            // reach the full 4..11.
            const bool in = y >= 1 && y <= 6 && x >= 4 && x <= 11 && std::abs(x - 7.5) + std::abs(y - 3.5) <= 5.0;
            p.rgba[(static_cast<std::size_t>(y) * 16 + static_cast<std::size_t>(x)) * 4 + 3] = in ? 255 : 0;
        }
    return p;
}

// What an image draw sends, by blend mode and geometry setting: the whole quad where
// alpha-0 texels could show (solid, shade) or the setting says so, else the trimmed
// rectangle or the polygon.
TEST_F(GraphicsTest, GeometrySettingAndBlendModeChooseWhatIsSent) {
    gfx::TImage image(diamond(), 16, 8, 0, 1, gfx::image_masked);
    const gfx::FrameShape& shape = image.shape(0);
    // A rectangle with its four corners cut has eight points. This count is how the polygon cases
    // below are told from the four-cornered ones.
    ASSERT_EQ(shape.points, 8);
    enum Sent { whole, trimmed, polygon };
    const struct {
        gfx::BlendMode blend;
        gfx::Geometry geometry;
        Sent sent;
    } cases[] = {
        {gfx::BlendMode::alpha, gfx::Geometry::full_quads, whole},   {gfx::BlendMode::alpha, gfx::Geometry::trimmed, trimmed},
        {gfx::BlendMode::alpha, gfx::Geometry::polygons, polygon},   {gfx::BlendMode::light, gfx::Geometry::trimmed, trimmed},
        {gfx::BlendMode::light, gfx::Geometry::polygons, polygon},   {gfx::BlendMode::mask, gfx::Geometry::polygons, polygon},
        {gfx::BlendMode::mask, gfx::Geometry::full_quads, whole},    {gfx::BlendMode::solid, gfx::Geometry::trimmed, whole},
        {gfx::BlendMode::solid, gfx::Geometry::polygons, whole},     {gfx::BlendMode::shade, gfx::Geometry::trimmed, whole},
        {gfx::BlendMode::shade, gfx::Geometry::polygons, whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "blend " << static_cast<int>(c.blend) << " geometry " << static_cast<int>(c.geometry));
        gfx::set_geometry(c.geometry);
        gfx::set_blend(static_cast<int>(c.blend));
        recorder->polygons.clear();
        gfx::draw_image(image, 100, 50);
        ASSERT_EQ(recorder->polygons.size(), 1u);
        const auto& sent = recorder->polygons[0];
        if (c.sent == polygon) {
            EXPECT_EQ(sent.count, 8);
            continue;
        }
        ASSERT_EQ(sent.count, 4);
        // Columns 4..11 of an image drawn at x = 100 cover 104 to 112, and rows 1..6 at y = 50
        // cover 51 to 57. The texture coordinates must shrink to match: u starts at 4 / 16 = 0.25
        // and v ends at 7 / 8 = 0.875.
        const float left = c.sent == whole ? 100.0f : 104.0f, right = c.sent == whole ? 116.0f : 112.0f;
        const float top = c.sent == whole ? 50.0f : 51.0f, bottom = c.sent == whole ? 58.0f : 57.0f;
        EXPECT_FLOAT_EQ(sent.vertices[0].x, left);
        EXPECT_FLOAT_EQ(sent.vertices[0].y, top);
        EXPECT_FLOAT_EQ(sent.vertices[2].x, right);
        EXPECT_FLOAT_EQ(sent.vertices[2].y, bottom);
        EXPECT_FLOAT_EQ(sent.vertices[0].u, (left - 100.0f) / 16.0f);
        EXPECT_FLOAT_EQ(sent.vertices[2].v, (bottom - 50.0f) / 8.0f);
    }
    gfx::set_geometry(gfx::Geometry::measured);
    gfx::set_blend(3);
}

// Every vertex of a shape lands where the whole quad's corners, blended at its
// fractions, would put it, in position and texture coordinate, under any transform
// and on both frame kinds; the shape's frame edges are the quad's edges exactly.
TEST_F(GraphicsTest, ShapeVerticesGoThroughTheQuadsTransform) {
    for (const auto kind : {gfx::FrameKind::opengl, gfx::FrameKind::sdl_renderer}) {
        auto backend = std::make_unique<gfx::RecordingBackend>(kind);
        auto* rec = backend.get();
        gfx::select_backend(gfx::recording_opener(std::move(backend)));
        gfx::open_display(800, 600);
        gfx::Pixmap picture = diamond();
        gfx::TImage image(std::move(picture), 16, 8, 0, 1, gfx::image_masked);
        // An off-centre handle, an uneven scale and an angle that is no quarter turn are used
        // together, so that swapped axes or a wrong order of steps would show.
        image.set_handle(5.0f, 3.0f);
        gfx::set_origin(7.0f, -2.0f);
        gfx::set_transform(33.0f, 1.7f, 0.6f);
        for (const auto geometry : {gfx::Geometry::trimmed, gfx::Geometry::polygons}) {
            // The whole quad is recorded first, as polygon 0, and serves as the reference for the
            // shaped draw, polygon 1, made under the same transform.
            gfx::set_geometry(gfx::Geometry::full_quads);
            gfx::draw_image(image, 300, 200);
            gfx::set_geometry(geometry);
            gfx::draw_image(image, 300, 200);
            ASSERT_EQ(rec->polygons.size(), 2u);
            const auto& quad = rec->polygons[0].vertices;
            const auto& shaped = rec->polygons[1];
            const gfx::FrameShape& s = image.shape(0);
            for (int i = 0; i < shaped.count; ++i) {
                // Shape coordinates are fractions of the frame. A trimmed rectangle has its right
                // edge at corners 1 and 2 and its bottom edge at corners 2 and 3; a polygon lists
                // its own points.
                const float fx = geometry == gfx::Geometry::trimmed ? (i == 1 || i == 2 ? s.x1 : s.x0) : s.px[i];
                const float fy = geometry == gfx::Geometry::trimmed ? (i >= 2 ? s.y1 : s.y0) : s.py[i];
                // Blends one vertex field over the quad: along the top edge from corner 0 to 1,
                // along the bottom edge from 3 to 2, then between the two by fy. The pointer to
                // member lets one formula serve x, y, u and v.
                const auto at = [&](float gfx::Vertex::*field) {
                    const float top = quad[0].*field + fx * (quad[1].*field - quad[0].*field);
                    const float bottom = quad[3].*field + fx * (quad[2].*field - quad[3].*field);
                    return top + fy * (bottom - top);
                };
                EXPECT_NEAR(shaped.vertices[i].x, at(&gfx::Vertex::x), 1e-3) << "vertex " << i;
                EXPECT_NEAR(shaped.vertices[i].y, at(&gfx::Vertex::y), 1e-3) << "vertex " << i;
                EXPECT_NEAR(shaped.vertices[i].u, at(&gfx::Vertex::u), 1e-6) << "vertex " << i;
                EXPECT_NEAR(shaped.vertices[i].v, at(&gfx::Vertex::v), 1e-6) << "vertex " << i;
            }
            rec->polygons.clear();
        }
        gfx::set_geometry(gfx::Geometry::measured);
    }
}

// A frame with nothing to show draws nothing where alpha 0 is invisible, and its whole
// quad where it is not; a frame pointed elsewhere after its shape was set draws whole.
TEST_F(GraphicsTest, EmptyFramesDrawNothingAndRepointedFramesDrawWhole) {
    gfx::Pixmap clear = solid(8, 8);
    // Alpha is the fourth byte of each texel, hence the start at 3 and the step of 4. The colour
    // bytes stay white.
    for (std::size_t i = 3; i < clear.rgba.size(); i += 4) clear.rgba[i] = 0;
    gfx::TImage empty(std::move(clear), 8, 8, 0, 1, 3);
    gfx::draw_image(empty, 0, 0);
    EXPECT_TRUE(recorder->polygons.empty());
    gfx::set_blend(static_cast<int>(gfx::BlendMode::solid));
    gfx::draw_image(empty, 0, 0);
    EXPECT_EQ(recorder->polygons.size(), 1u);
    // Back to alpha blending, because solid sends the whole quad anyway and the last checks would
    // then prove nothing about the repointed frame.
    gfx::set_blend(3);

    gfx::TImage image(diamond(), 16, 8, 0, 1, gfx::image_masked);
    // A static_cast is not checked at run time, so this relies on the fixture's back-end making
    // frames of this type.
    auto* frame = static_cast<gfx::TGLImageFrame*>(image.frame(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(frame->shape(), nullptr);
    frame->left = 0.25f;  // code that knows nothing of shapes points the frame elsewhere
    // The shape is withheld once the frame's edge no longer matches, since it was measured on
    // another part of the texture.
    EXPECT_EQ(frame->shape(), nullptr);
    recorder->polygons.clear();
    gfx::draw_image(image, 0, 0);
    ASSERT_EQ(recorder->polygons.size(), 1u);
    // The quad starts at x = 0, where the trimmed diamond would start at 4, and its u is the edge
    // just written.
    EXPECT_FLOAT_EQ(recorder->polygons[0].vertices[0].x, 0.0f);
    EXPECT_FLOAT_EQ(recorder->polygons[0].vertices[0].u, 0.25f);
}

}  // namespace
