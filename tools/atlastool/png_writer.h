// The PNG files the tool writes: the project's encoder (atlimage/platform/png_writer.h)
// with the tool's settings.
#pragma once

#include "atlimage/platform/png_writer.h"

#include <cstdint>
#include <vector>

namespace atlastool {

// zlib level 4, each row's filter chosen as libpng chooses it: on a 2866x3224 tight
// atlas of real sprites (893 pictures), level 4 took 0.59 times the processor time of
// level 6 for a file 2.5% larger (12.2 MB against 12.0 MB); the whole pack took 0.72
// times as long. Level 5 saved only a quarter of the time for 0.9%, level 3 little more
// than level 4 for 8.7%. Encoding is over half of a pack at level 6.
inline constexpr gfx::PngOptions tool_png{4, gfx::PngRowFilter::all};
// Written in bands of this many rows (gfx::PngBandEncoder), which the machine's cores
// compress side by side; the bytes are the same on any machine. On that atlas the file
// is 0.12% larger than one written as a single stream, and the whole pack took 0.83
// times as long with the second core busy with other work.
inline constexpr int tool_png_band_rows = 256;

// What `pack --watch` writes with, band by band (gfx::PngBandEncoder): on a 3094x1024
// page of real sprites, zlib level 2 compressed the whole page about 2.4 times as fast
// as level 6 in bands, for a file 12% larger than that and 15% larger than a whole
// level-6 file (about 12% larger than tool_png's);
// the pack without --watch makes the small file.
inline constexpr gfx::PngOptions watch_png{2, gfx::PngRowFilter::all};
inline constexpr int watch_png_band_rows = 16;

// Encodes an RGBA pixmap. Throws ToolError if it is empty or zlib fails (it does not
// for a valid pixmap).
std::vector<std::uint8_t> encode_tool_png(const gfx::Pixmap& pixmap);

}  // namespace atlastool
