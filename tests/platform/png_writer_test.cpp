/*
 * Checks the PNG encoders by decoding what they write and comparing pixels, and by comparing the
 * bytes of separate encodes of the same picture. A repeatable picture maker supplies most of the
 * input, which goes through whole-picture encoding, banded encoding or file writing. The banded
 * tests depend on an encoder object that carries its bands from call to call: a full encode comes
 * first, then encodes that name the changed row ranges. Refused input shows as an empty byte
 * vector, or as false with an error filled in when writing a file.
 */
#include "atlimage/platform/png_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Flat rows, gradients and noise with varying alpha, so that the filter libpng picks
// changes from row to row.
gfx::Pixmap picture(int w, int h) {
    gfx::Pixmap p{w, h, true, {}};
    p.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    // The fixed seed makes two calls with the same size give the same pixels; the file test relies
    // on this when it builds its picture again for the comparison.
    std::uint32_t state = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps at 32 bits by definition. The noise is taken from the
            // higher bits because the lowest bits of such a generator repeat after very few steps.
            state = state * 1664525u + 1013904223u;
            const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x) * 4;
            // The pattern changes every three rows: rows 0 to 2 are kind 0, 3 to 5 kind 1, 6 to 8
            // kind 2, then 0 again. A picture needs at least 7 rows before its alpha varies; a
            // smaller one is opaque throughout.
            const int kind = (y / 3) % 3;
            // The cast keeps the low byte, so the gradient wraps: x = 86 gives 258, stored as 2.
            p.rgba[at] = static_cast<std::uint8_t>(kind == 0 ? 40 : kind == 1 ? x * 3 : state >> 24);
            p.rgba[at + 1] = static_cast<std::uint8_t>(kind == 1 ? y : state >> 16);
            p.rgba[at + 2] = static_cast<std::uint8_t>(x + y);
            p.rgba[at + 3] = static_cast<std::uint8_t>(kind == 2 ? state >> 8 : 255);
        }
    return p;
}

std::string describe(const gfx::PngOptions& o) {
    // Indexed by the enumerator's value, so the order must follow that of PngRowFilter.
    const char* filters[] = {"all", "paeth", "none"};
    return "level " + std::to_string(o.level) + ", filter " + filters[static_cast<int>(o.filter)];
}

TEST(PngWriter, EverySettingRoundTripsEveryByteAndIsDeterministic) {
    const gfx::PngOptions settings[] = {
        {9, gfx::PngRowFilter::all}, {5, gfx::PngRowFilter::all}, {9, gfx::PngRowFilter::paeth},
        {9, gfx::PngRowFilter::none}, {0, gfx::PngRowFilter::none},
    };
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{29, 17}, std::pair{64, 135}}) {
        const gfx::Pixmap p = picture(w, h);
        for (const auto& options : settings) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + ", " + describe(options));
            const auto bytes = gfx::encode_png(p, options);
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(gfx::encode_png(p, options), bytes) << "the same bytes again";
            const gfx::Pixmap back = gfx::decode_png(bytes);
            EXPECT_EQ(back.width, w);
            EXPECT_EQ(back.height, h);
            EXPECT_TRUE(back.rgba == p.rgba);
        }
    }
}

// Bands: after rows change in the first, a middle or the last band (the last row of a
// band included, whose change alters the first filtered row of the next), the file
// written by re-encoding only the touched bands decodes to the new pixels and has the
// very bytes of a whole banded encode of them.
TEST(PngWriter, BandsEncodedAgainOnlyWhereRowsChangedGiveTheWholeEncode) {
    struct Case {
        const char* where;
        int first, end;
    };
    // With bands of 16 rows, row 15 ends the first band, rows 40 to 69 touch the three bands
    // starting at 32, 48 and 64, and row 134 ends the short last band of 7 rows (128 to 134).
    const Case cases[] = {{"first band", 0, 3}, {"a band's last row", 15, 16}, {"middle", 40, 70},
                          {"last band, last row", 134, 135}, {"all", 0, 135}};
    for (const auto& options : {gfx::PngOptions{6, gfx::PngRowFilter::all}, gfx::PngOptions{1, gfx::PngRowFilter::none}}) {
        // One encoder serves all the cases of a setting, so changes pile up and a stale band left
        // by one case would show in a later one.
        gfx::PngBandEncoder kept(options, 16);
        gfx::Pixmap p = picture(64, 135);
        ASSERT_TRUE(gfx::decode_png(kept.encode(p)).rgba == p.rgba);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.where) + ", " + describe(options));
            // XOR with a nonzero value changes every touched pixel. In the last case it also turns
            // the rows changed earlier back to their first values, which still differ from the
            // previous encode.
            for (int y = c.first; y < c.end; ++y)
                for (int x = 0; x < 64; ++x) p.rgba[(static_cast<std::size_t>(y) * 64 + x) * 4 + 1] ^= 0x5a;
            const auto bytes = kept.encode(p, {{c.first, c.end}});
            const gfx::Pixmap back = gfx::decode_png(bytes);
            EXPECT_TRUE(back.rgba == p.rgba);
            gfx::PngBandEncoder whole(options, 16);
            EXPECT_TRUE(bytes == whole.encode(p)) << "the same bytes as encoding every band";
        }
    }
}

// A picture of several megabytes is encoded on several threads at once (on a machine
// with more than one core); bands re-encoded one at a time, on this thread alone, must
// give the same bytes, and both the same pixels back.
TEST(PngWriter, BandsEncodedSideBySideGiveTheBytesOfBandsEncodedOneByOne) {
    constexpr int width = 1024, height = 2048, band_rows = 256;
    const gfx::Pixmap p = picture(width, height);
    gfx::PngBandEncoder side_by_side({4, gfx::PngRowFilter::all}, band_rows);
    const auto whole = side_by_side.encode(p);
    EXPECT_TRUE(gfx::decode_png(whole).rgba == p.rgba);

    gfx::PngBandEncoder one_by_one({4, gfx::PngRowFilter::all}, band_rows);
    // Starts all zero, so the final bytes can match only if each of the 8 bands has been replaced.
    gfx::Pixmap growing{width, height, true, std::vector<std::uint8_t>(p.rgba.size(), 0)};
    // The result is dropped; the call gives the encoder a full set of bands for the later partial
    // encodes to build on.
    one_by_one.encode(growing);
    std::vector<std::uint8_t> bytes;
    const std::size_t band_bytes = std::size_t{band_rows} * width * 4;
    for (int first = 0; first < height; first += band_rows) {
        // Evaluated left to right: first = 512 gives 512 / 256 = 2, times 1,048,576 bytes a band,
        // so 2,097,152.
        const auto from = p.rgba.begin() + static_cast<std::ptrdiff_t>(first / band_rows * band_bytes);
        std::copy(from, from + static_cast<std::ptrdiff_t>(band_bytes),
                  growing.rgba.begin() + static_cast<std::ptrdiff_t>(first / band_rows * band_bytes));
        // Each pass overwrites the result, so the comparison below sees the one after the last
        // band; earlier ones still hold zero bands.
        bytes = one_by_one.encode(growing, {{first, first + band_rows}});
    }
    EXPECT_TRUE(bytes == whole);
}

TEST(PngWriter, LevelsTradeSizeAsAsked) {
    const gfx::Pixmap p = picture(64, 135);
    const auto stored = gfx::encode_png(p, {0, gfx::PngRowFilter::none}).size();
    const auto level5 = gfx::encode_png(p, {5, gfx::PngRowFilter::all}).size();
    // The pixels take 64 * 135 * 4 = 34,560 bytes; a filter byte per row and the PNG chunks come
    // on top, hence strictly greater.
    EXPECT_GT(stored, p.rgba.size()) << "level 0 stores the rows as they are";
    EXPECT_LT(level5, stored);
}

TEST(PngWriter, PalettePicturesKeepTheirIndicesAndTransparency) {
    // Entry 0 transparent, entry 2 half transparent, entry 3 opaque: tRNS runs to entry 2.
    const gfx::PalettePicture picture{3, 2, {{0, 0, 0, 0}, {255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 255}},
                                      {0, 1, 2, 3, 3, 1}};
    const auto bytes = gfx::encode_png(picture, {9, gfx::PngRowFilter::none});
    ASSERT_FALSE(bytes.empty());
    const gfx::Pixmap back = gfx::decode_png(bytes);
    EXPECT_TRUE(back.has_alpha);
    const std::vector<std::uint8_t> expected{0, 0, 0, 0,     255, 0, 0, 255, 0, 255, 0, 128,
                                             0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255};
    EXPECT_EQ(back.rgba, expected);

    const gfx::PalettePicture opaque{1, 1, {{9, 8, 7, 255}}, {0}};
    EXPECT_FALSE(gfx::decode_png(gfx::encode_png(opaque)).has_alpha) << "no tRNS when every colour is opaque";
}

TEST(PngWriter, RefusesPicturesThatDoNotHoldTogether) {
    gfx::Pixmap short_rows = picture(4, 4);
    short_rows.rgba.pop_back();
    EXPECT_TRUE(gfx::encode_png(short_rows).empty());
    EXPECT_TRUE(gfx::encode_png(gfx::Pixmap{}).empty());
    // zlib's levels end at 9, so 10 is the first one too high.
    EXPECT_TRUE(gfx::encode_png(picture(2, 2), {10, gfx::PngRowFilter::all}).empty());
    EXPECT_TRUE(gfx::encode_png(gfx::PalettePicture{2, 1, {}, {0, 0}}).empty()) << "no palette";
    EXPECT_TRUE(gfx::encode_png(gfx::PalettePicture{2, 1, {{0, 0, 0, 255}}, {0}}).empty()) << "indices short";
    // 257 entries are one more than a one-byte index can reach; the single pixel's index is valid,
    // so the palette size alone is at fault.
    EXPECT_TRUE(gfx::encode_png(gfx::PalettePicture{1, 1, std::vector<std::array<std::uint8_t, 4>>(257), {0}}).empty());
}

TEST(PngWriter, WritesFilesAndSaysWhyItCannot) {
    const std::string path = ::testing::TempDir() + "png_writer_test.png";
    ASSERT_TRUE(gfx::write_png_file(path, picture(3, 2)));
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(written, gfx::encode_png(picture(3, 2)));
    // Removed here because the last check of the test expects no file at this path.
    std::filesystem::remove(path);

    gfx::Error why;
    const std::string nowhere = ::testing::TempDir() + "no/such/folder/x.png";
    EXPECT_FALSE(gfx::write_png_file(nowhere, picture(3, 2), &why));
    // The tail of the message is the system's own text for a missing directory, so this check
    // depends on the platform's wording.
    EXPECT_EQ(why.message(), nowhere + ": cannot be written: No such file or directory");
    EXPECT_FALSE(gfx::write_png_file(path, gfx::Pixmap{}, &why));
    EXPECT_EQ(why.code, gfx::ErrorCode::bad_argument);
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing written for a picture that cannot be encoded";
}

}  // namespace
