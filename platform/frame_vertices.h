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
#include <cstdint>

namespace gfx::detail {

static_assert(FrameShape::max_points <= max_polygon_vertices);

// The matrix of `degrees` of rotation (clockwise on screen) after scaling by
// (scale_x, scale_y), in single precision: sinf and cosf of one argument compile to
// one sincosf call, which is most of what a particle's draw costs.
inline void set_rotation_and_scale(VertexTransform& t, float degrees, float scale_x, float scale_y);
// Colour (each clamped to 0..255) and alpha (clamped to 0..1, NaN as 0) as vertex bytes.
inline void set_colour_and_alpha(VertexTransform& t, int r, int g, int b, float alpha);

struct LocalRect {
    float ax, ay;          // the drawing point, before the origin is added
    float x0, y0, x1, y1;  // the rectangle around it, in unscaled pixels
};

// Writes the vertices of drawing `frame` over `rect` under `t` into `out` and returns
// how many: 0 when nothing shows, 4 for a quad (corners top-left, top-right,
// bottom-right, bottom-left of the rectangle), up to max_polygon_vertices for a polygon.
[[gnu::always_inline]] inline int frame_vertices(const VertexTransform& t, const TImageFrame& frame, const LocalRect& rect, Geometry geometry,
                          bool tight, Vertex (&out)[max_polygon_vertices]);

// ---- definitions ---------------------------------------------------------------------
// Inline, here, because they are the per-draw path: the renderer's draw calls and
// state setters compile them into their own bodies.

namespace vertex_math {

inline std::uint8_t to_byte(int value) { return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

inline float blend(float a, float b, float f) { return (1.0f - f) * a + f * b; }

// The vertex at fractions (fx, fy) of the local rectangle (x0, y0)-(x1, y1) around the
// placed anchor (px, py), with the transform's colour.
struct Corners {
    float px, py, x0, y0, x1, y1;
};

inline void place(Vertex& v, const VertexTransform& t, const Corners& c, float fx, float fy) {
    const float lx = blend(c.x0, c.x1, fx);
    const float ly = blend(c.y0, c.y1, fy);
    v.x = c.px + t.m00 * lx + t.m01 * ly;
    v.y = c.py + t.m10 * lx + t.m11 * ly;
    v.r = t.rgba[0];
    v.g = t.rgba[1];
    v.b = t.rgba[2];
    v.a = t.rgba[3];
}

// The four corners of `c`, clockwise from its top-left, as place() puts them.
inline void place_rect(Vertex* q, const VertexTransform& t, const Corners& c) {
    place(q[0], t, c, 0.0f, 0.0f);
    place(q[1], t, c, 1.0f, 0.0f);
    place(q[2], t, c, 1.0f, 1.0f);
    place(q[3], t, c, 0.0f, 1.0f);
}

inline void texture_at(Vertex& v, const TImageFrame& frame, float fx, float fy) {
    if (frame.kind() == FrameKind::opengl) {
        const auto& gl = static_cast<const TGLImageFrame&>(frame);
        v.u = blend(gl.left, gl.right, fx);
        v.v = blend(gl.top, gl.bottom, fy);
    } else {
        // Corners top-left, top-right, bottom-right, bottom-left, blended bilinearly.
        const auto& sdl = static_cast<const TSdlImageFrame&>(frame);
        v.u = blend(blend(sdl.u[0], sdl.u[1], fx), blend(sdl.u[3], sdl.u[2], fx), fy);
        v.v = blend(blend(sdl.v[0], sdl.v[1], fx), blend(sdl.v[3], sdl.v[2], fx), fy);
    }
}

}  // namespace vertex_math

using vertex_math::blend;
using vertex_math::Corners;
using vertex_math::place;
using vertex_math::place_rect;
using vertex_math::texture_at;
using vertex_math::to_byte;

inline void set_rotation_and_scale(VertexTransform& t, float degrees, float scale_x, float scale_y) {
    const float radians = degrees * 0.017453292f;
    const float c = std::cos(radians);
    const float n = std::sin(radians);
    t.m00 = c * scale_x;
    t.m01 = -n * scale_y;
    t.m10 = n * scale_x;
    t.m11 = c * scale_y;
    t.area_scale = std::abs(t.m00 * t.m11 - t.m01 * t.m10);
}

inline void set_colour_and_alpha(VertexTransform& t, int r, int g, int b, float alpha) {
    t.rgba[0] = to_byte(r);
    t.rgba[1] = to_byte(g);
    t.rgba[2] = to_byte(b);
    const float a = alpha >= 0.0f ? (alpha <= 1.0f ? alpha : 1.0f) : 0.0f;  // NaN gives 0
    t.rgba[3] = static_cast<std::uint8_t>(a * 255.0f + 0.5f);
}

[[gnu::always_inline]] inline int frame_vertices(const VertexTransform& t, const TImageFrame& frame, const LocalRect& rect, Geometry geometry,
                   bool tight, Vertex (&out)[max_polygon_vertices]) {
    const float x0 = rect.x0, y0 = rect.y0, x1 = rect.x1, y1 = rect.y1;
    const Corners c{rect.ax + t.origin_x, rect.ay + t.origin_y, x0, y0, x1, y1};
    const FrameShape* shape = tight && geometry != Geometry::full_quads ? frame.shape() : nullptr;
    if (shape == nullptr || shape->full) {
        place_rect(out, t, c);
        if (frame.kind() == FrameKind::opengl) {
            const auto& gl = static_cast<const TGLImageFrame&>(frame);
            out[0].u = gl.left;  out[0].v = gl.top;
            out[1].u = gl.right; out[1].v = gl.top;
            out[2].u = gl.right; out[2].v = gl.bottom;
            out[3].u = gl.left;  out[3].v = gl.bottom;
        } else {
            const auto& sdl = static_cast<const TSdlImageFrame&>(frame);
            for (int i = 0; i < 4; ++i) {
                out[i].u = sdl.u[i];
                out[i].v = sdl.v[i];
            }
        }
        return 4;
    }
    if (shape->empty) return 0;

    bool polygon = shape->points != 0 && geometry != Geometry::trimmed;
    if (polygon && geometry == Geometry::measured) {
        const float area = std::abs((x1 - x0) * (y1 - y0)) * (shape->x1 - shape->x0) * (shape->y1 - shape->y0) *
                           t.area_scale;
        polygon = polygon_pays(shape->polygon_share, area);
    }
    if (polygon) {
        const int n = shape->points;
        for (int i = 0; i < n; ++i) {
            place(out[i], t, c, shape->px[i], shape->py[i]);
            texture_at(out[i], frame, shape->px[i], shape->py[i]);
        }
        return n;
    }
    // The trimmed rectangle: its edges are worked out once, then its corners go through
    // the transform as a whole quad's do.
    const Corners trimmed{c.px, c.py, blend(x0, x1, shape->x0), blend(y0, y1, shape->y0), blend(x0, x1, shape->x1),
                          blend(y0, y1, shape->y1)};
    place_rect(out, t, trimmed);
    if (frame.kind() == FrameKind::opengl) {
        const auto& gl = static_cast<const TGLImageFrame&>(frame);
        const float u0 = blend(gl.left, gl.right, shape->x0), u1 = blend(gl.left, gl.right, shape->x1);
        const float v0 = blend(gl.top, gl.bottom, shape->y0), v1 = blend(gl.top, gl.bottom, shape->y1);
        out[0].u = u0; out[0].v = v0;
        out[1].u = u1; out[1].v = v0;
        out[2].u = u1; out[2].v = v1;
        out[3].u = u0; out[3].v = v1;
    } else {
        texture_at(out[0], frame, shape->x0, shape->y0);
        texture_at(out[1], frame, shape->x1, shape->y0);
        texture_at(out[2], frame, shape->x1, shape->y1);
        texture_at(out[3], frame, shape->x0, shape->y1);
    }
    return 4;
}

}  // namespace gfx::detail
