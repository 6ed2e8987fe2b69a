#include "tools/atlastool/png_writer.h"

#include "atlimage/platform/png_writer.h"
#include "tools/atlastool/tool_error.h"

namespace atlastool {

std::vector<std::uint8_t> encode_png(const gfx::Pixmap& pixmap) {
    if (pixmap.empty()) throw ToolError("cannot encode an empty picture");
    auto bytes = gfx::encode_png(pixmap);
    if (bytes.empty()) throw ToolError("the PNG encoder failed");
    return bytes;
}

}  // namespace atlastool
