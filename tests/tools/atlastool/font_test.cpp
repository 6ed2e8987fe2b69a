// Glyph fonts: the cell layout, and a packed font drawn through TAtlImage::DrawText
// putting every glyph's ink where FreeType itself puts it.
#include "tool_fixture.h"

#include "atlimage/atl.h"
#include "atlimage/atl_format.h"
#include "atlimage/atl_image.h"
#include "atlimage/platform/graphics.h"
#include "tests/support/recording_backend.h"
#include "tools/atlastool/font.h"
#include "tools/atlastool/tool_error.h"

#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include <hb.h>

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
    FtGlyph glyph(char c) const { return glyph_of(static_cast<unsigned char>(c)); }
    bool has(unsigned code) const { return FT_Get_Char_Index(face_, code) != 0; }
    FtGlyph glyph_of(unsigned code) const {
        FtGlyph g{};
        if (FT_Load_Char(face_, code, FT_LOAD_RENDER) != 0) return g;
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
        ASSERT_NO_FATAL_FAILURE(pack({}));
        auto backend = std::make_unique<gfx::RecordingBackend>();
        recorder = backend.get();
        gfx::select_backend(gfx::recording_opener(std::move(backend)));
        ASSERT_TRUE(gfx::open_display(640, 480));
        // Whole cells, blank ones included, so every glyph's placement can be read off
        // its quad; trimming would cut cells to their ink.
        gfx::set_geometry(gfx::Geometry::full_quads);
    }
    void TearDown() override {
        gfx::set_geometry(gfx::Geometry::measured);
        gfx::close_display();
    }

    // Packs the font with `options` added and loads it as `atl`. Without kerning: these
    // tests follow the pen by FreeType's advances alone.
    void pack(const std::vector<std::string>& options) {
        std::vector<std::string> args{"font", "-o", dir / "sans", "--size", std::to_string(pixel_size), "--no-kerning"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(font_path);
        const ToolRun run = run_tool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        atl = atlas::TAtl::Load(dir / "sans.atl", -1);
        ASSERT_TRUE(atl);
    }

    std::size_t entry_of(char32_t code) const {
        return static_cast<std::size_t>((*atl->FramesOf("DejaVuSans"))[code - 32]);
    }

    // Entry 0 is the empty glyph: no rectangle, no advance, in no group.
    void expect_entry_0_is_the_empty_glyph() const {
        ASSERT_GT(atl->EntryCount(), 0);
        EXPECT_EQ(atl->widths[0], 0);
        EXPECT_EQ(atl->heights[0], 0);
        EXPECT_EQ(atl->charWidths[0], 0);
    }

    // Data rows of the description written.
    int rows_written() const {
        const auto bytes = read_bytes(dir / "sans.atl");
        std::istringstream text(std::string(bytes.begin(), bytes.end()));
        int rows = 0;
        for (std::string line; std::getline(text, line);) rows += line.starts_with('#') ? 0 : 1;
        return rows;
    }

    // Proportional DrawText with midHandle 0: every glyph's coverage lands on the pixels
    // where FreeType renders it for a pen that moves by FreeType's advances, on one
    // baseline; codes without a glyph draw no ink and advance like the space. TextWidth
    // is the sum of the advances.
    void expect_drawn_as_freetype_draws(const std::u16string& text) {
        const auto image = atlas::TAtlImage::Create(atl, "DejaVuSans");
        image->midHandle = 0;
        const float x0 = 17;
        const float y0 = 40;
        recorder->quads.clear();
        image->DrawText(text, x0, y0, 0, 0);
        ASSERT_EQ(recorder->quads.size(), text.size());

        int pen = 0;
        int baseline = -1;  // screen row of the baseline, from the first glyph with ink
        for (std::size_t k = 0; k < text.size(); ++k) {
            SCOPED_TRACE("code " + std::to_string(text[k]));
            const FtGlyph g = freetype.glyph_of(text[k]);
            const auto& quad = recorder->quads[k];
            const int qx = static_cast<int>(quad.corners[0].x);
            const int qy = static_cast<int>(quad.corners[0].y);
            ASSERT_EQ(static_cast<float>(qx), quad.corners[0].x) << "cells are drawn on whole pixels";
            const auto e = entry_of(text[k]);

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
        EXPECT_EQ(image->TextWidth(text, 0, 0), pen);
    }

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

TEST_F(AtlastoolFontDraw, DrawnTextPutsEveryGlyphWhereFreeTypePutsIt) {
    const std::string text = "Hello, World! AVfij_{|}~ Tq";
    expect_drawn_as_freetype_draws(std::u16string(text.begin(), text.end()));
}

// Latin-1: a frame for every code from 32 to 255, the accented letters drawn as FreeType
// draws them; the codes 127 to 159 (not asked for) get no rows of their own, their
// frames hold the empty entry 0.
TEST_F(AtlastoolFontDraw, ALatin1FontWritesGrusseWithItsOwnGlyphs) {
    ASSERT_NO_FATAL_FAILURE(pack({"--chars", "32-126,160-255"}));
    ASSERT_EQ(atl->FramesOf("DejaVuSans")->size(), 224u);
    EXPECT_EQ(rows_written(), 1 + 95 + 96);
    expect_entry_0_is_the_empty_glyph();
    expect_drawn_as_freetype_draws(u"Grüße");
    expect_drawn_as_freetype_draws(u"Ça déjà vu? ½ × ÿ");
    for (unsigned code = 127; code < 160; ++code) EXPECT_EQ(entry_of(code), 0u) << "code " << code;
}

// Sparse ranges cost a row per glyph: the Cyrillic capitals and small letters beside
// ASCII are 160 rows (the empty glyph and 159 glyphs) for a group of 1,072 frames, and
// write as FreeType writes.
TEST_F(AtlastoolFontDraw, ASparseRangeWritesOneRowPerGlyph) {
    ASSERT_NO_FATAL_FAILURE(pack({"--chars", "32-126,0x410-0x44F"}));
    ASSERT_EQ(atl->FramesOf("DejaVuSans")->size(), 0x44Fu - 32 + 1);
    EXPECT_EQ(rows_written(), 160);
    expect_entry_0_is_the_empty_glyph();
    expect_drawn_as_freetype_draws(u"Съешь же еще Atlas");
    for (const unsigned code : {127u, 0x40Fu, 0x300u}) EXPECT_EQ(entry_of(code), 0u) << "code " << code;
    const ToolRun check = run_tool({"check", dir / "sans.atl"});
    EXPECT_EQ(check.status, 0) << check.out;
}

// Kerning: "#kern:" lines that the format's reader reads, between glyphs the atlas has,
// none of 0 pixels, each the distance HarfBuzz moves the second glyph when it shapes
// the pair with the font's own features (whole pixels, rounded).
TEST_F(AtlastoolFontDraw, KerningPairsAreTheFontsOwnInWholePixels) {
    ASSERT_NO_FATAL_FAILURE(pack({"--chars", "32-126,0x410-0x44F"}));
    const auto bytes = read_bytes(dir / "sans.atl");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("#kern:"), std::string::npos) << "--no-kerning";
    std::vector<std::string> args{"font", "-o", dir / "sans", "--size", std::to_string(pixel_size), "--chars",
                                  "32-126,0x410-0x44F", font_path};
    const ToolRun run = run_tool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    atl = atlas::TAtl::Load(dir / "sans.atl", -1);
    ASSERT_TRUE(atl);

    hb_blob_t* blob = hb_blob_create_from_file(font_path);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_font_set_scale(font, pixel_size * 64, pixel_size * 64);
    const auto shaped_kerning = [font](char32_t a, char32_t b) {
        hb_buffer_t* buffer = hb_buffer_create();
        const hb_codepoint_t pair[2] = {a, b};
        hb_buffer_add_codepoints(buffer, pair, 2, 0, 2);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        const hb_position_t kerned = pos[0].x_advance + pos[1].x_advance;
        const hb_position_t plain = hb_font_get_glyph_h_advance(font, info[0].codepoint) +
                                    hb_font_get_glyph_h_advance(font, info[1].codepoint);
        hb_buffer_destroy(buffer);
        return kerned - plain;  // 26.6 pixels
    };

    const auto kerned_bytes = read_bytes(dir / "sans.atl");
    std::istringstream text(std::string(kerned_bytes.begin(), kerned_bytes.end()));
    std::set<std::pair<char32_t, char32_t>> pairs;
    std::map<std::pair<char32_t, char32_t>, int> adjust;
    for (std::string line; std::getline(text, line);) {
        if (!line.starts_with(atlas::format::kern_marker)) continue;
        if (line.ends_with('\r')) line.pop_back();
        SCOPED_TRACE(line);
        gfx::Error problem;
        const auto kerning = atlas::format::read_kerning(line, &problem);
        ASSERT_TRUE(kerning) << problem.message();
        EXPECT_EQ(kerning->group, "DejaVuSans");
        EXPECT_NE(kerning->adjust, 0);
        EXPECT_NE(entry_of(kerning->first), 0u);
        EXPECT_NE(entry_of(kerning->second), 0u);
        EXPECT_TRUE(pairs.insert({kerning->first, kerning->second}).second) << "the pair is written once";
        adjust[{kerning->first, kerning->second}] = kerning->adjust;
        EXPECT_NEAR(shaped_kerning(kerning->first, kerning->second), kerning->adjust * 64, 32);
    }
    EXPECT_GT(pairs.size(), 50u);
    const auto adjust_of = [&adjust](char32_t a, char32_t b) { return adjust[std::pair{a, b}]; };
    EXPECT_LT(adjust_of('T', 'o'), 0);
    EXPECT_LT(adjust_of('A', 'V'), 0);
    // Pairs HarfBuzz moves by half a pixel or more are all there.
    for (const char32_t a : {U'A', U'T', U'V', U'Y', U'L', U'P', U'Г', U'Т', U'У'})
        for (char32_t b = 'a'; b <= 'z'; ++b) {
            if (std::abs(shaped_kerning(a, b)) >= 40) {
                EXPECT_EQ(pairs.count({a, b}), 1u) << static_cast<int>(a) << " " << static_cast<int>(b);
            }
        }
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

// Codes above U+FFFF make a longer frame list: frame c - 32 is the glyph of code c.
TEST_F(AtlastoolFontDraw, CodesAboveFFFFGetTheirFrames) {
    const char32_t smile = 0x1F600;
    if (!freetype.has(smile)) GTEST_SKIP() << "the font has no U+1F600";
    ASSERT_NO_FATAL_FAILURE(pack({"--chars", "65-66,0x1F600"}));
    ASSERT_EQ(atl->FramesOf("DejaVuSans")->size(), std::size_t{smile} - 32 + 1);
    EXPECT_EQ(rows_written(), 1 + 1 + 3);  // the empty glyph, the blank frame 0, A, B, U+1F600
    const auto e = entry_of(smile);
    ASSERT_NE(e, 0u);
    const FtGlyph g = freetype.glyph_of(smile);
    EXPECT_EQ(atl->charWidths[e], g.advance);
    int ink = 0;
    for (int y = 0; y < atl->heights[e]; ++y)
        for (int x = 0; x < atl->widths[e]; ++x) ink += cell_alpha(e, x, y);
    int freetype_ink = 0;
    for (const auto v : g.coverage) freetype_ink += v;
    EXPECT_GT(freetype_ink, 0);
    EXPECT_EQ(ink, freetype_ink);
}

// Codes in the span that were not asked for, or that the font lacks, hold entry 0: they
// draw nothing and advance by 0; the group ends at the highest code the font has. Frame
// 0 has a row all the same (the line height is its height), blank and without advance
// when the space was not asked for.
TEST_F(AtlastoolFontDraw, CodesNotAskedForOrMissingHoldTheEmptyGlyph) {
    const unsigned lacking = 0x0530;  // unassigned in Unicode: no font has it
    ASSERT_FALSE(freetype.has(lacking));
    ASSERT_TRUE(freetype.has(0x416));
    ASSERT_NO_FATAL_FAILURE(pack({"--chars", "65-70,0x416,0x0530"}));
    ASSERT_EQ(atl->FramesOf("DejaVuSans")->size(), 0x416u - 32 + 1);
    EXPECT_EQ(rows_written(), 1 + 1 + 7);
    expect_entry_0_is_the_empty_glyph();
    expect_drawn_as_freetype_draws(u"ABC\u0416F");
    for (const unsigned code : {33u, 64u, 71u, 97u, 0x415u}) EXPECT_EQ(entry_of(code), 0u) << "code " << code;
    const auto space = entry_of(32);
    EXPECT_NE(space, 0u);
    EXPECT_EQ(atl->heights[space], atl->heights[entry_of('A')]);
    EXPECT_EQ(atl->charWidths[space], 0);
    const auto image = atlas::TAtlImage::Create(atl, "DejaVuSans");
    image->midHandle = 0;
    EXPECT_EQ(image->TextWidth(u"A\u0530B!", 0, 0), freetype.glyph('A').advance + freetype.glyph('B').advance);
}

// Uniform cells: one cell width W for every glyph; fixed placement advances by W, so
// every text of n glyphs is n * W wide, and proportional placement is unchanged.
TEST_F(AtlastoolFontDraw, UniformCellsGiveMonospacedTextAndKeepProportionalText) {
    ASSERT_NO_FATAL_FAILURE(pack({"--uniform-cells", "--chars", "32-126,160-255"}));
    const int w = atl->widths[entry_of('M')];
    for (unsigned code = 32; code <= 255; ++code) {
        if (entry_of(code) != 0) {
            ASSERT_EQ(atl->widths[entry_of(code)], w) << code;
        }
    }
    const auto image = atlas::TAtlImage::Create(atl, "DejaVuSans");
    image->midHandle = 0;
    for (const char16_t* text : {u"iiii", u"MMMM", u"Grüß", u"W.l|"}) {
        EXPECT_EQ(image->TextWidth(text, 0, 1), 4 * w);
        recorder->quads.clear();
        image->DrawText(text, 10, 20, 0, 1);
        ASSERT_EQ(recorder->quads.size(), 4u);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(recorder->quads[static_cast<std::size_t>(k)].corners[0].x, static_cast<float>(10 + k * w));
    }
    EXPECT_LT(image->TextWidth(u"iiii", 0, 0), image->TextWidth(u"MMMM", 0, 0));
    expect_drawn_as_freetype_draws(u"Hello, Grüße! Wij|");
}

TEST(AtlastoolFont, CharacterListsReadAsRanges) {
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> ranges;
    };
    const Case cases[] = {
        {"32-126", {{32, 126}}},
        {"32-126,160-255,0x400-0x45F", {{32, 126}, {160, 255}, {0x400, 0x45F}}},
        {"65", {{65, 65}}},
        {"0XFFFF,32", {{0xFFFF, 0xFFFF}, {32, 32}}},
        {"32-126,0x1F600-0x1F64F", {{32, 126}, {0x1F600, 0x1F64F}}},
        {"0xFFFFF", {{0xFFFFF, 0xFFFFF}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::pair<int, int>> got;
        for (const auto& r : atlastool::parse_code_ranges(c.text)) got.emplace_back(r.first, r.last);
        EXPECT_EQ(got, c.ranges);
    }
    for (const char* bad : {"", "31-126", "10", "32-", "-40", "a-z", "32-126,", "126-32", "0x100000", "0x", "32--40",
                            "32 - 126"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(atlastool::parse_code_ranges(bad), atlastool::ToolError);
    }
}

// A range that cannot fit is refused with the sizes that would help, nothing written.
TEST(AtlastoolFont, ARangeTooLargeForMaxSizeIsRefusedPolitely) {
    if (!std::filesystem::exists(font_path)) GTEST_SKIP() << font_path << " is not installed";
    ScratchDir dir;
    const ToolRun run = run_tool({"font", "-o", dir / "big", "--size", "32", "--chars", "32-0x24F", "--max-size",
                                  "256", font_path});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("big.atl: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("lower --size, ask for fewer --chars, or raise --max-size"), std::string::npos) << run.err;
    EXPECT_TRUE(dir.files().empty());
}

}  // namespace
