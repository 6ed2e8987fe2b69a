#include "tools/atlastool/placement.h"

#include "tools/atlastool/max_rects.h"

#include "platform/on_every_core.h"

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

// A page to try: its size, and whether it becomes the span (tight) or stays.
struct Page {
    int width, height;
    bool crop;
};

// Tries every rule in each of `pages`, side by side on the machine's cores, and keeps
// in `best` a placement that spans less than `best` so far: of equal spans, the one of
// the earlier page and rule, as trying them one after another would. Returns whether
// any rule placed every box in any page.
bool try_pages(std::span<const RectSize> sizes, std::span<const Page> pages, const PageLimits& limits,
               PackerKind kind, Best& best) {
    std::vector<Rule> rules;
    for_each_rule(kind, [&](const Rule& rule) {
        rules.push_back(rule);
        return true;
    });
    struct Tried {
        std::vector<RectPos> positions;
        bool fits = false;
    };
    std::vector<Tried> tried(pages.size() * rules.size());
    gfx::on_every_core(tried.size(), [&](std::size_t i, std::size_t) {
        const Page& page = pages[i / rules.size()];
        tried[i].fits = place(sizes, page.width + limits.padding, page.height + limits.padding,
                              rules[i % rules.size()], tried[i].positions);
    });
    bool any = false;
    for (std::size_t i = 0; i < tried.size(); ++i) {
        if (!tried[i].fits) continue;
        any = true;
        const Page& page = pages[i / rules.size()];
        const auto [w, h] = span_of(sizes, tried[i].positions, limits.padding);
        const std::int64_t area = std::int64_t{w} * h;
        if (best.area < 0 || area < best.area) {
            best.area = area;
            best.placement.positions = std::move(tried[i].positions);
            best.placement.width = page.crop ? w : page.width;
            best.placement.height = page.crop ? h : page.height;
        }
    }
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
        const Page page{limits.width, limits.height, false};
        try_pages(sizes, {&page, 1}, limits, kind, best);
    } else {
        const Extent e = extent_of(sizes, limits.padding);
        const bool tight = limits.mode == SizeMode::tight;
        for (const auto& [w, h] : pow2_pages(limits, e)) {
            // The first page that fits is the size; a larger one spans no less but
            // costs time.
            const Page page{w, h, tight};
            if (try_pages(sizes, {&page, 1}, limits, kind, best)) break;
        }
        if (tight) {
            // Pages of other widths, the height open: from a little under the square root
            // of the area (a full square) up to the limit.
            const double side = std::sqrt(static_cast<double>(e.area));
            std::vector<Page> pages;
            for (const double factor : {0.9, 0.95, 1.0, 1.05, 1.1, 1.15, 1.2, 1.3, 1.4, 1.5, 1.65, 1.75, 1.9, 2.0})
                pages.push_back({std::clamp(static_cast<int>(side * factor), e.widest, limits.width), limits.height,
                                 true});
            try_pages(sizes, pages, limits, kind, best);
        }
    }
    if (best.area < 0) return std::nullopt;
    return std::move(best.placement);
}

}  // namespace atlastool
