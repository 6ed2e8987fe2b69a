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
#include "atlimage/platform/png_writer.h"
#include "atlimage/platform/stream.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "atlasbench_embed_png: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: atlasbench_embed_png <picture.png> <out.png>");
    const std::string in_path = argv[1];
    const std::string out_path = argv[2];

    gfx::Error error;
    const auto stream = gfx::open_stream(in_path, &error);
    if (!stream) return fail(error.message());
    const std::vector<std::uint8_t> bytes = stream->read_all();
    const gfx::Pixmap picture = gfx::decode_png(bytes, &error);
    if (picture.empty()) return fail(in_path + ": " + error.message());

    std::vector<std::uint8_t> out = bytes;
    if (picture.has_alpha) {
        out = gfx::encode_png(picture, {0, gfx::PngRowFilter::none});
        if (out.empty()) return fail(in_path + ": libpng cannot encode the picture again");
        const gfx::Pixmap again = gfx::decode_png(out, &error);
        if (again.width != picture.width || again.height != picture.height || again.has_alpha != picture.has_alpha ||
            again.rgba != picture.rgba)
            return fail(in_path + ": the stored copy does not decode to the same pixels");
    }
    if (!gfx::write_file(out_path, out, &error)) return fail(error.message());
    return 0;
}
