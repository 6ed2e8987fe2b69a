/*
 * Turns pictures held in memory into PNG bytes through libpng, and writes such bytes to disk. Each
 * encode_png overload checks its own kind of picture, reduces it to a Header, a pixel pointer and
 * a row stride, and hands those to encode, which owns the libpng structs and lets encode_into make
 * the calls that can longjmp. The output collects in EncodeState::out and is moved to the caller.
 * An empty vector means failure throughout, since a finished PNG holds at least its signature.
 */
#include "atlimage/platform/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace gfx {
namespace {

// libpng hands over the file in pieces of any length, and appending them in order builds it. The
// io pointer is the vector that encode_into registered.
void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void no_flush(png_structp) {}

// What one file needs besides its rows: the colour type and, for a palette, its chunks.
struct Header {
    // The encode_png overloads fill this struct by position, so reordering the fields would
    // silently change what their brace lists mean. The last three have defaults that the pixmap
    // and palette overloads rely on: 8 bits, not interlaced, no key.
    int width = 0;
    int height = 0;
    int colour_type = PNG_COLOR_TYPE_RGBA;
    std::vector<png_color> palette{};
    std::vector<png_byte> alphas{};  // tRNS, empty when every colour is opaque
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<std::uint16_t> trns_key{};  // tRNS of a picture without a palette
};

// Everything that must survive a longjmp lives outside the function that calls setjmp.
struct EncodeState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> out;

    // Runs on every way out of encode, including when only png was created; info is passed on only
    // if it exists.
    ~EncodeState() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

void set_compression(png_structp png, const PngOptions& options) {
    png_set_compression_level(png, options.level);
    if (options.filter == PngRowFilter::all) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
        png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
        // Compressed data leaves libpng a buffer at a time, so 1 MiB makes for fewer, larger IDAT
        // chunks.
        png_set_compression_buffer_size(png, 1 << 20);
        return;
    }
    // With a fixed filter, zlib's settings are fixed too rather than left to libpng's
    // choice by filter, so that files keep their bytes across libpng versions.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, options.filter == PngRowFilter::paeth ? PNG_FILTER_PAETH : PNG_FILTER_NONE);
    png_set_compression_mem_level(png, 8);
    png_set_compression_window_bits(png, 15);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
}

bool encode_into(EncodeState& state, const Header& header, const PngOptions& options) {
    // An error inside libpng comes back here as a second, non-zero return. Whatever had reached
    // state.out by then is dropped by encode.
    if (setjmp(png_jmpbuf(state.png))) return false;
    png_set_write_fn(state.png, &state.out, append_bytes, no_flush);
    png_set_IHDR(state.png, state.info, static_cast<png_uint_32>(header.width), static_cast<png_uint_32>(header.height),
                 header.bit_depth, header.colour_type, header.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!header.palette.empty())
        png_set_PLTE(state.png, state.info, header.palette.data(), static_cast<int>(header.palette.size()));
    if (!header.alphas.empty())
        png_set_tRNS(state.png, state.info, header.alphas.data(), static_cast<int>(header.alphas.size()), nullptr);
    // A key of one value is a grey level; otherwise the first three values are red, green and
    // blue.
    if (!header.trns_key.empty()) {
        const bool grey = header.trns_key.size() == 1;
        png_color_16 key{};
        key.gray = header.trns_key[0];
        key.red = grey ? 0 : header.trns_key[0];
        key.green = grey ? 0 : header.trns_key.at(1);
        key.blue = grey ? 0 : header.trns_key.at(2);
        png_set_tRNS(state.png, state.info, nullptr, 0, &key);
    }
    // Must come before the writing starts, because the zlib stream is set up from these settings.
    set_compression(state.png, options);
    png_write_info(state.png, state.info);
    // Takes whole rows even for an interlaced picture: libpng goes through the Adam7 passes
    // itself.
    png_write_image(state.png, state.rows.data());
    png_write_end(state.png, state.info);
    return true;
}

// Encodes rows of `stride` bytes from `pixels`, which holds exactly the picture.
std::vector<std::uint8_t> encode(const Header& header, const std::uint8_t* pixels, std::size_t stride,
                                 const PngOptions& options) {
    // Also refuses -1, zlib's own way of asking for its default level.
    if (options.level < 0 || options.level > 9) return {};
    try {
        EncodeState state;
        state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (state.png == nullptr) return {};
        state.info = png_create_info_struct(state.png);
        if (state.info == nullptr) return {};
        state.rows.resize(static_cast<std::size_t>(header.height));
        // The rows point into the caller's pixels without a copy, so those must stay alive until
        // encode returns. The cast only satisfies libpng's type; writing does not change the rows.
        for (std::size_t y = 0; y < state.rows.size(); ++y) state.rows[y] = const_cast<png_bytep>(pixels + y * stride);
        if (!encode_into(state, header, options)) return {};
        // A member is not moved implicitly on return, so without std::move the whole file would be
        // copied.
        return std::move(state.out);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::size_t area(int width, int height) { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }

}  // namespace

std::vector<std::uint8_t> encode_png(const Pixmap& pixmap, const PngOptions& options) {
    // The row pointers are worked out from the dimensions alone, so a buffer of another size could
    // be read past its end. A 2x2 pixmap must hold exactly 16 bytes.
    if (pixmap.empty() || pixmap.rgba.size() != area(pixmap.width, pixmap.height) * 4) return {};
    return encode({pixmap.width, pixmap.height, PNG_COLOR_TYPE_RGBA, {}, {}}, pixmap.rgba.data(),
                  static_cast<std::size_t>(pixmap.width) * 4, options);
}

std::vector<std::uint8_t> encode_png(const PalettePicture& picture, const PngOptions& options) {
    if (picture.width <= 0 || picture.height <= 0 || picture.indices.size() != area(picture.width, picture.height) ||
        picture.palette.empty() || picture.palette.size() > 256)
        return {};
    Header header{picture.width, picture.height, PNG_COLOR_TYPE_PALETTE, {}, {}};
    // One past the last entry that is not opaque. tRNS may be shorter than the palette, with the
    // remaining entries counting as opaque: alphas 255, 128, 255, 255 give 2, and only 255, 128
    // are stored.
    std::size_t last_translucent = 0;
    for (std::size_t i = 0; i < picture.palette.size(); ++i) {
        const auto& c = picture.palette[i];
        header.palette.push_back({c[0], c[1], c[2]});
        if (c[3] != 255) last_translucent = i + 1;
    }
    for (std::size_t i = 0; i < last_translucent; ++i) header.alphas.push_back(picture.palette[i][3]);
    // At the default depth of 8 bits each index takes one byte, so the stride is the width.
    return encode(header, picture.indices.data(), static_cast<std::size_t>(picture.width), options);
}

std::vector<std::uint8_t> encode_png(const RawPicture& picture, const PngOptions& options) {
    if (picture.width <= 0 || picture.height <= 0 || picture.width > (1 << 24) || picture.height > (1 << 24)) return {};
    Header header{picture.width, picture.height, picture.colour_type, {}, picture.palette_alpha,
                  picture.bit_depth, picture.interlaced, picture.trns_key};
    // Three bytes make an entry, and an incomplete one at the end is dropped: 7 bytes give 2
    // colours.
    for (std::size_t i = 0; i + 2 < picture.palette.size(); i += 3)
        header.palette.push_back({picture.palette[i], picture.palette[i + 1], picture.palette[i + 2]});
    const int channels = picture.colour_type == 2 ? 3 : picture.colour_type == 4 ? 2 : picture.colour_type == 6 ? 4 : 1;
    // Rounds up to whole bytes, as each PNG row starts on a byte boundary: 10 grey pixels of 1 bit
    // take (10 + 7) / 8 = 2 bytes.
    const std::size_t stride = (static_cast<std::size_t>(picture.width) * channels * picture.bit_depth + 7) / 8;
    std::vector<std::uint8_t> samples = picture.samples;
    // Missing samples become zero and surplus ones are cut off, so every row pointer stays inside
    // the buffer.
    samples.resize(stride * static_cast<std::size_t>(picture.height));
    return encode(header, samples.data(), stride, options);
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes, Error* error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return fail(error, ErrorCode::unwritable, path, std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved at once, because fclose may overwrite errno.
    const int write_errno = errno;
    // Buffered bytes may reach the disk only now, so a full disk can show up here after a
    // successful fwrite.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) return fail(error, ErrorCode::unwritable, path, std::strerror(written ? errno : write_errno));
    succeed(error);
    return true;
}

bool write_png_file(const std::string& path, const Pixmap& pixmap, Error* error, const PngOptions& options) {
    const auto bytes = encode_png(pixmap, options);
    // Checked before write_file opens the path, so a picture that cannot be encoded leaves an
    // existing file untouched.
    if (bytes.empty())
        return fail(error, ErrorCode::bad_argument, path,
                    "cannot encode a " + std::to_string(pixmap.width) + "x" + std::to_string(pixmap.height) + " picture");
    return write_file(path, bytes, error);
}

}  // namespace gfx
