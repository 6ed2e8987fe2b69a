// Placing a few boxes into the free space of a page whose other boxes stay where they
// are: what `pack --watch` does when a saved picture outgrew its box, so that the rest
// of the page, its PNG and its description change little.
#pragma once

#include "tools/atlastool/placement.h"

#include <vector>

namespace atlastool {

// Places every box of `sizes` whose index is in `moving` into `placement` (whose
// positions hold every other box), each at the topmost, then leftmost, spot of the
// page (placement.width x placement.height) where it overlaps no other box and lies
// wholly inside; the largest first. False when one finds no spot (then `placement`
// is half changed).
bool place_in_gaps(const std::vector<RectSize>& sizes, const std::vector<std::size_t>& moving, Placement& placement);

}  // namespace atlastool
