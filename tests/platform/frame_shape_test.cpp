// compute_frame_shape on small frames drawn as text: every texel that can reach the
// picture must lie inside the trimmed rectangle and the polygon, and each edge of both
// must touch such a texel (or be the frame's own edge), so neither is larger than needed.
#include "atlimage/platform/frame_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using gfx::FrameShape;
using gfx::Pixmap;

// '#' is a texel of alpha 255, '+' of alpha 1, anything else alpha 0.
Pixmap picture_of(const std::vector<std::string>& rows) {
    Pixmap p;
    p.height = static_cast<int>(rows.size());
    p.width = static_cast<int>(rows.front().size());
    p.has_alpha = true;
    p.rgba.assign(static_cast<std::size_t>(p.width) * p.height * 4, 200);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4 + 3] = c == '#' ? 255 : c == '+' ? 1 : 0;
        }
    return p;
}

struct P {
    double x, y;
};

// Corners of the squares that can change the picture: each texel of alpha above 0,
// grown by `g` texels, clipped to the frame [0, w] x [0, h]; in texels of the frame.
std::vector<P> reach(const Pixmap& p, double g) {
    std::vector<P> corners;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4 + 3] == 0) continue;
            const double x0 = std::max(0.0, x - g), x1 = std::min<double>(p.width, x + 1 + g);
            const double y0 = std::max(0.0, y - g), y1 = std::min<double>(p.height, y + 1 + g);
            corners.insert(corners.end(), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
        }
    return corners;
}

// Signed distance of `q` to the left of edge a->b (positive inside a polygon that runs
// clockwise on screen, y down).
double inside_by(P a, P b, P q) {
    const double ex = b.x - a.x, ey = b.y - a.y;
    return (ex * (q.y - a.y) - ey * (q.x - a.x)) / std::hypot(ex, ey);
}

struct Case {
    const char* name;
    std::vector<std::string> rows;
    bool filtered;
    bool empty;
    int polygon;  // expected vertex count; 0: no polygon (the rectangle is as tight)
};

// Every texel that can reach the picture lies inside the rectangle and the polygon of
// `s`, and each edge of both touches one.
void expect_tight(const Pixmap& p, const FrameShape& s, bool filtered) {
    const double w = p.width, h = p.height;
    const std::vector<P> corners = reach(p, filtered ? 1.0 : 0.0);
    ASSERT_FALSE(s.full);
    ASSERT_EQ(s.empty, corners.empty());
    if (s.empty) return;
    constexpr double eps = 1e-4;

    // Rectangle: holds every corner, and each edge touches one.
    const double rx0 = s.x0 * w, rx1 = s.x1 * w, ry0 = s.y0 * h, ry1 = s.y1 * h;
    bool touches[4] = {};
    for (const P& q : corners) {
        EXPECT_GE(q.x, rx0 - eps);
        EXPECT_LE(q.x, rx1 + eps);
        EXPECT_GE(q.y, ry0 - eps);
        EXPECT_LE(q.y, ry1 + eps);
        touches[0] |= std::abs(q.x - rx0) < eps;
        touches[1] |= std::abs(q.x - rx1) < eps;
        touches[2] |= std::abs(q.y - ry0) < eps;
        touches[3] |= std::abs(q.y - ry1) < eps;
    }
    for (int e = 0; e < 4; ++e) EXPECT_TRUE(touches[e]) << "rectangle edge " << e << " is looser than needed";

    // Polygon (when there is one): convex and clockwise, holds every corner, each edge
    // touches one.
    if (s.points == 0) {
        EXPECT_EQ(s.polygon_share, 1.0f);
        return;
    }
    ASSERT_GE(s.points, 3);
    ASSERT_LE(s.points, FrameShape::max_points);
    std::vector<P> poly;
    for (int i = 0; i < s.points; ++i) poly.push_back({s.px[i] * w, s.py[i] * h});
    double twice_area = 0.0;
    for (int i = 0; i < s.points; ++i) {
        const P a = poly[static_cast<std::size_t>(i)];
        const P b = poly[static_cast<std::size_t>((i + 1) % s.points)];
        const P n = poly[static_cast<std::size_t>((i + 2) % s.points)];
        EXPECT_GT(inside_by(a, b, n), 0.0) << "not convex and clockwise at vertex " << i + 1;
        twice_area += a.x * b.y - b.x * a.y;
        bool touched = false;
        for (const P& q : corners) {
            const double d = inside_by(a, b, q);
            EXPECT_GE(d, -eps) << "texel corner (" << q.x << ", " << q.y << ") outside edge " << i;
            touched |= std::abs(d) < eps;
        }
        EXPECT_TRUE(touched) << "polygon edge " << i << " is looser than needed";
    }
    EXPECT_NEAR(s.polygon_share, twice_area / 2.0 / ((rx1 - rx0) * (ry1 - ry0)), 1e-4);
    EXPECT_LT(s.polygon_share, 1.0f);
}

class FrameShapeTable : public testing::TestWithParam<Case> {};

TEST_P(FrameShapeTable, HoldsEveryReachingTexelAndNoMore) {
    const Case& c = GetParam();
    const Pixmap p = picture_of(c.rows);
    const FrameShape s = gfx::compute_frame_shape(p, 0, 0, p.width, p.height, c.filtered);
    ASSERT_EQ(s.empty, c.empty);
    ASSERT_EQ(s.points, c.polygon);
    expect_tight(p, s, c.filtered);
}

// Pictures of random sizes and densities, from nearly empty to nearly full, find what
// hand-drawn cases miss: rows whose extremes are not where the picture's are.
TEST(FrameShape, RandomPicturesAreHeldTightly) {
    std::mt19937 random(20261215);
    for (int trial = 0; trial < 400; ++trial) {
        const int w = std::uniform_int_distribution(1, 14)(random);
        const int h = std::uniform_int_distribution(1, 14)(random);
        const double density = std::uniform_real_distribution(0.0, 0.6)(random);
        std::vector<std::string> rows(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '.'));
        for (std::string& row : rows)
            for (char& texel : row)
                if (std::bernoulli_distribution(density)(random)) texel = '#';
        const bool filtered = trial % 2 == 1;
        const Pixmap p = picture_of(rows);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << w << " by " << h
                                        << (filtered ? ", filtered" : ""));
        expect_tight(p, gfx::compute_frame_shape(p, 0, 0, w, h, filtered), filtered);
        if (HasFatalFailure() || HasNonfatalFailure()) return;  // one picture's report is enough
    }
}

const Case cases[] = {
    {"empty", {"....", "....", "...."}, false, true, 0},
    {"empty_filtered", {"....", "...."}, true, true, 0},
    {"one_texel", {".....", "..#..", "....."}, false, false, 0},
    {"one_texel_filtered", {".......", ".......", "...#...", ".......", "......."}, true, false, 0},
    {"faint_texel_counts", {"....", ".+..", "...."}, false, false, 0},
    {"ring",
     {"..........", "...####...", "..#....#..", ".#......#.", ".#......#.", ".#......#.", ".#......#.", "..#....#..",
      "...####...", ".........."},
     false, false, 8},
    {"ring_filtered",
     {"............", "............", "....####....", "...#....#...", "..#......#..", "..#......#..", "..#......#..",
      "..#......#..", "...#....#...", "....####....", "............", "............"},
     true, false, 8},
    {"diagonal_line", {"#.....", ".#....", "..#...", "...#..", "....#.", ".....#"}, false, false, 6},
    {"diagonal_line_filtered", {"........", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.", "........"},
     true, false, 6},
    {"fully_opaque", {"###", "###"}, false, false, 0},
    {"fully_opaque_filtered", {"####", "####", "####"}, true, false, 0},
    {"only_corners", {"#....#", "......", "......", "#....#"}, false, false, 0},
    {"only_corners_filtered", {"#...#", ".....", ".....", "#...#"}, true, false, 0},
    {"triangle_cuts_one_corner", {"#.....", "##....", "###...", "####..", "#####.", "######"}, false, false, 5},
};

INSTANTIATE_TEST_SUITE_P(Frames, FrameShapeTable, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// A frame inside a larger picture reads its own texels, in fractions of itself; with
// filtering also the texels just beyond its edges, which a sample at the edge blends in.
TEST(FrameShape, CellOfALargerPictureSeesItsOwnTexelsAndFilteringTheirNeighbours) {
    const Pixmap p = picture_of({"........", "#.......", "#....#..", "#.......", "#......."});
    // Cell of 4 by 3 at (4, 1): only texel (5, 2) is in it, at (1, 1) of the cell; the
    // column of texels at x 0 is far from it.
    const FrameShape s = gfx::compute_frame_shape(p, 4, 1, 4, 3, false);
    ASSERT_FALSE(s.full);
    ASSERT_FALSE(s.empty);
    EXPECT_FLOAT_EQ(s.x0, 0.25f);
    EXPECT_FLOAT_EQ(s.x1, 0.5f);
    EXPECT_FLOAT_EQ(s.y0, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(s.y1, 2.0f / 3.0f);
    // Filtered, the grown texel is clipped by the cell's edges, not the picture's.
    const FrameShape f = gfx::compute_frame_shape(p, 4, 1, 4, 3, true);
    EXPECT_FLOAT_EQ(f.x0, 0.0f);
    EXPECT_FLOAT_EQ(f.x1, 0.75f);
    EXPECT_FLOAT_EQ(f.y0, 0.0f);
    EXPECT_FLOAT_EQ(f.y1, 1.0f);
    // A cell of 2 by 4 at (1, 1), empty itself: nothing unfiltered, but filtered the
    // column at x 0 bleeds into its left edge.
    EXPECT_TRUE(gfx::compute_frame_shape(p, 1, 1, 2, 4, false).empty);
    const FrameShape b = gfx::compute_frame_shape(p, 1, 1, 2, 4, true);
    ASSERT_FALSE(b.empty);
    EXPECT_FLOAT_EQ(b.x0, 0.0f);
    EXPECT_FLOAT_EQ(b.x1, 0.5f);  // texel 0 grown to x 2, one texel into the cell
    EXPECT_FLOAT_EQ(b.y0, 0.0f);
    EXPECT_FLOAT_EQ(b.y1, 1.0f);
}

// Frames the pixels cannot vouch for keep their whole rectangle.
TEST(FrameShape, FramesOutsideThePictureOrWithoutAreaStayWhole) {
    const Pixmap p = picture_of({"....", "...."});
    struct Rect {
        double x, y, w, h;
    };
    for (const Rect r : {Rect{2, 0, 4, 2}, Rect{-1, 0, 2, 2}, Rect{0, 1, 4, 2}, Rect{0, 0, 0, 2}, Rect{0, 0, 4, -1},
                         Rect{0, 0, NAN, 2}}) {
        const FrameShape s = gfx::compute_frame_shape(p, r.x, r.y, r.w, r.h, false);
        EXPECT_TRUE(s.full) << r.x << "," << r.y << " " << r.w << "x" << r.h;
        EXPECT_FALSE(s.empty);
    }
    EXPECT_TRUE(gfx::compute_frame_shape(Pixmap{}, 0, 0, 1, 1, false).full);
}

}  // namespace
