/*
 * Draws and measures the preview's text and picks the group colours. Text takes one of two routes:
 * legend strings are laid out in the built-in bitmap font, while labels on the art come from a
 * TrueType face rasterised on demand and cached by code and size. On each route measuring and
 * drawing share the same glyph data, so a box reserved from a width matches what is written.
 */
#include "tools/atlastool/preview_canvas.h"

#include "tools/atlastool/tool_error.h"

#include "atlimage/platform/embedded_files.h"
#include "atlimage/platform/image_font.h"

#include <algorithm>
#include <cmath>

namespace atlastool::preview_detail {
namespace {

// The legend's text laid out in the built-in font, with codes it lacks (and malformed
// UTF-8) shown as "?".
template <class Visitor>
void layout_legend_text(std::string_view text, Visitor&& visit) {
    gfx::layout_text(gfx::ImageFontGlyphs(*gfx::builtin_font(), U'?'), gfx::Utf8Codes(text, U'?'), 0.0f, 0.0f, {},
                     visit);
}


// Only the sheet's alpha is used, as coverage for the caller's colour, so one sheet serves both
// the shadow and the text.
void draw_glyphs(Canvas& canvas, int x, int y, std::string_view text, std::uint32_t colour) {
    const gfx::TImage& glyphs = gfx::builtin_font()->glyphs();
    const gfx::Pixmap& sheet = glyphs.picture();
    layout_legend_text(text, [&](const gfx::PlacedGlyph& g) {
        const auto cell = glyphs.cell(g.entry);
        for (int gy = 0; gy < glyphs.height(); ++gy)
            for (int gx = 0; gx < glyphs.width(); ++gx) {
                const std::size_t at = (static_cast<std::size_t>(cell.y + gy) * static_cast<std::size_t>(sheet.width) +
                                        static_cast<std::size_t>(cell.x + gx)) * 4;
                canvas.blend(x + static_cast<int>(g.x) + gx, y + gy, colour, sheet.rgba[at + 3]);
            }
    });
}

}  // namespace

int write_text(Canvas& canvas, int x, int y, std::string_view text, std::uint32_t colour) {
    // The shadow of the whole text goes down before any coloured glyph, so no letter's shadow
    // darkens its neighbour. The returned width leaves out the extra shadow pixel.
    for (const auto& [dx, c] : {std::pair{1, shadow}, std::pair{0, colour}}) draw_glyphs(canvas, x + dx, y + dx, text, c);
    return text_width(text);
}

int text_width(std::string_view text) {
    int width = 0;
    // Each glyph overwrites the width, so the last one visited decides it; empty text stays at 0.
    layout_legend_text(text, [&](const gfx::PlacedGlyph& g) { width = static_cast<int>(g.x) + g.advance; });
    return width;
}

int line_height() { return gfx::builtin_font()->line_height(); }

LabelFont::LabelFont() {
    gfx::builtin_font();  // registers the embedded font file
    face_ = gfx::TrueTypeFace::from_memory(gfx::find_embedded_file("atlimage/DejaVuSansMono.ttf"));
    if (!face_) throw ToolError("preview: cannot open the label font");
}

const LabelFont::Glyph& LabelFont::glyph(char32_t code, int px) {
    // The size takes the low 8 bits, so sizes must stay below 256 for keys to be distinct: 'A'
    // (65) at 11 pixels gives 65 * 256 + 11 = 16651.
    const std::uint64_t key = std::uint64_t{code} << 8 | static_cast<std::uint64_t>(px);
    const auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    Glyph g;
    gfx::RasterGlyph ink;
    // The advance is in 64ths of a pixel and is rounded to nearest: 420 gives (420 + 32) >> 6 = 7.
    // When sizing or rendering fails, the blank glyph with advance 0 is cached too, so the failure
    // is not retried.
    if (face_->set_pixel_size(px) && face_->render(has(code) ? code : U'?', ink))
        g = {ink.left, ink.top, ink.width, ink.rows, static_cast<int>((ink.advance_26_6 + 32) >> 6),
             std::move(ink.coverage)};
    return cache_.emplace(key, std::move(g)).first->second;
}

int LabelFont::width(std::u32string_view text, int px) {
    int w = 0;
    for (const char32_t c : text) w += glyph(c, px).advance;
    return w;
}

void LabelFont::write(Canvas& canvas, int x, int y, std::u32string_view text, int px, std::uint32_t colour) {
    for (const auto& [d, c] : {std::pair{1, shadow}, std::pair{0, colour}}) {
        int pen = x + d;
        for (const char32_t code : text) {
            const Glyph& g = glyph(code, px);
            // The baseline lies ascent(px) below y and the bitmap starts top rows above it: at 11
            // pixels the ascent is 9, so a glyph with top 8 starts at y + 1.
            for (int gy = 0; gy < g.rows; ++gy)
                for (int gx = 0; gx < g.width; ++gx)
                    canvas.blend(pen + g.left + gx, y + d + ascent(px) - g.top + gy, c,
                                 g.alpha[static_cast<std::size_t>(gy * g.width + gx)]);
            pen += g.advance;
        }
    }
}

// Hues spread by the golden ratio over the part of the circle between orange and violet.
std::uint32_t group_colour(std::size_t index) {
    // The hue stays from 0.07 up to 0.85, leaving out the red at both ends of the circle. Index 1
    // gives about 0.552, which falls in sector 3 and comes out as 0x30b6f2.
    const double hue = 0.07 + std::fmod(static_cast<double>(index) * 0.6180339887, 1.0) * 0.78;
    const double s = 0.8;
    const double v = 0.95;
    const double h6 = hue * 6.0;
    const int sector = static_cast<int>(h6) % 6;
    const double f = h6 - std::floor(h6);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r = v, g = t, b = p;
    switch (sector) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
    }
    const auto byte = [](double c) { return static_cast<std::uint32_t>(std::lround(c * 255.0)); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

}  // namespace atlastool::preview_detail
