#include "tools/atlastool/placement.h"

#include "tools/atlastool/max_rects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace atlastool {
namespace {

// One rule: a MaxRects rule and order, or a skyline heuristic.
struct Rule {
    bool skyline;
    MaxRectsRule max_rects;
    RectOrder order;
    PackHeuristic heuristic;
};

// MaxRects first: in a bin just large enough it fits more often than the skyline.
constexpr Rule max_rects_rules[] = {
    {false, MaxRectsRule::best_short_side, RectOrder::longer_side, {}},
    {false, MaxRectsRule::best_short_side, RectOrder::area, {}},
    {false, MaxRectsRule::best_area, RectOrder::area, {}},
    {false, MaxRectsRule::bottom_left, RectOrder::height, {}},
    {false, MaxRectsRule::bottom_left, RectOrder::longer_side, {}},
};
constexpr Rule skyline_rules[] = {
    {true, {}, {}, PackHeuristic::bottom_left},
    {true, {}, {}, PackHeuristic::best_fit},
};

template <class Visit>
void for_each_rule(PackerKind kind, Visit&& visit) {
    if (kind == PackerKind::maxrects)
        for (const Rule& rule : max_rects_rules)
            if (!visit(rule)) return;
    for (const Rule& rule : skyline_rules)
        if (!visit(rule)) return;
}

bool place(std::span<const RectSize> sizes, int bin_width, int bin_height, const Rule& rule,
           std::vector<RectPos>& positions) {
    return rule.skyline ? place_rects(sizes, bin_width, bin_height, rule.heuristic, positions)
                        : place_max_rects(sizes, bin_width, bin_height, rule.max_rects, rule.order, positions);
}

// The width and height the placed boxes span, padding taken off again.
std::pair<int, int> span_of(std::span<const RectSize> sizes, const std::vector<RectPos>& positions, int padding) {
    int width = 0;
    int height = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        width = std::max(width, positions[i].x + sizes[i].width);
        height = std::max(height, positions[i].y + sizes[i].height);
    }
    return {std::max(width - padding, 1), std::max(height - padding, 1)};
}

struct Best {
    Placement placement;
    std::int64_t area = -1;  // the span's; -1 while nothing fits
};

// Tries every rule in a page of width x height and keeps a placement that spans less
// than `best` so far. `crop`: the page becomes the span (tight); else it stays.
bool try_page(std::span<const RectSize> sizes, int width, int height, const PageLimits& limits, PackerKind kind,
              bool crop, Best& best) {
    bool any = false;
    std::vector<RectPos> positions;
    for_each_rule(kind, [&](const Rule& rule) {
        if (!place(sizes, width + limits.padding, height + limits.padding, rule, positions)) return true;
        any = true;
        const auto [w, h] = span_of(sizes, positions, limits.padding);
        const std::int64_t area = std::int64_t{w} * h;
        if (best.area < 0 || area < best.area) {
            best.area = area;
            best.placement.positions = positions;
            best.placement.width = crop ? w : width;
            best.placement.height = crop ? h : height;
        }
        return true;
    });
    return any;
}

struct Extent {
    std::int64_t area = 0;
    int widest = 0, tallest = 0;  // padding taken off
};

Extent extent_of(std::span<const RectSize> sizes, int padding) {
    Extent e;
    for (const RectSize& s : sizes) {
        e.area += std::int64_t{s.width} * s.height;
        e.widest = std::max(e.widest, s.width - padding);
        e.tallest = std::max(e.tallest, s.height - padding);
    }
    return e;
}

// Power-of-two pages up to the limits that could hold the boxes, smallest area first;
// of equal areas the squarer, then the wider.
std::vector<std::pair<int, int>> pow2_pages(const PageLimits& limits, const Extent& e) {
    std::vector<std::pair<int, int>> out;
    for (int w = 1; w <= limits.width; w *= 2) {
        for (int h = 1; h <= limits.height; h *= 2) {
            const std::int64_t bin = std::int64_t{w + limits.padding} * (h + limits.padding);
            if (w >= e.widest && h >= e.tallest && bin >= e.area) out.emplace_back(w, h);
            if (h > limits.height / 2) break;
        }
        if (w > limits.width / 2) break;
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        const std::int64_t area_a = std::int64_t{a.first} * a.second;
        const std::int64_t area_b = std::int64_t{b.first} * b.second;
        if (area_a != area_b) return area_a < area_b;
        const int skew_a = std::abs(a.first - a.second);
        const int skew_b = std::abs(b.first - b.second);
        if (skew_a != skew_b) return skew_a < skew_b;
        return a.first > b.first;
    });
    return out;
}

}  // namespace

bool fits_page(std::span<const RectSize> sizes, const PageLimits& limits, PackerKind kind) {
    const Extent e = extent_of(sizes, limits.padding);
    if (e.widest > limits.width || e.tallest > limits.height ||
        e.area > std::int64_t{limits.width + limits.padding} * (limits.height + limits.padding))
        return false;
    bool fits = false;
    std::vector<RectPos> positions;
    for_each_rule(kind, [&](const Rule& rule) {
        fits = place(sizes, limits.width + limits.padding, limits.height + limits.padding, rule, positions);
        return !fits;
    });
    return fits;
}

std::optional<Placement> choose_placement(std::span<const RectSize> sizes, const PageLimits& limits,
                                          PackerKind kind) {
    Best best;
    if (limits.mode == SizeMode::fixed) {
        try_page(sizes, limits.width, limits.height, limits, kind, false, best);
    } else {
        const Extent e = extent_of(sizes, limits.padding);
        const bool tight = limits.mode == SizeMode::tight;
        for (const auto& [w, h] : pow2_pages(limits, e)) {
            // The first page that fits is the size; a larger one spans no less but
            // costs time.
            if (try_page(sizes, w, h, limits, kind, tight, best)) break;
        }
        if (tight) {
            // Pages of other widths, the height open: from a little under the square root
            // of the area (a full square) up to the limit.
            const double side = std::sqrt(static_cast<double>(e.area));
            for (const double factor : {0.9, 0.95, 1.0, 1.05, 1.1, 1.15, 1.2, 1.3, 1.4, 1.5, 1.65, 1.75, 1.9, 2.0}) {
                const int w = std::clamp(static_cast<int>(side * factor), e.widest, limits.width);
                try_page(sizes, w, limits.height, limits, kind, true, best);
            }
        }
    }
    if (best.area < 0) return std::nullopt;
    return std::move(best.placement);
}

}  // namespace atlastool
