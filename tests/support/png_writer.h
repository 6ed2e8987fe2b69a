// Builds PNG files in memory for tests: every colour type, bit depth and interlace
// that libpng writes, so loader tests need no fixture files.
//
// This is not the project's PNG encoder (atlimage/platform/png_writer.h, which writes
// 8-bit RGBA only, the way the tools and the benchmark need it): tests need every kind
// of PNG, including ones the project never writes, to feed the loader.
#pragma once

#include <cstdint>
#include <vector>

namespace testing_support {

struct PngRecipe {
    int width = 1;
    int height = 1;
    int colour_type = 6;  // PNG_COLOR_TYPE_*: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bit_depth = 8;
    bool interlaced = false;
    // Raw sample rows as libpng expects them for the type and depth (packed, big-endian
    // 16-bit), rows top to bottom.
    std::vector<std::uint8_t> samples;
    // Palette entries (R, G, B) for colour type 3, and tRNS: per-index alpha for
    // palette images, or one 16-bit key colour (grey, or R, G, B) for the others.
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> palette_alpha;
    std::vector<std::uint16_t> trns_key;
};

std::vector<std::uint8_t> encode_png(const PngRecipe& recipe);

// An 8-bit RGBA PNG of the given pixels (width * height * 4 bytes).
std::vector<std::uint8_t> encode_rgba_png(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace testing_support
