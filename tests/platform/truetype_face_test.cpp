/*
 * Checks that TrueTypeFace refuses data that is no font, with an error naming the source, and that
 * glyphs of a real font have consistent bitmaps and metrics. The real font is the embedded one
 * that builtin_font_file fetches. One face serves all sizes, with set_pixel_size called before the
 * glyphs of each size are rendered.
 */
#include "platform/truetype_face.h"

#include "atlimage/platform/embedded_files.h"
#include "atlimage/platform/image_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::span<const unsigned char> builtin_font_file() {
    gfx::builtin_font();  // registers the embedded file
    return gfx::find_embedded_file("atlimage/DejaVuSansMono.ttf");
}

TEST(TrueTypeFace, RefusesWhatIsNotAFontAndSaysWhere) {
    gfx::Error why;
    EXPECT_EQ(gfx::TrueTypeFace::from_file("/no/such/font.ttf", &why), nullptr);
    EXPECT_EQ(why.code, gfx::ErrorCode::font_failed);
    // rfind from position 0 matches only at the start, so the message must begin with this text
    // but may go on with more detail.
    EXPECT_EQ(why.message().rfind("/no/such/font.ttf: cannot rasterise the font: not a font", 0), 0u) << why.message();

    const unsigned char text[] = "plain text";
    EXPECT_EQ(gfx::TrueTypeFace::from_memory(text, &why), nullptr);
    // The text has 10 characters; the array's closing NUL makes 11 bytes.
    EXPECT_NE(why.message().find("TrueType font of 11 bytes"), std::string::npos) << why.message();
}

TEST(TrueTypeFace, RendersGlyphsOnTheBaselineAtTheSizeSet) {
    const auto face = gfx::TrueTypeFace::from_memory(builtin_font_file());
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->has(U'A'));
    EXPECT_FALSE(face->has(0x10FFFD)) << "a private-use code the font does not map";
    int previous_height = 0;
    for (const int px : {8, 14, 40}) {
        SCOPED_TRACE(std::to_string(px) + " px");
        ASSERT_TRUE(face->set_pixel_size(px));
        gfx::RasterGlyph a;
        ASSERT_TRUE(face->render(U'A', a));
        EXPECT_EQ(a.coverage.size(), static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.rows));
        EXPECT_EQ(*std::max_element(a.coverage.begin(), a.coverage.end()), 255) << "full coverage inside the A";
        EXPECT_GT(a.rows, previous_height) << "a larger size draws a taller glyph";
        // top is the height of the first row above the baseline, so when it equals the row count
        // the last row rests on the baseline.
        EXPECT_EQ(a.top, a.rows) << "a capital A stands on the baseline";
        EXPECT_GT(face->ascender_26_6(), 0);
        EXPECT_LT(face->descender_26_6(), 0);
        previous_height = a.rows;

        gfx::RasterGlyph space;
        ASSERT_TRUE(face->render(U' ', space));
        // A glyph without any pixels passes too, since all_of holds for an empty range.
        EXPECT_TRUE(std::all_of(space.coverage.begin(), space.coverage.end(), [](auto v) { return v == 0; }));
        EXPECT_EQ(space.advance_26_6, a.advance_26_6) << "a monospaced face";
    }
}

}  // namespace
