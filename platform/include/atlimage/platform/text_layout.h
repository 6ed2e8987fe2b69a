// Text layout: where each glyph of a line of text goes, for any font that says, per
// code, which glyph it has and how wide it is. The atlas library's fonts (glyph_layout.h),
// the renderer's image font (image_font.h) and atlastool's preview all lay text out
// here, so a glyph lands in the same place whichever of them draws it.
//
// A glyph source is any type with
//     bool glyph(char32_t code, GlyphMetrics& out) const;  // false: the font has none
//     std::int32_t line_height() const;
//     std::int32_t kern(char32_t first, char32_t second) const;  // 0 for none
// The rules:
//   - code 10 returns the pen to the start x and moves it down by the line height;
//   - a code the source has no glyph for is skipped: no glyph, no advance, no gap;
//   - every other glyph is placed at the pen, less (width - char width) / 2 (halved as
//     integers, in 64 bits) when the layout is proportional (fixed == 0); then the pen
//     moves by the width (fixed != 0) or the char width (fixed == 0), plus gap;
//   - the pen moves by the source's kerning before a glyph that follows another glyph
//     on its line;
//   - with a wrap width above 0, a line that would pass start x + width is broken
//     before the word that would pass it (at a blank, which is then not drawn); a word
//     wider than the width on its own keeps its line.
// The pen is kept in 32-bit floats and moved by one float addition per glyph (and one
// per kerning pair), so that every caller rounds alike.
//
// Text comes as code units of UTF-16 (each unit one code), as UTF-8 (decoded to code
// points, codes above U+FFFF included), or as UTF-32. Malformed UTF-8 (a stray
// continuation byte, an overlong form, a surrogate, a sequence cut short or beyond
// U+10FFFF) gives one replacement code per bad sequence; decoding never reads past the
// text.
//
// Nothing here allocates; the visitor is called once per placed glyph, in text order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gfx {

inline constexpr char32_t glyph_line_break = 10;     // the code that starts a new line
inline constexpr char32_t replacement_code = 0xFFFD;  // what malformed UTF-8 decodes to

// ---- text as codes ------------------------------------------------------------------------

// UTF-16 code units, each one code.
class Utf16Units {
public:
    // Reads `text`, which must outlive this reader.
    explicit Utf16Units(std::u16string_view text) : text_(text) {}
    // The next unit into `code`; false at the end of the text.
    bool next(char32_t& code) {
        if (at_ == text_.size()) return false;
        code = text_[at_++];
        return true;
    }

private:
    std::u16string_view text_;
    std::size_t at_ = 0;
};

// UTF-32 codes, passed on as they are.
class Utf32Codes {
public:
    // Reads `text`, which must outlive this reader.
    explicit Utf32Codes(std::u32string_view text) : text_(text) {}
    // The next code into `code`; false at the end of the text.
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
    // Reads `text`, which must outlive this reader; bad sequences become `replacement`.
    explicit Utf8Codes(std::string_view text, char32_t replacement = replacement_code)
        : text_(text), replacement_(replacement) {}
    // The next code point (or the replacement) into `code`; false at the end of the text.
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

// ---- laying out --------------------------------------------------------------------------

// What a source says of one glyph.
struct GlyphMetrics {
    std::int32_t id = 0;          // the source's own number for it (an atlas entry, a frame)
    std::int32_t width = 0;       // its cell, in pixels
    std::int32_t height = 0;      // its cell's height, in pixels
    std::int32_t char_width = 0;  // its advance in proportional layout (may be negative)
};

// How a line is set: spacing, fixed or proportional advance, wrapping.
struct LayoutStyle {
    float gap = 0.0f;         // pixels added after every glyph's advance
    std::int32_t fixed = 0;   // non-zero: every glyph advances by its cell width
    float wrap_width = 0.0f;  // 0: no wrapping
};

// One glyph where the layout put it, as the visitor receives it.
struct PlacedGlyph {
    std::int32_t entry;    // the source's id of the glyph
    float x, y;            // the point to draw the cell at, its top-left corner
    std::int32_t width;    // the cell size in pixels
    std::int32_t height;   // the cell height in pixels
    std::int32_t advance;  // what the pen moved by after it, less the gap
    std::size_t line;      // 0 for the first line, + 1 after every code 10 or wrap
    std::int32_t kern = 0; // the pair adjustment the pen moved by before it
    char32_t code = 0;     // the code the glyph stands for
};

namespace detail {

// The advance of a glyph in the style's placement.
inline std::int32_t advance_of(const GlyphMetrics& g, std::int32_t fixed) { return fixed != 0 ? g.width : g.char_width; }

// The width, pen moves included, of the word starting at `codes` (up to a blank, a line
// break or the end), after glyph `previous` on the line (0: none).
template <class Source, class Codes>
float word_width(const Source& source, Codes codes, char32_t previous, const LayoutStyle& style) {
    float width = 0.0f;
    char32_t c;
    GlyphMetrics g;
    while (codes.next(c) && c != U' ' && c != glyph_line_break) {
        if (!source.glyph(c, g)) {
            previous = 0;
            continue;
        }
        if (previous != 0) width = width + static_cast<float>(source.kern(previous, c));
        width = width + (static_cast<float>(advance_of(g, style.fixed)) + style.gap);
        previous = c;
    }
    return width;
}

// True when the blank at the pen should break the line: the word after it would pass
// the wrap width.
template <class Source, class Codes>
bool breaks_before_word(const Source& source, const Codes& codes, float pen_x, float x, const LayoutStyle& style) {
    GlyphMetrics blank_glyph;
    const float blank =
        source.glyph(U' ', blank_glyph) ? static_cast<float>(advance_of(blank_glyph, style.fixed)) : 0.0f;
    const float word = word_width(source, codes, U' ', style);
    return word > 0.0f && pen_x + blank + style.gap + word > x + style.wrap_width;
}

}  // namespace detail

// Lays out the codes of `codes` (Utf16Units, Utf8Codes, Utf32Codes) with the glyphs of
// `source` from the pen position (x, y) and calls `visit(const PlacedGlyph&)` for each
// glyph placed.
template <class Source, class Codes, class Visitor>
void layout_text(const Source& source, Codes codes, float x, float y, const LayoutStyle& style, Visitor&& visit) {
    const auto line_height = static_cast<float>(source.line_height());
    float pen_x = x;
    float pen_y = y;
    std::size_t line = 0;
    char32_t previous = 0;  // the glyph before on this line, for kerning
    char32_t c;
    GlyphMetrics g;
    while (codes.next(c)) {
        if (c == U' ' && style.wrap_width > 0.0f && pen_x > x && detail::breaks_before_word(source, codes, pen_x, x, style))
            c = glyph_line_break;
        if (c == glyph_line_break) {
            pen_x = x;
            pen_y += line_height;
            ++line;
            previous = 0;
            continue;
        }
        if (!source.glyph(c, g)) {
            previous = 0;
            continue;
        }
        std::int32_t kern = 0;
        if (previous != 0) {
            kern = source.kern(previous, c);
            if (kern != 0) pen_x = pen_x + static_cast<float>(kern);
        }
        const std::int32_t advance = detail::advance_of(g, style.fixed);
        // The cell sits so that its middle char-width pixels start at the pen; the
        // difference is taken in 64 bits so that crafted sizes cannot overflow.
        const float shift =
            style.fixed != 0 ? 0.0f : static_cast<float>((static_cast<std::int64_t>(g.width) - g.char_width) / 2);
        visit(PlacedGlyph{g.id, pen_x - shift, pen_y, g.width, g.height, advance, line, kern, c});
        pen_x = pen_x + (static_cast<float>(advance) + style.gap);
        previous = c;
    }
}

}  // namespace gfx
