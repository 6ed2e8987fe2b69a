// The tools' one canvas: an RGBA picture in memory that the art generator paints its
// sprites on and atlastool draws its previews on.
//
// Pixels are straight-alpha RGBA. Reads outside give kClear and writes outside are
// dropped, so drawing code may overhang the edges freely. set() stores a colour as it
// is; blend() and the shapes built on it mix an opaque colour over the pixel with a
// coverage from 0 to 255 and leave the pixel opaque (the preview's way of drawing).
// Colours may be given as 0xRRGGBB where they are opaque.
#pragma once

#include "atlimage/platform/png_loader.h"

#include <cstdint>
#include <vector>

namespace canvas {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

constexpr Rgba opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }
// 0xRRGGBB, opaque.
constexpr Rgba rgb(std::uint32_t rrggbb) {
    return opaque(static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
                  static_cast<std::uint8_t>(rrggbb));
}
inline constexpr Rgba kClear{0, 0, 0, 0};

class Canvas {
public:
    // Throws std::invalid_argument unless both sides are positive.
    Canvas(int width, int height, Rgba fill = kClear);

    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    Rgba get(int x, int y) const;
    void set(int x, int y, Rgba c);
    void set(int x, int y, std::uint32_t rrggbb) { set(x, y, rgb(rrggbb)); }

    Canvas crop(int x, int y, int w, int h) const;
    void paste(const Canvas& src, int x, int y);

    // Mixes opaque `colour` into pixel (x, y) with coverage `alpha` (0 to 255).
    void blend(int x, int y, std::uint32_t colour, int alpha);
    void fill(int x, int y, int w, int h, std::uint32_t colour, int alpha = 255);
    // The border pixels of the rectangle, `thickness` deep, inside it.
    void outline(int x, int y, int w, int h, std::uint32_t colour, int thickness);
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

    const std::vector<Rgba>& pixels() const { return pixels_; }
    // The pixels as the PNG encoder and loader hold them.
    gfx::Pixmap to_pixmap() const;

private:
    int width_;
    int height_;
    std::vector<Rgba> pixels_;
};

}  // namespace canvas
