// Image fonts from TrueType data: what a failure says, and what a font holds.
#include "atlimage/platform/image_font.h"

#include "atlimage/platform/embedded_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both inputs go through from_truetype at 14 px. Besides returning null, the call has to overwrite
// whatever the caller's Error held before.
TEST(ImageFont, UnreadableFontsSayWhyAndGiveNoFont) {
    const std::vector<unsigned char> not_a_font = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
    struct Case {
        const char* name;
        std::span<const unsigned char> bytes;
    };
    const Case cases[] = {{"no bytes", {}}, {"text", not_a_font}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::Error why;
        why.code = gfx::ErrorCode::png_error;  // stale: must be replaced
        EXPECT_EQ(gfx::ImageFont::from_truetype(c.bytes, 14, &why), nullptr);
        EXPECT_EQ(why.code, gfx::ErrorCode::font_failed);
        const std::string line = why.message();
        // The message is searched, not compared whole, so text around this phrase is free to
        // change. The count comes from the span: "0 bytes at 14 px" for the first case and "10
        // bytes at 14 px" for the second.
        EXPECT_NE(line.find(std::to_string(c.bytes.size()) + " bytes at 14 px: cannot rasterise the font: not a font"),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find("FreeType error"), std::string::npos) << line;
    }
}

TEST(ImageFont, TheBuiltInFontHasEveryPrintableCodeAndIsMadeOnce) {
    gfx::Error why;
    // A failure code is planted first, so the EXPECT_FALSE below shows that success clears the
    // error.
    why.code = gfx::ErrorCode::font_failed;
    const auto font = gfx::builtin_font(&why);
    ASSERT_NE(font, nullptr) << why.message();
    EXPECT_FALSE(why) << why.message();
    EXPECT_EQ(font->first_char(), 32);
    EXPECT_TRUE(font->has_glyph('~'));
    // '~' is 126, the last printable ASCII code, and 127 is the DEL control code, so the glyphs
    // run from 32 to 126.
    EXPECT_FALSE(font->has_glyph(127));
    EXPECT_GT(font->advance('M'), 0);
    EXPECT_GT(font->line_height(), 0);
    // Pointer equality: a second call hands out the same font object, and the error argument may
    // be left out.
    EXPECT_EQ(gfx::builtin_font(), font);

    // The same data rasterised again at another size is a font of its own.
    gfx::Error again;
    const auto larger = gfx::ImageFont::from_truetype(gfx::find_embedded_file("atlimage/DejaVuSansMono.ttf"), 28, &again);
    ASSERT_NE(larger, nullptr) << again.message();
    EXPECT_GT(larger->line_height(), font->line_height());
}

}  // namespace
