// Rectangle placement for the packer, on stb_rect_pack (Debian's libstb-dev).
//
// stb_rect_pack is a skyline packer: it sorts the rectangles by height and places
// each at the lowest (bottom-left) or best-fitting spot of the skyline. It does not
// rotate rectangles. Here its sort is made stable, so equal-sized rectangles keep
// their input order and the placement depends on the input alone, never on the C
// library's qsort.
#pragma once

#include <span>
#include <vector>

namespace atlastool {

struct RectSize {
    int width = 0;
    int height = 0;
};

struct RectPos {
    int x = 0;
    int y = 0;
};

enum class PackHeuristic { bottom_left, best_fit };

// Places every rectangle inside a bin of bin_width by bin_height without overlap.
// Returns false when they do not all fit; `positions` then holds nothing useful.
// Sizes must be positive.
bool place_rects(std::span<const RectSize> sizes, int bin_width, int bin_height, PackHeuristic heuristic,
                 std::vector<RectPos>& positions);

}  // namespace atlastool
