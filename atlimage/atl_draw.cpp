// TAtl's entry draws. Every one makes the entry's gfx::Region on the renderer it draws
// on (the atlas texture there, the entry's texture coordinates and tight shape, where a
// trimmed entry's pixels lie in its whole picture) and hands it to the renderer's one
// draw path (renderer.h): under the drawing state with a handle, or with a Transform.
//
// The drawing-state form on the default renderer also points frame 0 of the atlas image
// at the entry and sets the image's handle before it draws, as code that draws the image
// itself afterwards expects; it is the per-particle path of the benchmark, so its region
// is made inline and drawn by the renderer's inline region draw (region_draw.h).
#include "atlimage/atl.h"

#include "atlimage/platform/graphics.h"
#include "platform/region_draw.h"

namespace atlas {
namespace {

// Entry `e` as a region of the atlas texture that `whole` (frame 0 on some renderer)
// shows, with its tight shape and its place in its whole picture; its pivot is left at
// (0, 0). Inline: every entry draw makes one.
[[gnu::always_inline]] inline gfx::Region region_of(const TAtl& atl, const gfx::TImageFrame& whole, std::size_t e) {
    gfx::Region region;
    region.texture = whole.texture;
    region.u0 = atl.u0[e];
    region.v0 = atl.v0[e];
    region.u1 = atl.u1[e];
    region.v1 = atl.v1[e];
    region.shape = e < atl.shapes.size() ? &atl.shapes[e] : nullptr;
    region.premultiplied = whole.premultiplied;
    region.whole_width = static_cast<float>(atl.widths[e]);
    region.whole_height = static_cast<float>(atl.heights[e]);
    region.width = region.whole_width;
    region.height = region.whole_height;
    if (!atl.extraIndex.empty() && e < atl.extraIndex.size() && atl.extraIndex[e] >= 0) {
        const TAtl::EntryExtras& extra = atl.extras[static_cast<std::size_t>(atl.extraIndex[e])];
        if (extra.fields.src) {
            region.x = extra.placedX;
            region.y = extra.placedY;
            region.width = extra.placedW;
            region.height = extra.placedH;
        }
    }
    return region;
}

// The point of entry `e` that Transform::Pivot::entry puts on the draw's position: its
// own pivot when its row gives one, else its centre.
void set_entry_pivot(const TAtl& atl, std::int32_t entry, gfx::Region& region) {
    if (const format::Fields* fields = atl.EntryFields(entry); fields != nullptr && fields->pivot) {
        region.pivot_x = fields->pivot->x;
        region.pivot_y = fields->pivot->y;
        return;
    }
    region.pivot_x = 0.5f * region.whole_width;
    region.pivot_y = 0.5f * region.whole_height;
}

}  // namespace

gfx::Region TAtl::EntryRegion(gfx::Renderer& renderer, std::int32_t entry) const {
    if (!image || !HasEntry(entry)) return {};
    const gfx::TImageFrame* whole = image->frame(0, renderer);
    if (whole == nullptr) return {};
    gfx::Region region = region_of(*this, *whole, static_cast<std::size_t>(entry));
    set_entry_pivot(*this, entry, region);
    return region;
}

TAtl::Rect TAtl::EntryPlacement(std::int32_t entry) const {
    if (!HasEntry(entry)) return {};
    gfx::TGLImageFrame none;
    const gfx::Region region = region_of(*this, none, static_cast<std::size_t>(entry));
    return {region.x, region.y, region.width, region.height};
}

void TAtl::DrawEntry(float x, float y, std::int32_t entry, float handleX, float handleY) {
    if (!image || !HasEntry(entry)) return;
    gfx::Renderer& renderer = gfx::default_renderer();
    gfx::TImageFrame* frame = image->frame(0, renderer);
    if (frame == nullptr) return;
    // Read from the arrays once: frame 0 and the handle are set from the region.
    const gfx::Region region = region_of(*this, *frame, static_cast<std::size_t>(entry));
    image->set_handle(handleX - region.x, handleY - region.y);  // in the frame's own pixels
    switch (renderer.frame_kind()) {  // the kind of every frame made on the renderer
    case gfx::FrameKind::opengl: {
        auto& gl = static_cast<gfx::TGLImageFrame&>(*frame);
        gl.left = region.u0;
        gl.top = region.v0;
        gl.right = region.u1;
        gl.bottom = region.v1;
        break;
    }
    case gfx::FrameKind::sdl_renderer:
        static_cast<gfx::TSdlImageFrame&>(*frame).set_tex_coords(region.u0, region.v0, region.u1, region.v1);
        break;
    default:
        return;
    }
    frame->set_shape(region.shape);
    // What draw_image_rect(*image, ...) draws with frame 0 and the handle just set, without
    // looking either up again or checking the shape just tied to the frame.
    gfx::detail::RegionDraw::draw(renderer, region, x, y, handleX, handleY);
}

void TAtl::DrawEntry(gfx::Renderer& renderer, float x, float y, std::int32_t entry, float handleX,
                     float handleY) const {
    if (!image || !HasEntry(entry)) return;
    const gfx::TImageFrame* whole = image->frame(0, renderer);
    if (whole == nullptr) return;
    renderer.draw_region(region_of(*this, *whole, static_cast<std::size_t>(entry)), x, y, handleX, handleY);
}

void TAtl::DrawEntry(std::int32_t entry, const gfx::Transform& transform) const {
    DrawEntry(gfx::default_renderer(), entry, transform);
}

void TAtl::DrawEntry(gfx::Renderer& renderer, std::int32_t entry, const gfx::Transform& transform) const {
    if (!image || !HasEntry(entry)) return;
    const gfx::TImageFrame* whole = image->frame(0, renderer);
    if (whole == nullptr) return;
    gfx::Region region = region_of(*this, *whole, static_cast<std::size_t>(entry));
    if (transform.pivot == gfx::Transform::Pivot::entry) set_entry_pivot(*this, entry, region);
    renderer.draw(region, transform);
}

}  // namespace atlas
