/*
 * Resolves particles to plain quads once, then redraws those quads as a complete frame as often as
 * asked. snapshot_quads does the sprite and frame lookups up front, so reference_frame only sets
 * drawing state, points one shared image at each quad's part of the texture and draws.
 */
#include "bench/measure_reference.h"

#include "bench/dinfo.h"
#include "bench/frame_rate.h"
#include "bench/particles.h"
#include "atlimage/platform/graphics.h"

#include <string>

namespace bench::measure {

std::vector<ReferenceQuad> snapshot_quads(const atlas::TAtl& atlas) {
    std::vector<ReferenceQuad> quads;
    for (const TPart& p : TPart::particles) {
        const auto& image = TPart::atlasImages[static_cast<std::size_t>(p.sprite)];
        // lastFrame is inclusive: when it is 3, frame 3 is kept and frame 4 is skipped before it
        // can index the frames table.
        if (!image || p.frame > image->lastFrame) continue;
        // The sprite's own table turns its frame number into e, the index that the atlas's
        // parallel arrays share.
        const auto e = static_cast<std::size_t>((*image->frames)[static_cast<std::size_t>(p.frame)]);
        // The shape is held by address, so resizing atlas.shapes after the snapshot would leave it
        // dangling; an entry past its end gets null.
        quads.push_back({p.x, p.y, p.rotation, p.alpha, p.scale, atlas.u0[e], atlas.v0[e], atlas.u1[e], atlas.v1[e],
                         static_cast<float>(atlas.widths[e]), static_cast<float>(atlas.heights[e]),
                         static_cast<float>(atlas.widths[e] / 2), static_cast<float>(atlas.heights[e] / 2),
                         e < atlas.shapes.size() ? &atlas.shapes[e] : nullptr});
    }
    return quads;
}

// The reference frame: clear, the particles' shapes straight through the drawing layer, the same
// six status lines, present.
void reference_frame(gfx::TImage& image, const std::vector<ReferenceQuad>& quads,
                     const bench::DisplaySwitches& switches) {
    gfx::clear_screen();
    for (const ReferenceQuad& q : quads) {
        gfx::set_alpha(q.alpha);
        gfx::set_transform(q.rotation, q.scale, q.scale);
        image.set_handle(q.handleX, q.handleY);
        // Every quad reuses frame 0, so coordinates and shape are replaced before each draw, or
        // the previous quad's would apply.
        gfx::TImageFrame* frame = image.frame(0);
        if (frame == nullptr) continue;
        // The static_casts check nothing themselves; the frame's kind decides which one is valid.
        if (frame->kind() == gfx::FrameKind::opengl) {
            auto* gl = static_cast<gfx::TGLImageFrame*>(frame);
            gl->left = q.u0;
            gl->top = q.v0;
            gl->right = q.u1;
            gl->bottom = q.v1;
        } else {
            static_cast<gfx::TSdlImageFrame*>(frame)->set_tex_coords(q.u0, q.v0, q.u1, q.v1);
        }
        frame->set_shape(q.shape);
        gfx::draw_image_rect(image, q.x, q.y, q.width, q.height, 0);
    }
    const std::int32_t fps = bench::FRR::CountFrame();
    bench::dinfo::AddLine("FPS:  " + std::to_string(fps));
    bench::dinfo::AddLine("PART: " + std::to_string(quads.size()));
    bench::dinfo::AddLine("[S]ingle Surface: " + std::to_string(TPart::singleSurface));
    bench::dinfo::AddLine("[F]ullscreen: " + std::to_string(switches.fullScreen));
    bench::dinfo::AddLine("[D]irectX: " + std::to_string(switches.directX));
    bench::dinfo::AddLine("[V]wait: " + std::to_string(switches.vWait));
    bench::dinfo::DrawLines();
    gfx::present(false);
}

}  // namespace bench::measure
