/*
 * Checks that a pixel buffer matches its stated size, then copies it into a Pixmap for the PNG
 * encoder.
 */
#include "bench/png_file.h"

#include "atlimage/platform/png_writer.h"

namespace bench {

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0) return false;
    // Widened before multiplying, so the product cannot overflow int; 2 by 3 needs 24 bytes.
    if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return false;
    gfx::Pixmap pixmap;
    pixmap.width = width;
    pixmap.height = height;
    pixmap.has_alpha = true;
    pixmap.rgba = rgba;
    return gfx::write_png_file(path, pixmap);
}

}  // namespace bench
