// Tight geometry of a frame: the part of a frame's rectangle that can change the picture.
//
// A texel of alpha 0 leaves the destination as it was under the alpha, additive-light
// and mask blend modes, so drawing it is wasted fill. For each frame the loader works
// out, from the frame's pixels after masking:
//   - the trimmed rectangle: the smallest texel-aligned rectangle that holds every
//     texel of alpha above 0, grown by one texel on each side when the image is
//     filtered (a linear sample reaches half a texel beyond a texel's square), and
//     clipped to the frame. Filtered, the texels just outside the frame count too: a
//     sample at the frame's edge blends them in (a neighbouring cell's, say), and the
//     whole quad shows that;
//   - a convex polygon of at most 8 vertices around the same grown texels: the
//     trimmed rectangle with its four corners cut along the 45-degree lines that touch
//     those texels (an eight-direction hull), with vertices that coincide merged;
//   - `empty`: the frame has no such texel and draws nothing at all.
// Coordinates are fractions of the frame (0 at its left or top edge, 1 at its right or
// bottom edge), so the same shape serves a frame drawn at any size, and a position or
// texture coordinate comes from the full rectangle's by one multiply-add per axis.
//
// The whole frame is the answer (`full` true) when the pixels cannot tell: a frame that
// reaches outside the picture (a texture's edge may then be repeated into it) or has no
// area.
#pragma once

#include "atlimage/platform/png_loader.h"

#include <cstdint>

namespace gfx {

// What of a frame can show: its trimmed rectangle and, where one fits, a tight convex
// polygon, as fractions of the frame (see the head of this file).
struct FrameShape {
    // The most corners a polygon has.
    static constexpr int max_points = 8;

    bool full = true;    // no trimming known: draw the whole frame
    bool empty = false;  // no texel can change the picture: draw nothing
    std::uint8_t points = 0;  // polygon vertices, 3..8; 0 when there is no polygon
    // Trimmed rectangle, fractions of the frame.
    float x0 = 0.0f, y0 = 0.0f, x1 = 1.0f, y1 = 1.0f;
    // Area of the polygon over the area of the trimmed rectangle (1 without a polygon).
    float polygon_share = 1.0f;
    // Polygon vertices, fractions of the frame, clockwise on screen (y grows down),
    // starting at the top edge's left end.
    float px[max_points] = {};
    float py[max_points] = {};
};

// The shape of the frame that covers picture pixels [x, x + w) by [y, y + h) (real
// edges, as an atlas description may give them). `filtered`: the texture is sampled
// with linear filtering. Reads at most the frame's pixels and, filtered, a border of
// one texel around them; allocates nothing.
FrameShape compute_frame_shape(const Pixmap& picture, double x, double y, double w, double h, bool filtered);

}  // namespace gfx
