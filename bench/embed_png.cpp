// atlasbench_embed_png <picture.png> <out.png>: the form in which the benchmark carries
// a picture, made when it is built.
//
// A picture with an alpha channel is written again with the same pixels, every row
// unfiltered and the image data stored without compression: libpng then decodes it
// with little more than a copy, where the committed file (Paeth rows, zlib level 9)
// costs an unfiltering pass and a full inflate. For the 512x512 atlas that is about
// 3 ms against 17 ms of decoding (measured with gfx::decode_png, same process, turns),
// for some 1 MiB more in the program. A picture without alpha (the palette sprites,
// each a few hundred bytes) is copied as it is: written as RGBA it would gain an alpha
// channel, and the mask colour would no longer apply to it.
//
// The output is decoded again before it is written and must give the very pixels of the
// input; any failure is one line on standard error and exit status 1.
#include "atlimage/platform/png_loader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void no_flush(png_structp) {}

struct WriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
    std::vector<unsigned char> out;
    ~WriteState() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

bool write_stored(WriteState& state, const gfx::Pixmap& pixmap) {
    if (setjmp(png_jmpbuf(state.png))) return false;
    png_set_write_fn(state.png, &state.out, append_bytes, no_flush);
    png_set_IHDR(state.png, state.info, static_cast<png_uint_32>(pixmap.width), static_cast<png_uint_32>(pixmap.height),
                 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(state.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(state.png, 0);
    png_write_info(state.png, state.info);
    png_write_image(state.png, state.rows.data());
    png_write_end(state.png, state.info);
    return true;
}

// The PNG bytes of an RGBA pixmap, rows unfiltered and stored; empty when libpng fails.
std::vector<unsigned char> encode_stored(const gfx::Pixmap& pixmap) {
    WriteState state;
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (state.png == nullptr) return {};
    state.info = png_create_info_struct(state.png);
    if (state.info == nullptr) return {};
    const std::size_t stride = static_cast<std::size_t>(pixmap.width) * 4;
    state.rows.resize(static_cast<std::size_t>(pixmap.height));
    for (std::size_t y = 0; y < state.rows.size(); ++y)
        state.rows[y] = const_cast<png_bytep>(pixmap.rgba.data() + y * stride);
    if (!write_stored(state, pixmap)) return {};
    return std::move(state.out);
}

int fail(const std::string& what) {
    std::fprintf(stderr, "atlasbench_embed_png: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: atlasbench_embed_png <picture.png> <out.png>");
    const std::string in_path = argv[1];
    const std::string out_path = argv[2];

    std::ifstream in(in_path, std::ios::binary);
    if (!in) return fail(in_path + ": cannot read the file");
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(in_path + ": cannot read the file");

    gfx::Error error;
    const gfx::Pixmap picture = gfx::decode_png(bytes, &error);
    if (picture.empty()) return fail(in_path + ": " + error.message());

    std::vector<unsigned char> out = bytes;
    if (picture.has_alpha) {
        out = encode_stored(picture);
        if (out.empty()) return fail(in_path + ": libpng cannot encode the picture again");
        const gfx::Pixmap again = gfx::decode_png(out, &error);
        if (again.width != picture.width || again.height != picture.height || again.has_alpha != picture.has_alpha ||
            again.rgba != picture.rgba)
            return fail(in_path + ": the stored copy does not decode to the same pixels");
    }

    std::ofstream file(out_path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    file.close();
    if (!file) return fail(out_path + ": cannot write the file");
    return 0;
}
