// Glyph layout: where each glyph of a line of text goes when a group of an atlas is a
// font. TAtlImage::DrawText and TextWidth lay text out through it, and so can a game
// that draws the glyphs with a renderer of its own: it then places every glyph exactly
// where DrawText would.
//
// The rules, for a group whose frame c - 32 is the glyph of code c:
//   - code 10 returns the pen to the start x and moves it down by the line height, the
//     height of frame 0's entry (0 when frame 0 cannot be drawn);
//   - a code whose frame is outside the frame list, or whose entry is outside the
//     atlas's size arrays (TAtl::HasEntrySize), is skipped: no glyph, no advance, no gap;
//   - every other glyph is placed at the pen, less (cell width - charWidth) / 2 (halved
//     as integers, in 64 bits) when the layout is proportional (fixed == 0); then the
//     pen moves by the cell width (fixed != 0) or the charWidth (fixed == 0), plus gap.
// The pen is kept in 32-bit floats and moved by one float addition per glyph, so that
// every caller rounds alike.
//
// Nothing here allocates; the visitor is called once per placed glyph, in text order.
#pragma once

#include "atlimage/atl.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace atlas {

inline constexpr char16_t glyph_line_break = 10;
inline constexpr std::int32_t first_glyph_code = 32;

// Entry index of frame `frame` of `frames`, or -1 when there is no such frame or its
// entry is outside the atlas's size arrays.
inline std::int32_t frame_entry(const TAtl& atl, const FrameList& frames, std::int64_t frame) {
    if (frame < 0 || frame >= static_cast<std::int64_t>(frames.size())) return -1;
    const std::int32_t entry = frames[static_cast<std::size_t>(frame)];
    return atl.HasEntrySize(entry) ? entry : -1;
}

// Height of frame 0's entry: the line height of a font; 0 when frame 0 cannot be drawn.
inline std::int32_t glyph_line_height(const TAtl& atl, const FrameList& frames) {
    const std::int32_t entry = frame_entry(atl, frames, 0);
    return entry < 0 ? 0 : atl.heights[static_cast<std::size_t>(entry)];
}

struct PlacedGlyph {
    std::int32_t entry;    // a valid index into the atlas's size arrays
    float x, y;            // the point to draw the entry at (DrawEntry's x and y)
    std::int32_t width;    // the entry's cell size in pixels
    std::int32_t height;
    std::int32_t advance;  // what the pen moved by after it, less the gap
    std::size_t line;      // 0 for the first line, + 1 after every code 10
};

// Lays out `text` from the pen position (x, y) and calls `visit(const PlacedGlyph&)` for
// each glyph placed.
template <class Visitor>
void for_each_glyph(const TAtl& atl, const FrameList& frames, std::u16string_view text, float x, float y, float gap,
                    std::int32_t fixed, Visitor&& visit) {
    const auto line_height = static_cast<float>(glyph_line_height(atl, frames));
    float pen_x = x;
    float pen_y = y;
    std::size_t line = 0;
    for (const char16_t c : text) {
        if (c == glyph_line_break) {
            pen_x = x;
            pen_y += line_height;
            ++line;
            continue;
        }
        const std::int32_t entry = frame_entry(atl, frames, static_cast<std::int64_t>(c) - first_glyph_code);
        if (entry < 0) continue;
        const auto e = static_cast<std::size_t>(entry);
        const std::int32_t width = atl.widths[e];
        const std::int32_t char_width = atl.charWidths[e];
        // The cell sits so that its middle charW pixels start at the pen; the difference
        // is taken in 64 bits so that crafted sizes cannot overflow.
        const float shift = fixed != 0 ? 0.0f : static_cast<float>((static_cast<std::int64_t>(width) - char_width) / 2);
        const std::int32_t advance = fixed != 0 ? width : char_width;
        visit(PlacedGlyph{entry, pen_x - shift, pen_y, width, atl.heights[e], advance, line});
        pen_x = pen_x + (static_cast<float>(advance) + gap);
    }
}

}  // namespace atlas
