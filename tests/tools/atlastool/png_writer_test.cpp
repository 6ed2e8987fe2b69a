// The tool's PNG encoder: what it writes decodes to the same pixels, for pictures cut
// into one band, several bands and a last partial band, with every row filter in use.
#include "tools/atlastool/png_writer.h"

#include "atlimage/platform/png_loader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

gfx::Pixmap picture(int w, int h) {
    gfx::Pixmap p;
    p.width = w;
    p.height = h;
    p.has_alpha = true;
    p.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    // Flat areas, gradients and noise, so that the filter choice varies from row to row.
    std::uint32_t state = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x) * 4;
            const int kind = (y / 3) % 3;
            p.rgba[at] = static_cast<std::uint8_t>(kind == 0 ? 40 : kind == 1 ? x * 3 : state >> 24);
            p.rgba[at + 1] = static_cast<std::uint8_t>(kind == 1 ? y : state >> 16);
            p.rgba[at + 2] = static_cast<std::uint8_t>(x + y);
            p.rgba[at + 3] = static_cast<std::uint8_t>(kind == 2 ? state >> 8 : 255);
        }
    return p;
}

TEST(AtlastoolPngWriter, DecodesToTheSamePixels) {
    const int band = atlastool::png_band_rows;
    const std::pair<int, int> sizes[] = {{1, 1}, {33, band - 1}, {17, band}, {5, band + 1}, {64, 3 * band + 7}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const gfx::Pixmap p = picture(w, h);
        const auto bytes = atlastool::encode_png(p);
        EXPECT_EQ(atlastool::encode_png(p), bytes) << "the same bytes again";
        gfx::Error why;
        const gfx::Pixmap back = gfx::decode_png(bytes, &why);
        ASSERT_FALSE(back.empty()) << why.message();
        EXPECT_EQ(back.width, w);
        EXPECT_EQ(back.height, h);
        EXPECT_TRUE(back.rgba == p.rgba);
    }
}

}  // namespace
