// Deterministic PNG encoding of RGBA pictures, with libpng: screenshots, packed atlases,
// generated art.
//
// The same pixels always give the same bytes: 8-bit RGBA, not interlaced, zlib level 9
// with every row filter tried, and no chunks beyond IHDR, IDAT and IEND (no time, no
// text), so files made twice compare equal. One other fixed choice of filter exists,
// PngRowFilter::paeth, because the project's committed art was encoded that way and
// its bytes are kept.
#pragma once

#include "atlimage/platform/png_loader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gfx {

// How rows are filtered before compression. Each gives the same bytes for the same
// pixels every time; the two give different bytes.
enum class PngRowFilter {
    all,    // libpng picks among all five filters row by row (usually the smaller file)
    paeth,  // every row Paeth-filtered, zlib's default strategy (the generated art)
};

// The PNG bytes of `pixmap`; empty when the pixmap is empty, its pixel array does not
// match its size, or libpng fails. Never throws.
std::vector<std::uint8_t> encode_png(const Pixmap& pixmap, PngRowFilter filter = PngRowFilter::all);

// Writes `pixmap` to `path` as encode_png makes it; false when it cannot be encoded or
// the file cannot be written (`why`, when given, then says which, in one line).
bool write_png_file(const std::string& path, const Pixmap& pixmap, std::string* why = nullptr);

}  // namespace gfx
