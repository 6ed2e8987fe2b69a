// PNG encoding of atlas pictures, fast and deterministic.
//
// Encoding was most of the time of packing a large sprite set (a 4096x2048 atlas took
// seconds at zlib level 9 on one core). This encoder writes the same kind of file as
// the drawing layer's (atlimage/platform/png_writer.h: 8-bit RGBA, not interlaced, no
// chunks beyond IHDR, IDAT and IEND) but compresses it in bands of rows, side by side
// on the machine's cores:
//   - each row gets the filter (of PNG's five) whose bytes have the smallest sum of
//     absolute values taken as signed, the choice libpng makes too;
//   - the filtered rows are cut into bands of band_rows rows; each band is deflated on
//     its own, primed with the 32 KiB of filtered data before it (so matches still reach
//     back across the cut), and ends on a byte boundary, so the bands' streams
//     concatenate into one zlib stream.
// The bands are fixed by the picture's size, never by the number of threads, so the
// same pixels always give the same bytes on any machine.
#pragma once

#include "atlimage/platform/png_loader.h"

#include <cstdint>
#include <vector>

namespace atlastool {

// Rows per independently deflated band.
inline constexpr int png_band_rows = 128;
// zlib level of every band. On a 4096x2048 atlas of real sprites, level 5 took 0.8 s
// of one core, level 6 1.3 s and level 9 7.8 s, for files 0.7% and 0.9% smaller.
inline constexpr int png_level = 5;

// Encodes an RGBA pixmap. Throws ToolError if it is empty or zlib fails (it does not
// for a valid pixmap).
std::vector<std::uint8_t> encode_png(const gfx::Pixmap& pixmap);

}  // namespace atlastool
