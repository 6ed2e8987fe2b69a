// Glyph fonts from TrueType (and other FreeType) fonts.
//
// The codes asked for (32 to 126 by default, any codes from 32 to 0xFFFFF on request)
// become frames of one group, frame c - 32 for code c, so that TAtlImage::DrawText can
// write with them. Only the codes the font has get rows: entry 0 of a font atlas is an
// empty glyph (no rectangle, no advance) in no group, and every frame of the group no
// row fills holds entry 0 by the format's rule, so a code not asked for, or one the
// font lacks, draws nothing and advances by 0. A sparse range such as
// 32-126,0x410-0x44F therefore costs a row per glyph, not a row per code in between.
// Frame 0 (code 32) always has a row, a blank one with a quarter em advance when the
// space was not asked for or the font lacks it: the line height is frame 0's height.
// Glyphs without ink (the space, no-break space, ...) share one blank rectangle.
// Glyphs are white, their coverage in the alpha channel; FreeType hints and renders
// them at the pixel size.
//
// Layout of a glyph cell, for proportional placement with midHandle 0 (the cell's
// top-left corner on the point; the pen y is the top of the line):
//   - every cell is as tall as the line: the font's ascent above the baseline plus its
//     descent below, each rounded up and widened to hold every glyph, so the baseline
//     lies on the same row of every cell;
//   - charW is the glyph's advance in whole pixels;
//   - DrawText draws a cell (w - charW) / 2 pixels (truncated toward zero) left of the
//     pen, so the glyph's ink is put s + bearing pixels from the cell's left edge, where
//     s is that shift and bearing is FreeType's left side bearing. The ink then lands
//     at pen + bearing, where FreeType puts it. The cell is the narrowest that holds
//     the ink at that place: narrow glyphs get cells narrower than their advance (a
//     negative shift), glyphs that overhang their advance get wider ones.
//
// Kerning: the pairs of glyphs of the atlas that the font moves closer or apart, in
// whole pixels at the pixel size, are written as "#kern:" lines (atlimage/atl_format.h)
// that readers of the eight columns ignore. A pair's adjustment comes from the font's
// GPOS pair positioning, as HarfBuzz applies it when shaping the two characters, where
// the font has GPOS; otherwise, and for pairs GPOS leaves alone, from its 'kern' table
// through FreeType. Pairs that round to 0 pixels are left out.
//
// Uniform cells (on request): every cell gets one width W, the narrowest for which the
// rule above puts every glyph's ink inside its cell. Proportional placement
// (DrawText with fixed = 0) then writes exactly as with cells of their own widths, and
// fixed placement (fixed = 1) advances by W: monospaced text from the same atlas, each
// glyph centred on its advance within the W-wide column.
#pragma once

#include "tools/atlastool/packer.h"
#include "tools/atlastool/tool_error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace atlastool {

inline constexpr int first_glyph_code = 32;
inline constexpr int last_glyph_code = 126;
// The loader keeps frame lists up to 16 x 65536 slots whatever the description's size,
// so codes up to here always get their frames.
inline constexpr int highest_glyph_code = 0xFFFFF;

struct CodeRange {
    int first = 0;
    int last = 0;  // inclusive
};

class TooManyPixels : public ToolError {
public:
    using ToolError::ToolError;
};

struct FontOptions {
    int pixel_size = 0;
    std::string group_name;
    std::vector<CodeRange> codes{{first_glyph_code, last_glyph_code}};
    bool uniform_cells = false;
    bool kerning = true;
    // Rasterising stops with a ToolError once the glyph cells add up to more pixels
    // than this (they could not fit into the atlas), so that a large size with a large
    // range cannot fill the memory first.
    std::int64_t max_pixels = std::int64_t{4096} * 4096;
};

// Reads a --chars list: ranges "A-B" and single codes "A", separated by ",", each code
// decimal or hexadecimal with "0x" ("32-126,160-255,0x400-0x45F"). Codes run from 32
// (code 10 breaks lines and the codes below 32 have no frame) to highest_glyph_code. Throws
// ToolError saying what is wrong.
std::vector<CodeRange> parse_code_ranges(std::string_view text);

// What rasterise_font made, for the tool's report.
struct FontSummary {
    int asked = 0;         // codes asked for
    int glyphs = 0;        // codes asked for that the font has a glyph for
    int missing = 0;       // codes asked for that the font lacks
    int highest_code = 0;  // the highest code asked for
    int cell_width = 0;    // with uniform cells: the one cell width
    int line_height = 0;
};

struct KerningPair {
    char32_t first = 0;
    char32_t second = 0;
    int adjust = 0;  // whole pixels, never 0, within +-atlas::format::max_kerning
    bool operator==(const KerningPair&) const = default;
};

// A rasterised font: `group`'s frames are the glyphs in ascending code order, frame k
// the glyph of codes[k] (not yet numbered c - 32: pack_font does that). codes[0] is 32;
// the font group has codes.back() - 31 frames.
struct FontGlyphs {
    Group group;
    std::vector<int> codes;
    std::vector<KerningPair> kerning;  // by first, then second code
    FontSummary summary;
};

// Rasterises the codes of `options` of the font at `path` into the group
// `options.group_name`, with its kerning pairs unless options.kerning is off. Throws
// ToolError naming the file when FreeType cannot read it or cannot set the size, and
// TooManyPixels when the glyphs exceed options.max_pixels.
FontGlyphs rasterise_font(const std::string& path, const FontOptions& options);

// Packs the glyphs into one atlas as a font: entry 0 the empty glyph in no group, then
// the glyphs as frames c - 32, named GROUP_<frame>. Throws what pack_groups throws.
PackedAtlas pack_font(const FontGlyphs& font, const PackOptions& options);

// The description of a packed font, its kerning lines after the rows.
std::string format_font_description(const PackedAtlas& atlas, const FontGlyphs& font, std::string_view file_name);

// The narrowest cell width for a glyph of `ink_width` pixels whose ink starts
// `bearing` pixels right of the pen and whose advance is `advance`: the width w for
// which the shift s = (w - advance) / 2 (truncated toward zero) puts the ink inside
// the cell, at column bearing + s.
int glyph_cell_width(int ink_width, int bearing, int advance);

// Ink of a glyph relative to the pen, as glyph_cell_width takes it.
struct GlyphInk {
    int ink_width = 0;
    int bearing = 0;
    int advance = 0;
};

// The narrowest width that holds every glyph's ink where proportional placement puts
// it (glyph_cell_width for all of them at once).
int uniform_cell_width(const std::vector<GlyphInk>& glyphs);

}  // namespace atlastool
