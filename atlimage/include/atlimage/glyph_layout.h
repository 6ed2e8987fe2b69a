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
//     pen moves by the cell width (fixed != 0) or the charWidth (fixed == 0), plus gap;
//   - with a kerning table (the font's "#kern:" lines, atl_format.h), the pen moves by
//     the pair's adjustment before a glyph that follows another glyph on its line;
//   - with a wrap width above 0, a line that would pass start x + width is broken
//     before the word that would pass it (at a blank, which is then not drawn); a word
//     wider than the width on its own keeps its line.
// The pen is kept in 32-bit floats and moved by one float addition per glyph (and one
// per kerning pair), so that every caller rounds alike.
//
// Text comes as code units of UTF-16 (each unit one code, the form DrawText has always
// taken), as UTF-8 (decoded to code points, codes above U+FFFF included), or as UTF-32.
// Malformed UTF-8 (a stray continuation byte, an overlong form, a surrogate, a
// sequence cut short or beyond U+10FFFF) gives one replacement code per bad sequence:
// U+FFFD when the font has it, else "?"; decoding never reads past the text.
//
// Nothing here allocates; the visitor is called once per placed glyph, in text order.
#pragma once

#include "atlimage/atl.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace atlas {

// The code that starts a new line.
inline constexpr char32_t glyph_line_break = 10;
// The code of a font's frame 0: code c is frame c - first_glyph_code.
inline constexpr std::int32_t first_glyph_code = 32;
// What malformed UTF-8 draws as, when the font has it.
inline constexpr char32_t replacement_code = 0xFFFD;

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

// ---- text as codes ------------------------------------------------------------------------

// UTF-16 code units, each one code.
class Utf16Units {
public:
    // Reads `text`, which must outlive this.
    explicit Utf16Units(std::u16string_view text) : text_(text) {}
    // The next code into `code`; false at the end.
    bool next(char32_t& code) {
        if (at_ == text_.size()) return false;
        code = text_[at_++];
        return true;
    }

private:
    std::u16string_view text_;
    std::size_t at_ = 0;
};

// UTF-32 code points, each one code.
class Utf32Codes {
public:
    // Reads `text`, which must outlive this.
    explicit Utf32Codes(std::u32string_view text) : text_(text) {}
    // The next code into `code`; false at the end.
    bool next(char32_t& code) {
        if (at_ == text_.size()) return false;
        code = text_[at_++];
        return true;
    }

private:
    std::u32string_view text_;
    std::size_t at_ = 0;
};

// UTF-8 decoded to code points; every malformed sequence gives one `replacement`.
class Utf8Codes {
public:
    // Reads `text`, which must outlive this.
    explicit Utf8Codes(std::string_view text, char32_t replacement = replacement_code)
        : text_(text), replacement_(replacement) {}
    // The next code point into `code` (`replacement` for a malformed sequence); false at
    // the end.
    bool next(char32_t& code) {
        if (at_ == text_.size()) return false;
        const auto byte = [this](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
        const unsigned char lead = byte(at_++);
        if (lead < 0x80) {
            code = lead;
            return true;
        }
        int length;
        char32_t value;
        char32_t lowest;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 1, value = lead & 0x1Fu, lowest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 2, value = lead & 0x0Fu, lowest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 3, value = lead & 0x07u, lowest = 0x10000;
        } else {
            code = replacement_;  // a continuation byte, an overlong lead (C0, C1) or F5..FF
            return true;
        }
        for (int k = 0; k < length; ++k) {
            if (at_ == text_.size() || (byte(at_) & 0xC0u) != 0x80u) {
                code = replacement_;  // cut short: the next byte starts afresh
                return true;
            }
            value = (value << 6) | (byte(at_++) & 0x3Fu);
        }
        const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
        code = value < lowest || surrogate || value > 0x10FFFF ? replacement_ : value;
        return true;
    }

private:
    std::string_view text_;
    char32_t replacement_;
    std::size_t at_ = 0;
};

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

// One glyph where for_each_glyph placed it.
struct PlacedGlyph {
    std::int32_t entry;    // a valid index into the atlas's size arrays
    float x, y;            // the point to draw the entry at (DrawEntry's x and y)
    std::int32_t width;    // the entry's cell size in pixels
    std::int32_t height;   // (its height)
    std::int32_t advance;  // what the pen moved by after it, less the gap
    std::size_t line;      // 0 for the first line, + 1 after every code 10 or wrap
    std::int32_t kern = 0; // the pair adjustment the pen moved by before it
    char32_t code = 0;     // the code it is the glyph of
};

namespace detail {

// The entry of code `c`'s glyph, or -1 when the font has none (it is skipped); its
// advance (which a crafted atlas may make negative) goes into `advance`.
inline std::int32_t glyph_of(const TAtl& atl, const FrameList& frames, char32_t c, std::int32_t fixed,
                             std::int32_t& advance) {
    const std::int32_t entry = frame_entry(atl, frames, static_cast<std::int64_t>(c) - first_glyph_code);
    if (entry >= 0) {
        const auto e = static_cast<std::size_t>(entry);
        advance = fixed != 0 ? atl.widths[e] : atl.charWidths[e];
    }
    return entry;
}

// The width, pen moves included, of the word starting at `codes` (up to a blank, a line
// break or the end), after glyph `previous` on the line (0: none).
template <class Codes>
float word_width(const TAtl& atl, const FrameList& frames, Codes codes, char32_t previous, const TextStyle& style) {
    float width = 0.0f;
    char32_t c;
    while (codes.next(c) && c != U' ' && c != glyph_line_break) {
        std::int32_t advance = 0;
        if (glyph_of(atl, frames, c, style.fixed, advance) < 0) {
            previous = 0;
            continue;
        }
        if (previous != 0 && style.kerning != nullptr)
            width = width + static_cast<float>(style.kerning->adjust(previous, c));
        width = width + (static_cast<float>(advance) + style.gap);
        previous = c;
    }
    return width;
}

}  // namespace detail

// Lays out the codes of `codes` (Utf16Units, Utf8Codes, Utf32Codes) from the pen
// position (x, y) and calls `visit(const PlacedGlyph&)` for each glyph placed.
template <class Codes, class Visitor>
void layout_glyphs(const TAtl& atl, const FrameList& frames, Codes codes, float x, float y, const TextStyle& style,
                   Visitor&& visit) {
    const auto line_height = static_cast<float>(glyph_line_height(atl, frames));
    float pen_x = x;
    float pen_y = y;
    std::size_t line = 0;
    char32_t previous = 0;  // the glyph before on this line, for kerning
    char32_t c;
    while (codes.next(c)) {
        if (c == U' ' && style.wrap_width > 0.0f && pen_x > x) {
            // A blank before a word that would pass the width breaks the line instead.
            std::int32_t blank_advance = 0;
            const float blank = detail::glyph_of(atl, frames, c, style.fixed, blank_advance) < 0
                                    ? 0.0f
                                    : static_cast<float>(blank_advance);
            const float word = detail::word_width(atl, frames, codes, U' ', style);
            if (word > 0.0f && pen_x + blank + style.gap + word > x + style.wrap_width) c = glyph_line_break;
        }
        if (c == glyph_line_break) {
            pen_x = x;
            pen_y += line_height;
            ++line;
            previous = 0;
            continue;
        }
        std::int32_t advance = 0;
        const std::int32_t entry = detail::glyph_of(atl, frames, c, style.fixed, advance);
        if (entry < 0) {
            previous = 0;
            continue;
        }
        const auto e = static_cast<std::size_t>(entry);
        std::int32_t kern = 0;
        if (previous != 0 && style.kerning != nullptr) {
            kern = style.kerning->adjust(previous, c);
            if (kern != 0) pen_x = pen_x + static_cast<float>(kern);
        }
        const std::int32_t width = atl.widths[e];
        // The cell sits so that its middle charW pixels start at the pen; the difference
        // is taken in 64 bits so that crafted sizes cannot overflow.
        const float shift =
            style.fixed != 0 ? 0.0f : static_cast<float>((static_cast<std::int64_t>(width) - atl.charWidths[e]) / 2);
        visit(PlacedGlyph{entry, pen_x - shift, pen_y, width, atl.heights[e], advance, line, kern, c});
        pen_x = pen_x + (static_cast<float>(advance) + style.gap);
        previous = c;
    }
}

// The UTF-16 form, as TAtlImage::DrawText has always laid text out.
template <class Visitor>
void for_each_glyph(const TAtl& atl, const FrameList& frames, std::u16string_view text, float x, float y, float gap,
                    std::int32_t fixed, Visitor&& visit) {
    layout_glyphs(atl, frames, Utf16Units(text), x, y, TextStyle{gap, fixed}, std::forward<Visitor>(visit));
}

}  // namespace atlas
