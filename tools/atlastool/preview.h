// `atlastool preview`: a picture of an atlas with every entry outlined and whatever the
// description checks find drawn where it is.
//
// The picture, drawn in memory (no window, no display):
//   - the atlas image on a checkerboard, so transparency shows, enlarged `scale` times
//     by nearest neighbour; the canvas grows to hold entries that reach outside the
//     image (up to one image size, or 64 pixels, beyond each edge);
//   - every entry the library reads outlined on its own border pixels in a colour of its
//     group, and labelled "group frame" inside its top-left corner where that fits, or
//     with the frame number alone, or not at all, in the drawing layer's built-in font;
//   - in red, 2 pixels wide, each with "line N" beside it: overlapping entries (their
//     shared pixels tinted too), entries outside the image, entries less than a pixel
//     apart, rows beyond the header's count, and a cross where an empty entry is;
//   - a legend to the right: the image size and entry count, then every group with its
//     colour, its frame count and, in red, the frames it lacks (slots that draw entry 0),
//     then the number of findings.
// The layout is returned beside the picture, so that tests compare regions of the
// picture, not whole files.
#pragma once

#include "atlimage/atl_check.h"
#include "atlimage/platform/png_loader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace atlastool {

// Colours as 0xRRGGBB.
inline constexpr std::uint32_t finding_red = 0xff2020;

struct PreviewBox {
    int x = 0, y = 0, width = 0, height = 0;  // on the preview picture
};

struct PreviewOutline {
    int line = 0;  // the description line of the entry
    std::string group;
    int frame = 0;
    PreviewBox box;
    std::uint32_t colour = 0;
    std::string label;  // what was written inside it; empty when nothing fitted
};

struct PreviewMark {
    int line = 0;
    atlas::FindingKind kind = atlas::FindingKind::text;
    PreviewBox box;  // the entry's rectangle, or the cross of an empty one
};

struct PreviewLegendRow {
    std::string group;
    int frames = 0;                  // the length of the group's frame list
    std::vector<int> missing;        // frame numbers no row fills
    PreviewBox swatch;               // filled with the group's colour
    PreviewBox row;                  // the whole row of text
    std::uint32_t colour = 0;
};

struct Preview {
    gfx::Pixmap picture;  // RGBA, opaque
    PreviewBox image;     // where the atlas image is
    std::vector<PreviewOutline> outlines;
    std::vector<PreviewMark> marks;
    std::vector<PreviewLegendRow> legend;  // groups in the order of their first row
};

// Draws the preview of a checked description over its image (`atlas_image`, the
// picture as the library shows it). `scale` from 1 up. Throws ToolError when the
// picture would exceed the largest PNG side.
Preview draw_preview(const atlas::CheckReport& report, const gfx::Pixmap& atlas_image, const std::string& title,
                     int scale);

}  // namespace atlastool
