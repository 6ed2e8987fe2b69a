// Rectangle placement by maximal free rectangles ("MaxRects").
//
// The free space of the bin is kept as a list of rectangles that are each as large as
// they can be (they overlap one another). A rectangle goes into the free rectangle that
// the rule scores best, at its top-left corner; every free rectangle it overlaps is then
// split into the up to four largest rectangles around it, and free rectangles inside
// others are dropped. Unlike a skyline, no space below a placed rectangle is lost for
// good, which matters for sprite sets of mixed sizes.
//
// Rectangles are placed one by one in the order given by `order` (ties keep their input
// order), never rotated. Every choice breaks ties by position in the free list, which
// depends on the input alone, so the same sizes always give the same positions.
//
// Cost: about n * F for n rectangles and F free rectangles (F grows roughly with n), so
// a thousand rectangles take milliseconds.
#pragma once

#include "tools/atlastool/rect_pack.h"

#include <span>
#include <vector>

namespace atlastool {

enum class MaxRectsRule {
    best_short_side,  // the free rectangle whose shorter leftover side is smallest
    best_long_side,   // ... whose longer leftover side is smallest
    best_area,        // ... with the least area left over
    bottom_left,      // the lowest, then leftmost spot
};

enum class RectOrder {
    longer_side,  // longer side first, then shorter side, descending
    area,         // area, then longer side, descending
    height,       // height, then width, descending
};

// Places every rectangle in a bin of bin_width by bin_height without overlap. Returns
// false when they do not all fit; `positions` then holds nothing useful. Sizes must be
// positive.
bool place_max_rects(std::span<const RectSize> sizes, int bin_width, int bin_height, MaxRectsRule rule,
                     RectOrder order, std::vector<RectPos>& positions);

}  // namespace atlastool
