#include "atlimage/atl_shapes.h"

#include "atlimage/atl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace atlas {

std::vector<gfx::FrameShape> entry_shapes(const TAtl& atl, std::size_t entries) {
    std::vector<gfx::FrameShape> shapes;
    if (!atl.image) return shapes;
    const gfx::Pixmap& picture = atl.image->picture();
    const bool filtered = (atl.image->flags() & gfx::image_filtered) != 0;
    // The stored coordinates are pixel edges over powers of two, so multiplying back
    // gives the description's edges (exactly, for whole pixels).
    const double texture_width = TAtl::NextPow2(picture.width);
    const double texture_height = TAtl::NextPow2(picture.height);
    entries = std::min(entries, atl.EntryCount());
    // Entries after the last one with an area keep no shape (they draw their whole, empty
    // rectangle), so rows of nothing cost no shape memory.
    while (entries > 0 && !(atl.u1[entries - 1] > atl.u0[entries - 1] && atl.v1[entries - 1] > atl.v0[entries - 1]))
        --entries;
    std::int64_t budget = 4 * static_cast<std::int64_t>(picture.width) * picture.height + (1 << 20);
    shapes.resize(entries);
    for (std::size_t e = 0; e < entries; ++e) {
        const double x = atl.u0[e] * texture_width;
        const double y = atl.v0[e] * texture_height;
        const double w = (static_cast<double>(atl.u1[e]) - atl.u0[e]) * texture_width;
        const double h = (static_cast<double>(atl.v1[e]) - atl.v0[e]) * texture_height;
        // The texels compute_frame_shape reads; an entry outside the picture reads none.
        const bool inside = x >= 0.0 && y >= 0.0 && w > 0.0 && h > 0.0 && x + w <= picture.width && y + h <= picture.height;
        if (!inside) continue;
        // Counted with the border of one texel that filtering reads too.
        const auto texels =
            static_cast<std::int64_t>((std::ceil(x + w) - std::floor(x) + 2) * (std::ceil(y + h) - std::floor(y) + 2));
        if (texels > budget) continue;
        budget -= texels;
        shapes[e] = gfx::compute_frame_shape(picture, x, y, w, h, filtered);
    }
    return shapes;
}

}  // namespace atlas
