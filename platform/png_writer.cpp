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

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void no_flush(png_structp) {}

// Everything that must survive a longjmp lives outside the function that calls setjmp.
struct EncodeState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> out;

    ~EncodeState() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

bool encode_into(EncodeState& state, const Pixmap& pixmap, PngRowFilter filter) {
    if (setjmp(png_jmpbuf(state.png))) return false;
    png_set_write_fn(state.png, &state.out, append_bytes, no_flush);
    png_set_IHDR(state.png, state.info, static_cast<png_uint_32>(pixmap.width), static_cast<png_uint_32>(pixmap.height),
                 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(state.png, 9);
    if (filter == PngRowFilter::paeth) {
        // libpng's defaults would pick a strategy from the filters; fixed here as the
        // art's bytes were made.
        png_set_filter(state.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
        png_set_compression_mem_level(state.png, 8);
        png_set_compression_window_bits(state.png, 15);
        png_set_compression_strategy(state.png, Z_DEFAULT_STRATEGY);
    } else {
        png_set_filter(state.png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    }
    png_write_info(state.png, state.info);
    png_write_image(state.png, state.rows.data());
    png_write_end(state.png, state.info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> encode_png(const Pixmap& pixmap, PngRowFilter filter) {
    if (pixmap.empty()) return {};
    if (pixmap.rgba.size() != static_cast<std::size_t>(pixmap.width) * static_cast<std::size_t>(pixmap.height) * 4)
        return {};
    try {
        EncodeState state;
        state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (state.png == nullptr) return {};
        state.info = png_create_info_struct(state.png);
        if (state.info == nullptr) return {};
        state.rows.resize(static_cast<std::size_t>(pixmap.height));
        const std::size_t stride = static_cast<std::size_t>(pixmap.width) * 4;
        for (std::size_t y = 0; y < state.rows.size(); ++y)
            state.rows[y] = const_cast<png_bytep>(pixmap.rgba.data() + y * stride);
        if (!encode_into(state, pixmap, filter)) return {};
        return std::move(state.out);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool write_png_file(const std::string& path, const Pixmap& pixmap, std::string* why) {
    const auto bytes = encode_png(pixmap);
    if (bytes.empty()) {
        if (why != nullptr) *why = path + ": cannot encode a " + std::to_string(pixmap.width) + "x" +
                                   std::to_string(pixmap.height) + " picture";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        if (why != nullptr) *why = path + ": cannot write the file: " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int write_errno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        if (why != nullptr) *why = path + ": cannot write the file: " + std::strerror(written ? errno : write_errno);
        return false;
    }
    return true;
}

}  // namespace gfx
