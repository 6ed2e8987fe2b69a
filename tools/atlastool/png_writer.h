// PNG encoding of the atlas picture: the drawing layer's deterministic encoder
// (atlimage/platform/png_writer.h), with failures turned into ToolError.
//
// The same pixels always give the same bytes: 8-bit RGBA, not interlaced, a fixed
// compression level and filter choice, and no time or text chunks.
#pragma once

#include "atlimage/platform/png_loader.h"

#include <cstdint>
#include <vector>

namespace atlastool {

// Encodes an RGBA pixmap. Throws ToolError if libpng fails (it does not for a valid
// pixmap).
std::vector<std::uint8_t> encode_png(const gfx::Pixmap& pixmap);

}  // namespace atlastool
