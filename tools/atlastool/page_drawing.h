// Drawing the pictures of a page: copying a crop with its extrusion, and bleeding, over
// the whole page or again over a part of it.
//
// Bleeding gives every texel of alpha 0 the colour of its nearest texel with alpha
// above 0, nearest in steps to any of the eight neighbours (alpha stays 0), so that
// linear filtering at a sprite's edge blends towards the sprite's own colours, never
// towards black. Of several visible texels equally near, the first in row order gives
// its colour. That rule looks only as far as the nearest visible texel, so a part of
// the page bled again from its own neighbourhood gets the very colours bleeding the
// whole page would give (rebleed).
#pragma once

#include "atlimage/platform/png_loader.h"

#include <cstdint>
#include <vector>

namespace atlastool {

// A rectangle of texels.
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelBox&) const = default;
};

// A blank picture has its size and no texels stored (rgba empty): every texel reads as
// transparent black. A frame with nothing visible is kept so, whatever size its source
// claims, as a size costs no memory. No side of a blank picture exceeds gfx::max_png_side.
bool is_blank(const gfx::Pixmap& picture);

// The texels of row `y` of `picture` from column `x` on, 4 bytes each; a blank
// picture's are zeros.
const std::uint8_t* row_from(const gfx::Pixmap& picture, int x, int y);

// Copies `crop` of `source` to `target` with its top-left at (left, top), and around it
// `extrude` rings of the crop's edge texels (corners take the corner texel). The crop
// and its rings must lie within both pictures.
void copy_with_extrusion(const gfx::Pixmap& source, const PixelBox& crop, gfx::Pixmap& target, int left, int top,
                         int extrude);

// Bleeds the whole of `image` as above. A picture without any visible texel is left as
// it is.
void bleed_transparent_texels(gfx::Pixmap& image);

// A page bled as above that can be bled again where its pictures changed.
class BledPage {
public:
    // Bleeds `drawn` (the page before bleeding) into `bled`, all of it, and keeps how
    // far each texel is from a visible one.
    void bleed_all(const gfx::Pixmap& drawn, gfx::Pixmap& bled);

    // After the texels of `changed` boxes of `drawn` changed (`drawn` as it is now, the
    // same size as at bleed_all), makes `bled` what bleeding `drawn` whole gives by
    // bleeding only the texels the changes can reach. Returns the boxes of `bled` that
    // were written.
    std::vector<PixelBox> rebleed(const gfx::Pixmap& drawn, gfx::Pixmap& bled, const std::vector<PixelBox>& changed);

private:
    // A part of the page bled on its own: where it stands, its texels and distances.
    struct Window {
        PixelBox at;
        gfx::Pixmap pixels;
        std::vector<std::uint16_t> distance;
    };
    int reach_of(const PixelBox& changed) const;
    Window bleed_around(const gfx::Pixmap& drawn, const PixelBox& box, int margin) const;

    int width_ = 0, height_ = 0;
    std::vector<std::uint16_t> distance_;  // per texel, steps to the nearest visible texel
};

}  // namespace atlastool
