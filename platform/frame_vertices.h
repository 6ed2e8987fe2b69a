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

#include <cstdint>

namespace gfx::detail {

static_assert(FrameShape::max_points <= max_polygon_vertices);

// The matrix of `degrees` of rotation (clockwise on screen) after scaling by
// (scale_x, scale_y), in single precision: sinf and cosf of one argument compile to
// one sincosf call, which is most of what a particle's draw costs.
void set_rotation_and_scale(VertexTransform& t, float degrees, float scale_x, float scale_y);
// Colour (each clamped to 0..255) and alpha (clamped to 0..1, NaN as 0) as vertex bytes.
void set_colour_and_alpha(VertexTransform& t, int r, int g, int b, float alpha);

struct LocalRect {
    float ax, ay;          // the drawing point, before the origin is added
    float x0, y0, x1, y1;  // the rectangle around it, in unscaled pixels
};

// Writes the vertices of drawing `frame` over `rect` under `t` into `out` and returns
// how many: 0 when nothing shows, 4 for a quad (corners top-left, top-right,
// bottom-right, bottom-left of the rectangle), up to max_polygon_vertices for a polygon.
int frame_vertices(const VertexTransform& t, const TImageFrame& frame, const LocalRect& rect, Geometry geometry,
                   bool tight, Vertex (&out)[max_polygon_vertices]);

}  // namespace gfx::detail
