#include "atlimage/platform/png_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

gfx::Pixmap gradient(int width, int height) {
    gfx::Pixmap p;
    p.width = width;
    p.height = height;
    p.has_alpha = true;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 5),
                                         static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(x * y)});
    return p;
}

TEST(PngWriter, RoundTripsEveryByteAndIsDeterministic) {
    const gfx::Pixmap picture = gradient(29, 17);
    for (const auto filter : {gfx::PngRowFilter::all, gfx::PngRowFilter::paeth}) {
        SCOPED_TRACE(filter == gfx::PngRowFilter::all ? "all filters" : "Paeth");
        const auto bytes = gfx::encode_png(picture, filter);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(gfx::encode_png(picture, filter), bytes);
        const gfx::Pixmap back = gfx::decode_png(bytes);
        EXPECT_EQ(back.width, 29);
        EXPECT_EQ(back.height, 17);
        EXPECT_EQ(back.rgba, picture.rgba);
    }
}

TEST(PngWriter, RefusesPicturesThatDoNotHoldTogether) {
    gfx::Pixmap short_rows = gradient(4, 4);
    short_rows.rgba.pop_back();
    EXPECT_TRUE(gfx::encode_png(short_rows).empty());
    EXPECT_TRUE(gfx::encode_png(gfx::Pixmap{}).empty());
}

TEST(PngWriter, WritesFilesAndSaysWhyItCannot) {
    const std::string path = ::testing::TempDir() + "png_writer_test.png";
    ASSERT_TRUE(gfx::write_png_file(path, gradient(3, 2)));
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(written, gfx::encode_png(gradient(3, 2)));
    std::filesystem::remove(path);

    std::string why;
    const std::string nowhere = ::testing::TempDir() + "no/such/folder/x.png";
    EXPECT_FALSE(gfx::write_png_file(nowhere, gradient(3, 2), &why));
    EXPECT_EQ(why, nowhere + ": cannot write the file: No such file or directory");
}

}  // namespace
