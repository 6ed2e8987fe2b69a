/*
 * Converts between the RGBA canvas and palette images whose entry 0 is the background. to_indexed
 * numbers colours in the order it meets them, row by row, and throws on pixels the palette form
 * cannot hold. to_rgba turns indices back into pixels, and to_palette_picture hands over the same
 * indices and colours as a gfx type.
 */
#include "canvas.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

namespace art {

IndexedImage to_indexed(const Canvas& canvas, Background background) {
    IndexedImage out;
    out.width = canvas.width();
    out.height = canvas.height();
    out.background = background;
    out.palette.push_back(background == Background::MaskBlack ? opaque(0, 0, 0) : kClear);
    out.indices.reserve(canvas.pixels().size());

    // Alpha is left out because only opaque pixels get as far as the lookup.
    auto key = [](Rgba c) { return std::tuple(c.r, c.g, c.b); };
    std::map<std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>, std::uint8_t> lookup;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const Rgba c = canvas.get(x, y);
            const std::string where = " at (" + std::to_string(x) + "," + std::to_string(y) + ")";
            if (c.a == 0) {
                out.indices.push_back(0);
                continue;
            }
            if (c.a != 255) throw std::runtime_error("partly transparent pixel in a palette image" + where);
            // to_rgba reads black as the mask, so a black sprite pixel would come back
            // transparent.
            if (background == Background::MaskBlack && c.r == 0 && c.g == 0 && c.b == 0)
                throw std::runtime_error("black sprite pixel would be masked" + where);
            // With 256 entries the cast wraps to 0, but the check below throws before that index
            // is used; 255 colours fit beside the background.
            auto [it, added] = lookup.try_emplace(key(c), static_cast<std::uint8_t>(out.palette.size()));
            if (added) {
                if (out.palette.size() == 256) throw std::runtime_error("more than 256 colours");
                out.palette.push_back(c);
            }
            out.indices.push_back(it->second);
        }
    }
    return out;
}

Canvas to_rgba(const IndexedImage& image) {
    Canvas out(image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            Rgba c = image.palette.at(image.indices[static_cast<std::size_t>(y) * image.width + x]);
            if (image.background == Background::MaskBlack) c.a = (c.r | c.g | c.b) ? 255 : 0;
            // Any colour under a zero alpha is dropped, so transparent pixels compare equal.
            out.set(x, y, c.a == 0 ? kClear : c);
        }
    }
    return out;
}

gfx::PalettePicture to_palette_picture(const IndexedImage& image) {
    gfx::PalettePicture picture{image.width, image.height, {}, image.indices};
    for (const Rgba& c : image.palette) picture.palette.push_back({c.r, c.g, c.b, c.a});
    return picture;
}

}  // namespace art
