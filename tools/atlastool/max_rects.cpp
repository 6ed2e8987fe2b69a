/*
 * Packs greedily. The input indices are sorted into a placing order, then each rectangle in turn
 * goes to a Bin, which scores the free rectangles that can hold it, takes the best one's top-left
 * corner and cuts the used area out of its free list. Nothing already placed is moved, so the
 * result depends on both the rule and the order.
 */
#include "tools/atlastool/max_rects.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <tuple>

namespace atlastool {
namespace {

struct Free {
    int x, y, w, h;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
};

// The comparisons are strict, so rectangles that only share an edge do not overlap: {0, 0, 4, 4}
// and {4, 0, 4, 4} give 4 < 4, false.
bool overlaps(const Free& a, const Free& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

bool contains(const Free& outer, const Free& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

using Score = std::pair<std::int64_t, std::int64_t>;  // smaller is better

// The caller has checked that w x h fits, so neither leftover is negative. A 4 x 5 rectangle in a
// free 10 x 6 leaves 6 and 1: {1, 6} by short side, {6, 1} by long side, {40, 1} by area.
Score score(const Free& f, int w, int h, MaxRectsRule rule) {
    const std::int64_t left_w = f.w - w;
    const std::int64_t left_h = f.h - h;
    const std::int64_t short_side = std::min(left_w, left_h);
    const std::int64_t long_side = std::max(left_w, left_h);
    switch (rule) {
        case MaxRectsRule::best_short_side: return {short_side, long_side};
        case MaxRectsRule::best_long_side: return {long_side, short_side};
        case MaxRectsRule::best_area:
            return {std::int64_t{f.w} * f.h - std::int64_t{w} * h, short_side};
        // h is the same for every candidate, so the smallest y wins, then the smallest x.
        case MaxRectsRule::bottom_left: return {f.y + std::int64_t{h}, f.x};
    }
    return {0, 0};
}

class Bin {
public:
    Bin(int width, int height) { free_.push_back({0, 0, width, height}); }

    // Places a w x h rectangle; false when no free rectangle holds it.
    bool place(int w, int h, MaxRectsRule rule, RectPos& at) {
        const Free* best = nullptr;
        Score best_score{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()};
        for (const Free& f : free_) {
            if (f.w < w || f.h < h) continue;
            const Score s = score(f, w, h, rule);
            if (s < best_score) {
                best_score = s;
                best = &f;
            }
        }
        if (best == nullptr) return false;
        at = {best->x, best->y};
        // Passes a copy of the spot, because `best` points into free_, which split() rebuilds.
        split({best->x, best->y, w, h});
        return true;
    }

private:
    // Replaces every free rectangle that `used` overlaps by the largest rectangles left
    // around `used`, then drops the new ones that lie inside another. An old rectangle
    // never lies inside a new one: each new one lies inside an old one, and no old
    // rectangle lies inside another.
    void split(const Free& used) {
        kept_.clear();
        fresh_.clear();
        for (const Free& f : free_) {
            if (!overlaps(f, used)) {
                kept_.push_back(f);
                continue;
            }
            // Each strip keeps the full height or width of f, so strips may overlap. Using {0, 0,
            // 4, 3} of {0, 0, 10, 8} leaves {4, 0, 6, 8} and {0, 3, 10, 5}.
            if (used.x > f.x) fresh_.push_back({f.x, f.y, used.x - f.x, f.h});
            if (used.right() < f.right()) fresh_.push_back({used.right(), f.y, f.right() - used.right(), f.h});
            if (used.y > f.y) fresh_.push_back({f.x, f.y, f.w, used.y - f.y});
            if (used.bottom() < f.bottom()) fresh_.push_back({f.x, used.bottom(), f.w, f.bottom() - used.bottom()});
        }
        free_.swap(kept_);
        // Fixed before the loop, since free_ grows as new rectangles are accepted.
        const std::size_t old_count = free_.size();
        for (std::size_t i = 0; i < fresh_.size(); ++i) {
            const Free& n = fresh_[i];
            bool inside = false;
            for (std::size_t k = 0; k < old_count && !inside; ++k) inside = contains(free_[k], n);
            // Of two equal new rectangles the first stays.
            for (std::size_t j = 0; j < fresh_.size() && !inside; ++j) {
                if (j == i || !contains(fresh_[j], n)) continue;
                // With equal rectangles at 0 and 2, the one at 2 is dropped (0 < 2) and the one at
                // 0 stays. A dropped rectangle may still rule out others, as whatever contains it
                // contains them too.
                inside = !contains(n, fresh_[j]) || j < i;
            }
            if (!inside) free_.push_back(n);
        }
    }

    std::vector<Free> free_;
    std::vector<Free> kept_;   // scratch of split()
    std::vector<Free> fresh_;  // scratch of split()
};

// Sorts indices rather than sizes, so that each position can be stored at its rectangle's input
// index.
std::vector<std::size_t> placing_order(std::span<const RectSize> sizes, RectOrder order) {
    std::vector<std::size_t> index(sizes.size());
    std::iota(index.begin(), index.end(), std::size_t{0});
    const auto key = [&](std::size_t i) {
        const std::int64_t w = sizes[i].width;
        const std::int64_t h = sizes[i].height;
        switch (order) {
            case RectOrder::longer_side: return std::tuple(std::max(w, h), std::min(w, h), std::int64_t{0});
            case RectOrder::area: return std::tuple(w * h, std::max(w, h), std::int64_t{0});
            case RectOrder::height: return std::tuple(h, w, std::int64_t{0});
        }
        return std::tuple(std::int64_t{0}, std::int64_t{0}, std::int64_t{0});
    };
    std::stable_sort(index.begin(), index.end(), [&](std::size_t a, std::size_t b) { return key(a) > key(b); });
    return index;
}

}  // namespace

// False means that this rule and order failed, not that no arrangement exists. With no sizes and a
// positive bin it returns true and empties `positions`.
bool place_max_rects(std::span<const RectSize> sizes, int bin_width, int bin_height, MaxRectsRule rule,
                     RectOrder order, std::vector<RectPos>& positions) {
    if (bin_width <= 0 || bin_height <= 0) return false;
    positions.assign(sizes.size(), RectPos{});
    Bin bin(bin_width, bin_height);
    for (const std::size_t i : placing_order(sizes, order)) {
        if (!bin.place(sizes[i].width, sizes[i].height, rule, positions[i])) return false;
    }
    return true;
}

}  // namespace atlastool
