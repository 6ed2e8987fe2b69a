/*
 * Encodes a PngRecipe as a PNG in memory with libpng. encode_png sets the header, palette and
 * transparency, then writes the rows, while libpng hands its output piece by piece to append,
 * which collects it in the result. encode_rgba_png fills in a recipe for an RGBA picture and goes
 * the same way.
 */
#include "tests/support/png_writer.h"

#include <png.h>

#include <stdexcept>

namespace testing_support {
namespace {

void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// The vector needs no flushing, but with a null function here libpng would fall back on its own,
// which takes the vector's pointer for a FILE.
void no_flush(png_structp) {}

int channels(int colour_type) {
    switch (colour_type) {
        case PNG_COLOR_TYPE_GRAY: return 1;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_PALETTE: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        default: return 4;
    }
}

}  // namespace

std::vector<std::uint8_t> encode_png(const PngRecipe& recipe) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng's default error handling jumps back to this point, where the failure becomes an
    // exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("encode_png failed");
    }
    png_set_write_fn(png, &out, append, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(recipe.width), static_cast<png_uint_32>(recipe.height), recipe.bit_depth,
                 recipe.colour_type, recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // A trailing group of fewer than three bytes is dropped: 7 bytes give two entries.
    for (std::size_t i = 0; i + 2 < recipe.palette.size(); i += 3)
        palette.push_back({recipe.palette[i], recipe.palette[i + 1], recipe.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!recipe.palette_alpha.empty()) {
        png_set_tRNS(png, info, recipe.palette_alpha.data(), static_cast<int>(recipe.palette_alpha.size()), nullptr);
    } else if (!recipe.trns_key.empty()) {
        png_color_16 key{};
        // A key holds either one grey value or three, for red, green and blue.
        if (recipe.trns_key.size() == 1) {
            key.gray = recipe.trns_key[0];
        } else {
            key.red = recipe.trns_key[0];
            key.green = recipe.trns_key[1];
            key.blue = recipe.trns_key[2];
        }
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    // Rounds the bits up to whole bytes: a row of 10 one-bit grey pixels takes (10 + 7) / 8 = 2.
    const std::size_t row_bytes = (static_cast<std::size_t>(recipe.width) * channels(recipe.colour_type) * recipe.bit_depth + 7) / 8;
    std::vector<png_bytep> rows(static_cast<std::size_t>(recipe.height));
    std::vector<std::uint8_t> samples = recipe.samples;
    // Pads short samples with zeros and cuts extra ones, so that each row lies inside the buffer.
    // The row pointers are taken only afterwards, as resizing may move the data.
    samples.resize(row_bytes * static_cast<std::size_t>(recipe.height));
    for (int y = 0; y < recipe.height; ++y) rows[static_cast<std::size_t>(y)] = samples.data() + row_bytes * static_cast<std::size_t>(y);
    // Goes through all the Adam7 passes itself when the picture is interlaced.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint8_t> encode_rgba_png(int width, int height, const std::vector<std::uint8_t>& rgba) {
    PngRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.colour_type = PNG_COLOR_TYPE_RGBA;
    recipe.samples = rgba;
    return encode_png(recipe);
}

}  // namespace testing_support
