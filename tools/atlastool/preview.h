// `atlastool preview`: a picture of an atlas with every entry outlined and whatever the
// description checks find drawn where it is.
//
// The picture, drawn in memory (no window, no display):
//   - the atlas image on a checkerboard, so transparency shows, enlarged `scale` times
//     by nearest neighbour; the checkerboard is dark when the visible pixels are mostly
//     light (white glyphs, say) and light otherwise, so the art always stands out; the
//     canvas grows to hold entries that reach outside the image (up to one image size,
//     or 64 pixels, beyond each edge);
//   - every entry the library reads outlined on its own border pixels in a colour of its
//     group. Sprites are labelled "group frame", or with the frame number alone, inside
//     their top-left corner where that fits, else not at all. Glyphs of a font group
//     are labelled with their character (U+XXXX for one the label font cannot show, or
//     that has no ink, such as the space): inside the cell at the corner with the least
//     ink, shrunk down to 8 pixels if need be; else beside the cell on free ground; else
//     in a column between the image and the legend, with a leader line to the cell;
//   - in red, 2 pixels wide, each with "line N" placed the same way: overlapping entries
//     (both partners outlined, their shared pixels tinted), entries outside the image,
//     entries less than a pixel apart, rows beyond the header's count, and a cross where
//     an empty entry is;
//   - a legend to the right: the image size and entry count; every group with its
//     colour, its frame count and, in red, the frames it lacks (slots that draw entry
//     0, unless entry 0 is an empty glyph, which draws nothing); for a font, a line of
//     sample text written with its own glyphs, twice when it has kerning pairs (without,
//     then with them); then every finding's message with its line. Many groups flow
//     into columns, no taller than the art (or 480 pixels) and about as wide as tall,
//     down each column, then across.
// No label overprints another label, the legend or (beside a cell) another entry.
// A group is a font when entry 0 is an empty glyph of its name in no group (as
// `atlastool font` writes), when kerning lines name it, or when it has at least 95
// frames all of one height.
// The stages are in preview_layout.h. The layout is returned beside the picture, so
// that tests compare regions of the picture, not whole files.
#pragma once

#include "atlimage/atl_check.h"
#include "atlimage/atl_format.h"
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

struct PreviewLabel {
    std::string text;  // UTF-8
    PreviewBox box;    // where it is written, its shadow included
    bool leader = false;  // written away from its entry, with a line to it
};

struct PreviewOutline {
    int line = 0;  // the description line of the entry
    std::string group;
    int frame = 0;
    PreviewBox box;
    std::uint32_t colour = 0;
    std::string label;  // what was written for it; empty when nothing fitted
    PreviewBox label_box;
    bool glyph = false;  // an entry of a font group, labelled with its character
};

struct PreviewMark {
    int line = 0;
    atlas::FindingKind kind = atlas::FindingKind::text;
    PreviewBox box;  // the entry's rectangle, or the cross of an empty one
    int other_line = 0;  // overlap: the partner's line, outlined too
    PreviewBox other;
    PreviewBox label_box;  // where "line N" is written; empty when it found no place
};

struct PreviewLegendRow {
    std::string group;
    int frames = 0;                  // the length of the group's frame list
    std::vector<int> missing;        // frame numbers no row fills
    PreviewBox swatch;               // filled with the group's colour
    PreviewBox row;                  // the whole row of text
    std::uint32_t colour = 0;
    bool font = false;
};

struct PreviewFinding {
    int line = 0;
    std::string text;        // "line N: message"
    std::vector<PreviewBox> rows;  // the legend lines it takes
};

struct Preview {
    gfx::Pixmap picture;  // RGBA, opaque
    PreviewBox image;     // where the atlas image is
    std::vector<PreviewOutline> outlines;
    std::vector<PreviewMark> marks;
    std::vector<PreviewLegendRow> legend;  // groups in the order of their first row
    std::vector<PreviewFinding> findings;  // in the legend, in the report's order
    std::vector<PreviewLabel> labels;      // every label written on the art
    bool dark_background = false;
    PreviewBox legend_area;                // where the legend is written
};

// What the preview needs beyond the checks to write sample text with a font group.
struct PreviewKerning {
    std::string group;
    char32_t first = 0, second = 0;
    int adjust = 0;
};
struct PreviewExtras {
    const atlas::Description* description = nullptr;  // charW and frame lists
    std::vector<PreviewKerning> kerning;
};

// Draws the preview of a checked description over its image (`atlas_image`, the
// picture as the library shows it). `scale` from 1 up. Throws ToolError when the
// picture would exceed the largest PNG side.
Preview draw_preview(const atlas::CheckReport& report, const gfx::Pixmap& atlas_image, const std::string& title,
                     int scale, const PreviewExtras& extras = {});

}  // namespace atlastool
