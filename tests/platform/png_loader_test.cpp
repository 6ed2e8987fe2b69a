/*
 * Checks PNG decoding by encoding small pictures in memory, decoding them and comparing the
 * pixels; input that is cut short, damaged or too large must give an empty Pixmap. Most tests call
 * decode_png directly, while the checksum test also registers its bytes as an embedded file and
 * reads them back through load_png, which takes the more lenient path. That registry is shared by
 * the whole program, so the test empties it afterwards. Masking is tested on a Pixmap filled by
 * hand, without a PNG.
 */
#include "atlimage/platform/png_loader.h"

#include "atlimage/platform/embedded_files.h"

#include "tests/support/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <cstring>

namespace {

using gfx::encode_png;

// Returns ints so that a failed comparison prints numbers, not characters. There is no bounds
// check: the picture must not be empty and (x, y) must lie inside it.
std::array<int, 4> pixel(const gfx::Pixmap& p, int x, int y) {
    const auto* px = p.rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4;
    return {px[0], px[1], px[2], px[3]};
}

// Two pixels of every colour type: the decoder must expand each to the same RGBA.
struct TypeCase {
    const char* label;
    // The initialisers below give width, height, colour type, bit depth, interlacing, packed row
    // bytes, palette, palette alpha and key colour, in that order.
    gfx::RawPicture recipe;
    std::array<int, 4> first;
    std::array<int, 4> second;
    // Whether the file carried transparency, be it an alpha channel, a tRNS palette or a key
    // colour. It isn't derived from the pixel values.
    bool has_alpha;
};

TEST(DecodePng, ExpandsEveryColourTypeToRgba) {
    // Palette rows hold indices, so {1, 0} shows the second entry first. With 4 bits, 0x10 packs
    // index 1 in the high half and 0 in the low half; with 1 bit, 0x80 is one white pixel and then
    // a black one, scaled to 255 and 0. A 16-bit sample keeps its high byte: 0xAB, 0xCD becomes
    // 0xAB.
    const TypeCase cases[] = {
        {"RGBA 8", {2, 1, PNG_COLOR_TYPE_RGBA, 8, false, {10, 20, 30, 40, 50, 60, 70, 255}, {}, {}, {}},
         {10, 20, 30, 40}, {50, 60, 70, 255}, true},
        {"RGB 8", {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {10, 20, 30, 0, 0, 0}, {}, {}, {}},
         {10, 20, 30, 255}, {0, 0, 0, 255}, false},
        {"palette", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {1, 0}, {0, 0, 0, 200, 100, 50}, {}, {}},
         {200, 100, 50, 255}, {0, 0, 0, 255}, false},
        {"palette with tRNS", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {1, 0}, {0, 0, 0, 200, 100, 50}, {0, 255}, {}},
         {200, 100, 50, 255}, {0, 0, 0, 0}, true},
        {"palette 4-bit", {2, 1, PNG_COLOR_TYPE_PALETTE, 4, false, {0x10}, {0, 0, 0, 9, 8, 7}, {}, {}},
         {9, 8, 7, 255}, {0, 0, 0, 255}, false},
        {"grey 8", {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {77, 0}, {}, {}, {}}, {77, 77, 77, 255}, {0, 0, 0, 255}, false},
        {"grey 1-bit", {2, 1, PNG_COLOR_TYPE_GRAY, 1, false, {0x80}, {}, {}, {}}, {255, 255, 255, 255}, {0, 0, 0, 255}, false},
        {"grey + alpha", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {77, 128, 5, 255}, {}, {}, {}},
         {77, 77, 77, 128}, {5, 5, 5, 255}, true},
        {"RGB 16 reduced to 8", {2, 1, PNG_COLOR_TYPE_RGB, 16, false, {0xAB, 0xCD, 0x12, 0x34, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, {}, {}, {}},
         {0xAB, 0x12, 0xFF, 255}, {0, 0, 0, 255}, false},
        {"RGB with key colour", {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3, 4, 5, 6}, {}, {}, {4, 5, 6}},
         {1, 2, 3, 255}, {4, 5, 6, 0}, true},
        {"interlaced", {2, 1, PNG_COLOR_TYPE_RGBA, 8, true, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, {}},
         {1, 2, 3, 4}, {5, 6, 7, 8}, true},
    };
    for (const auto& c : cases) {
        const auto bytes = encode_png(c.recipe);
        const gfx::Pixmap p = gfx::decode_png(bytes);
        // Must stop the test, because pixel() below would read from an empty buffer.
        ASSERT_FALSE(p.empty()) << c.label;
        EXPECT_EQ(p.width, 2) << c.label;
        EXPECT_EQ(p.height, 1) << c.label;
        EXPECT_EQ(pixel(p, 0, 0), c.first) << c.label;
        EXPECT_EQ(pixel(p, 1, 0), c.second) << c.label;
        EXPECT_EQ(p.has_alpha, c.has_alpha) << c.label;
    }
}

TEST(DecodePng, RefusesWhatIsNotAWholePng) {
    const auto good = testing_support::encode_rgba_png(4, 4, std::vector<std::uint8_t>(64, 9));
    const std::vector<std::uint8_t> not_png = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    // Half the file keeps a valid start but loses the end, so a good signature alone isn't enough.
    // The next vector goes further and keeps just the 8 signature bytes.
    const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    const std::vector<std::uint8_t> signature_only(good.begin(), good.begin() + 8);
    EXPECT_TRUE(gfx::decode_png({}).empty());
    EXPECT_TRUE(gfx::decode_png(not_png).empty());
    EXPECT_TRUE(gfx::decode_png(truncated).empty());
    EXPECT_TRUE(gfx::decode_png(signature_only).empty());
    // The same bytes uncut must decode, which shows that the refusals above come from the damage.
    EXPECT_FALSE(gfx::decode_png(good).empty());
}

// The IHDR of `png` rewritten to claim `width` by `height` pixels, CRC fixed up.
std::vector<std::uint8_t> with_claimed_size(std::vector<std::uint8_t> png, std::uint32_t width, std::uint32_t height) {
    // The width sits at byte 16, after the 8-byte signature, the chunk's length and its type, and
    // the height follows at 20. PNG stores numbers with the high byte first, hence the shifts 24,
    // 16, 8, 0.
    for (std::size_t i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    // The CRC covers the 4 type bytes and 13 data bytes from offset 12 but not the length, and is
    // stored right behind them at 12 + 17 = 29. Left stale, it would get the file refused for its
    // checksum and not for its size.
    const uLong crc = crc32(0L, png.data() + 12, 17);  // chunk type and data
    for (std::size_t i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

// A header that claims a huge picture is refused before the pixels are allocated.
TEST(DecodePng, RefusesPicturesBeyondTheSizeLimit) {
    const auto small = encode_png({1, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0}, {}, {}, {}});
    EXPECT_TRUE(gfx::decode_png(with_claimed_size(small, 100000, 100000)).empty());
    // Each side alone is within the limit, as at_limit below shows, but together they make
    // 268,435,456 pixels.
    EXPECT_TRUE(gfx::decode_png(with_claimed_size(small, 16384, 16384)).empty());  // too many pixels in all

    // These two files are genuine, not rewritten, and differ by one pixel of width, which pins the
    // limit for a side at 16384. One bit per pixel keeps a row near 2 KB.
    const auto wide = encode_png({16385, 1, PNG_COLOR_TYPE_GRAY, 1, false, {}, {}, {}, {}});
    EXPECT_TRUE(gfx::decode_png(wide).empty());
    const auto at_limit = encode_png({16384, 1, PNG_COLOR_TYPE_GRAY, 1, false, {}, {}, {}, {}});
    EXPECT_FALSE(gfx::decode_png(at_limit).empty());
}

// A picture built into the program is decoded without its checksums; the same bytes
// from anywhere else must match theirs. Broken here: the IDAT chunk's CRC, then the
// Adler-32 at the end of the compressed image data.
TEST(LoadPng, ChecksumsAreCheckedEverywhereButInEmbeddedFiles) {
    const std::vector<std::uint8_t> rgba = {10, 20, 30, 40, 50, 60, 70, 255};
    const auto good = testing_support::encode_rgba_png(2, 1, rgba);
    std::size_t idat = 8;  // where the IDAT chunk starts: length, type, data, CRC
    // Walks from chunk to chunk: 12 bytes of length, type and CRC plus the data. A 13-byte IHDR at
    // 8 leads to 8 + 25 = 33. The loop has no end check and relies on the encoder having written
    // an IDAT chunk.
    while (std::memcmp(good.data() + idat + 4, "IDAT", 4) != 0)
        idat += 12 + (std::size_t{good[idat]} << 24 | std::size_t{good[idat + 1]} << 16 |
                      std::size_t{good[idat + 2]} << 8 | good[idat + 3]);
    // The two low bytes of the length are enough, since two pixels compress to far less than 65536
    // bytes.
    const std::size_t idat_length = std::size_t{good[idat + 2]} << 8 | good[idat + 3];
    std::vector<std::uint8_t> bad_crc = good;
    // The CRC begins after the chunk's 8 header bytes and its data. Flipping one bit there leaves
    // the image data intact.
    bad_crc[idat + 8 + idat_length] ^= 0x01;
    std::vector<std::uint8_t> bad_adler = good;
    bad_adler[idat + 8 + idat_length - 1] ^= 0x01;  // the last byte of the zlib stream
    // The chunk's CRC is computed again over the changed data, so the Adler-32 is the only thing
    // wrong. Otherwise this case would fail on the CRC like the first one.
    const uLong crc = crc32(0L, bad_adler.data() + idat + 4, static_cast<uInt>(4 + idat_length));
    for (std::size_t i = 0; i < 4; ++i)
        bad_adler[idat + 8 + idat_length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));

    for (const auto* broken : {&bad_crc, &bad_adler}) {
        const char* label = broken == &bad_crc ? "IDAT CRC" : "Adler-32";
        // The direct call must refuse the very bytes that load below, so the leniency hangs on the
        // incbin:: path and not on the data.
        EXPECT_TRUE(gfx::decode_png(*broken).empty()) << label;
        gfx::register_embedded_file("test/broken_checksum.png", broken->data(), broken->size());
        gfx::Error error;
        const gfx::Pixmap embedded = gfx::load_png("incbin::test/broken_checksum.png", &error);
        ASSERT_FALSE(embedded.empty()) << label << ": " << error.message();
        // Comparing all the bytes shows that skipping the checksums still yields the right pixels,
        // not just a picture of some kind.
        EXPECT_EQ(embedded.rgba, rgba) << label;
    }
    // The registered pointers refer to vectors local to this test, so the entries must go before
    // the vectors do.
    gfx::clear_embedded_files();
}

TEST(ApplyMask, ClearsAlphaOfTheMaskColourOnlyInPicturesWithoutAlpha) {
    gfx::Pixmap p;
    p.width = 3;
    p.height = 1;
    p.rgba = {0, 0, 0, 255, 1, 0, 0, 255, 255, 0, 255, 255};
    // Copied before any masking, so both pictures start with the same opaque black pixel and
    // differ only in has_alpha.
    gfx::Pixmap with_alpha = p;
    with_alpha.has_alpha = true;

    gfx::apply_mask(p, 0, 0, 0);
    EXPECT_EQ(pixel(p, 0, 0), (std::array<int, 4>{0, 0, 0, 0}));
    // The match is exact: a red of 1 instead of 0 is enough to keep the pixel opaque.
    EXPECT_EQ(pixel(p, 1, 0), (std::array<int, 4>{1, 0, 0, 255}));
    // Masks the same picture a second time with another colour. This works only if the first call
    // did not make it count as a picture with alpha.
    gfx::apply_mask(p, 255, 0, 255);
    EXPECT_EQ(pixel(p, 2, 0)[3], 0);

    gfx::apply_mask(with_alpha, 0, 0, 0);
    EXPECT_EQ(pixel(with_alpha, 0, 0)[3], 255);
}

}  // namespace
