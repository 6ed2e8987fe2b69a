// Image fonts: glyphs as frames of one image, for status text.
//
// Frame c - first_char() is the glyph of character code c; advance(c) is how far the
// pen moves after it. The built-in font is rasterised once, with FreeType, from a
// TrueType font compiled into the executable (DejaVu Sans Mono, freely licensed), so
// programs need no font file at run time.
#pragma once

#include "atlimage/platform/error.h"
#include "atlimage/platform/image.h"
#include "atlimage/platform/text_layout.h"

#include <memory>
#include <span>
#include <vector>

namespace gfx {

// A bitmap font for draw_text: one image whose cell c - first_char is the glyph of code
// c, with each glyph's advance. The built-in font is one; from_truetype makes others.
class ImageFont {
public:
    // A font of the cells of `glyphs`, advancing by `advances` (one per cell) in pixels.
    ImageFont(std::shared_ptr<TImage> glyphs, std::vector<int> advances, int first_char, int line_height);

    // Rasterises codes 32 to 126 of a TrueType font at `pixel_size`; null, with `error`
    // filled (font_failed and FreeType's reason), when the font cannot be read or drawn.
    static std::shared_ptr<ImageFont> from_truetype(std::span<const unsigned char> font_file, int pixel_size,
                                                    Error* error = nullptr);

    // The image of the glyphs.
    TImage& glyphs() const { return *glyphs_; }
    // The code of cell 0.
    int first_char() const { return first_char_; }
    // How far code 10 moves down, in pixels.
    int line_height() const { return line_height_; }
    // True when code `c` has a glyph.
    bool has_glyph(int c) const { return c >= first_char_ && c - first_char_ < glyphs_->frame_count(); }
    // How far the pen moves after code `c`, in pixels; 0 for a code without a glyph.
    int advance(int c) const { return has_glyph(c) ? advances_[static_cast<std::size_t>(c - first_char_)] : 0; }

private:
    std::shared_ptr<TImage> glyphs_;
    std::vector<int> advances_;
    int first_char_;
    int line_height_;
};

// An image font as a glyph source for layout_text (text_layout.h): a glyph's id is its
// frame, its cell stands at the pen (its width is taken as its advance, so proportional
// layout shifts nothing), it has no kerning. Codes the font lacks are skipped, or drawn
// as `fallback` when that is a code it has.
class ImageFontGlyphs {
public:
    // Reads `font`, which must outlive this source.
    explicit ImageFontGlyphs(const ImageFont& font, char32_t fallback = 0) : font_(font), fallback_(fallback) {}
    // The glyph for `code` (or the fallback's) into `out`; false when the font has neither.
    bool glyph(char32_t code, GlyphMetrics& out) const {
        const int c = font_.has_glyph(code_of(code)) ? code_of(code) : code_of(fallback_);
        if (!font_.has_glyph(c)) return false;
        out = {c - font_.first_char(), font_.advance(c), font_.line_height(), font_.advance(c)};
        return true;
    }
    // The font's line height in pixels.
    std::int32_t line_height() const { return font_.line_height(); }
    // Always 0: an image font has no kerning.
    std::int32_t kern(char32_t, char32_t) const { return 0; }

private:
    static int code_of(char32_t code) { return code > 0x10FFFF ? -1 : static_cast<int>(code); }
    const ImageFont& font_;
    char32_t fallback_;
};

// The built-in font at 14 pixels, made on first use and shared afterwards. Null, with
// `error` filled, when it cannot be made; a later call tries again.
std::shared_ptr<ImageFont> builtin_font(Error* error = nullptr);

}  // namespace gfx
