#include "atlimage/platform/png_loader.h"

#include "tests/support/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <array>

namespace {

using testing_support::encode_png;
using testing_support::PngRecipe;

std::array<int, 4> pixel(const gfx::Pixmap& p, int x, int y) {
    const auto* px = p.rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4;
    return {px[0], px[1], px[2], px[3]};
}

// Two pixels of every colour type: the decoder must expand each to the same RGBA.
struct TypeCase {
    const char* label;
    PngRecipe recipe;
    std::array<int, 4> first;
    std::array<int, 4> second;
    bool has_alpha;
};

TEST(DecodePng, ExpandsEveryColourTypeToRgba) {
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
    const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    const std::vector<std::uint8_t> signature_only(good.begin(), good.begin() + 8);
    EXPECT_TRUE(gfx::decode_png({}).empty());
    EXPECT_TRUE(gfx::decode_png(not_png).empty());
    EXPECT_TRUE(gfx::decode_png(truncated).empty());
    EXPECT_TRUE(gfx::decode_png(signature_only).empty());
    EXPECT_FALSE(gfx::decode_png(good).empty());
}

// The IHDR of `png` rewritten to claim `width` by `height` pixels, CRC fixed up.
std::vector<std::uint8_t> with_claimed_size(std::vector<std::uint8_t> png, std::uint32_t width, std::uint32_t height) {
    for (std::size_t i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    const uLong crc = crc32(0L, png.data() + 12, 17);  // chunk type and data
    for (std::size_t i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

// A header that claims a huge picture is refused before the pixels are allocated.
TEST(DecodePng, RefusesPicturesBeyondTheSizeLimit) {
    const auto small = encode_png({1, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0}, {}, {}, {}});
    EXPECT_TRUE(gfx::decode_png(with_claimed_size(small, 100000, 100000)).empty());
    EXPECT_TRUE(gfx::decode_png(with_claimed_size(small, 16384, 16384)).empty());  // too many pixels in all

    const auto wide = encode_png({16385, 1, PNG_COLOR_TYPE_GRAY, 1, false, {}, {}, {}, {}});
    EXPECT_TRUE(gfx::decode_png(wide).empty());
    const auto at_limit = encode_png({16384, 1, PNG_COLOR_TYPE_GRAY, 1, false, {}, {}, {}, {}});
    EXPECT_FALSE(gfx::decode_png(at_limit).empty());
}

TEST(ApplyMask, ClearsAlphaOfTheMaskColourOnlyInPicturesWithoutAlpha) {
    gfx::Pixmap p;
    p.width = 3;
    p.height = 1;
    p.rgba = {0, 0, 0, 255, 1, 0, 0, 255, 255, 0, 255, 255};
    gfx::Pixmap with_alpha = p;
    with_alpha.has_alpha = true;

    gfx::apply_mask(p, 0, 0, 0);
    EXPECT_EQ(pixel(p, 0, 0), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(p, 1, 0), (std::array<int, 4>{1, 0, 0, 255}));
    gfx::apply_mask(p, 255, 0, 255);
    EXPECT_EQ(pixel(p, 2, 0)[3], 0);

    gfx::apply_mask(with_alpha, 0, 0, 0);
    EXPECT_EQ(pixel(with_alpha, 0, 0)[3], 255);
}

}  // namespace
