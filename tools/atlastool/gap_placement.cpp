#include "tools/atlastool/gap_placement.h"

#include <algorithm>
#include <utility>

namespace atlastool {

bool place_in_gaps(const std::vector<RectSize>& sizes, const std::vector<std::size_t>& moving, Placement& placement) {
    std::vector<bool> is_moving(sizes.size(), false);
    for (const std::size_t b : moving) is_moving[b] = true;
    std::vector<std::size_t> standing;
    for (std::size_t b = 0; b < sizes.size(); ++b)
        if (!is_moving[b]) standing.push_back(b);
    std::vector<std::size_t> order = moving;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::int64_t{sizes[a].width} * sizes[a].height > std::int64_t{sizes[b].width} * sizes[b].height;
    });
    for (const std::size_t box : order) {
        const RectSize size = sizes[box];
        // A spot's top is the page's top or the bottom of a box; in the band of rows
        // it would take, the leftmost gap between the boxes there that is wide enough.
        std::vector<int> tops{0};
        for (const std::size_t b : standing) tops.push_back(placement.positions[b].y + sizes[b].height);
        std::sort(tops.begin(), tops.end());
        tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
        bool placed = false;
        for (const int top : tops) {
            if (top + size.height > placement.height) break;
            std::vector<std::pair<int, int>> taken;  // [left, right) of the boxes in the band
            for (const std::size_t b : standing) {
                const RectPos at = placement.positions[b];
                if (at.y < top + size.height && top < at.y + sizes[b].height)
                    taken.emplace_back(at.x, at.x + sizes[b].width);
            }
            std::sort(taken.begin(), taken.end());
            int free_from = 0;
            for (const auto& [left, right] : taken) {
                if (left - free_from >= size.width) break;
                free_from = std::max(free_from, right);
            }
            if (placement.width - free_from < size.width) continue;
            placement.positions[box] = {free_from, top};
            standing.push_back(box);
            placed = true;
            break;
        }
        if (!placed) return false;
    }
    return true;
}

}  // namespace atlastool
