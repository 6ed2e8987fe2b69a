// The preview's drawing surface: an opaque RGBA picture with the few operations a
// preview needs (fills, outlines, lines, text in the built-in font) and its label font,
// DejaVu Sans Mono at any size. Everything is clipped to the picture.
#pragma once

#include "tools/atlastool/preview.h"

#include "platform/truetype_face.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace atlastool::preview_detail {

inline constexpr std::uint32_t shadow = 0x000000;

class Canvas {
public:
    Canvas(int width, int height, std::uint32_t colour);

    // Mixes `colour` into pixel (x, y) with coverage `alpha` (0 to 255).
    void blend(int x, int y, std::uint32_t colour, int alpha);
    void set(int x, int y, std::uint32_t colour) { blend(x, y, colour, 255); }
    void fill(int x, int y, int w, int h, std::uint32_t colour, int alpha = 255);
    // The border pixels of the box, `thickness` deep, inside it.
    void outline(const PreviewBox& b, std::uint32_t colour, int thickness);

    // Writes `text` with the built-in font, its cell's top-left at (x, y), over a
    // one-pixel shadow so that it reads on any picture. Returns the advance.
    int text(int x, int y, std::string_view text, std::uint32_t colour);
    static int text_width(std::string_view text);
    static int line_height();

    // A one-pixel line from (x0, y0) to (x1, y1), leaving out the pixels `skip` says.
    template <class Skip>
    void line(int x0, int y0, int x1, int y1, std::uint32_t colour, int alpha, Skip skip) {
        const int dx = x1 > x0 ? x1 - x0 : x0 - x1, sx = x0 < x1 ? 1 : -1;
        const int dy = -(y1 > y0 ? y1 - y0 : y0 - y1), sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            if (!skip(x0, y0)) blend(x0, y0, colour, alpha);
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * error;
            if (e2 >= dy) error += dy, x0 += sx;
            if (e2 <= dx) error += dx, y0 += sy;
        }
    }

    gfx::Pixmap take() { return std::move(pixmap_); }

private:
    void draw_glyphs(int x, int y, std::string_view text, std::uint32_t colour);
    gfx::Pixmap pixmap_;
};

// Labels: DejaVu Sans Mono, the drawing layer's own built-in font file, rasterised at
// any size and for any code it has (Latin, Greek, Cyrillic and more).
class LabelFont {
public:
    struct Glyph {
        int left = 0, top = 0, width = 0, rows = 0, advance = 0;
        std::vector<std::uint8_t> alpha;
    };

    LabelFont();
    bool has(char32_t code) const { return face_->has(code); }
    const Glyph& glyph(char32_t code, int px);
    // A line of text at `px`: ascent above the baseline, the whole height with descent.
    static int ascent(int px) { return (px * 4 + 4) / 5; }
    static int height(int px) { return px + px / 4 + 1; }
    int width(std::u32string_view text, int px);
    // Writes `text` with its top-left at (x, y), over a one-pixel shadow.
    void write(Canvas& canvas, int x, int y, std::u32string_view text, int px, std::uint32_t colour);

private:
    std::unique_ptr<gfx::TrueTypeFace> face_;
    std::unordered_map<std::uint64_t, Glyph> cache_;
};

// Distinct, bright colours for groups, away from the red of findings.
std::uint32_t group_colour(std::size_t index);

}  // namespace atlastool::preview_detail
