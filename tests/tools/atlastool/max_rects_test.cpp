// MaxRects placement: every rule and order places rectangles inside the bin without
// overlap, the same way every time, and says when they do not fit.
#include "tools/atlastool/max_rects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using atlastool::MaxRectsRule;
using atlastool::RectOrder;
using atlastool::RectPos;
using atlastool::RectSize;

std::vector<RectSize> mixed_sizes() {
    std::vector<RectSize> sizes;
    for (int i = 0; i < 120; ++i) sizes.push_back({1 + (i * 37) % 61, 1 + (i * 53) % 47});
    return sizes;
}

TEST(AtlastoolMaxRects, EveryRuleAndOrderPlacesInsideWithoutOverlap) {
    const auto sizes = mixed_sizes();
    for (const auto rule : {MaxRectsRule::best_short_side, MaxRectsRule::best_long_side, MaxRectsRule::best_area,
                            MaxRectsRule::bottom_left}) {
        for (const auto order : {RectOrder::longer_side, RectOrder::area, RectOrder::height}) {
            SCOPED_TRACE("rule " + std::to_string(static_cast<int>(rule)) + ", order " +
                         std::to_string(static_cast<int>(order)));
            std::vector<RectPos> at;
            ASSERT_TRUE(atlastool::place_max_rects(sizes, 512, 512, rule, order, at));
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                EXPECT_GE(at[i].x, 0);
                EXPECT_GE(at[i].y, 0);
                EXPECT_LE(at[i].x + sizes[i].width, 512);
                EXPECT_LE(at[i].y + sizes[i].height, 512);
                for (std::size_t j = 0; j < i; ++j) {
                    const bool apart = at[i].x + sizes[i].width <= at[j].x || at[j].x + sizes[j].width <= at[i].x ||
                                       at[i].y + sizes[i].height <= at[j].y || at[j].y + sizes[j].height <= at[i].y;
                    ASSERT_TRUE(apart) << i << " overlaps " << j;
                }
            }
            std::vector<RectPos> again;
            ASSERT_TRUE(atlastool::place_max_rects(sizes, 512, 512, rule, order, again));
            for (std::size_t i = 0; i < sizes.size(); ++i)
                EXPECT_TRUE(again[i].x == at[i].x && again[i].y == at[i].y) << i;
        }
    }
}

// Fits exactly when the area allows: four 8x8 squares fill 16x16, a fifth does not fit,
// and three rectangles that tile their bin exactly are placed.
TEST(AtlastoolMaxRects, FillsExactlyAndRefusesOverflow) {
    std::vector<RectPos> at;
    const std::vector<RectSize> four(4, RectSize{8, 8});
    EXPECT_TRUE(atlastool::place_max_rects(four, 16, 16, MaxRectsRule::best_short_side, RectOrder::area, at));
    const std::vector<RectSize> five(5, RectSize{8, 8});
    EXPECT_FALSE(atlastool::place_max_rects(five, 16, 16, MaxRectsRule::best_short_side, RectOrder::area, at));
    // 16x10 tiled: 10x4 over 10x6, beside 6x10.
    const std::vector<RectSize> puzzle = {{10, 4}, {6, 10}, {10, 6}};
    EXPECT_TRUE(atlastool::place_max_rects(puzzle, 16, 10, MaxRectsRule::best_short_side, RectOrder::longer_side, at));
}

}  // namespace
