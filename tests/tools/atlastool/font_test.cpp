// Glyph fonts: the cell layout, and a packed font drawn through TAtlImage::DrawText
// putting every glyph's ink where FreeType itself puts it.
#include "tool_fixture.h"

#include "atlimage/atl.h"
#include "atlimage/atl_image.h"
#include "atlimage/platform/graphics.h"
#include "atlimage/platform/recording_backend.h"
#include "tools/atlastool/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

using namespace atlastool_test;

const char* const font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Proportional placement draws a cell (w - charW) / 2 pixels (truncated) left of the
// pen; the ink, `bearing` pixels right of the pen, must then lie inside the cell.
TEST(AtlastoolFont, EveryCellHoldsItsInkWhereProportionalPlacementPutsIt) {
    int failures = 0;
    for (int ink = 0; ink <= 14; ++ink) {
        for (int bearing = -6; bearing <= 9; ++bearing) {
            for (int advance = 0; advance <= 16; ++advance) {
                const int w = atlastool::glyph_cell_width(ink, bearing, advance);
                const int shift = (w - advance) / 2;
                const int column = bearing + shift;  // ink's first column in the cell
                if (w < 1 || column < 0 || column + ink > w) {
                    if (++failures < 10)
                        ADD_FAILURE() << "ink " << ink << " bearing " << bearing << " advance " << advance
                                      << " gives width " << w;
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

struct FtGlyph {
    int left, top, width, rows, advance;
    std::vector<std::uint8_t> coverage;
    int first_inked_row() const {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) != 0) return y;
        return rows;
    }
    int at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= rows) return 0;
        return coverage[static_cast<std::size_t>(y * width + x)];
    }
};

// The glyphs as FreeType renders them, independently of the tool.
class FreeTypeFont {
public:
    bool open(const char* path, int pixel_size) {
        if (FT_Init_FreeType(&library_) != 0) return false;
        if (FT_New_Face(library_, path, 0, &face_) != 0) return false;
        return FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixel_size)) == 0;
    }
    ~FreeTypeFont() {
        if (face_ != nullptr) FT_Done_Face(face_);
        if (library_ != nullptr) FT_Done_FreeType(library_);
    }
    FtGlyph glyph(char c) const {
        FtGlyph g{};
        if (FT_Load_Char(face_, static_cast<unsigned char>(c), FT_LOAD_RENDER) != 0) return g;
        const auto* slot = face_->glyph;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(slot->bitmap.width);
        g.rows = static_cast<int>(slot->bitmap.rows);
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                g.coverage.push_back(slot->bitmap.buffer[y * slot->bitmap.pitch + x]);
        return g;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

class AtlastoolFontDraw : public ::testing::Test {
protected:
    static constexpr int pixel_size = 20;

    void SetUp() override {
        if (!std::filesystem::exists(font_path)) GTEST_SKIP() << font_path << " is not installed";
        ASSERT_TRUE(freetype.open(font_path, pixel_size));
        const ToolRun run = run_tool({"font", "-o", dir / "sans", "--size", std::to_string(pixel_size), font_path});
        ASSERT_EQ(run.status, 0) << run.err;
        atl = atlas::TAtl::Load(dir / "sans.atl", -1);
        ASSERT_TRUE(atl);
        auto backend = std::make_unique<gfx::RecordingBackend>();
        recorder = backend.get();
        gfx::select_backend(std::move(backend));
        ASSERT_TRUE(gfx::open_display(640, 480));
    }
    void TearDown() override { gfx::close_display(); }

    // Alpha of pixel (x, y) of entry e's cell in the atlas picture.
    int cell_alpha(std::size_t e, int x, int y) const {
        const auto& picture = atl->image->picture();
        const int left = static_cast<int>(atl->u0[e] * atlas::TAtl::NextPow2(picture.width));
        const int top = static_cast<int>(atl->v0[e] * atlas::TAtl::NextPow2(picture.height));
        return static_cast<int>(pixel_at(picture, left + x, top + y) & 0xff);
    }

    int first_inked_row(std::size_t e) const {
        for (int y = 0; y < atl->heights[e]; ++y)
            for (int x = 0; x < atl->widths[e]; ++x)
                if (cell_alpha(e, x, y) != 0) return y;
        return atl->heights[e];
    }

    ScratchDir dir;
    FreeTypeFont freetype;
    std::shared_ptr<atlas::TAtl> atl;
    gfx::RecordingBackend* recorder = nullptr;
};

TEST_F(AtlastoolFontDraw, GroupHoldsCodes32To126AsLineHighCellsAdvancingByFreeTypesAdvance) {
    const auto frames = atl->FramesOf("DejaVuSans");
    ASSERT_EQ(frames->size(), 95u);
    const int line_height = atl->heights[static_cast<std::size_t>((*frames)[0])];
    EXPECT_GE(line_height, pixel_size);
    for (int code = 32; code <= 126; ++code) {
        const auto e = static_cast<std::size_t>((*frames)[static_cast<std::size_t>(code - 32)]);
        EXPECT_EQ(atl->heights[e], line_height) << "code " << code;
        EXPECT_EQ(atl->charWidths[e], freetype.glyph(static_cast<char>(code)).advance) << "code " << code;
        // White glyphs: the colour is white wherever there is coverage.
        for (int y = 0; y < atl->heights[e]; ++y) {
            for (int x = 0; x < atl->widths[e]; ++x) {
                const auto& picture = atl->image->picture();
                const int left = static_cast<int>(atl->u0[e] * atlas::TAtl::NextPow2(picture.width));
                const int top = static_cast<int>(atl->v0[e] * atlas::TAtl::NextPow2(picture.height));
                const std::uint32_t p = pixel_at(picture, left + x, top + y);
                if ((p & 0xff) != 0) {
                    ASSERT_EQ(p >> 8, 0xffffffu) << "code " << code;
                }
            }
        }
    }
}

// Proportional DrawText with midHandle 0: every glyph's coverage lands on the pixels
// where FreeType renders it for a pen that moves by FreeType's advances, on one
// baseline; and TextWidth is the sum of the advances.
TEST_F(AtlastoolFontDraw, DrawnTextPutsEveryGlyphWhereFreeTypePutsIt) {
    const std::string text = "Hello, World! AVfij_{|}~ Tq";
    const auto image = atlas::TAtlImage::Create(atl, "DejaVuSans");
    image->midHandle = 0;
    const float x0 = 17;
    const float y0 = 40;
    image->DrawText(std::u16string(text.begin(), text.end()), x0, y0, 0, 0);
    ASSERT_EQ(recorder->quads.size(), text.size());

    int pen = 0;
    int baseline = -1;  // screen row of the baseline, from the first glyph with ink
    for (std::size_t k = 0; k < text.size(); ++k) {
        SCOPED_TRACE(std::string("character '") + text[k] + "'");
        const FtGlyph g = freetype.glyph(text[k]);
        const auto& quad = recorder->quads[k];
        const int qx = static_cast<int>(quad.corners[0].x);
        const int qy = static_cast<int>(quad.corners[0].y);
        ASSERT_EQ(static_cast<float>(qx), quad.corners[0].x) << "cells are drawn on whole pixels";
        const auto e = static_cast<std::size_t>((*atl->FramesOf("DejaVuSans"))[static_cast<std::size_t>(text[k] - 32)]);

        if (g.rows > 0 && baseline < 0) {
            // The first inked row of the cell shows FreeType's first inked row.
            baseline = qy + first_inked_row(e) - g.first_inked_row() + g.top;
            ASSERT_GE(baseline, static_cast<int>(y0));
            ASSERT_LE(baseline, static_cast<int>(y0) + atl->heights[e]);
        }
        // Every pixel of the drawn cell against FreeType's bitmap at pen + bearing.
        const int ink_left = static_cast<int>(x0) + pen + g.left;
        const int ink_top = baseline - g.top;
        int wrong = 0;
        for (int y = 0; y < atl->heights[e]; ++y)
            for (int x = 0; x < atl->widths[e]; ++x)
                if (cell_alpha(e, x, y) != g.at(qx + x - ink_left, qy + y - ink_top)) ++wrong;
        EXPECT_EQ(wrong, 0);
        // And no ink of FreeType's falls outside the cell.
        if (g.width > 0) {
            EXPECT_GE(ink_left, qx);
            EXPECT_LE(ink_left + g.width, qx + atl->widths[e]);
        }
        pen += g.advance;
    }
    EXPECT_EQ(image->TextWidth(std::u16string(text.begin(), text.end()), 0, 0), pen);
}

}  // namespace
