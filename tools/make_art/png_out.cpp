/*
 * Turns finished drawings into PNG bytes in memory and puts byte vectors on disk. An RGBA canvas
 * is flattened into a pixmap for the shared encoder; an indexed image is driven through libpng
 * directly, which hands its output piece by piece to a callback that grows the vector held by a
 * Writer. Encoding failures become std::runtime_error only once control is back in C++ frames that
 * can unwind.
 */
#include "png_out.h"

#include "atlimage/platform/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <fstream>
#include <stdexcept>
#include <string>

namespace art {
namespace {

// Owns the libpng structs and the output. It lives in the caller of write_palette_image, so an
// error jump never skips its destructor.
struct Writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<std::uint8_t> bytes;

    Writer() {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (!png) throw std::runtime_error("png_create_write_struct failed");
        info = png_create_info_struct(png);
        if (!info) {
            // The destructor does not run when a constructor throws, so the first struct is
            // released here.
            png_destroy_write_struct(&png, nullptr);
            throw std::runtime_error("png_create_info_struct failed");
        }
    }
    ~Writer() { png_destroy_write_struct(&png, &info); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
};

void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Memory needs no flushing, but a null callback would select libpng's default, which treats the io
// pointer as a FILE.
void flush(png_structp) {}

// An 8-bit palette image, rows unfiltered (RGBA goes through gfx::encode_png). libpng
// reports errors by longjmp; keep every object with a destructor out of this function's
// frame.
bool write_palette_image(Writer& w, int width, int height, const png_color* palette, int palette_size,
                         const png_byte* trns, int trns_size, const std::vector<png_bytep>& rows) {
    // Set before the other libpng calls, since an error in them lands here a second time with a
    // non-zero value.
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_set_write_fn(w.png, &w.bytes, append, flush);
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(w.png, w.info, palette, palette_size);
    // Has to precede png_write_info, which emits the palette and transparency chunks.
    if (trns) png_set_tRNS(w.png, w.info, trns, trns_size, nullptr);
    png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(w.png, 9);
    png_set_compression_mem_level(w.png, 8);
    png_set_compression_window_bits(w.png, 15);
    png_set_compression_strategy(w.png, Z_DEFAULT_STRATEGY);
    png_write_info(w.png, w.info);
    png_write_image(w.png, const_cast<png_bytepp>(rows.data()));
    png_write_end(w.png, nullptr);
    return true;
}

}  // namespace

std::vector<std::uint8_t> encode_png(const Canvas& rgba) {
    gfx::Pixmap pixmap;
    pixmap.width = rgba.width();
    pixmap.height = rgba.height();
    pixmap.has_alpha = true;
    pixmap.rgba.reserve(rgba.pixels().size() * 4);
    for (const Rgba& c : rgba.pixels()) pixmap.rgba.insert(pixmap.rgba.end(), {c.r, c.g, c.b, c.a});
    auto bytes = gfx::encode_png(pixmap, gfx::PngRowFilter::paeth);
    if (bytes.empty()) throw std::runtime_error("libpng failed to encode an RGBA image");
    return bytes;
}

std::vector<std::uint8_t> encode_png(const IndexedImage& indexed) {
    std::vector<png_color> palette;
    for (const Rgba& c : indexed.palette) palette.push_back({c.r, c.g, c.b});
    // Only the background entry is transparent, so a one-entry tRNS chunk is
    // enough: entries past its end are opaque.
    const png_byte trns[1] = {0};
    const bool transparent = indexed.background == Background::TransparentIndex;

    // Rows point into this copy, so it must not be resized before encoding ends. At width 32, row
    // 2 starts at byte 64.
    std::vector<png_byte> data(indexed.indices.begin(), indexed.indices.end());
    std::vector<png_bytep> rows;
    for (int y = 0; y < indexed.height; ++y)
        rows.push_back(data.data() + static_cast<std::size_t>(y) * indexed.width);

    Writer w;
    if (!write_palette_image(w, indexed.width, indexed.height, palette.data(), static_cast<int>(palette.size()),
                             transparent ? trns : nullptr, transparent ? 1 : 0, rows))
        throw std::runtime_error("libpng failed to encode a palette image");
    // A member is not moved implicitly on return; without std::move the whole buffer would be
    // copied.
    return std::move(w.bytes);
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Binary mode stops newline translation, which would corrupt the PNG on Windows.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace art
