// The picture of a one-page atlas as `pack --watch` keeps it between packs: the
// pictures drawn at their places, the page as written (bled, premultiplied when asked),
// and its PNG in bands of rows (gfx::PngBandEncoder). When a pack keeps the layout,
// only the boxes whose texels changed are drawn again, only the texels those can reach
// are bled again (BledPage), and only the bands of rows that changed are compressed
// again; the page is the same as drawing it whole from the same entries.
#pragma once

#include "tools/atlastool/packer.h"
#include "tools/atlastool/page_drawing.h"

#include "atlimage/platform/png_writer.h"

#include <cstdint>
#include <vector>

namespace atlastool {

// Draws the whole picture of `atlas` (its entries placed, its picture of the right size
// but not drawn: PackOptions::draw false) from the frames of `groups`, as the packer
// draws it; bled when options.bleed, not premultiplied.
void draw_page(PackedAtlas& atlas, const std::vector<Group>& groups, const PackOptions& options);

class WatchedPage {
public:
    WatchedPage();
    ~WatchedPage();

    // The PNG bytes of the page of `atlas` (entries placed, picture not drawn) from the
    // frames of `groups`, premultiplied when options.premultiply. Throws ToolError when
    // the PNG cannot be encoded.
    std::vector<std::uint8_t> draw(const PackedAtlas& atlas, const std::vector<Group>& groups,
                                   const PackOptions& options);

    // The page as written last.
    const gfx::Pixmap& page() const { return page_; }

private:
    gfx::Pixmap drawn_;  // before bleeding
    gfx::Pixmap page_;   // as written
    BledPage bled_;
    gfx::PngBandEncoder png_;
    std::vector<PixelBox> areas_;  // the boxes drawn, in row order of their top-left
    bool bleed_ = false, premultiply_ = false;
    int extrude_ = 0;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace atlastool
