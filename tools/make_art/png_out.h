// Deterministic PNG encoding: fixed zlib settings and row filters, and no
// chunks beyond IHDR, PLTE, tRNS, IDAT and IEND, so equal pixels always give
// equal bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "canvas.h"

namespace art {

std::vector<std::uint8_t> encode_png(const Canvas& rgba);          // 8-bit RGBA
std::vector<std::uint8_t> encode_png(const IndexedImage& indexed);  // 8-bit palette

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace art
