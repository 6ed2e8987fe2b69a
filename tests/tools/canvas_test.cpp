// The tools' canvas: what is stored, what is mixed, and what falls outside.
#include "tools/canvas/canvas.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using canvas::Canvas;
using canvas::Rgba;

// Storing keeps all four channels as given, while a blend with coverage leaves the pixel opaque
// even over a transparent one.
TEST(Canvas, SetStoresAsGivenAndBlendMixesAnOpaqueColourIn) {
    Canvas c(4, 3);
    EXPECT_EQ(c.get(1, 1), canvas::kClear);
    const struct {
        Rgba under;
        std::uint32_t colour;
        int alpha;
        Rgba expected;
    } cases[] = {
        {{10, 20, 30, 40}, 0xff0000, 255, {255, 0, 0, 255}},   // full coverage replaces, opaque
        {{0, 0, 0, 0}, 0xffffff, 128, {128, 128, 128, 255}},   // half over black, rounded
        {{200, 100, 50, 255}, 0x000000, 0, {200, 100, 50, 255}},  // no coverage: untouched
    };
    // Each case sets the pixel first, so no result depends on the case before it.
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.alpha));
        c.set(1, 1, k.under);
        EXPECT_EQ(c.get(1, 1), k.under);
        c.blend(1, 1, k.colour, k.alpha);
        EXPECT_EQ(c.get(1, 1), k.expected);
    }
}

TEST(Canvas, DrawingPastTheEdgesIsDroppedAndReadsGiveClear) {
    // The writes at x = -1 and x = 3 lie just outside the 3 x 3 canvas. The fill spans -5 to 0 on
    // both axes, so (1, 1) keeps the background.
    Canvas c(3, 3, canvas::rgb(0x102030));
    c.set(-1, 0, canvas::rgb(0xffffff));
    c.blend(3, 1, 0xffffff, 255);
    c.fill(-5, -5, 6, 6, 0xff0000);  // covers only (0, 0)
    EXPECT_EQ(c.get(0, 0), canvas::rgb(0xff0000));
    EXPECT_EQ(c.get(1, 1), canvas::rgb(0x102030));
    EXPECT_EQ(c.get(-1, 0), canvas::kClear);
    EXPECT_EQ(c.get(0, 3), canvas::kClear);
    EXPECT_THROW(Canvas(0, 2), std::invalid_argument);
}

TEST(Canvas, OutlinesStayInsideTheirBoxAndCropPasteRoundTrips) {
    Canvas c(6, 6);
    // The box covers x 1 to 4 and y 1 to 3, so a border one pixel wide has 12 - 2 = 10 pixels.
    c.outline(1, 1, 4, 3, 0x00ff00, 1);
    int green = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) green += c.get(x, y) == canvas::rgb(0x00ff00) ? 1 : 0;
    EXPECT_EQ(green, 4 * 3 - 2 * 1) << "the border of a 4x3 box, its 2x1 inside left";
    EXPECT_EQ(c.get(2, 2), canvas::kClear);

    // Pasting the crop back at its own corner must reproduce the whole canvas, as everything
    // outside the box is clear in both.
    Canvas copy(6, 6);
    copy.paste(c.crop(1, 1, 4, 3), 1, 1);
    EXPECT_EQ(copy.pixels(), c.pixels());
    const gfx::Pixmap p = c.to_pixmap();
    // Pixel (1, 1), the box's corner, starts at byte 28 in row order, so byte 29 is its green
    // channel.
    EXPECT_EQ(p.rgba[(1 * 6 + 1) * 4 + 1], 255);
    EXPECT_EQ(p.rgba.size(), 6u * 6u * 4u);
}

}  // namespace
