// Reading pack inputs: the PATH[:WxH][=NAME] syntax, names a description can hold,
// cutting a sheet into frames and masking pictures without alpha.
#include "tool_fixture.h"

#include "tools/atlastool/sheet.h"
#include "tools/atlastool/tool_error.h"

namespace {

using namespace atlastool_test;
using atlastool::SheetInput;

// Arguments that parse are compared field by field: a cell size of 0 x 0 means none was given, and
// an empty name means no "=NAME" part. A suffix that only resembles a size stays in the path and
// raises no error.
TEST(AtlastoolSheet, InputArgumentsSplitIntoPathCellSizeAndName) {
    struct Case {
        const char* argument;
        SheetInput want;
    };
    const Case cases[] = {
        {"ships.png", {"ships.png", 0, 0, ""}},
        {"art/ships.png:32x16", {"art/ships.png", 32, 16, ""}},
        {"ships.png:32x16=enemy", {"ships.png", 32, 16, "enemy"}},
        {"ships.png=enemy", {"ships.png", 0, 0, "enemy"}},
        // The name is cut at the last "=", so a path holding "=" needs a name after it.
        {"a=b.png=x", {"a=b.png", 0, 0, "x"}},
        {"C:\\art\\s.png:8x8", {"C:\\art\\s.png", 8, 8, ""}},
        // Only a complete ":<digits>x<digits>" is a cell size.
        {"s.png:8x", {"s.png:8x", 0, 0, ""}},
        {"s.png:x8", {"s.png:x8", 0, 0, ""}},
        {"s.png:8x8y", {"s.png:8x8y", 0, 0, ""}},
        {"name with: colon.png", {"name with: colon.png", 0, 0, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const SheetInput got = atlastool::parse_sheet_input(c.argument);
        EXPECT_EQ(got.path, c.want.path);
        EXPECT_EQ(got.cell_width, c.want.cell_width);
        EXPECT_EQ(got.cell_height, c.want.cell_height);
        EXPECT_EQ(got.name, c.want.name);
    }
    // These throw: a zero cell side, an "=" with nothing after it, an empty path before a size or
    // a name, and a width whose digits are well formed but too large for a 32-bit int.
    for (const char* bad : {"s.png:0x8", "s.png:8x0", "s.png=", ":8x8", "=name", "s.png:99999999999x8"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(atlastool::parse_sheet_input(bad), atlastool::ToolError);
    }
}

TEST(AtlastoolSheet, GroupNamesAreTheFileStem) {
    struct Case {
        const char* path;
        const char* stem;
    };
    // Only the last dot of the last path component cuts: "mother.helmet.png" keeps its first dot,
    // the dot in the folder "old.sheets" is ignored, and a leading dot is part of the name. Both
    // slash kinds separate folders.
    const Case cases[] = {
        {"art/ships.png", "ships"},     {"mother.helmet.png", "mother.helmet"}, {"noext", "noext"},
        {"old.sheets/big", "big"},      {"art\\win.png", "win"},                {".hidden", ".hidden"},
    };
    for (const auto& c : cases) EXPECT_EQ(atlastool::file_stem(c.path), c.stem) << c.path;
}

// The result of name_problem tests true when the name is refused. Position and pairing matter: "#"
// is refused only in front, blanks at either end, and a comma only when a space follows it, so
// "a,b" and "a b" both pass.
TEST(AtlastoolSheet, NamesThatWouldBreakARowAreRefused) {
    for (const char* good : {"ships", "mother.helmet_2", "a,b", "a b", "x#", "ünïcode"})
        EXPECT_FALSE(atlastool::name_problem(good)) << good;
    for (const char* bad : {"", "#ships", " ships", "ships ", "\tships", "a, b", "a\nb", "a\rb"})
        EXPECT_TRUE(atlastool::name_problem(bad)) << '"' << bad << '"';
}

TEST(AtlastoolSheet, CellsBecomeFramesLeftToRightThenTopToBottom) {
    ScratchDir dir;
    // Sheet 5 has 3 columns and 2 rows of 4 x 5 cells, a 12 x 10 picture. Frame 4 is therefore
    // column 1 of row 1 and starts at pixel (4, 5).
    const Sheet sheet{5, 3, 2, 4, 5};
    write_sheet(dir / "grid.png", sheet);
    // The name is left empty, so the group takes the file's stem.
    const auto group = atlastool::load_sheet({dir / "grid.png", 4, 5, ""});
    EXPECT_EQ(group.name, "grid");
    ASSERT_EQ(group.frames.size(), 6u);
    for (std::size_t f = 0; f < group.frames.size(); ++f) {
        const auto& frame = group.frames[f];
        // The size must hold before the loops below, because pixel_at indexes the buffer without a
        // bounds check.
        ASSERT_EQ(frame.pixels.width, 4);
        ASSERT_EQ(frame.pixels.height, 5);
        EXPECT_EQ(frame.char_width, 4);
        // Mismatches are counted so that a misplaced frame reports one failure, not up to twenty.
        int wrong = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 4; ++x)
                if (pixel_at(frame.pixels, x, y) != cell_pixel(5, static_cast<int>(f), x, y)) ++wrong;
        EXPECT_EQ(wrong, 0) << "frame " << f;
    }
}

// Black becomes transparent exactly where the library's loader would make it so:
// in pictures without alpha (no alpha channel, no tRNS).
TEST(AtlastoolSheet, BlackIsTransparentOnlyInPicturesWithoutAlpha) {
    struct Case {
        const char* label;
        gfx::RawPicture png;  // 2 x 1: a black pixel, then a red one
        std::uint8_t black_alpha;
    };
    // The third number is the PNG colour type: 3 palette, 2 RGB, 6 RGBA. In the tRNS case both
    // entries are opaque, so the chunk's mere presence is what keeps black visible.
    const Case cases[] = {
        {"palette", {2, 1, 3, 8, false, {0, 1}, {0, 0, 0, 255, 0, 0}, {}, {}}, 0},
        {"palette with tRNS", {2, 1, 3, 8, false, {0, 1}, {0, 0, 0, 255, 0, 0}, {255, 255}, {}}, 255},
        {"RGB", {2, 1, 2, 8, false, {0, 0, 0, 255, 0, 0}, {}, {}, {}}, 0},
        {"RGBA", {2, 1, 6, 8, false, {0, 0, 0, 255, 255, 0, 0, 255}, {}, {}, {}}, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDir dir;
        write_bytes(dir / "p.png", gfx::encode_png(c.png));
        // With no cell size the whole picture becomes one frame.
        const auto group = atlastool::load_sheet({dir / "p.png", 0, 0, ""});
        ASSERT_EQ(group.frames.size(), 1u);
        // Black has zero colour bytes, so the packed RGBA value equals its alpha alone. Red must
        // stay opaque in every case.
        EXPECT_EQ(pixel_at(group.frames[0].pixels, 0, 0), std::uint32_t{c.black_alpha});
        EXPECT_EQ(pixel_at(group.frames[0].pixels, 1, 0), 0xff0000ffu);
    }
}

}  // namespace

namespace {

TEST(AtlastoolSheet, NaturalOrderComparesDigitRunsAsNumbers) {
    struct Case {
        const char* a;
        const char* b;  // a comes first
    };
    // "walk_2" precedes "walk_10" because 2 < 10, though plain text order would reverse them.
    // Equal values fall back to length, so "1" precedes "01", and a prefix precedes the longer
    // name.
    const Case cases[] = {
        {"walk_2.png", "walk_10.png"}, {"walk_9", "walk_10"},   {"a1b2", "a1b10"},   {"x", "x0"},
        {"frame", "frame_0"},          {"1", "01"},             {"01", "2"},         {"a", "b"},
        {"A", "a"},                    {"img099", "img100"},    {"007", "8"},        {"z9", "z9a"},
    };
    // Both directions are checked, and below a name against itself, since sorting needs a strict
    // order.
    for (const auto& c : cases) {
        EXPECT_TRUE(atlastool::natural_less(c.a, c.b)) << c.a << " < " << c.b;
        EXPECT_FALSE(atlastool::natural_less(c.b, c.a)) << c.b << " !< " << c.a;
    }
    EXPECT_FALSE(atlastool::natural_less("walk_2", "walk_2"));
}

}  // namespace
