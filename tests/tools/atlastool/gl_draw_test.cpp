// Atlases made by atlastool drawn for real: the OpenGL back-end under Xvfb, read back.
//
// The second test is also the example of the font path: pack a TrueType font with
// `atlastool font`, load it with TAtl::Load, and write a line of text with
// TAtlImage::DrawText.
#include "tool_fixture.h"

#include "atlimage/atl.h"
#include "atlimage/atl_image.h"
#include "atlimage/platform/graphics.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

using namespace atlastool_test;

constexpr int screen_w = 320;
constexpr int screen_h = 200;

class AtlastoolGlDraw : public ::testing::Test {
protected:
    void SetUp() override {
        gfx::select_backend(gfx::make_gl_window_backend);
        if (!gfx::open_display(screen_w, screen_h)) GTEST_SKIP() << "no window could be opened";
        gfx::set_clear_colour(0, 0, 0);
        gfx::clear_screen();
    }
    void TearDown() override { gfx::close_display(); }

    // RGB of the back buffer, rows top to bottom.
    std::uint32_t screen_rgb(const std::vector<std::uint8_t>& pixels, int x, int y) const {
        const std::size_t at = (static_cast<std::size_t>(y) * screen_w + x) * 4;
        return std::uint32_t{pixels[at]} << 16 | std::uint32_t{pixels[at + 1]} << 8 | pixels[at + 2];
    }

    ScratchDir dir;
};

// Every frame of two packed sheets, drawn at its own place, shows its source cell.
TEST_F(AtlastoolGlDraw, PackedFramesDrawTheirSourcePixels) {
    const Sheet ships{0, 4, 2, 12, 9};
    const Sheet rocks{1, 3, 1, 16, 16};
    write_sheet(dir / "ships.png", ships);
    write_sheet(dir / "rocks.png", rocks);
    const ToolRun run = run_tool({"pack", "-o", dir / "atlas", "--extrude", "1", dir / "ships.png:12x9",
                                  dir / "rocks.png:16x16"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Flags 0: no masking, nearest texels, so the read-back is exact.
    const auto atl = atlas::TAtl::Load(dir / "atlas.atl", 0);
    ASSERT_TRUE(atl);
    gfx::set_blend(2);  // solid: the colour alone, alpha ignored

    struct Placed {
        const Sheet* sheet;
        int frame, x, y;
    };
    std::vector<Placed> placed;
    int x = 4;
    for (const auto& [sheet, name] : {std::pair{&ships, "ships"}, std::pair{&rocks, "rocks"}}) {
        const auto image = atlas::TAtlImage::Create(atl, name);
        image->midHandle = 0;
        ASSERT_EQ(image->lastFrame, sheet->columns * sheet->rows - 1);
        for (int f = 0; f <= image->lastFrame; ++f) {
            image->Draw(static_cast<float>(x), 20, f);
            placed.push_back({sheet, f, x, 20});
            x += sheet->cell_width + 3;
        }
    }
    const auto pixels = gfx::read_pixels(0, 0, screen_w, screen_h);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(screen_w * screen_h * 4));
    for (const auto& p : placed) {
        int wrong = 0;
        for (int cy = 0; cy < p.sheet->cell_height; ++cy)
            for (int cx = 0; cx < p.sheet->cell_width; ++cx)
                if (screen_rgb(pixels, p.x + cx, p.y + cy) != cell_pixel(p.sheet->id, p.frame, cx, cy) >> 8) ++wrong;
        EXPECT_EQ(wrong, 0) << "sheet " << p.sheet->id << " frame " << p.frame;
    }
}

// The font example: a line of text in white over black reads back as FreeType's own
// rendering of the same line, glyph coverage becoming brightness.
TEST_F(AtlastoolGlDraw, PackedFontWritesALineOfText) {
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(font)) GTEST_SKIP() << font << " is not installed";
    constexpr int pixel_size = 18;
    const ToolRun run = run_tool({"font", "-o", dir / "sans", "--size", std::to_string(pixel_size), "--name", "sans",
                                  "--extrude", "1", "--no-kerning", font});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto atl = atlas::TAtl::Load(dir / "sans.atl", -1);
    ASSERT_TRUE(atl);
    const auto text = atlas::TAtlImage::Create(atl, "sans");
    text->midHandle = 0;  // the pen is the top-left of the line
    const std::string line = "Make your own atlas!";
    const int x0 = 12;
    const int y0 = 30;
    text->DrawText(std::u16string(line.begin(), line.end()), static_cast<float>(x0), static_cast<float>(y0), 0, 0);
    const auto pixels = gfx::read_pixels(0, 0, screen_w, screen_h);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(screen_w * screen_h * 4));

    // FreeType's rendering of the line, on the baseline that the cells use: the top of
    // the line plus the font's ascent (rounded up, widened to the tallest glyph).
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, font, 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, pixel_size), 0);
    int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    for (int c = 32; c <= 126; ++c) {
        ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER), 0);
        if (face->glyph->bitmap.rows > 0) ascent = std::max(ascent, face->glyph->bitmap_top);
    }
    std::vector<int> expected(static_cast<std::size_t>(screen_w * screen_h), 0);
    int pen = x0;
    for (const char c : line) {
        ASSERT_EQ(FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER), 0);
        const FT_GlyphSlot g = face->glyph;
        for (int y = 0; y < static_cast<int>(g->bitmap.rows); ++y)
            for (int x = 0; x < static_cast<int>(g->bitmap.width); ++x) {
                const int sx = pen + g->bitmap_left + x;
                const int sy = y0 + ascent - g->bitmap_top + y;
                auto& e = expected[static_cast<std::size_t>(sy * screen_w + sx)];
                e = std::max(e, static_cast<int>(g->bitmap.buffer[y * g->bitmap.pitch + x]));
            }
        pen += static_cast<int>((g->advance.x + 32) >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    int inked = 0;
    int wrong = 0;
    for (int y = 0; y < screen_h; ++y) {
        for (int x = 0; x < screen_w; ++x) {
            const int want = expected[static_cast<std::size_t>(y * screen_w + x)];
            const int got = static_cast<int>(screen_rgb(pixels, x, y) & 0xff);
            if (want > 0) ++inked;
            if (std::abs(got - want) > 2 && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << got << ", FreeType " << want;
        }
    }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(wrong, 0);
}

// Clean edges: a sprite drawn eight times enlarged with linear filtering over a
// background of its own colour. With bleeding the edge, where filtering mixes the
// sprite with the transparent texels around it, is never darker than the sprite; with
// --no-bleed the transparent black shows as a dark rim.
TEST_F(AtlastoolGlDraw, AScaledSpriteHasNoDarkRimUnlessBleedingIsOff) {
    // A 4 x 4 orange square in the middle of an 8 x 8 transparent picture.
    constexpr int side = 8;
    std::vector<std::uint8_t> rgba(side * side * 4, 0);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x) {
            const auto at = static_cast<std::size_t>(y * side + x) * 4;
            rgba[at] = 240;
            rgba[at + 1] = 160;
            rgba[at + 2] = 40;
            rgba[at + 3] = 255;
        }
    write_bytes(dir / "square.png", testing_support::encode_rgba_png(side, side, rgba));

    for (const bool bleed : {true, false}) {
        SCOPED_TRACE(bleed ? "bleeding" : "--no-bleed");
        std::vector<std::string> args{"pack", "-o", dir / (bleed ? "bled" : "plain"), dir / "square.png"};
        if (!bleed) args.push_back("--no-bleed");
        const ToolRun run = run_tool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto atl = atlas::TAtl::Load(dir / (bleed ? "bled.atl" : "plain.atl"), -1);  // filtered
        ASSERT_TRUE(atl);
        const auto image = atlas::TAtlImage::Create(atl, "square");

        gfx::set_clear_colour(240, 160, 40);
        gfx::clear_screen();
        gfx::set_blend(3);
        gfx::set_scale(8, 8);
        image->Draw(screen_w / 2.0f, screen_h / 2.0f, 0);
        gfx::set_scale(1, 1);
        const auto pixels = gfx::read_pixels(0, 0, screen_w, screen_h);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(screen_w * screen_h * 4));
        // The darkest pixel of the enlarged sprite's area, against the sprite's colour.
        int darkest = 255 * 3;
        for (int y = screen_h / 2 - 40; y < screen_h / 2 + 40; ++y)
            for (int x = screen_w / 2 - 40; x < screen_w / 2 + 40; ++x) {
                const std::uint32_t p = screen_rgb(pixels, x, y);
                darkest = std::min(darkest, static_cast<int>((p >> 16) + ((p >> 8) & 0xff) + (p & 0xff)));
            }
        if (bleed)
            EXPECT_GE(darkest, 240 + 160 + 40 - 6) << "the edge is darker than the sprite";
        else
            EXPECT_LT(darkest, 240 + 160 + 40 - 30) << "without bleeding the rim should show";
    }
}

}  // namespace
