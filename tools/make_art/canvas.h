// Pixel containers used by the art generator: a straight-alpha RGBA canvas and
// an 8-bit palette image, plus the conversions between them.
#pragma once

#include "atlimage/platform/png_writer.h"

#include <cstdint>
#include <vector>

namespace art {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

constexpr Rgba opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }
inline constexpr Rgba kClear{0, 0, 0, 0};

class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Out-of-range reads give kClear and out-of-range writes are dropped, so
    // drawing code may overhang the edges freely.
    Rgba get(int x, int y) const;
    void set(int x, int y, Rgba c);

    Canvas crop(int x, int y, int w, int h) const;
    void paste(const Canvas& src, int x, int y);

    const std::vector<Rgba>& pixels() const { return pixels_; }

private:
    int width_;
    int height_;
    std::vector<Rgba> pixels_;
};

// How the background of a palette image is stored.
enum class Background {
    // Index 0 is opaque black and nothing else may be black: whoever loads the
    // image treats black as the mask colour.
    MaskBlack,
    // Index 0 is black with alpha 0 (tRNS), every other index is opaque.
    TransparentIndex,
};

struct IndexedImage {
    int width = 0;
    int height = 0;
    Background background = Background::MaskBlack;
    std::vector<Rgba> palette;            // alpha is 0 only for index 0 with TransparentIndex
    std::vector<std::uint8_t> indices;    // row-major, width * height
};

// Builds the palette in order of first appearance (row-major) after the
// background entry. The canvas must hold only fully transparent or fully opaque
// pixels; with MaskBlack no opaque pixel may be black. Throws std::runtime_error
// when these rules are broken or more than 256 colours are needed.
IndexedImage to_indexed(const Canvas& canvas, Background background);

// Expands a palette image the way the sprite loader sees it: with MaskBlack,
// black pixels become (0,0,0,0); with TransparentIndex, the tRNS alpha applies.
// Transparent pixels are always (0,0,0,0).
Canvas to_rgba(const IndexedImage& image);

// The same pixels in the forms the PNG encoder takes (atlimage/platform/png_writer.h).
gfx::Pixmap to_pixmap(const Canvas& canvas);
gfx::PalettePicture to_palette_picture(const IndexedImage& image);

}  // namespace art
