// Vertex generation without a back-end: what one image draw becomes, for each kind of
// frame, shape and geometry setting.
#include "platform/frame_vertices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

namespace {

using gfx::Geometry;
using gfx::Vertex;
using gfx::detail::frame_vertices;
using gfx::detail::LocalRect;
using gfx::detail::VertexTransform;

gfx::TGLImageFrame gl_frame(float left, float top, float right, float bottom) {
    gfx::TGLImageFrame frame;
    frame.left = left;
    frame.top = top;
    frame.right = right;
    frame.bottom = bottom;
    frame.texture = 7;
    return frame;
}

// A shape trimmed to the middle half each way, with a four-point polygon (a diamond).
gfx::FrameShape trimmed_shape() {
    gfx::FrameShape shape;
    shape.full = false;
    shape.x0 = 0.25f;
    shape.y0 = 0.25f;
    shape.x1 = 0.75f;
    shape.y1 = 0.75f;
    shape.points = 4;
    const float px[] = {0.5f, 0.75f, 0.5f, 0.25f}, py[] = {0.25f, 0.5f, 0.75f, 0.5f};
    for (int i = 0; i < 4; ++i) shape.px[i] = px[i], shape.py[i] = py[i];
    shape.polygon_share = 0.5f;
    return shape;
}

// Trimmed edges at which the two ways of blending round apart, with no polygon.
gfx::FrameShape uneven_shape() {
    gfx::FrameShape shape = trimmed_shape();
    shape.x0 = 0.198101491f;
    shape.y0 = 0.273049980f;
    shape.x1 = 0.720324516f;
    shape.y1 = 0.932557344f;
    shape.points = 0;
    return shape;
}

gfx::FrameShape empty_shape() {
    gfx::FrameShape shape;
    shape.full = false;
    shape.empty = true;
    return shape;
}

// The same vertices to the bit: position, texture and every colour byte.
void expect_same_vertices(const Vertex* got, const Vertex* want, int count) {
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].x, want[i].x);
        EXPECT_EQ(got[i].y, want[i].y);
        EXPECT_EQ(got[i].u, want[i].u);
        EXPECT_EQ(got[i].v, want[i].v);
        EXPECT_TRUE(got[i].r == want[i].r && got[i].g == want[i].g && got[i].b == want[i].b && got[i].a == want[i].a);
    }
}

constexpr Geometry kGeometries[] = {Geometry::full_quads, Geometry::trimmed, Geometry::polygons, Geometry::measured};

struct Expected {
    float x, y, u, v;
};

TEST(FrameVertices, RectanglesShapesAndGeometry) {
    const gfx::FrameShape shape = trimmed_shape();
    const gfx::FrameShape empty = empty_shape();

    VertexTransform plain;  // identity, origin (10, 20)
    plain.origin_x = 10.0f;
    plain.origin_y = 20.0f;

    struct Case {
        const char* name;
        const gfx::FrameShape* shape;
        Geometry geometry;
        bool tight;
        std::vector<Expected> expected;  // empty: nothing drawn
    };
    // The local rectangle (-2, -4)-(6, 4) at (100, 50), texture (0, 0)-(0.5, 1).
    const Case cases[] = {
        {"no shape: the whole rectangle", nullptr, Geometry::measured, true,
         {{108, 66, 0, 0}, {116, 66, 0.5f, 0}, {116, 74, 0.5f, 1}, {108, 74, 0, 1}}},
        {"full quads ignore the shape", &shape, Geometry::full_quads, true,
         {{108, 66, 0, 0}, {116, 66, 0.5f, 0}, {116, 74, 0.5f, 1}, {108, 74, 0, 1}}},
        {"a blend mode that is not tight ignores the shape", &shape, Geometry::trimmed, false,
         {{108, 66, 0, 0}, {116, 66, 0.5f, 0}, {116, 74, 0.5f, 1}, {108, 74, 0, 1}}},
        {"trimmed: the middle half, texture cut to match", &shape, Geometry::trimmed, true,
         {{110, 68, 0.125f, 0.25f}, {114, 68, 0.375f, 0.25f}, {114, 72, 0.375f, 0.75f}, {110, 72, 0.125f, 0.75f}}},
        {"measured never pays for a polygon here: trimmed", &shape, Geometry::measured, true,
         {{110, 68, 0.125f, 0.25f}, {114, 68, 0.375f, 0.25f}, {114, 72, 0.375f, 0.75f}, {110, 72, 0.125f, 0.75f}}},
        {"polygons: the diamond", &shape, Geometry::polygons, true,
         {{112, 68, 0.25f, 0.25f}, {114, 70, 0.375f, 0.5f}, {112, 72, 0.25f, 0.75f}, {110, 70, 0.125f, 0.5f}}},
        {"an empty shape draws nothing", &empty, Geometry::trimmed, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::TGLImageFrame frame = gl_frame(0.0f, 0.0f, 0.5f, 1.0f);
        frame.set_shape(c.shape);
        Vertex out[gfx::max_polygon_vertices];
        const int count = frame_vertices(plain, frame, LocalRect{100, 50, -2, -4, 6, 4}, c.geometry, c.tight, out);
        ASSERT_EQ(count, static_cast<int>(c.expected.size()));
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(out[i].x, c.expected[i].x);
            EXPECT_FLOAT_EQ(out[i].y, c.expected[i].y);
            EXPECT_FLOAT_EQ(out[i].u, c.expected[i].u);
            EXPECT_FLOAT_EQ(out[i].v, c.expected[i].v);
            EXPECT_EQ(out[i].a, 255);
        }
    }
}

TEST(FrameVertices, TransformRotatesScalesAboutTheDrawingPoint) {
    VertexTransform t;
    gfx::detail::set_rotation_and_scale(t, 90.0f, 2.0f, 3.0f);
    const gfx::TGLImageFrame frame = gl_frame(0, 0, 1, 1);
    Vertex out[gfx::max_polygon_vertices];
    ASSERT_EQ(frame_vertices(t, frame, LocalRect{50, 50, 0, 0, 1, 1}, Geometry::measured, true, out), 4);
    // Clockwise on screen: local +x goes to screen +y (times 2), local +y to screen -x (times 3).
    const Expected expected[] = {{50, 50, 0, 0}, {50, 52, 1, 0}, {47, 52, 1, 1}, {47, 50, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(out[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(out[i].y, expected[i].y, 1e-5f) << i;
    }
    EXPECT_FLOAT_EQ(t.area_scale, 6.0f);
}

TEST(FrameVertices, SdlFramesKeepTheirFourCorners) {
    // A frame whose corners are not a rectangle (as a rotated region would be): the
    // whole quad takes them as they are, a trimmed one blends them bilinearly.
    gfx::TSdlImageFrame frame;
    const float u[] = {0.0f, 1.0f, 1.0f, 0.0f}, v[] = {0.0f, 0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 4; ++i) frame.u[i] = u[i], frame.v[i] = v[i];
    Vertex out[gfx::max_polygon_vertices];
    ASSERT_EQ(frame_vertices(VertexTransform{}, frame, LocalRect{0, 0, 0, 0, 4, 4}, Geometry::trimmed, true, out), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i].v, v[i]) << i;

    const gfx::FrameShape shape = trimmed_shape();
    frame.set_shape(&shape);
    ASSERT_EQ(frame_vertices(VertexTransform{}, frame, LocalRect{0, 0, 0, 0, 4, 4}, Geometry::trimmed, true, out), 4);
    // Bottom-right of the trimmed rectangle, (0.75, 0.75) of the way: its bottom edge
    // runs from v = 1 to v = 0.5, so v there is 0.625, and three quarters down from
    // the top edge's 0 that gives 0.46875.
    EXPECT_FLOAT_EQ(out[2].u, 0.75f);
    EXPECT_FLOAT_EQ(out[2].v, 0.46875f);
}

TEST(FrameVertices, ColourAndAlphaAreClampedIntoBytes) {
    struct Case {
        int r, g, b;
        float alpha;
        std::uint8_t expected[4];
    };
    const Case cases[] = {
        {255, 128, 0, 1.0f, {255, 128, 0, 255}},
        {300, -5, 7, 2.0f, {255, 0, 7, 255}},
        {1, 2, 3, -1.0f, {1, 2, 3, 0}},
        {1, 2, 3, std::numeric_limits<float>::quiet_NaN(), {1, 2, 3, 0}},
        {1, 2, 3, 0.5f, {1, 2, 3, 128}},
    };
    for (const Case& c : cases) {
        VertexTransform t;
        gfx::detail::set_colour_and_alpha(t, c.r, c.g, c.b, c.alpha);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(t.rgba[i], c.expected[i]) << c.r << " " << c.alpha << " byte " << i;
    }
}

// Every rectangle, whole or trimmed, is its edges put through the transform one corner
// at a time: edge = (1 - f) * e0 + f * e1 at the shape's fractions f, then
// x = (px + m00 * lx) + m01 * ly and y = (py + m10 * lx) + m11 * ly with (px, py) the
// drawing point plus origin; texture coordinates blend alike (the OpenGL way along each
// axis, the SDL renderer's way bilinearly between its corners). Checked to the bit on
// numbers that round differently in every lane, so that a corner computed from another
// corner's edge, or in another order, shows.
TEST(FrameVertices, RectangleCornersAreTheirEdgesThroughTheTransformToTheBit) {
    const auto blend = [](float a, float b, float f) { return (1.0f - f) * a + f * b; };
    const gfx::FrameShape uneven = uneven_shape();
    gfx::FrameShape edge_to_edge = uneven;  // trimmed along one axis only
    edge_to_edge.x0 = 0.0f;
    edge_to_edge.x1 = 1.0f;
    const gfx::FrameShape whole;

    struct Turn {
        float degrees, sx, sy, ox, oy;
    };
    const Turn turns[] = {{0.0f, 1.0f, 1.0f, 0.0f, 0.0f}, {33.3f, 0.7f, -1.3f, 3.1f, -7.7f},
                          {-271.9f, 2.37f, 0.61f, -0.3f, 11.9f}};
    const LocalRect rects[] = {{101.3f, 49.9f, -13.7f, -4.1f, 19.3f, 27.9f}, {-0.7f, 599.1f, 0.0f, 0.0f, 9.0f, 7.0f}};
    const float u0 = 0.140386939f, v0 = 0.417021990f, u1 = 0.939127803f, v1 = 0.997184813f;
    const gfx::FrameShape* shapes[] = {nullptr, &whole, &uneven, &edge_to_edge};

    for (const gfx::FrameKind kind : {gfx::FrameKind::opengl, gfx::FrameKind::sdl_renderer})
        for (std::size_t s = 0; s < std::size(shapes); ++s)
            for (const Turn& turn : turns)
                for (const LocalRect& rect : rects) {
                    SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind) << ", shape " << s
                                                      << ", degrees " << turn.degrees << ", rect x " << rect.ax);
                    VertexTransform t;
                    gfx::detail::set_rotation_and_scale(t, turn.degrees, turn.sx, turn.sy);
                    gfx::detail::set_colour_and_alpha(t, 9, 80, 251, 0.63f);
                    t.origin_x = turn.ox;
                    t.origin_y = turn.oy;
                    const gfx::FrameShape* shape = shapes[s];
                    const bool trimmed = shape != nullptr && !shape->full;
                    const float fx0 = trimmed ? shape->x0 : 0.0f, fy0 = trimmed ? shape->y0 : 0.0f;
                    const float fx1 = trimmed ? shape->x1 : 1.0f, fy1 = trimmed ? shape->y1 : 1.0f;
                    const float lx0 = trimmed ? blend(rect.x0, rect.x1, fx0) : rect.x0;
                    const float ly0 = trimmed ? blend(rect.y0, rect.y1, fy0) : rect.y0;
                    const float lx1 = trimmed ? blend(rect.x0, rect.x1, fx1) : rect.x1;
                    const float ly1 = trimmed ? blend(rect.y0, rect.y1, fy1) : rect.y1;
                    const float px = rect.ax + t.origin_x, py = rect.ay + t.origin_y;
                    const float lx[4] = {lx0, lx1, lx1, lx0}, ly[4] = {ly0, ly0, ly1, ly1};
                    const float fx[4] = {fx0, fx1, fx1, fx0}, fy[4] = {fy0, fy0, fy1, fy1};

                    const gfx::Region region{7, u0, v0, u1, v1, shape, false};
                    Vertex got[gfx::max_polygon_vertices];
                    ASSERT_EQ(gfx::detail::region_vertices(t, region, kind, rect, Geometry::measured, true, got), 4);
                    for (int i = 0; i < 4; ++i) {
                        SCOPED_TRACE(i);
                        EXPECT_EQ(got[i].x, px + t.m00 * lx[i] + t.m01 * ly[i]);
                        EXPECT_EQ(got[i].y, py + t.m10 * lx[i] + t.m11 * ly[i]);
                        if (!trimmed) {
                            EXPECT_EQ(got[i].u, i == 0 || i == 3 ? u0 : u1);
                            EXPECT_EQ(got[i].v, i < 2 ? v0 : v1);
                        } else if (kind == gfx::FrameKind::opengl) {
                            EXPECT_EQ(got[i].u, blend(u0, u1, fx[i]));
                            EXPECT_EQ(got[i].v, blend(v0, v1, fy[i]));
                        } else {
                            EXPECT_EQ(got[i].u, blend(blend(u0, u1, fx[i]), blend(u0, u1, fx[i]), fy[i]));
                            EXPECT_EQ(got[i].v, blend(blend(v0, v0, fx[i]), blend(v1, v1, fx[i]), fy[i]));
                        }
                        const std::uint8_t rgba[4] = {got[i].r, got[i].g, got[i].b, got[i].a};
                        for (int c = 0; c < 4; ++c) EXPECT_EQ(rgba[c], t.rgba[c]) << "byte " << c;
                    }
                }
}

// A texture region is drawn as a frame of the renderer's kind over the same rectangle
// would be: the very same vertices, bit for bit, whatever the shape, geometry and blend,
// under a turned, scaled and coloured transform on coordinates that do not round evenly.
TEST(FrameVertices, ARegionGivesTheVerticesOfTheSameFrame) {
    const gfx::FrameShape trimmed = trimmed_shape();
    gfx::FrameShape full;  // the loader's answer for a frame it cannot trim
    const gfx::FrameShape empty = empty_shape();
    const gfx::FrameShape uneven = uneven_shape();

    VertexTransform t;
    gfx::detail::set_rotation_and_scale(t, 33.3f, 0.7f, -1.3f);
    gfx::detail::set_colour_and_alpha(t, 200, 100, 50, 0.37f);
    t.origin_x = 3.1f;
    t.origin_y = -7.7f;
    const LocalRect rect{101.3f, 49.9f, -13.7f, -4.1f, 19.3f, 27.9f};
    const float u0 = 0.140386939f, v0 = 0.417021990f, u1 = 0.939127803f, v1 = 0.997184813f;

    const gfx::FrameShape* shapes[] = {nullptr, &full, &trimmed, &empty, &uneven};
    for (const gfx::FrameKind kind : {gfx::FrameKind::opengl, gfx::FrameKind::sdl_renderer})
        for (std::size_t s = 0; s < std::size(shapes); ++s)
            for (const Geometry geometry : kGeometries)
                for (const bool tight : {true, false}) {
                    SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind) << ", shape " << s
                                                      << ", geometry " << static_cast<int>(geometry) << ", tight "
                                                      << tight);
                    const gfx::FrameShape* shape = shapes[s];
                    gfx::TGLImageFrame gl = gl_frame(u0, v0, u1, v1);
                    gfx::TSdlImageFrame sdl;
                    sdl.set_tex_coords(u0, v0, u1, v1);
                    gfx::TImageFrame& frame = kind == gfx::FrameKind::opengl ? static_cast<gfx::TImageFrame&>(gl) : sdl;
                    frame.set_shape(shape);
                    const gfx::Region region{7, u0, v0, u1, v1, shape, false};

                    Vertex want[gfx::max_polygon_vertices], got[gfx::max_polygon_vertices];
                    const int count = frame_vertices(t, frame, rect, geometry, tight, want);
                    ASSERT_EQ(gfx::detail::region_vertices(t, region, kind, rect, geometry, tight, got), count);
                    expect_same_vertices(got, want, count);
                }
}

// A sprite (a region placed by a Transform alone, the batch draw's input) gives the very
// vertices its region gives under the vertex transform of that Transform, about the
// pivot it names: for each frame kind, shape, geometry, pivot, flip and a premultiplied
// texture, to the bit.
TEST(FrameVertices, ASpriteGivesTheVerticesOfItsRegionUnderItsTransform) {
    const gfx::FrameShape trimmed = trimmed_shape();
    const gfx::FrameShape uneven = uneven_shape();
    const gfx::FrameShape empty = empty_shape();

    // A trimmed picture: 19.5 by 27.25 pixels at (3, 5.5) of a whole picture of 31 by 40.
    gfx::Region region{7, 0.140386939f, 0.417021990f, 0.939127803f, 0.997184813f, nullptr, false,
                       3.0f, 5.5f, 19.5f, 27.25f, 31.0f, 40.0f, 12.5f, 33.0f};

    using Pivot = gfx::Transform::Pivot;
    struct PivotCase {
        Pivot pivot;
        float x, y;  // the point of the whole picture it names
    } pivots[] = {{Pivot::entry, 12.5f, 33.0f}, {Pivot::centre, 15.5f, 20.0f}, {Pivot::top_left, 0, 0},
                  {Pivot::given, -4.25f, 7.5f}};
    const gfx::FrameShape* shapes[] = {nullptr, &trimmed, &uneven, &empty};
    for (const gfx::FrameKind kind : {gfx::FrameKind::opengl, gfx::FrameKind::sdl_renderer})
        for (std::size_t s = 0; s < std::size(shapes); ++s)
            for (const Geometry geometry : kGeometries)
                for (const PivotCase& pivot : pivots)
                    for (const int variant : {0, 1, 2}) {  // plain; flipped both ways; premultiplied, flipped in x
                        SCOPED_TRACE(::testing::Message()
                                     << "kind " << static_cast<int>(kind) << ", shape " << s << ", geometry "
                                     << static_cast<int>(geometry) << ", pivot " << static_cast<int>(pivot.pivot)
                                     << ", variant " << variant);
                        region.shape = shapes[s];
                        region.premultiplied = variant == 2;
                        const gfx::Transform transform{.x = 101.3f, .y = 49.9f, .scale_x = 0.7f, .scale_y = 1.3f,
                                                       .rotation = 33.3f, .r = 200, .g = 100, .b = 50,
                                                       .alpha = 0.37f, .flip_x = variant != 0, .flip_y = variant == 1,
                                                       .pivot = pivot.pivot, .pivot_x = -4.25f, .pivot_y = 7.5f};

                        VertexTransform t;
                        gfx::detail::set_rotation_and_scale(t, 33.3f, transform.flip_x ? -0.7f : 0.7f,
                                                            transform.flip_y ? -1.3f : 1.3f);
                        gfx::detail::set_colour_and_alpha(t, 200, 100, 50, 0.37f);
                        if (region.premultiplied)
                            for (int c = 0; c < 3; ++c) t.rgba[c] = static_cast<std::uint8_t>((t.rgba[c] * t.rgba[3] + 127) / 255);
                        const float hx = pivot.x - region.x, hy = pivot.y - region.y;
                        const LocalRect rect{101.3f, 49.9f, -hx, -hy, region.width - hx, region.height - hy};

                        Vertex want[gfx::max_polygon_vertices], got[gfx::max_polygon_vertices];
                        const int count = gfx::detail::region_vertices(t, region, kind, rect, geometry, true, want);
                        const int sprite_count =
                            kind == gfx::FrameKind::opengl
                                ? gfx::detail::sprite_vertices<gfx::FrameKind::opengl>(region, transform, geometry, true, got)
                                : gfx::detail::sprite_vertices<gfx::FrameKind::sdl_renderer>(region, transform, geometry,
                                                                                              true, got);
                        ASSERT_EQ(sprite_count, count);
                        expect_same_vertices(got, want, count);
                    }
}

}  // namespace
