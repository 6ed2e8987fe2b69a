/*
 * Encodes a picture as PNG bytes in bands with the tool's settings; the encoder signals failure by
 * returning no bytes, which becomes an exception naming the size.
 */
#include "tools/atlastool/png_writer.h"

#include "tools/atlastool/tool_error.h"

namespace atlastool {

std::vector<std::uint8_t> encode_tool_png(const gfx::Pixmap& pixmap) {
    if (pixmap.empty()) throw ToolError("cannot encode an empty picture");
    auto bytes = gfx::PngBandEncoder(tool_png, tool_png_band_rows).encode(pixmap);
    if (bytes.empty())
        throw ToolError("cannot encode a " + std::to_string(pixmap.width) + "x" +
                        std::to_string(pixmap.height) + " picture");
    return bytes;
}

}  // namespace atlastool
