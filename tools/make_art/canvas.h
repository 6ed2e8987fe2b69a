// The art generator's pictures: the tools' RGBA canvas (tools/canvas/canvas.h) and an
// 8-bit palette image, plus the conversions between them.
#pragma once

#include "atlimage/platform/png_writer.h"
#include "tools/canvas/canvas.h"

#include <cstdint>
#include <vector>

namespace art {

using canvas::Canvas;
using canvas::kClear;
using canvas::opaque;
using canvas::Rgba;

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

// The palette picture in the form the PNG encoder takes (atlimage/platform/png_writer.h).
gfx::PalettePicture to_palette_picture(const IndexedImage& image);

}  // namespace art
