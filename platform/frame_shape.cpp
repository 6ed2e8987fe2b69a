// Trimmed rectangles and eight-direction hulls of frames.
//
// One pass over the frame's rows keeps six extremes of what the texels of alpha above 0
// cover (each texel's square, grown by one texel when filtered, clipped to the frame):
// the least and greatest column and row, and the least and greatest x + y and x - y of
// the squares' corners. Within a row all six are reached at its first or last such
// texel, so each row is searched from both ends and its middle is never read. The
// rectangle comes from the first four, the polygon from the rectangle cut by the four
// 45-degree half-planes of the other two (at most one new vertex per cut corner, so at
// most 8). Everything is worked out in texel units and turned into fractions of the
// frame at the end.
#include "atlimage/platform/frame_shape.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace gfx {
namespace {

struct Point {
    double x, y;
};

// Keeps the part of the convex polygon `in` (n vertices) where a*x + b*y + c >= 0.
int clip(const Point* in, int n, double a, double b, double c, Point* out) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Point& p = in[i];
        const Point& q = in[(i + 1) % n];
        const double fp = a * p.x + b * p.y + c;
        const double fq = a * q.x + b * q.y + c;
        if (fp >= 0.0) out[m++] = p;
        if ((fp >= 0.0) != (fq >= 0.0)) {
            const double t = fp / (fp - fq);
            out[m++] = {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
        }
    }
    return m;
}

double area(const Point* p, int n) {
    double twice = 0.0;
    for (int i = 0; i < n; ++i) twice += p[i].x * p[(i + 1) % n].y - p[(i + 1) % n].x * p[i].y;
    return std::abs(twice) / 2.0;
}

// The visible texels of a frame: the rows and columns that hold them, and the extremes
// of x + y and x - y over their squares, which bound the polygon that cuts its corners.
struct Visible {
    int min_i = INT_MAX, max_i = INT_MIN, min_j = INT_MAX, max_j = INT_MIN;
    double min_s = HUGE_VAL, max_s = -HUGE_VAL, min_d = HUGE_VAL, max_d = -HUGE_VAL;
};

// Scans texels [cx0, cx1) x [cy0, cy1) of `picture` for those of alpha above 0, each
// spread by `g` all round and clipped to the frame (x, y, w, h).
Visible scan_visible(const Pixmap& picture, int cx0, int cy0, int cx1, int cy1, double g, double x, double y,
                     double w, double h) {
    // Texel (i, j) covers [i, i + 1] x [j, j + 1]; filtering spreads it by g all round,
    // and only the part inside the frame counts. Within a row the squares' corners reach
    // their extremes of x + y and x - y at the row's first or last texel.
    Visible v;
    const auto stride = static_cast<std::size_t>(picture.width) * 4;
    for (int j = cy0; j < cy1; ++j) {
        const std::uint8_t* alpha = picture.rgba.data() + static_cast<std::size_t>(j) * stride + 3;
        int first = cx0;
        while (first < cx1 && alpha[static_cast<std::size_t>(first) * 4] == 0) ++first;
        if (first == cx1) continue;
        int last = cx1 - 1;
        while (alpha[static_cast<std::size_t>(last) * 4] == 0) --last;
        v.min_i = std::min(v.min_i, first);
        v.max_i = std::max(v.max_i, last);
        if (v.min_j == INT_MAX) v.min_j = j;
        v.max_j = j;
        const double row_left = std::max(x, first - g), row_right = std::min(x + w, last + 1 + g);
        const double row_top = std::max(y, j - g), row_bottom = std::min(y + h, j + 1 + g);
        v.min_s = std::min(v.min_s, row_left + row_top);
        v.max_s = std::max(v.max_s, row_right + row_bottom);
        v.min_d = std::min(v.min_d, row_left - row_bottom);
        v.max_d = std::max(v.max_d, row_right - row_top);
    }
    return v;
}

}  // namespace

FrameShape compute_frame_shape(const Pixmap& picture, double x, double y, double w, double h, bool filtered) {
    FrameShape shape;
    if (picture.empty() || !(w > 0.0) || !(h > 0.0) || !(x >= 0.0) || !(y >= 0.0) ||
        x + w > static_cast<double>(picture.width) || y + h > static_cast<double>(picture.height))
        return shape;

    // A linear sample near the frame's edge blends in the texel just beyond it (a
    // neighbouring cell or entry), so with filtering those texels count too.
    const int reach = filtered ? 1 : 0;
    const int cx0 = std::max(static_cast<int>(std::floor(x)) - reach, 0);
    const int cy0 = std::max(static_cast<int>(std::floor(y)) - reach, 0);
    const int cx1 = std::min(static_cast<int>(std::ceil(x + w)) + reach, picture.width);
    const int cy1 = std::min(static_cast<int>(std::ceil(y + h)) + reach, picture.height);
    const double g = filtered ? 1.0 : 0.0;
    const Visible v = scan_visible(picture, cx0, cy0, cx1, cy1, g, x, y, w, h);
    const int min_i = v.min_i, max_i = v.max_i, min_j = v.min_j, max_j = v.max_j;
    const double min_s = v.min_s, max_s = v.max_s, min_d = v.min_d, max_d = v.max_d;
    shape.full = false;
    if (min_i == INT_MAX) {
        shape.empty = true;
        shape.x0 = shape.y0 = shape.x1 = shape.y1 = 0.0f;
        return shape;
    }

    const double left = std::max(x, min_i - g);
    const double top = std::max(y, min_j - g);
    const double right = std::min(x + w, max_i + 1 + g);
    const double bottom = std::min(y + h, max_j + 1 + g);
    shape.x0 = static_cast<float>((left - x) / w);
    shape.y0 = static_cast<float>((top - y) / h);
    shape.x1 = static_cast<float>((right - x) / w);
    shape.y1 = static_cast<float>((bottom - y) / h);

    Point a[12] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    Point b[12];
    int n = 4;
    n = clip(a, n, 1.0, 1.0, -min_s, b);
    n = clip(b, n, -1.0, -1.0, max_s, a);
    n = clip(a, n, 1.0, -1.0, -min_d, b);
    n = clip(b, n, -1.0, 1.0, max_d, a);
    // Cuts that only touch a corner leave vertices on top of each other.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Point& p = a[i];
        const Point& last = m > 0 ? b[m - 1] : a[n - 1];
        if (std::abs(p.x - last.x) < 1e-9 && std::abs(p.y - last.y) < 1e-9) continue;
        b[m++] = p;
    }
    const double rectangle_area = (right - left) * (bottom - top);
    if (m < 3 || m > FrameShape::max_points || rectangle_area <= 0.0) return shape;
    const double share = area(b, m) / rectangle_area;
    if (share > 1.0 - 1e-9) return shape;  // no corner was cut: the polygon is the rectangle
    shape.points = static_cast<std::uint8_t>(m);
    shape.polygon_share = static_cast<float>(share);
    for (int i = 0; i < m; ++i) {
        shape.px[i] = static_cast<float>((b[i].x - x) / w);
        shape.py[i] = static_cast<float>((b[i].y - y) / h);
    }
    return shape;
}

}  // namespace gfx
