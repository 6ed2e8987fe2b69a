// Writing RGBA pictures as PNG files, for screenshots of the benchmark, with the
// drawing layer's encoder (atlimage/platform/png_writer.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Writes `width` by `height` RGBA pixels (rows top to bottom) to `path` as an 8-bit
// RGBA PNG. False when the size does not match the pixels or the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace bench
