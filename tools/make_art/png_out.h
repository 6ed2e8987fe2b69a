// PNG files of the art generator, deterministic: equal pixels always give equal bytes.
//
// RGBA files go through the drawing layer's encoder (atlimage/platform/png_writer.h),
// the one that atlastool and the benchmark's screenshots use, with its Paeth row
// filter, the setting the committed art was made with. Palette files have their own
// encoder here: only the art generator writes 8-bit palette PNGs (with a one-entry tRNS
// for a transparent background), the kind the benchmark's sprites must be, so that the
// loader's palette and masking paths are exercised by real files. Its settings are fixed
// (no row filter, zlib level 9) and it writes no chunks beyond IHDR, PLTE, tRNS, IDAT
// and IEND.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "canvas.h"

namespace art {

std::vector<std::uint8_t> encode_png(const Canvas& rgba);          // 8-bit RGBA, the shared encoder
std::vector<std::uint8_t> encode_png(const IndexedImage& indexed);  // 8-bit palette

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace art
