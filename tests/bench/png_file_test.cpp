/*
 * Checks bench::WritePng both ways: pixels written to a temporary file must come back unchanged
 * through gfx::decode_png, and bad sizes or paths must return false.
 */
#include "bench/png_file.h"

#include "atlimage/platform/png_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that does not open gives an empty vector here, not an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PngFileTest, WrittenPixelsDecodeUnchanged) {
    const int w = 7, h = 3;  // odd sizes: no row padding assumed
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
    // 37 is odd, so all 84 bytes differ (11, 48, 85, 122, ...) and a swapped channel or row shows.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const std::string path = ::testing::TempDir() + "png_file_test.png";
    ASSERT_TRUE(bench::WritePng(path, w, h, rgba));
    const gfx::Pixmap back = gfx::decode_png(read_file(path));
    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.height, h);
    EXPECT_EQ(back.rgba, rgba);
    std::remove(path.c_str());
}

TEST(PngFileTest, RefusesMismatchedSizesAndUnwritablePaths) {
    const std::vector<std::uint8_t> four_pixels(16, 255);
    const std::string path = ::testing::TempDir() + "png_file_test_bad.png";
    EXPECT_FALSE(bench::WritePng(path, 3, 1, four_pixels));
    EXPECT_FALSE(bench::WritePng(path, 0, 4, four_pixels));
    // -2 * -2 * 4 is 16, exactly the buffer's size, so the product alone cannot reveal the bad
    // sides.
    EXPECT_FALSE(bench::WritePng(path, -2, -2, four_pixels));
    // 2 by 2 matches the 16 bytes, leaving only the path to refuse.
    EXPECT_FALSE(bench::WritePng(::testing::TempDir() + "no/such/folder/x.png", 2, 2, four_pixels));
}

}  // namespace
