// What the preview draws with: the tools' canvas (tools/canvas/canvas.h), text in the
// built-in font, and the label font, DejaVu Sans Mono at any size. Everything is
// clipped to the picture.
#pragma once

#include "tools/atlastool/preview.h"

#include "platform/truetype_face.h"
#include "tools/canvas/canvas.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace atlastool::preview_detail {

inline constexpr std::uint32_t shadow = 0x000000;

using Canvas = ::canvas::Canvas;

// The border pixels of the box, `thickness` deep, inside it.
inline void outline(Canvas& canvas, const PreviewBox& b, std::uint32_t colour, int thickness) {
    canvas.outline(b.x, b.y, b.width, b.height, colour, thickness);
}

// Writes `text` (UTF-8) with the built-in font, its cell's top-left at (x, y), over a
// one-pixel shadow so that it reads on any picture. Returns the advance.
int write_text(Canvas& canvas, int x, int y, std::string_view text, std::uint32_t colour);
int text_width(std::string_view text);
int line_height();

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
