// The per-draw path of a texture region (renderer.h), inline: Renderer::draw_region is
// this, and the atlas's entry draws compile it into their own bodies, so that a sprite
// costs no call into the back-end rather than a chain of calls that pass its region
// through memory.
#pragma once

#include "atlimage/platform/renderer.h"
#include "platform/draw_list_builder.h"
#include "platform/frame_vertices.h"

namespace gfx::detail {

// A vertex colour for a premultiplied texture: its colour times its alpha too, so that
// a faded sprite fades its colour with its coverage.
inline VertexTransform premultiplied_colour(VertexTransform t) {
    for (int c = 0; c < 3; ++c) t.rgba[c] = static_cast<std::uint8_t>((t.rgba[c] * t.rgba[3] + 127) / 255);
    return t;
}

struct RegionDraw {
    // Renderer::draw_region(region, x, y, handle_x, handle_y): nothing when the renderer
    // is not open. The vertices are written straight into the draw list's arrays.
    [[gnu::always_inline]] static void draw(Renderer& r, const Region& region, float x, float y, float handle_x,
                                            float handle_y) {
        if (!r.is_open()) return;
        // The handle in the rectangle's own pixels (a trimmed region lies inside its picture).
        const float hx = handle_x - region.x, hy = handle_y - region.y;
        // One branch for the rare draws (a premultiplied texture, or the first straight
        // one after such), whose code stays out of the entry draws this is compiled into.
        if (region.premultiplied || r.premultiplied_now_) [[unlikely]] {
            r.emit_region(r.suited_to_texture(r.transform_, region.premultiplied), region, x, y, -hx, -hy,
                          region.width - hx, region.height - hy);
            return;
        }
        DrawListBuilder::Slot at = r.list_->slot();
        const int count = region_vertices(r.transform_, region, r.frame_kind_,
                                          {x, y, -hx, -hy, region.width - hx, region.height - hy}, r.geometry_,
                                          r.tight_blend_, at);
        if (count != 0 && region.texture != 0) r.list_->commit(region.texture, at, count);
    }
};

}  // namespace gfx::detail
