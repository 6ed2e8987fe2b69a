// Glyph fonts from TrueType (and other FreeType) fonts.
//
// The printable codes 32 to 126 become frames 0 to 94 of one group, frame c - 32 for
// code c, so that TAtlImage::DrawText can write with them. Glyphs are white, their
// coverage in the alpha channel; FreeType hints and renders them at the pixel size.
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
// Kerning is not applied: DrawText advances by charW alone.
#pragma once

#include "tools/atlastool/packer.h"

#include <string>

namespace atlastool {

inline constexpr int first_glyph_code = 32;
inline constexpr int last_glyph_code = 126;

// Rasterises codes 32 to 126 of the font at `path`, `pixel_size` pixels per em, into
// the group `group_name`. Throws ToolError naming the file when FreeType cannot read
// it or cannot set the size.
Group rasterise_font(const std::string& path, int pixel_size, const std::string& group_name);

// The narrowest cell width for a glyph of `ink_width` pixels whose ink starts
// `bearing` pixels right of the pen and whose advance is `advance`: the width w for
// which the shift s = (w - advance) / 2 (truncated toward zero) puts the ink inside
// the cell, at column bearing + s.
int glyph_cell_width(int ink_width, int bearing, int advance);

}  // namespace atlastool
