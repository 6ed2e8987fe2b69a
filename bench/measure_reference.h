// The reference frame: the floor the atlas path is measured against.
//
// A snapshot of the live particles, taken once, as the quads the atlas path would
// hand to TAtl::DrawEntry (position, rotation, alpha, scale, the entry's texture
// coordinates, size, centre handle and tight shape), drawn straight through the
// drawing layer with the atlas texture: no particle updates, no atlas-image lookups.
//
// Guaranteed: on the same geometry setting, reference_frame draws the polygons that
// TPart::DrawAll draws on the atlas path (singleSurface 1) for the particles of the
// snapshot, in the same order, followed by the benchmark frame's six status lines,
// between a clear and a present. It works on either kind of image frame (OpenGL or
// SDL renderer). It overwrites the texture coordinates and shape of frame 0 of the
// image it is given, and leaves its handle at the last quad's.
#pragma once

#include "atlimage/atl.h"
#include "atlimage/platform/image.h"
#include "bench/display.h"

#include <vector>

namespace bench::measure {

// One quad of the reference frame: what DrawEntry would draw for a particle.
struct ReferenceQuad {
    float x, y, rotation, alpha, scale;
    float u0, v0, u1, v1;
    float width, height, handleX, handleY;
    const gfx::FrameShape* shape;  // the entry's, as DrawEntry hands it on
};

// The live particles that the atlas path would draw, oldest first, as quads of
// `atlas` (the atlas of TPart::atlasImages); particles without an atlas image or frame
// are left out, as the atlas path draws nothing for them. Valid while `atlas` lives.
std::vector<ReferenceQuad> snapshot_quads(const atlas::TAtl& atlas);

// One reference frame: clear, every quad through `image` (the atlas texture), the six
// status lines of the benchmark frame for `switches`, present without waiting.
void reference_frame(gfx::TImage& image, const std::vector<ReferenceQuad>& quads,
                     const bench::DisplaySwitches& switches);

}  // namespace bench::measure
