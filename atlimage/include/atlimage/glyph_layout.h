// Glyph layout of the atlas library's fonts: a group of an atlas whose frame c - 32 is
// the glyph of code c. TAtlImage::DrawText and TextWidth lay text out through it, and so
// can a game that draws the glyphs with a renderer of its own: it then places every
// glyph exactly where DrawText would. The layout itself is the drawing layer's
// (atlimage/platform/text_layout.h); here is the glyph source an atlas gives it:
//   - the line height is the height of frame 0's entry (0 when frame 0 cannot be drawn);
//   - a code whose frame is outside the frame list, or whose entry is outside the
//     atlas's size arrays (TAtl::HasEntrySize), has no glyph;
//   - a glyph's width and height are its entry's, its char width the entry's charW;
//   - kerning comes from the font's "#kern:" lines (atl_format.h), when given.
// Malformed UTF-8 draws as U+FFFD when the font has it, else as "?".
#pragma once

#include "atlimage/atl.h"
#include "atlimage/atl_format.h"
#include "atlimage/platform/text_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace atlas {

inline constexpr std::int32_t first_glyph_code = 32;  // the code of a font's frame 0 (a blank)
using gfx::glyph_line_break;
using gfx::replacement_code;
using gfx::Utf16Units;
using gfx::Utf32Codes;
using gfx::Utf8Codes;
using gfx::PlacedGlyph;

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

// True when the font has a glyph of its own for code `c`: a frame whose entry is not an
// unfilled slot's (entry 0 when entry 0 is an empty glyph, as font atlases write it).
inline bool font_has(const TAtl& atl, const FrameList& frames, char32_t c) {
    const std::int32_t entry = frame_entry(atl, frames, static_cast<std::int64_t>(c) - first_glyph_code);
    return entry > 0 || (entry == 0 && atl.widths[0] > 0 && atl.heights[0] > 0);
}

// The code malformed UTF-8 draws as in `frames`: U+FFFD when the font has it, else "?".
inline char32_t replacement_for(const TAtl& atl, const FrameList& frames) {
    return font_has(atl, frames, replacement_code) ? replacement_code : U'?';
}

// ---- laying out --------------------------------------------------------------------------

// How text is laid out: the arguments DrawText and TextWidth take.
struct TextStyle {
    float gap = 0.0f;        // pixels added after every glyph
    std::int32_t fixed = 0;  // non-zero: advance by the cell width, else by charW
    const KerningTable* kerning = nullptr;  // the font's pairs; null for none
    float wrap_width = 0.0f;                // 0: no wrapping
};

// The glyphs of the group `frames` of `atl` as a glyph source (text_layout.h); a glyph's
// id is its entry.
class AtlasGlyphs {
public:
    // Reads `atl`, `frames` and `kerning` (null: none), which must outlive this source.
    AtlasGlyphs(const TAtl& atl, const FrameList& frames, const KerningTable* kerning = nullptr)
        : atl_(atl), frames_(frames), kerning_(kerning) {}
    // The glyph of code `c` into `out`; false when the group has no drawable frame for it.
    bool glyph(char32_t c, gfx::GlyphMetrics& out) const {
        const std::int32_t entry = frame_entry(atl_, frames_, static_cast<std::int64_t>(c) - first_glyph_code);
        if (entry < 0) return false;
        const auto e = static_cast<std::size_t>(entry);
        out = {entry, atl_.widths[e], atl_.heights[e], atl_.charWidths[e]};
        return true;
    }
    // The height of frame 0's entry; 0 when it cannot be drawn.
    std::int32_t line_height() const { return glyph_line_height(atl_, frames_); }
    // The kerning table's adjustment for the pair; 0 without a table.
    std::int32_t kern(char32_t first, char32_t second) const {
        return kerning_ != nullptr ? kerning_->adjust(first, second) : 0;
    }

private:
    const TAtl& atl_;
    const FrameList& frames_;
    const KerningTable* kerning_;
};

// The glyphs of a group of a description read without its picture (atl_format.h), by the
// same rules: a tool that only reads the text places glyphs where DrawText would. A
// slot whose entry has no row has no glyph; kerning comes from `kerning`, when given,
// any type with adjust(first, second).
template <class Kerning = KerningTable>
class DescriptionGlyphs {
public:
    // Reads `description`, `frames` and `kerning` (null: none), which must outlive this source.
    DescriptionGlyphs(const Description& description, const FrameList& frames, const Kerning* kerning = nullptr)
        : description_(description), frames_(frames), kerning_(kerning) {}
    // The glyph of code `c` into `out`; false when its slot has no entry with a row.
    bool glyph(char32_t c, gfx::GlyphMetrics& out) const {
        const std::int64_t frame = static_cast<std::int64_t>(c) - first_glyph_code;
        if (frame < 0 || frame >= static_cast<std::int64_t>(frames_.size())) return false;
        const std::int32_t entry = frames_[static_cast<std::size_t>(frame)];
        if (entry < 0 || static_cast<std::size_t>(entry) >= description_.entries.size()) return false;
        const DescriptionEntry& e = description_.entries[static_cast<std::size_t>(entry)];
        out = {entry, static_cast<std::int32_t>(e.w), static_cast<std::int32_t>(e.h), e.charW};
        return true;
    }
    // The height of the blank's glyph (frame 0); 0 when there is none.
    std::int32_t line_height() const {
        gfx::GlyphMetrics space;
        return glyph(first_glyph_code, space) ? space.height : 0;
    }
    // The kerning's adjustment for the pair; 0 without one.
    std::int32_t kern(char32_t first, char32_t second) const {
        return kerning_ != nullptr ? kerning_->adjust(first, second) : 0;
    }

private:
    const Description& description_;
    const FrameList& frames_;
    const Kerning* kerning_;
};

// Lays out the codes of `codes` (Utf16Units, Utf8Codes, Utf32Codes) from the pen
// position (x, y) and calls `visit(const PlacedGlyph&)` for each glyph placed.
template <class Codes, class Visitor>
void layout_glyphs(const TAtl& atl, const FrameList& frames, Codes codes, float x, float y, const TextStyle& style,
                   Visitor&& visit) {
    gfx::layout_text(AtlasGlyphs(atl, frames, style.kerning), codes, x, y, {style.gap, style.fixed, style.wrap_width},
                     std::forward<Visitor>(visit));
}

// The UTF-16 form, as TAtlImage::DrawText has always laid text out.
template <class Visitor>
void for_each_glyph(const TAtl& atl, const FrameList& frames, std::u16string_view text, float x, float y, float gap,
                    std::int32_t fixed, Visitor&& visit) {
    layout_glyphs(atl, frames, Utf16Units(text), x, y, TextStyle{gap, fixed}, std::forward<Visitor>(visit));
}

}  // namespace atlas
