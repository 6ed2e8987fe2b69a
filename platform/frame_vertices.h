// Vertex generation: one image draw turned into the vertices a back-end draws.
//
// Pure functions of their arguments: the transform (scale-rotation matrix, origin,
// vertex colour), the texture region (a frame: texture coordinates and the tight shape
// tied to them), the local rectangle around the drawing point, and the geometry
// setting; or, for a sprite, its region and Transform. They read no drawing state and
// change nothing they are given, so they are tested without a back-end. Each entry
// point reduces its inputs to one Placed value, and one body (shape_vertices) turns
// that into vertices for every drawing path.
//
// Geometry: the local rectangle (x0, y0)-(x1, y1) is transformed by the 2x2 matrix and
// placed at the anchor plus origin. Where `tight` holds (the blend mode leaves the
// destination alone at alpha 0) and the geometry is not full_quads, the frame's tight
// shape stands in for the rectangle: its trimmed rectangle, or its polygon when the
// geometry asks for one (measured: only where polygon_pays says so). Shape vertices go
// through exactly the transform the rectangle's corners go through; fractions 0 and 1
// give the corners exactly, so a shape edge that is a frame edge lands on the very
// position and texture coordinate the whole rectangle's corner has.
#pragma once

#include "atlimage/platform/backend.h"
#include "atlimage/platform/image_frame.h"
#include "atlimage/platform/renderer.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace gfx::detail {

static_assert(FrameShape::max_points <= max_polygon_vertices);

// set_rotation_and_scale and alpha_byte, which the state setters use on every sprite,
// are in renderer.h.
// Colour (each clamped to 0..255) and alpha (clamped to 0..1, NaN as 0) as vertex bytes.
inline void set_colour_and_alpha(VertexTransform& t, int r, int g, int b, float alpha);

struct LocalRect {
    float ax, ay;          // the drawing point, before the origin is added
    float x0, y0, x1, y1;  // the rectangle around it, in unscaled pixels
};

// Writes the vertices of drawing `frame` over `rect` under `t` into `out` and returns
// how many: 0 when nothing shows, 4 for a quad (corners top-left, top-right,
// bottom-right, bottom-left of the rectangle), up to max_polygon_vertices for a polygon.
[[gnu::always_inline]] inline int frame_vertices(const VertexTransform& t, const TImageFrame& frame, const LocalRect& rect,
                                                 Geometry geometry, bool tight, Vertex (&out)[max_polygon_vertices]);
// The same for a region (renderer.h), whose shape belongs to its coordinates,
// with texture coordinates worked out as a frame of `kind` over the same rectangle
// works them out: both give the very vertices drawing such a frame gives.
[[gnu::always_inline]] inline int region_vertices(const VertexTransform& t, const Region& region, FrameKind kind,
                                                  const LocalRect& rect, Geometry geometry, bool tight,
                                                  Vertex (&out)[max_polygon_vertices]);

// The vertices of `region` placed by `transform` alone (Renderer::draw(region,
// transform), renderer.h) on a renderer whose frames are of `kind`: the very vertices
// region_vertices gives for the same placement under the vertex transform of
// `transform` (its colour premultiplied for a premultiplied region), but worked out
// from numbers held in registers, as the batch draw needs for thousands of sprites.
template <FrameKind kind>
[[gnu::always_inline]] inline int sprite_vertices(const Region& region, const Transform& transform, Geometry geometry,
                                                  bool tight, Vertex (&out)[max_polygon_vertices]);

// ---- definitions ---------------------------------------------------------------------
// Inline, here, because they are the per-draw path: the renderer's draw calls and
// state setters compile them into their own bodies.

namespace vertex_math {

inline std::uint8_t to_byte(int value) { return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

inline float blend(float a, float b, float f) { return (1.0f - f) * a + f * b; }

static_assert(offsetof(Vertex, g) == offsetof(Vertex, r) + 1 && offsetof(Vertex, b) == offsetof(Vertex, r) + 2 &&
              offsetof(Vertex, a) == offsetof(Vertex, r) + 3);

// The four colour bytes as they lie in a vertex, as one word.
inline std::uint32_t colour_word(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return std::bit_cast<std::uint32_t>(std::array<std::uint8_t, 4>{r, g, b, a});
}

// One draw reduced to numbers: where the local point (0, 0) lands (px, py), the
// scale-rotation matrix with its |determinant|, the local rectangle (x0, y0)-(x1, y1)
// and the colour. Every entry point fills one from its own inputs and the code below
// turns it into vertices; it is a plain value, so the compiler keeps it in registers.
struct Placed {
    float px, py;
    float m00, m01, m10, m11, area_scale;
    float x0, y0, x1, y1;
    std::uint32_t colour;
};

inline Placed placed_of(const VertexTransform& t, const LocalRect& rect) {
    std::uint32_t colour;
    std::memcpy(&colour, t.rgba, 4);
    return {rect.ax + t.origin_x, rect.ay + t.origin_y, t.m00, t.m01, t.m10, t.m11, t.area_scale,
            rect.x0, rect.y0, rect.x1, rect.y1, colour};
}

// The vertex at local point (lx, ly), summed left to right, with texture coordinate
// (u, v) and the colour of `p`, written whole.
[[gnu::always_inline]] inline void put_vertex(Vertex& q, const Placed& p, float lx, float ly, float u, float v) {
    q.x = p.px + p.m00 * lx + p.m01 * ly;
    q.y = p.py + p.m10 * lx + p.m11 * ly;
    const std::uint32_t colour = p.colour;
    std::memcpy(reinterpret_cast<unsigned char*>(&q) + offsetof(Vertex, r), &colour, 4);
    q.u = u;
    q.v = v;
}

// Texture coordinates the OpenGL way: a rectangle, blended linearly along each axis.
struct RectCoords {
    float u0, v0, u1, v1;

    static RectCoords of_rect(float u0, float v0, float u1, float v1) { return {u0, v0, u1, v1}; }
    // The four corners' coordinates, clockwise from the top-left.
    void corners(float (&u)[4], float (&v)[4]) const {
        u[0] = u0; u[1] = u1; u[2] = u1; u[3] = u0;
        v[0] = v0; v[1] = v0; v[2] = v1; v[3] = v1;
    }
    float u_at(float fx, float) const { return blend(u0, u1, fx); }
    float v_at(float, float fy) const { return blend(v0, v1, fy); }
    // The part from fractions (fx0, fy0) to (fx1, fy1), each edge worked out once.
    RectCoords part(float fx0, float fy0, float fx1, float fy1) const {
        return {blend(u0, u1, fx0), blend(v0, v1, fy0), blend(u0, u1, fx1), blend(v0, v1, fy1)};
    }
};

// Texture coordinates the SDL renderer's way: four corners (top-left, top-right,
// bottom-right, bottom-left), blended bilinearly.
struct CornerCoords {
    float u[4], v[4];

    static CornerCoords of_rect(float u0, float v0, float u1, float v1) {
        return {{u0, u1, u1, u0}, {v0, v0, v1, v1}};
    }
    void corners(float (&cu)[4], float (&cv)[4]) const {
        for (int i = 0; i < 4; ++i) {
            cu[i] = u[i];
            cv[i] = v[i];
        }
    }
    float u_at(float fx, float fy) const { return blend(blend(u[0], u[1], fx), blend(u[3], u[2], fx), fy); }
    float v_at(float fx, float fy) const { return blend(blend(v[0], v[1], fx), blend(v[3], v[2], fx), fy); }
    // The corners of the part from fractions (fx0, fy0) to (fx1, fy1).
    CornerCoords part(float fx0, float fy0, float fx1, float fy1) const {
        const float fx[4] = {fx0, fx1, fx1, fx0}, fy[4] = {fy0, fy0, fy1, fy1};
        CornerCoords p;
        for (int i = 0; i < 4; ++i) {
            p.u[i] = u_at(fx[i], fy[i]);
            p.v[i] = v_at(fx[i], fy[i]);
        }
        return p;
    }
};

// THE QUAD PATH
// Almost every draw is a quad: the whole rectangle, or the trimmed one inside it. Its
// corners are the rectangle's own edges rather than blends at fractions 0 and 1, which
// give the same numbers at a cost. With SSE the four corners' x, y, u and v are each
// worked out in one register, lane by lane with the very operations of put_vertex and
// blend, and stored eight bytes at a time: the same bytes in a third of the
// instructions. The lanes are filled from registers or from data at rest, never from
// arrays just written, which would make every quad wait for its own stores to land.

#if defined(__SSE__) || defined(_M_X64)
static_assert(offsetof(Vertex, y) == offsetof(Vertex, x) + 4 && offsetof(Vertex, v) == offsetof(Vertex, u) + 4);
static_assert(offsetof(FrameShape, y0) == offsetof(FrameShape, x0) + 4 &&
              offsetof(FrameShape, y1) == offsetof(FrameShape, x0) + 12);

// Four vertices from their corners' local positions lx, ly and texture coordinates.
[[gnu::always_inline]] inline void store_lanes(Vertex* q, const Placed& p, __m128 lx, __m128 ly, __m128 us, __m128 vs) {
    const __m128 xs = _mm_add_ps(_mm_add_ps(_mm_set1_ps(p.px), _mm_mul_ps(_mm_set1_ps(p.m00), lx)),
                                 _mm_mul_ps(_mm_set1_ps(p.m01), ly));
    const __m128 ys = _mm_add_ps(_mm_add_ps(_mm_set1_ps(p.py), _mm_mul_ps(_mm_set1_ps(p.m10), lx)),
                                 _mm_mul_ps(_mm_set1_ps(p.m11), ly));
    const __m128 xy01 = _mm_unpacklo_ps(xs, ys), xy23 = _mm_unpackhi_ps(xs, ys);
    const __m128 uv01 = _mm_unpacklo_ps(us, vs), uv23 = _mm_unpackhi_ps(us, vs);
    _mm_storel_pi(reinterpret_cast<__m64*>(&q[0].x), xy01);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&q[1].x), xy01);
    _mm_storel_pi(reinterpret_cast<__m64*>(&q[2].x), xy23);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&q[3].x), xy23);
    _mm_storel_pi(reinterpret_cast<__m64*>(&q[0].u), uv01);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&q[1].u), uv01);
    _mm_storel_pi(reinterpret_cast<__m64*>(&q[2].u), uv23);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&q[3].u), uv23);
    const std::uint32_t colour = p.colour;
    for (int i = 0; i < 4; ++i) std::memcpy(reinterpret_cast<unsigned char*>(&q[i]) + offsetof(Vertex, r), &colour, 4);
}

// The quad of a rectangle given as its edges (left, top, right, bottom) in one register
// and its texture coordinates likewise: corners clockwise from the top-left.
[[gnu::always_inline]] inline void edges_quad(Vertex* q, const Placed& p, __m128 edges, __m128 coords) {
    store_lanes(q, p, _mm_shuffle_ps(edges, edges, _MM_SHUFFLE(0, 2, 2, 0)),
                _mm_shuffle_ps(edges, edges, _MM_SHUFFLE(3, 3, 1, 1)), _mm_shuffle_ps(coords, coords, _MM_SHUFFLE(0, 2, 2, 0)),
                _mm_shuffle_ps(coords, coords, _MM_SHUFFLE(3, 3, 1, 1)));
}

// The edges of the part of the rectangle `edges` from fractions (x0, y0) to (x1, y1) of
// `shape`: blend(left, right, x0), blend(top, bottom, y0), ... in the four lanes.
[[gnu::always_inline]] inline __m128 trimmed_edges(__m128 edges, const FrameShape& shape) {
    const __m128 f = _mm_loadu_ps(&shape.x0);
    return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), f), _mm_movelh_ps(edges, edges)),
                      _mm_mul_ps(f, _mm_movehl_ps(edges, edges)));
}
#endif

// The quad of the rectangle (x0, y0)-(x1, y1) under `p`, corners clockwise from the
// top-left, with texture coordinates `coords`.
template <class Coords>
[[gnu::always_inline]] inline void rect_quad(Vertex* q, const Placed& p, float x0, float y0, float x1, float y1,
                                             const Coords& coords) {
    float u[4], v[4];
    coords.corners(u, v);
#if defined(__SSE__) || defined(_M_X64)
    store_lanes(q, p, _mm_setr_ps(x0, x1, x1, x0), _mm_setr_ps(y0, y0, y1, y1), _mm_setr_ps(u[0], u[1], u[2], u[3]),
                _mm_setr_ps(v[0], v[1], v[2], v[3]));
#else
    put_vertex(q[0], p, x0, y0, u[0], v[0]);
    put_vertex(q[1], p, x1, y0, u[1], v[1]);
    put_vertex(q[2], p, x1, y1, u[2], v[2]);
    put_vertex(q[3], p, x0, y1, u[3], v[3]);
#endif
}

// The whole rectangle of `p`.
template <class Coords>
[[gnu::always_inline]] inline void whole_quad(Vertex* q, const Placed& p, const Coords& coords) {
    rect_quad(q, p, p.x0, p.y0, p.x1, p.y1, coords);
}

// The trimmed rectangle of `shape` inside the rectangle of `p`: its edges are worked
// out once, then its corners go through the transform as a whole quad's do.
template <class Coords>
[[gnu::always_inline]] inline void trimmed_quad(Vertex* q, const Placed& p, const Coords& coords, const FrameShape& s) {
    rect_quad(q, p, blend(p.x0, p.x1, s.x0), blend(p.y0, p.y1, s.y0), blend(p.x0, p.x1, s.x1), blend(p.y0, p.y1, s.y1),
              coords.part(s.x0, s.y0, s.x1, s.y1));
}

#if defined(__SSE__) || defined(_M_X64)
// The OpenGL way's coordinates are edges too, so both quads stay in registers throughout.
template <>
[[gnu::always_inline]] inline void whole_quad(Vertex* q, const Placed& p, const RectCoords& c) {
    edges_quad(q, p, _mm_setr_ps(p.x0, p.y0, p.x1, p.y1), _mm_setr_ps(c.u0, c.v0, c.u1, c.v1));
}
template <>
[[gnu::always_inline]] inline void trimmed_quad(Vertex* q, const Placed& p, const RectCoords& c, const FrameShape& s) {
    edges_quad(q, p, trimmed_edges(_mm_setr_ps(p.x0, p.y0, p.x1, p.y1), s),
               trimmed_edges(_mm_setr_ps(c.u0, c.v0, c.u1, c.v1), s));
}
#endif

// The tight polygon of `shape` inside the rectangle of `p`. Out of line: no draw takes
// this path under the measured rule, and inlined, its set-up would be paid by every draw.
template <class Coords>
[[gnu::noinline]] int polygon_vertices(Placed p, const Coords& coords, const FrameShape& shape,
                                       Vertex (&out)[max_polygon_vertices]) {
    const int n = shape.points;
    for (int i = 0; i < n; ++i) {
        const float fx = shape.px[i], fy = shape.py[i];
        put_vertex(out[i], p, blend(p.x0, p.x1, fx), blend(p.y0, p.y1, fy), coords.u_at(fx, fy), coords.v_at(fx, fy));
    }
    return n;
}

// The vertices of `shape` (null: the whole rectangle) under `p`, with texture
// coordinates from `coords`; frame_vertices above says what is drawn.
template <class Coords>
[[gnu::always_inline]] inline int shape_vertices(const Placed& p, const Coords& coords, const FrameShape* shape,
                                                 Geometry geometry, Vertex (&out)[max_polygon_vertices]) {
    if (shape == nullptr || shape->full) {
        whole_quad(out, p, coords);
        return 4;
    }
    if (shape->empty) return 0;

    const float x0 = p.x0, y0 = p.y0, x1 = p.x1, y1 = p.y1;
    bool polygon = shape->points != 0 && geometry != Geometry::trimmed;
    if (polygon && geometry == Geometry::measured) {
        const float area = std::abs((x1 - x0) * (y1 - y0)) * (shape->x1 - shape->x0) * (shape->y1 - shape->y0) *
                           p.area_scale;
        polygon = polygon_pays(shape->polygon_share, area);
    }
    if (polygon) [[unlikely]]
        return polygon_vertices(p, coords, *shape, out);
    trimmed_quad(out, p, coords, *shape);
    return 4;
}

// The point of `region`'s whole picture that `transform` puts on its (x, y).
struct PivotPoint {
    float x, y;
};
inline PivotPoint pivot_of(const Region& region, const Transform& transform) {
    switch (transform.pivot) {
    case Transform::Pivot::entry: return {region.pivot_x, region.pivot_y};
    case Transform::Pivot::centre: return {0.5f * region.whole_width, 0.5f * region.whole_height};
    case Transform::Pivot::top_left: return {0.0f, 0.0f};
    case Transform::Pivot::given: break;
    }
    return {transform.pivot_x, transform.pivot_y};
}

}  // namespace vertex_math

using vertex_math::blend;
using vertex_math::to_byte;

inline void set_colour_and_alpha(VertexTransform& t, int r, int g, int b, float alpha) {
    t.rgba[0] = to_byte(r);
    t.rgba[1] = to_byte(g);
    t.rgba[2] = to_byte(b);
    t.rgba[3] = alpha_byte(alpha);
}

[[gnu::always_inline]] inline int frame_vertices(const VertexTransform& t, const TImageFrame& frame, const LocalRect& rect,
                                                 Geometry geometry, bool tight, Vertex (&out)[max_polygon_vertices]) {
    const FrameShape* shape = tight && geometry != Geometry::full_quads ? frame.shape() : nullptr;
    const vertex_math::Placed placed = vertex_math::placed_of(t, rect);
    if (frame.kind() == FrameKind::opengl) {
        const auto& gl = static_cast<const TGLImageFrame&>(frame);
        return vertex_math::shape_vertices(placed, vertex_math::RectCoords{gl.left, gl.top, gl.right, gl.bottom}, shape,
                                           geometry, out);
    }
    const auto& sdl = static_cast<const TSdlImageFrame&>(frame);
    vertex_math::CornerCoords coords;
    for (int i = 0; i < 4; ++i) {
        coords.u[i] = sdl.u[i];
        coords.v[i] = sdl.v[i];
    }
    return vertex_math::shape_vertices(placed, coords, shape, geometry, out);
}

[[gnu::always_inline]] inline int region_vertices(const VertexTransform& t, const Region& region, FrameKind kind,
                                                  const LocalRect& rect, Geometry geometry, bool tight,
                                                  Vertex (&out)[max_polygon_vertices]) {
    const FrameShape* shape = tight && geometry != Geometry::full_quads ? region.shape : nullptr;
    const vertex_math::Placed placed = vertex_math::placed_of(t, rect);
    if (kind == FrameKind::opengl)
        return vertex_math::shape_vertices(placed, vertex_math::RectCoords{region.u0, region.v0, region.u1, region.v1},
                                           shape, geometry, out);
    return vertex_math::shape_vertices(
        placed, vertex_math::CornerCoords::of_rect(region.u0, region.v0, region.u1, region.v1), shape, geometry, out);
}

template <FrameKind kind>
[[gnu::always_inline]] inline int sprite_vertices(const Region& region, const Transform& transform, Geometry geometry,
                                                  bool tight, Vertex (&out)[max_polygon_vertices]) {
    using Coords = std::conditional_t<kind == FrameKind::opengl, vertex_math::RectCoords, vertex_math::CornerCoords>;
    const vertex_math::PivotPoint pivot = vertex_math::pivot_of(region, transform);
    const float hx = pivot.x - region.x, hy = pivot.y - region.y;  // in the rectangle's own pixels
    // The matrix as set_rotation_and_scale makes it, flips as negative scales.
    const float radians = transform.rotation * 0.017453292f;
    const float c = std::cos(radians), n = std::sin(radians);
    const float sx = transform.flip_x ? -transform.scale_x : transform.scale_x;
    const float sy = transform.flip_y ? -transform.scale_y : transform.scale_y;
    const float m00 = c * sx, m01 = -n * sy, m10 = n * sx, m11 = c * sy;
    std::uint8_t r = transform.r, g = transform.g, b = transform.b;
    const std::uint8_t a = alpha_byte(transform.alpha);
    if (region.premultiplied) [[unlikely]] {
        r = static_cast<std::uint8_t>((r * a + 127) / 255);
        g = static_cast<std::uint8_t>((g * a + 127) / 255);
        b = static_cast<std::uint8_t>((b * a + 127) / 255);
    }
    const vertex_math::Placed placed{transform.x, transform.y, m00, m01, m10, m11, std::abs(m00 * m11 - m01 * m10),
                                     -hx, -hy, region.width - hx, region.height - hy,
                                     vertex_math::colour_word(r, g, b, a)};
    const FrameShape* shape = tight && geometry != Geometry::full_quads ? region.shape : nullptr;
    return vertex_math::shape_vertices(placed, Coords::of_rect(region.u0, region.v0, region.u1, region.v1), shape,
                                       geometry, out);
}

}  // namespace gfx::detail
