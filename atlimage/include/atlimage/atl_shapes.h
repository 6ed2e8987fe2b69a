// Tight shapes of atlas entries, from the atlas image's pixels.
//
// For every entry of a loaded atlas, the shape (gfx::FrameShape: trimmed rectangle,
// eight-direction polygon, or nothing to draw) of the texels of the atlas image that
// the entry's texture rectangle shows, under the image's filtering. TAtl::Load fills
// TAtl::shapes with it and DrawEntry hands the entry's shape to the frame it draws.
//
// The work is bounded whatever a description claims: entries are scanned only inside
// the picture (an entry reaching outside it keeps its whole rectangle), and once the
// texels scanned for one atlas add up to four times the picture plus a million, the
// remaining entries keep their whole rectangles too. Entries of a real atlas do not
// overlap, so they never come near that bound.
#pragma once

#include "atlimage/platform/frame_shape.h"

#include <cstddef>
#include <vector>

namespace atlas {

class TAtl;

// Shapes of entries 0 to `entries` - 1 of `atl` (at most those TAtl::HasEntry accepts),
// whose image must be loaded; empty when it is not.
std::vector<gfx::FrameShape> entry_shapes(const TAtl& atl, std::size_t entries);

}  // namespace atlas
