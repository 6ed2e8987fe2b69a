// The project's one PNG encoder, with libpng: screenshots, packed atlases, previews,
// generated art and the benchmark's embedded pictures all come through here.
//
// The same pixels and options always give the same bytes: 8-bit RGBA (or an 8-bit
// palette), not interlaced, no chunks beyond IHDR, PLTE, tRNS, IDAT and IEND (no time,
// no text), so files made twice compare equal. RawPicture writes samples as they are,
// in any colour type, bit depth and interlace a PNG may have: the loader's tests feed
// it every kind. Callers differ only in what they trade:
// the tool wants speed at a good size (level 4), the art generator its committed bytes
// (Paeth rows, or unfiltered palette rows), the benchmark a file that decodes with
// little more than a copy (level 0, unfiltered).
#pragma once

#include "atlimage/platform/error.h"
#include "atlimage/platform/png_loader.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gfx {

// How rows are filtered before compression.
enum class PngRowFilter {
    all,    // libpng picks among all five filters row by row (usually the smaller file)
    paeth,  // every row Paeth-filtered
    none,   // rows as they are: the cheapest to decode, and the best for palette indices
};

// How hard the encoder works for a smaller file.
struct PngOptions {
    int level = 9;  // zlib level, 0 (stored) to 9 (smallest)
    PngRowFilter filter = PngRowFilter::all;  // how rows are filtered before compression
};

// An 8-bit palette picture: each index picks one of up to 256 colours. Alpha below 255
// goes into a tRNS chunk that ends at the last colour that is not opaque.
struct PalettePicture {
    int width = 0;   // in pixels
    int height = 0;  // in pixels
    std::vector<std::array<std::uint8_t, 4>> palette;  // RGBA
    std::vector<std::uint8_t> indices;                 // row-major, width * height
};

// Samples exactly as a PNG stores them: rows packed, 16-bit samples big-endian.
struct RawPicture {
    int width = 1;   // in pixels
    int height = 1;  // in pixels
    int colour_type = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bit_depth = 8;    // 1, 2, 4, 8 or 16, as the colour type allows
    bool interlaced = false;  // Adam7
    // Rows top to bottom; short rows are padded with zeros.
    std::vector<std::uint8_t> samples;
    std::vector<std::uint8_t> palette;        // R, G, B per entry, for colour type 3
    std::vector<std::uint8_t> palette_alpha;  // tRNS of a palette: alpha per index
    // tRNS of the other types: the one transparent colour (grey, or R, G, B).
    std::vector<std::uint16_t> trns_key;
};

// The PNG bytes of `pixmap`; empty when the pixmap is empty, its pixel array does not
// match its size, or libpng fails. Never throws.
std::vector<std::uint8_t> encode_png(const Pixmap& pixmap, const PngOptions& options = {});

// The PNG bytes of a palette picture; empty when it is empty, its indices do not match
// its size, its palette is empty or longer than 256, or libpng fails. Never throws.
// An index past the palette is not checked here: decoders refuse such files.
std::vector<std::uint8_t> encode_png(const PalettePicture& picture, const PngOptions& options = {});

// The PNG bytes of `picture`; empty when its size is not positive or libpng refuses
// the header (a bit depth the colour type does not take). Never throws.
std::vector<std::uint8_t> encode_png(const RawPicture& picture, const PngOptions& options = {});

// An RGBA picture encoded in bands of rows, each band compressed on its own (the
// compressor's history starts afresh at each band, and each band is an IDAT chunk of
// its own), so that after a change of a few rows only their bands are filtered and
// compressed again: a large atlas written anew in milliseconds. The file has the
// chunks encode_png writes and decodes to the same pixels; it is a little larger,
// since no band refers back into the one before. Rows are filtered as `filter` says;
// `all` picks for each row the filter whose bytes have the smallest sum of magnitudes,
// as libpng does.
class PngBandEncoder {
public:
    // An encoder writing with `options`, in bands of `band_rows` rows.
    explicit PngBandEncoder(const PngOptions& options = {}, int band_rows = 16);
    ~PngBandEncoder();
    PngBandEncoder(const PngBandEncoder&) = delete;
    PngBandEncoder& operator=(const PngBandEncoder&) = delete;

    // The PNG bytes of `pixmap`, every band encoded anew. Empty when the pixmap is
    // empty, its pixel array does not match its size or the options are out of range.
    std::vector<std::uint8_t> encode(const Pixmap& pixmap);

    // Rows [first, end) of a picture.
    struct Rows {
        int first = 0, end = 0;  // the first row, and the row after the last
    };
    // The PNG bytes of `pixmap`, of which only rows [first, end) of each range in
    // `changed` differ from the pixmap of the last call: only the bands they touch (and
    // the band after a changed last row, whose first row is filtered against it) are
    // encoded again. Everything is when there was no last call or the size changed.
    std::vector<std::uint8_t> encode(const Pixmap& pixmap, const std::vector<Rows>& changed);

private:
    struct Bands;
    std::unique_ptr<Bands> bands_;
};

// Writes `bytes` to `path`; false, with `error` saying why in one line, when it cannot.
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes, Error* error = nullptr);

// Writes `pixmap` to `path` as encode_png makes it with `options`; false, with `error`
// saying which, when it cannot be encoded or the file cannot be written.
bool write_png_file(const std::string& path, const Pixmap& pixmap, Error* error = nullptr,
                    const PngOptions& options = {});

}  // namespace gfx
