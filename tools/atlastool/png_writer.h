// The PNG files the tool writes: the project's encoder (atlimage/platform/png_writer.h)
// with the tool's settings.
#pragma once

#include "atlimage/platform/png_writer.h"

#include <cstdint>
#include <vector>

namespace atlastool {

// zlib level 5 with libpng's choice of row filter: on a 4096x2048 atlas of real
// sprites, level 5 took 0.8 s of one core, level 6 1.3 s and level 9 7.8 s, for files
// 0.7% and 0.9% smaller.
inline constexpr gfx::PngOptions tool_png{6, gfx::PngRowFilter::all};

// What `pack --watch` writes with, band by band (gfx::PngBandEncoder): on a 3094x1024
// page of real sprites, zlib level 2 compressed the whole page about 2.4 times as fast
// as level 6 in bands, for a file 12% larger than that and 15% larger than tool_png's;
// the pack without --watch makes the small file.
inline constexpr gfx::PngOptions watch_png{2, gfx::PngRowFilter::all};
inline constexpr int watch_png_band_rows = 16;

// Encodes an RGBA pixmap. Throws ToolError if it is empty or libpng fails (it does
// not for a valid pixmap).
std::vector<std::uint8_t> encode_tool_png(const gfx::Pixmap& pixmap);

}  // namespace atlastool
