// PNG fixtures for the tests, made by the project's one encoder (png_writer.h):
// gfx::encode_png of a gfx::RawPicture gives every colour type, bit depth and interlace
// a loader must read; this adds the 8-bit RGBA shorthand most fixtures want.
#pragma once

#include "atlimage/platform/png_writer.h"

#include <cstdint>
#include <vector>

namespace testing_support {

// An 8-bit RGBA PNG of the given pixels (width * height * 4 bytes).
inline std::vector<std::uint8_t> encode_rgba_png(int width, int height, const std::vector<std::uint8_t>& rgba) {
    gfx::RawPicture picture;
    picture.width = width;
    picture.height = height;
    picture.samples = rgba;
    return gfx::encode_png(picture);
}

}  // namespace testing_support
