// Choosing a page: the default keeps the best of every rule it tries, so it never spans
// more than the skyline alone, the page is what the size mode asks, and every box lies
// inside it without overlap.
#include "tools/atlastool/placement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using atlastool::PackerKind;
using atlastool::PageLimits;
using atlastool::RectSize;
using atlastool::SizeMode;

// Sprite-like sizes: many small, some medium, a few long strips.
std::vector<RectSize> sprite_sizes(unsigned seed, int count) {
    std::vector<RectSize> sizes;
    unsigned state = seed * 2654435761u + 1;
    const auto next = [&](int low, int high) {
        state = state * 1664525u + 1013904223u;
        return low + static_cast<int>((state >> 8) % static_cast<unsigned>(high - low + 1));
    };
    for (int i = 0; i < count; ++i) {
        const int kind = next(0, 9);
        if (kind < 5)
            sizes.push_back({next(4, 24), next(4, 24)});
        else if (kind < 9)
            sizes.push_back({next(24, 90), next(24, 90)});
        else
            sizes.push_back({next(100, 200), next(6, 20)});
    }
    return sizes;
}

void expect_inside_without_overlap(const std::vector<RectSize>& sizes, const atlastool::Placement& p, int padding) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto& a = p.positions[i];
        ASSERT_TRUE(a.x >= 0 && a.y >= 0 && a.x + sizes[i].width <= p.width + padding &&
                    a.y + sizes[i].height <= p.height + padding)
            << "box " << i << " leaves the " << p.width << "x" << p.height << " page";
        for (std::size_t j = 0; j < i; ++j) {
            const auto& b = p.positions[j];
            const bool apart = a.x + sizes[i].width <= b.x || b.x + sizes[j].width <= a.x ||
                               a.y + sizes[i].height <= b.y || b.y + sizes[j].height <= a.y;
            ASSERT_TRUE(apart) << i << " overlaps " << j;
        }
    }
}

bool is_pow2(int n) { return n > 0 && (n & (n - 1)) == 0; }

TEST(AtlastoolPlacement, TheDefaultNeverSpansMoreThanTheSkylineAlone) {
    struct Case {
        SizeMode mode;
        int limit;
        int padding;
    };
    const Case cases[] = {{SizeMode::tight, 4096, 1}, {SizeMode::tight, 700, 0}, {SizeMode::pow2, 4096, 1}};
    for (const auto& c : cases) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE("mode " + std::to_string(static_cast<int>(c.mode)) + ", limit " + std::to_string(c.limit) +
                         ", seed " + std::to_string(seed));
            const auto sizes = sprite_sizes(seed, 150);
            const PageLimits limits{c.mode, c.limit, c.limit, c.padding};
            const auto best = atlastool::choose_placement(sizes, limits, PackerKind::maxrects);
            const auto skyline = atlastool::choose_placement(sizes, limits, PackerKind::skyline);
            ASSERT_TRUE(best && skyline);
            expect_inside_without_overlap(sizes, *best, c.padding);
            EXPECT_LE(std::int64_t{best->width} * best->height, std::int64_t{skyline->width} * skyline->height);
            EXPECT_LE(best->width, c.limit);
            EXPECT_LE(best->height, c.limit);
            if (c.mode == SizeMode::pow2) {
                EXPECT_TRUE(is_pow2(best->width) && is_pow2(best->height));
            }
            EXPECT_TRUE(atlastool::fits_page(sizes, limits, PackerKind::maxrects));
        }
    }
}

// A tight page may be any size within --max-size, not only a power of two: 3 boxes of
// 300x300 in a 700 limit make 600x600 (two columns), where a power of two would be 512.
TEST(AtlastoolPlacement, ATightPageTakesAnyWidthWithinTheLimit) {
    const std::vector<RectSize> sizes(4, RectSize{300, 300});
    const auto tight = atlastool::choose_placement(sizes, {SizeMode::tight, 700, 700, 0}, PackerKind::maxrects);
    ASSERT_TRUE(tight);
    EXPECT_EQ(tight->width, 600);
    EXPECT_EQ(tight->height, 600);
    EXPECT_FALSE(atlastool::choose_placement(sizes, {SizeMode::pow2, 700, 700, 0}, PackerKind::maxrects));
    const std::vector<RectSize> too_wide{{701, 1}};
    EXPECT_FALSE(atlastool::fits_page(too_wide, {SizeMode::tight, 700, 700, 0}, PackerKind::maxrects));
}

}  // namespace
