// Vertex generation: one image draw turned into the vertices a back-end draws.
//
// A pure function of its arguments: the transform (scale-rotation matrix, origin,
// vertex colour), the texture region (a frame: texture coordinates and the tight shape
// tied to them), the local rectangle around the drawing point, and the geometry
// setting. It reads no drawing state and changes nothing it is given, so it is tested
// without a back-end and shared by every drawing path.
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

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// ---- definitions ---------------------------------------------------------------------
// Inline, here, because they are the per-draw path: the renderer's draw calls and
// state setters compile them into their own bodies.

namespace vertex_math {

inline std::uint8_t to_byte(int value) { return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

inline float blend(float a, float b, float f) { return (1.0f - f) * a + f * b; }

static_assert(offsetof(Vertex, g) == offsetof(Vertex, r) + 1 && offsetof(Vertex, b) == offsetof(Vertex, r) + 2 &&
              offsetof(Vertex, a) == offsetof(Vertex, r) + 3);

// The four colour bytes of `t` into `v`, as one four-byte copy.
inline void put_colour(Vertex& v, const VertexTransform& t) {
    std::memcpy(reinterpret_cast<unsigned char*>(&v) + offsetof(Vertex, r), t.rgba, 4);
}

// The placed anchor (px, py) and the local rectangle (x0, y0)-(x1, y1) around it.
struct Corners {
    float px, py, x0, y0, x1, y1;
};

// The vertex at fractions (fx, fy) of the rectangle, with the transform's colour.
inline void place(Vertex& v, const VertexTransform& t, const Corners& c, float fx, float fy) {
    const float lx = blend(c.x0, c.x1, fx);
    const float ly = blend(c.y0, c.y1, fy);
    v.x = c.px + t.m00 * lx + t.m01 * ly;
    v.y = c.py + t.m10 * lx + t.m11 * ly;
    put_colour(v, t);
}

// The rectangle paths below are written lane by lane over arrays of four, so that the
// compiler works out four numbers with one vector instruction (SSE on x86-64). Each lane
// does the very operations, in the very order, of its number's own scalar expression,
// so the results are the same to the bit.

// out[i] = blend(a[i], b[i], f[i]) for the four lanes.
[[gnu::always_inline]] inline void blend4(const float (&a)[4], const float (&b)[4], const float (&f)[4],
                                          float (&out)[4]) {
    for (int i = 0; i < 4; ++i) out[i] = blend(a[i], b[i], f[i]);
}

// The four corners of `c`, clockwise from its top-left, into x and y. They are the
// rectangle's own edges rather than blends at fractions 0 and 1, which give the same
// numbers at a cost: this is the path almost every draw takes. Corner i is at
// (px + m00 * lx + m01 * ly, py + m10 * lx + m11 * ly), summed left to right, for its
// edges lx and ly.
[[gnu::always_inline]] inline void rect_positions(const VertexTransform& t, const Corners& c, float (&x)[4],
                                                  float (&y)[4]) {
    const float lx[4] = {c.x0, c.x1, c.x1, c.x0};
    const float ly[4] = {c.y0, c.y0, c.y1, c.y1};
    for (int i = 0; i < 4; ++i) {
        x[i] = c.px + t.m00 * lx[i] + t.m01 * ly[i];
        y[i] = c.py + t.m10 * lx[i] + t.m11 * ly[i];
    }
}

// Four vertices from their corners' positions and texture coordinates, all with the
// colour of `t`. With SSE the pairs (x, y) and (u, v) are interleaved in registers and
// stored eight bytes at a time; elsewhere one number at a time. The same bytes either way.
[[gnu::always_inline]] inline void store_quad(Vertex* q, const VertexTransform& t, const float (&x)[4],
                                              const float (&y)[4], const float (&u)[4], const float (&v)[4]) {
    std::uint32_t colour;  // read once: `q` may be written over `t` as far as the compiler knows
    std::memcpy(&colour, t.rgba, 4);
#if defined(__SSE__) || defined(_M_X64)
    static_assert(offsetof(Vertex, y) == offsetof(Vertex, x) + 4 && offsetof(Vertex, v) == offsetof(Vertex, u) + 4);
    const __m128 xs = _mm_loadu_ps(x), ys = _mm_loadu_ps(y), us = _mm_loadu_ps(u), vs = _mm_loadu_ps(v);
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
    for (int i = 0; i < 4; ++i) std::memcpy(reinterpret_cast<unsigned char*>(&q[i]) + offsetof(Vertex, r), &colour, 4);
#else
    for (int i = 0; i < 4; ++i) {
        q[i].x = x[i];
        q[i].y = y[i];
        std::memcpy(reinterpret_cast<unsigned char*>(&q[i]) + offsetof(Vertex, r), &colour, 4);
        q[i].u = u[i];
        q[i].v = v[i];
    }
#endif
}

// Texture coordinates the OpenGL way: a rectangle, blended linearly along each axis.
struct RectCoords {
    float u0, v0, u1, v1;

    // The four corners' coordinates, clockwise from the top-left.
    void corners(float (&u)[4], float (&v)[4]) const {
        u[0] = u0; u[1] = u1; u[2] = u1; u[3] = u0;
        v[0] = v0; v[1] = v0; v[2] = v1; v[3] = v1;
    }
    void at(Vertex& v, float fx, float fy) const {
        v.u = blend(u0, u1, fx);
        v.v = blend(v0, v1, fy);
    }
    // The part from fractions (fx0, fy0) to (fx1, fy1), each edge worked out once.
    RectCoords part(float fx0, float fy0, float fx1, float fy1) const {
        float edges[4];
        blend4({u0, v0, u0, v0}, {u1, v1, u1, v1}, {fx0, fy0, fx1, fy1}, edges);
        return {edges[0], edges[1], edges[2], edges[3]};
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
    void at(Vertex& q, float fx, float fy) const {
        q.u = blend(blend(u[0], u[1], fx), blend(u[3], u[2], fx), fy);
        q.v = blend(blend(v[0], v[1], fx), blend(v[3], v[2], fx), fy);
    }
    // The corners of the part from fractions (fx0, fy0) to (fx1, fy1).
    CornerCoords part(float fx0, float fy0, float fx1, float fy1) const {
        const float fx[4] = {fx0, fx1, fx1, fx0}, fy[4] = {fy0, fy0, fy1, fy1};
        CornerCoords p;
        for (int i = 0; i < 4; ++i) {
            p.u[i] = blend(blend(u[0], u[1], fx[i]), blend(u[3], u[2], fx[i]), fy[i]);
            p.v[i] = blend(blend(v[0], v[1], fx[i]), blend(v[3], v[2], fx[i]), fy[i]);
        }
        return p;
    }
};

// The quad of `c` under `t` with texture coordinates `coords`.
template <class Coords>
[[gnu::always_inline]] inline void rect_quad(Vertex* q, const VertexTransform& t, const Corners& c, const Coords& coords) {
    float x[4], y[4], u[4], v[4];
    rect_positions(t, c, x, y);
    coords.corners(u, v);
    store_quad(q, t, x, y, u, v);
}

// The vertices of `shape` (null: the whole rectangle) over `rect` under `t`, with
// texture coordinates from `coords`; frame_vertices above says what is drawn.
template <class Coords>
[[gnu::always_inline]] inline int shape_vertices(const VertexTransform& t, const Coords& coords, const FrameShape* shape,
                                                 const LocalRect& rect, Geometry geometry,
                                                 Vertex (&out)[max_polygon_vertices]) {
    const float x0 = rect.x0, y0 = rect.y0, x1 = rect.x1, y1 = rect.y1;
    const Corners c{rect.ax + t.origin_x, rect.ay + t.origin_y, x0, y0, x1, y1};
    if (shape == nullptr || shape->full) {
        rect_quad(out, t, c, coords);
        return 4;
    }
    if (shape->empty) return 0;

    bool polygon = shape->points != 0 && geometry != Geometry::trimmed;
    if (polygon && geometry == Geometry::measured) {
        const float area = std::abs((x1 - x0) * (y1 - y0)) * (shape->x1 - shape->x0) * (shape->y1 - shape->y0) *
                           t.area_scale;
        polygon = polygon_pays(shape->polygon_share, area);
    }
    if (polygon) [[unlikely]] {
        const int n = shape->points;
        for (int i = 0; i < n; ++i) {
            place(out[i], t, c, shape->px[i], shape->py[i]);
            coords.at(out[i], shape->px[i], shape->py[i]);
        }
        return n;
    }
    // The trimmed rectangle: its edges are worked out once, then its corners go through
    // the transform as a whole quad's do.
    float edges[4];
    blend4({x0, y0, x0, y0}, {x1, y1, x1, y1}, {shape->x0, shape->y0, shape->x1, shape->y1}, edges);
    const Corners trimmed{c.px, c.py, edges[0], edges[1], edges[2], edges[3]};
    rect_quad(out, t, trimmed, coords.part(shape->x0, shape->y0, shape->x1, shape->y1));
    return 4;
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
    if (frame.kind() == FrameKind::opengl) {
        const auto& gl = static_cast<const TGLImageFrame&>(frame);
        return vertex_math::shape_vertices(t, vertex_math::RectCoords{gl.left, gl.top, gl.right, gl.bottom}, shape, rect,
                                           geometry, out);
    }
    const auto& sdl = static_cast<const TSdlImageFrame&>(frame);
    vertex_math::CornerCoords coords;
    for (int i = 0; i < 4; ++i) {
        coords.u[i] = sdl.u[i];
        coords.v[i] = sdl.v[i];
    }
    return vertex_math::shape_vertices(t, coords, shape, rect, geometry, out);
}

[[gnu::always_inline]] inline int region_vertices(const VertexTransform& t, const Region& region, FrameKind kind,
                                                  const LocalRect& rect, Geometry geometry, bool tight,
                                                  Vertex (&out)[max_polygon_vertices]) {
    const FrameShape* shape = tight && geometry != Geometry::full_quads ? region.shape : nullptr;
    if (kind == FrameKind::opengl)
        return vertex_math::shape_vertices(t, vertex_math::RectCoords{region.u0, region.v0, region.u1, region.v1}, shape,
                                           rect, geometry, out);
    return vertex_math::shape_vertices(
        t, vertex_math::CornerCoords::of_rect(region.u0, region.v0, region.u1, region.v1), shape, rect, geometry, out);
}

}  // namespace gfx::detail
