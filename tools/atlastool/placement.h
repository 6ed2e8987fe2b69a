// Where the boxes of one page go, and how large the page is.
//
// No one placement rule wins on every sprite set: MaxRects with its rules and orders
// (max_rects.h) mostly fills a square bin best, the skyline (rect_pack.h) often packs
// a set of similar sprites into the least height. So the default tries them all and
// keeps the best:
//   pow2  - the smallest power-of-two page (by area; of equal areas the squarer, then
//           the wider) that some rule fills; of the rules that fill it, the one whose
//           boxes span the least area, so the picture's empty part is one block;
//   tight - every rule in the smallest power-of-two page that fits and in pages of
//           other widths (around the square root of the boxes' area up to the limit,
//           the height open up to the limit); the placement whose boxes span the least
//           area wins, and the page is cropped to it;
//   fixed - the given size, the placement that spans the least area.
// PackerKind::skyline keeps the skyline rules alone. Ties go to the first page and rule
// in the order above, so the result depends on the sizes alone, although the rules are
// tried side by side on the machine's cores.
//
// Every box already holds its trailing padding (packer.h), so a page of W x H pixels is
// a bin of (W + padding) x (H + padding).
#pragma once

#include "tools/atlastool/packer.h"
#include "tools/atlastool/rect_pack.h"

#include <optional>
#include <span>
#include <vector>

namespace atlastool {

struct PageLimits {
    SizeMode mode = SizeMode::pow2;
    int width = 0, height = 0;  // the largest page (pow2, tight) or the page (fixed)
    int padding = 0;
};

struct Placement {
    std::vector<RectPos> positions;  // per box
    int width = 0, height = 0;       // the page: a power of two, the crop, or fixed
};

// Whether some rule places every box in a page of `limits`' largest size. Stops at the
// first rule that does.
bool fits_page(std::span<const RectSize> sizes, const PageLimits& limits, PackerKind kind);

// The best placement as above, or nothing when no rule fits the boxes into the limits.
std::optional<Placement> choose_placement(std::span<const RectSize> sizes, const PageLimits& limits,
                                          PackerKind kind);

}  // namespace atlastool
