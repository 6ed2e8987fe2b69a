// TAtl: loading descriptions (rows, headers, groups, crafted input) and DrawEntry on
// the recording back-end with both kinds of frame.
#include "atlimage/atl.h"

#include "atl_fixtures.h"
#include "atlimage/platform/embedded_files.h"
#include "atlimage/platform/graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using atl_test::describe_groups;
using atl_test::load_description;

// ---- the embedded atlas ------------------------------------------------------------------

struct AtloneRow {
    // Left, top, width and height in texels; the far edges are x + w and y + h.
    int x, y, w, h;
};
// Entries 0 to 20 of nGFX/atlone.atl, as the format documents them.
constexpr AtloneRow atlone_rows[21] = {
    {0, 0, 98, 78},    {99, 0, 98, 78},   {198, 0, 98, 78},  {297, 0, 64, 64},  {362, 0, 64, 64},
    {427, 0, 64, 64},  {297, 65, 64, 64}, {362, 65, 64, 64}, {427, 65, 64, 64}, {0, 79, 64, 64},
    {65, 79, 64, 64},  {130, 79, 64, 64}, {195, 79, 32, 16}, {228, 79, 32, 16}, {261, 79, 32, 16},
    {195, 96, 32, 14}, {492, 0, 16, 8},   {492, 9, 16, 8},   {492, 18, 16, 8},  {492, 27, 16, 8},
    {492, 36, 4, 12},
};

// Shared by the embedded and the file test, so both ways of loading must give the same tables. A
// failed ASSERT returns from this function only, not from the test that called it.
void expect_atlone(const atlas::TAtl& atl) {
    ASSERT_EQ(atl.u0.size(), 21u);
    for (const auto* ints : {&atl.widths, &atl.heights, &atl.charWidths}) EXPECT_EQ(ints->size(), 21u);
    for (const auto* floats : {&atl.v0, &atl.u1, &atl.v1}) EXPECT_EQ(floats->size(), 21u);
    EXPECT_EQ(atl.widths[0], 98);
    EXPECT_EQ(atl.heights[0], 78);
    // Exact comparison of floats holds here: the picture is 512 texels wide and high, and dividing
    // such small whole numbers by a power of two loses nothing.
    EXPECT_EQ(atl.u0[1], 99.0f / 512.0f);
    EXPECT_EQ(atl.u1[16], 508.0f / 512.0f);
    // Entry 20 starts at row 36 and is 12 high, so its lower edge is 48 / 512 = 0.09375.
    EXPECT_EQ(atl.v1[20], 0.09375f);
    for (std::size_t e = 0; e < 21; ++e) {
        const AtloneRow& r = atlone_rows[e];
        EXPECT_EQ(atl.u0[e], static_cast<float>(r.x) / 512.0f) << "entry " << e;
        EXPECT_EQ(atl.v0[e], static_cast<float>(r.y) / 512.0f) << "entry " << e;
        EXPECT_EQ(atl.u1[e], static_cast<float>(r.x + r.w) / 512.0f) << "entry " << e;
        EXPECT_EQ(atl.v1[e], static_cast<float>(r.y + r.h) / 512.0f) << "entry " << e;
        EXPECT_EQ(atl.widths[e], r.w) << "entry " << e;
        EXPECT_EQ(atl.heights[e], r.h) << "entry " << e;
        EXPECT_EQ(atl.charWidths[e], 0) << "entry " << e;
    }
    // The text lists the groups sorted by name, with the entry numbers of each in frame order:
    // part_2 has entry 10 as frame 0 and entry 3 as frame 7.
    EXPECT_EQ(describe_groups(atl),
              "alienMGUN.5=20;aliensc1.5_2=14,13,12;alienshots.5_2=19,18,17,16;mother.helmet_2=2,1,0;"
              "part_2=10,9,8,7,6,5,4,3;saucer.5=15;testa=11;");

    // EntryOf gives the entry in the group's frame 0. An unknown name gives 0 as well, which is
    // also a real entry here, so the result alone does not tell a miss from a hit.
    EXPECT_EQ(atl.EntryOf("mother.helmet_2"), 2);
    EXPECT_EQ(atl.EntryOf("part_2"), 10);
    EXPECT_EQ(atl.EntryOf("mother.helmet_4"), 0);  // an entry's name, not a group
    EXPECT_EQ(atl.EntryOf("Testa"), 0);            // names compare case-sensitively
    EXPECT_EQ(*atl.FramesOf("part_2"), (atlas::FrameList{10, 9, 8, 7, 6, 5, 4, 3}));
    // An unknown group yields a list that is empty, not a null pointer, so callers can ask for its
    // size without a check.
    EXPECT_TRUE(atl.FramesOf("no such group")->empty());
    EXPECT_TRUE(atl.FramesOf("")->empty());

    // The map's own arrays, not copies.
    const auto first = atl.FramesOf("alienshots.5_2");
    // The addresses are compared, not the contents: two lookups and the map must hand out the one
    // shared list.
    EXPECT_EQ(first.get(), atl.FramesOf("alienshots.5_2").get());
    EXPECT_EQ(first.get(), atl.groups.at("alienshots.5_2").get());
}

class Atlone : public ::testing::Test {
protected:
    void SetUp() override {
        description = atl_test::read_file(std::string(ASSETS_DIR) + "/atlone.atl");
        image = atl_test::read_file(std::string(ASSETS_DIR) + "/atlone.png");
        // An empty string from read_file counts as a missing asset. Skipping in SetUp keeps the
        // test body from running at all.
        if (description.empty() || image.empty()) GTEST_SKIP() << "assets/nGFX/atlone.* not present";
    }
    std::string description, image;
};

TEST_F(Atlone, EmbeddedDescriptionLoadsAsDocumented) {
    // Pins the asset to the size the table above was written for; a different atlone.atl shows up
    // here first.
    EXPECT_EQ(description.size(), 1089u);
    // Blocks are registered under the bare name, while Load is given it behind "incbin::". The
    // picture is found by swapping the extension, so it has to be registered under the same stem.
    atl_test::register_block("nGFX/atlone.atl", description);
    atl_test::register_block("nGFX/atlone.png", image);
    const auto atl = atlas::TAtl::Load("incbin::nGFX/atlone.atl", -1);
    ASSERT_TRUE(atl);
    ASSERT_TRUE(atl->image);
    EXPECT_EQ(atl->image->width(), 512);
    EXPECT_EQ(atl->image->height(), 512);
    expect_atlone(*atl);
}

TEST_F(Atlone, LoadsFromAFilePathToo) {
    const auto atl = atlas::TAtl::Load(std::string(ASSETS_DIR) + "/atlone.atl", -1);
    ASSERT_TRUE(atl);
    expect_atlone(*atl);
}

// ---- rows ----------------------------------------------------------------------------------

// Each case is one row, read as entry 1 after a filler row, in a 256 x 256 atlas.
TEST(LoadRows, ColumnsAreCutAndConverted) {
    // x to h are the columns as floats and give the texture coordinates; width and height are the
    // whole-number sizes the loader derives from w and h.
    struct Case {
        const char* label;
        std::string row;
        float x, y, w, h;
        std::int32_t width, height, charW;
        std::string group;
        // The frame also fixes the length of the group's list, which must be frame + 1 slots.
        std::size_t frame;
    };
    // A column ends only at a comma followed by a blank, so "a,1,2" is one column and everything
    // after it falls back to 0 or an empty group. Numbers are read as far as they make sense: 0x10
    // stops at the x and gives 0, 1e1 gives 10, inf gives 0 and 7px gives 7. In the integer
    // columns $ marks hexadecimal and % binary, so $A is 10 and %11 is 3. Sizes drop their
    // fraction toward zero: 10.9 becomes 10, -3.5 becomes -3.
    const Case cases[] = {
        {"plain", "a, 1, 2, 3, 4, 5, g, 6", 1, 2, 3, 4, 3, 4, 5, "g", 6},
        {"extra columns ignored", "a, 1, 2, 3, 4, 5, g, 6, extra, more", 1, 2, 3, 4, 3, 4, 5, "g", 6},
        {"comma without blank is one column", "a,1,2", 0, 0, 0, 0, 0, 0, 0, "", 0},
        {"too few columns", "a, 1, 2", 1, 2, 0, 0, 0, 0, 0, "", 0},
        {"fractional w", "a, 1.5, 2, 10.9, 4, 0, g, 0", 1.5f, 2, 10.9f, 4, 10, 4, 0, "g", 0},
        {"negative w truncates toward zero", "a, 12.7, 0, -3.5, 2.9, 0, g, 0", 12.7f, 0, -3.5f, 2.9f, -3, 2, 0, "g", 0},
        {"group keeps its blanks", "a, 1, 2, 3, 4, 5,  g , 0", 1, 2, 3, 4, 3, 4, 5, " g ", 0},
        {"carriage return inside a line vanishes", "a, 1, 2\r, 3, 4, 5, g\r, 1", 1, 2, 3, 4, 3, 4, 5, "g", 1},
        {"empty line is a data row", "", 0, 0, 0, 0, 0, 0, 0, "", 0},
        {"blank before # makes a data row", " #a, 1, 2, 3, 4, 5, g, 0", 1, 2, 3, 4, 3, 4, 5, "g", 0},
        {"prefixed integers", "a, 1, 2, 3, 4, $A, g, %11", 1, 2, 3, 4, 3, 4, 10, "g", 3},
        {"numbers with trailing text", "a, 0x10, 1e1, inf, 2.5e1, 7px, g, 2nd", 0, 10, 0, 25, 0, 25, 7, "g", 2},
        {"blanks around numbers", "a,  1 ,   2, 3 , 4,  5 , g, 1 ", 1, 2, 3, 4, 3, 4, 5, "g", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The filler takes entry 0, so the tested row is entry 1. That keeps it apart from the 0
        // that fills unused slots of a frame list.
        const auto atl = load_description("#frames: 2\nfiller, 0, 0, 0, 0, 0, filler, 0\n" + c.row + "\n");
        ASSERT_TRUE(atl);
        ASSERT_EQ(atl->widths.size(), 2u);
        EXPECT_EQ(atl->u0[1], c.x / 256.0f);
        EXPECT_EQ(atl->v0[1], c.y / 256.0f);
        // The expected value repeats the loader's arithmetic, a double sum narrowed once at the
        // end. With 1.5 and 10.9, where 10.9 has no exact float, a float sum could round
        // differently.
        EXPECT_EQ(atl->u1[1], static_cast<float>((static_cast<double>(c.x) + c.w) / 256.0));
        EXPECT_EQ(atl->v1[1], static_cast<float>((static_cast<double>(c.y) + c.h) / 256.0));
        EXPECT_EQ(atl->widths[1], c.width);
        EXPECT_EQ(atl->heights[1], c.height);
        EXPECT_EQ(atl->charWidths[1], c.charW);
        const auto frames = atl->FramesOf(c.group);
        ASSERT_EQ(frames->size(), c.frame + 1);
        EXPECT_EQ((*frames)[c.frame], 1);
        // The filler's group and the tested one. A row without a group column still makes a group,
        // under the empty name.
        EXPECT_EQ(atl->groups.size(), 2u);
    }
}

// The sum x + w is formed in double before the division: two large floats whose float
// sum would overflow still give a finite coordinate, and the size saturates.
TEST(LoadRows, SumsAreFormedBeforeNarrowing) {
    // 3e38 is just below the largest float, so the sum of 6e38 would be infinite in float. In
    // double it survives, and divided by 512 it is about 1.2e36, which a float can hold again.
    const auto atl = load_description("#frames: 1\na, 3e38, 0, 3e38, 1, 0, g, 0\n", 300, 200);
    ASSERT_TRUE(atl);
    EXPECT_EQ(atl->u1[0], static_cast<float>((static_cast<double>(3e38f) + static_cast<double>(3e38f)) / 512.0));
    EXPECT_TRUE(std::isfinite(atl->u1[0]));
    // A width of 3e38 is far beyond 32 bits and is clamped to 2147483647.
    EXPECT_EQ(atl->widths[0], std::numeric_limits<std::int32_t>::max());
}

TEST(LoadRows, TextureCoordinatesUseTheNextPowersOfTwo) {
    // A 300 x 200 picture is measured against 512 x 256. The entry ends at 290 + 10 = 300, the
    // picture's right edge, yet its coordinate is 300 / 512 and not 1.
    const auto atl = load_description("#frames: 1\na, 290, 10, 10, 5, 0, g, 0\n", 300, 200);
    ASSERT_TRUE(atl);
    EXPECT_EQ(atl->u0[0], 290.0f / 512.0f);
    EXPECT_EQ(atl->u1[0], 300.0f / 512.0f);
    EXPECT_EQ(atl->v0[0], 10.0f / 256.0f);
    EXPECT_EQ(atl->v1[0], 15.0f / 256.0f);
}

// ---- lines, headers and entry numbering ---------------------------------------------------

// Rows carry their number in the w column, so `widths` shows which rows were read and
// in which entry they landed.
TEST(LoadLines, HeadersCommentsAndLineEndings) {
    struct Case {
        const char* label;
        // A std::string and not a char pointer, because one case has a NUL in the middle of its
        // text.
        std::string text;
        std::vector<std::int32_t> widths;
        // Expected output of describe_groups: name, equals sign, entries in frame order,
        // semicolon.
        std::string groups;
    };
    // The count may stand after data rows and still sizes the tables for the whole text; rows are
    // numbered in file order, with comment lines left out. With a byte-order mark the first line
    // no longer starts with #, so it becomes entry 0 with no usable columns and joins the unnamed
    // group, hence "=0;". The row after it is entry 1 with frame 1, and the unused frame 0 of g
    // reads 0, hence "g=0,1;".
    const Case cases[] = {
        {"LF", "# path\n#frames: 2\n#name, x, y\nr, 0, 0, 5, 1, 0, g, 0\nr, 0, 0, 6, 1, 0, g, 1\n", {5, 6}, "g=0,1;"},
        {"CRLF", "# path\r\n#frames: 2\r\nr, 0, 0, 5, 1, 0, g, 0\r\nr, 0, 0, 6, 1, 0, g, 1\r\n", {5, 6}, "g=0,1;"},
        {"no final line feed", "#frames: 2\nr, 0, 0, 5, 1, 0, g, 0\nr, 0, 0, 6, 1, 0, g, 1", {5, 6}, "g=0,1;"},
        {"final terminator starts no empty row", "#frames: 3\nr, 0, 0, 5, 1, 0, g, 0\n", {5, 0, 0}, "g=0;"},
        {"NUL ends a line", std::string("#frames: 2\nr, 0, 0, 5, 1, 0, g, 0") + '\0' + "r, 0, 0, 6, 1, 0, h, 0", {5, 6}, "g=0;h=1;"},
        {"comments between rows are not counted",
         "#frames: 2\n# one\nr, 0, 0, 5, 1, 0, g, 0\n#name, x, y, w, h, charW, parent, frame\n#\nr, 0, 0, 6, 1, 0, g, 1\n", {5, 6}, "g=0,1;"},
        {"surplus entries stay zero", "#frames: 4\nr, 0, 0, 5, 1, 0, g, 0\n", {5, 0, 0, 0}, "g=0;"},
        {"header after data rows", "r, 0, 0, 5, 1, 0, g, 0\n#frames: 2\nr, 0, 0, 6, 1, 0, g, 1\n", {5, 6}, "g=0,1;"},
        {"only the first header counts", "#frames: 1\n#frames: 3\nr, 0, 0, 5, 1, 0, g, 0\n", {5}, "g=0;"},
        {"text after the count", "#frames: 2 entries\nr, 0, 0, 5, 1, 0, g, 0\n", {5, 0}, "g=0;"},
        {"hexadecimal count", "#frames: $3\nr, 0, 0, 5, 1, 0, g, 0\n", {5, 0, 0}, "g=0;"},
        {"byte-order mark makes the first line a row",
         "\xEF\xBB\xBF# comment\n#frames: 2\nr, 0, 0, 6, 1, 0, g, 1\n", {0, 6}, "=0;g=0,1;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto atl = load_description(c.text);
        ASSERT_TRUE(atl);
        EXPECT_EQ(atl->widths, c.widths);
        EXPECT_EQ(describe_groups(*atl), c.groups);
        // The tables are parallel arrays indexed by entry number, so each must have the full
        // count, also where rows are missing.
        for (const auto* array : {&atl->u0, &atl->v0, &atl->u1, &atl->v1}) EXPECT_EQ(array->size(), c.widths.size());
        for (const auto* array : {&atl->heights, &atl->charWidths}) EXPECT_EQ(array->size(), c.widths.size());
    }
}

TEST(LoadLines, DollarTenCountsSixteenEntries) {
    // The dollar sign makes the count hexadecimal, 0x10 = 16, and entries exist even though no row
    // fills them.
    const auto atl = load_description("#frames: $10\n");
    ASSERT_TRUE(atl);
    EXPECT_EQ(atl->charWidths.size(), 16u);
}

TEST(LoadLines, CrlfAndLfReadAlike) {
    const std::string lf = "# c\n#frames: 3\na, 1.5, 2, 3, 4, 5, g, 1\nb, 7, 8, 9, 10, 11, g, 0\nc, 3, 3, 3, 3, 3, h, 0\n";
    std::string crlf;
    // Puts a carriage return before each line feed, so the two texts differ in nothing but their
    // line endings.
    for (const char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    const auto a = load_description(lf);
    const auto b = load_description(crlf);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->u0, b->u0);
    EXPECT_EQ(a->v1, b->v1);
    EXPECT_EQ(a->widths, b->widths);
    EXPECT_EQ(a->charWidths, b->charWidths);
    EXPECT_EQ(describe_groups(*a), describe_groups(*b));
    // Row a is entry 0 but frame 1, and row b is entry 1 but frame 0, so the list of g runs 1, 0.
    EXPECT_EQ(describe_groups(*a), "g=1,0;h=2;");
}

// ---- groups ----------------------------------------------------------------------------------

TEST(LoadGroups, FramesInAnyOrderWithGapsAndRepeats) {
    struct Case {
        const char* label;
        std::vector<std::string> rows;  // "group frame"
        std::string groups;
    };
    // A list is as long as its highest frame plus one, and slots without a row hold 0. With rows
    // "g, 2" and "g, 0", entry 0 goes to slot 2, entry 1 to slot 0 and slot 1 stays 0: "g=1,0,0;".
    // A negative frame makes its row an entry without a place in the group, and a group is made
    // only once a row has a frame that fits.
    const Case cases[] = {
        {"one row for frame 2", {"g, 2"}, "g=0,0,0;"},
        {"frame 2, then frame 0", {"g, 2", "g, 0"}, "g=1,0,0;"},
        {"frames 0 and 2 leave slot 1 at 0", {"g, 0", "g, 2"}, "g=0,0,1;"},
        {"ascending frames", {"g, 0", "g, 1", "g, 2", "g, 3"}, "g=0,1,2,3;"},
        {"a repeated frame keeps the later row", {"g, 1", "g, 0", "g, 1"}, "g=1,2;"},
        {"groups need not be adjacent", {"g, 0", "h, 0", "g, 1", "h, 1"}, "g=0,2;h=1,3;"},
        {"names are exact", {"g, 0", "G, 0", "g , 0"}, "G=1;g=0;g =2;"},
        {"negative frame stays out of its group", {"g, 0", "g, -1", "g, 1"}, "g=0,2;"},
        {"a group of negative frames only does not exist", {"g, 0", "h, -5"}, "g=0;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string text = "#frames: " + std::to_string(c.rows.size()) + "\n";
        // Six fixed columns come first, so the case's text supplies the group and frame columns.
        for (const auto& row : c.rows) text += "r, 0, 0, 1, 1, 0, " + row + "\n";
        const auto atl = load_description(text);
        ASSERT_TRUE(atl);
        EXPECT_EQ(describe_groups(*atl), c.groups);
        EXPECT_EQ(atl->widths.size(), c.rows.size());  // every row is still an entry
    }
}

// ---- descriptions outside the rules ---------------------------------------------------------

TEST(LoadCrafted, NoHeaderGivesNoEntriesAndNoGroups) {
    // The header must read "#frames: " exactly, blank and lower case included, with a count above
    // zero. Anything else is not an error: the atlas loads with its image and empty tables.
    for (const char* text : {"r, 0, 0, 5, 1, 0, g, 0\n", "#frames:2\nr, 0, 0, 5, 1, 0, g, 0\n",
                             "#Frames: 2\nr, 0, 0, 5, 1, 0, g, 0\n", "#frames: -3\nr, 0, 0, 5, 1, 0, g, 0\n", ""}) {
        SCOPED_TRACE(text);
        const auto atl = load_description(text);
        ASSERT_TRUE(atl);
        EXPECT_TRUE(atl->image);
        EXPECT_TRUE(atl->widths.empty());
        EXPECT_TRUE(atl->u0.empty());
        EXPECT_TRUE(atl->groups.empty());
        // 0 is returned even though this atlas has no entry 0; DrawEntry has to refuse it by its
        // own range check.
        EXPECT_EQ(atl->EntryOf("g"), 0);
    }
}

TEST(LoadCrafted, RowsBeyondTheCountAreLeftOut) {
    // Rows 2 and 3 lie beyond the count. They must not lengthen g, and the name "late" must not
    // appear as a group.
    const auto atl = load_description("#frames: 2\nr, 0, 0, 5, 1, 0, g, 0\nr, 0, 0, 6, 1, 0, g, 1\n"
                                      "r, 0, 0, 7, 1, 0, g, 2\nr, 0, 0, 8, 1, 0, late, 0\n");
    ASSERT_TRUE(atl);
    EXPECT_EQ(atl->widths, (std::vector<std::int32_t>{5, 6}));
    EXPECT_EQ(describe_groups(*atl), "g=0,1;");
}

// A count far beyond what the file can hold is not allocated; the rows that are there
// still read as entries 0, 1, ...
TEST(LoadCrafted, HugeCountIsBoundedByWhatTheFileCanHold) {
    // Trusting the count would size several arrays for two billion entries. The two rows fit in
    // far less than the floor, so the floor decides the size.
    const auto small = load_description("#frames: 2000000000\nr, 0, 0, 5, 1, 0, g, 0\nr, 0, 0, 6, 1, 0, g, 1\n");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->widths.size(), 65536u);  // the floor for short files
    EXPECT_EQ(small->u1.size(), 65536u);
    EXPECT_EQ(small->widths[0], 5);
    EXPECT_EQ(small->widths[1], 6);
    EXPECT_EQ(small->widths[2], 0);
    EXPECT_EQ(describe_groups(*small), "g=0,1;");

    // Above the floor the bound is the file's size plus one.
    std::string text = "#frames: 2147483647\n";
    // Row i carries i as its width and is frame i / 7 of group g(i % 7), so an entry can be
    // checked against its own number. Row 3993 is 7 * 570 + 3, thus frame 570 of g3.
    for (int i = 0; i < 4000; ++i) text += "row, 0, 0, " + std::to_string(i) + ", 1, 0, g" + std::to_string(i % 7) + ", " + std::to_string(i / 7) + "\n";
    // Below this size the floor would still apply and the size-based bound would go untested.
    ASSERT_GT(text.size(), 65536u);
    const auto large = load_description(text);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->widths.size(), text.size() + 1);
    EXPECT_EQ(large->charWidths.size(), text.size() + 1);
    EXPECT_EQ(large->widths[3999], 3999);
    EXPECT_EQ(large->FramesOf("g3")->size(), 571u);  // rows 3, 10, ..., 3993
    EXPECT_EQ((*large->FramesOf("g3"))[570], 3993);
}

// Frame numbers within the bound read as the format says, gaps and all; far ones are
// left out of their group rather than allocated.
TEST(LoadCrafted, FrameListsStayWithinTheirBound) {
    // Frame 50000 needs 50001 slots for two rows, which the bound still allows; the 49999 slots
    // between hold 0.
    const auto gap = load_description("#frames: 2\nr, 0, 0, 1, 1, 0, g, 0\nr, 0, 0, 1, 1, 0, g, 50000\n");
    ASSERT_TRUE(gap);
    ASSERT_EQ(gap->FramesOf("g")->size(), 50001u);
    EXPECT_EQ((*gap->FramesOf("g"))[50000], 1);
    EXPECT_EQ((*gap->FramesOf("g"))[1], 0);

    // The far frame of g is dropped while its frame 0 stays. The only row of h is dropped too, so
    // h does not exist at all. Both rows remain entries.
    const auto huge = load_description("#frames: 3\nr, 0, 0, 1, 1, 0, g, 0\nr, 0, 0, 1, 1, 0, g, 2000000000\n"
                                       "r, 0, 0, 1, 1, 0, h, 2000000000\nr, 0, 0, 1, 1, 0, g, 1\n");
    ASSERT_TRUE(huge);
    EXPECT_EQ(describe_groups(*huge), "g=0;");  // the fourth row is beyond the count
    EXPECT_EQ(huge->widths.size(), 3u);

    // Many groups each naming a far frame share the bound: the first sixteen fit the
    // fixed allowance, the rest only as far as the description's size pays for them.
    std::string text = "#frames: 300\n";
    // Starting at 1000 gives all names the same length, so the order of the sorted map is also the
    // order of the rows.
    for (int i = 0; i < 300; ++i) text += "r, 0, 0, 1, 1, 0, g" + std::to_string(1000 + i) + ", 60000\n";
    const auto many = load_description(text);
    ASSERT_TRUE(many);
    std::int64_t held = 0;
    for (const auto& [name, frames] : many->groups) {
        EXPECT_EQ(frames->size(), 60001u) << name;
        // Capacity and not size, because the bound is about the memory the lists really hold,
        // including slack from growing.
        held += static_cast<std::int64_t>(frames->capacity());
    }
    // The bound is a fixed allowance plus a share for each byte of the description, so a longer
    // file may hold longer lists.
    const std::int64_t bound = atlas::frame_slot_allowance + atlas::frame_slots_per_byte * std::int64_t(text.size());
    EXPECT_LE(held, bound);
    // A group costs 60001 slots whole or is left out whole, so the number kept is the bound
    // divided by that, rounded down.
    EXPECT_EQ(std::int64_t(many->groups.size()), bound / 60001);  // as many as fit, in file order
    EXPECT_TRUE(many->groups.contains("g1000"));
    EXPECT_FALSE(many->groups.contains("g1299"));

    // A group that lengthens step by step is charged what it holds, and still gets the
    // exact length when doubling would pass the bound.
    std::string steps = "#frames: 40\n";
    // Frames 0, 3000, ... 57000 make the list of a grow twenty times, up to 57001 slots.
    for (int f = 0; f < 20; ++f) steps += "r, 0, 0, 1, 1, 0, a, " + std::to_string(f * 3000) + "\n";
    // The frame number is one less than the length it needs, so b asks for the allowance minus
    // 57001 slots. At their exact lengths the two lists together use up the whole fixed allowance.
    steps += "r, 0, 0, 1, 1, 0, b, " + std::to_string(atlas::frame_slot_allowance - 57001 - 1) + "\n";
    const auto stepped = load_description(steps);
    ASSERT_TRUE(stepped);
    EXPECT_EQ(stepped->FramesOf("a")->size(), 57001u);
    EXPECT_EQ((*stepped->FramesOf("a"))[57000], 19);
    // Had either list kept a doubled capacity, the sum could pass the bound even with the right
    // sizes.
    EXPECT_LE(std::int64_t(stepped->FramesOf("a")->capacity() + stepped->FramesOf("b")->capacity()),
              atlas::frame_slot_allowance + atlas::frame_slots_per_byte * std::int64_t(steps.size()));
}

// Sixteen glyph fonts whose rows reach the top of the 16-bit code range load whole,
// however sparse: every font keeps its own last frame.
TEST(LoadCrafted, SixteenFontsUpToFrame65503LoadExactly) {
    // Frames here stand for codes less 32, as in the font used further down, where A, code 65, is
    // frame 33. Frame 65503 is then code 65535, and the sixteen lists take 16 * 65504 = 1048064
    // slots.
    std::string text = "#frames: 32\n";
    for (int font = 0; font < 16; ++font) {
        const std::string name = "font" + std::to_string(font);
        text += "space, 0, 0, 8, 8, 8, " + name + ", 0\n";
        text += "wide, 8, 0, 16, 8, 16, " + name + ", 65503\n";
    }
    const auto atl = load_description(text);
    ASSERT_TRUE(atl);
    ASSERT_EQ(atl->groups.size(), 16u);
    for (int font = 0; font < 16; ++font) {
        const std::string name = "font" + std::to_string(font);
        SCOPED_TRACE(name);
        const auto frames = atl->FramesOf(name);
        ASSERT_EQ(frames->size(), 65504u);
        // Font n owns rows 2n and 2n + 1, so font 3 has entry 6 first and entry 7 last. A list
        // that was cut short or mixed up with a neighbour would show another number.
        EXPECT_EQ(frames->front(), 2 * font);
        EXPECT_EQ(frames->back(), 2 * font + 1);
        EXPECT_EQ((*frames)[1], 0);
    }
}

// ---- failures and the companion path ----------------------------------------------------------

TEST(LoadFailures, NoAtlasWithoutDescriptionOrImage) {
    // Both descriptions are well formed, so the null result has to come from the picture: one has
    // none registered, the other has bytes that are no PNG.
    atl_test::register_block("test/noimage.atl", "#frames: 1\nr, 0, 0, 1, 1, 0, g, 0\n");
    atl_test::register_block("test/badimage.atl", "#frames: 1\nr, 0, 0, 1, 1, 0, g, 0\n");
    atl_test::register_block("test/badimage.png", "not a png at all");
    EXPECT_FALSE(atlas::TAtl::Load("incbin::test/missing.atl", -1));
    EXPECT_FALSE(atlas::TAtl::Load("/nonexistent/dir/missing.atl", -1));
    EXPECT_FALSE(atlas::TAtl::Load("incbin::test/noimage.atl", -1));
    EXPECT_FALSE(atlas::TAtl::Load("incbin::test/badimage.atl", -1));
}

TEST(LoadFailures, CompanionImageFollowsThePathRule) {
    const std::string description = "#frames: 1\nr, 0, 0, 1, 1, 0, g, 0\n";
    // The extension is replaced by .png, or .png is added where there is none. The dot in
    // "old.sheets" belongs to a folder and must not be taken for an extension, which would lead to
    // test/old.png. For the path with backslashes the picture is registered with forward slashes
    // and has to be found there.
    const struct {
        const char* description;
        const char* image;
    } cases[] = {
        {"test/sheets/big", "test/sheets/big.png"},
        {"test/old.sheets/big", "test/old.sheets/big.png"},
        {"test\\win\\big.atl", "test/win/big.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        atl_test::register_block(c.description, description);
        atl_test::register_block(c.image, atl_test::position_png(2, 2));
        const auto atl = atlas::TAtl::Load(std::string("incbin::") + c.description, -1);
        ASSERT_TRUE(atl);
        // The registered picture is 2 x 2, so the width shows that this very block was read.
        EXPECT_EQ(atl->image->width(), 2);
    }
}

TEST(LoadFailures, ReleaseImageKeepsTables) {
    auto atl = load_description("#frames: 1\nr, 0, 0, 7, 1, 0, g, 0\n");
    ASSERT_TRUE(atl);
    // Only drawing needs the picture; names, sizes and frame lists stay usable after it is given
    // up.
    atl->ReleaseImage();
    EXPECT_FALSE(atl->image);
    EXPECT_EQ(atl->widths[0], 7);
    EXPECT_EQ(atl->EntryOf("g"), 0);
    EXPECT_EQ(atl->FramesOf("g")->size(), 1u);
}

// ---- descriptions for an image already loaded ---------------------------------------------

// Two descriptions cutting up one picture, as a sheet of sprites with a glyph font
// packed into it would be: loaded for one image they share it, make one texture, and
// read their tables exactly as loading the same description with its companion does.
TEST(LoadWithImage, DescriptionsShareOneImageAndOneTexture) {
    const std::string sprites = "#frames: 2\nball, 0, 0, 16, 16, 0, ball, 0\nstar, 16, 0, 16, 16, 0, star, 0\n";
    const std::string font = "#frames: 2\nsp, 0, 16, 4, 8, 4, font, 0\nA, 4, 16, 6, 8, 6, font, 33\n";
    atl_test::register_block("test/shared/sprites.atl", sprites);
    atl_test::register_block("test/shared/font.atl", font);
    atl_test::register_block("test/shared/sheet.png", atl_test::position_png(40, 24));
    // The same picture again under the companion name, needed only for the comparison by companion
    // below. No font.png is registered, so the font can load only with the image it is given.
    atl_test::register_block("test/shared/sprites.png", atl_test::position_png(40, 24));

    const std::shared_ptr<gfx::TImage> sheet = gfx::load_image("incbin::test/shared/sheet.png");
    ASSERT_TRUE(sheet);
    gfx::Error error;
    // Passing an image in place of the number skips the search for a companion. sprites.png does
    // exist here, so the pointer comparison shows that the given sheet was used and not that file.
    const auto sprite_atlas = atlas::TAtl::Load("incbin::test/shared/sprites.atl", sheet, &error);
    const auto font_atlas = atlas::TAtl::Load("incbin::test/shared/font.atl", sheet, &error);
    ASSERT_TRUE(sprite_atlas && font_atlas) << error.message();
    EXPECT_EQ(sprite_atlas->image, sheet);
    EXPECT_EQ(font_atlas->image, sheet);
    // The two rows are frames 0 and 33, which makes 34 slots.
    EXPECT_EQ(font_atlas->FramesOf("font")->size(), 34u);

    const auto by_companion = atlas::TAtl::Load("incbin::test/shared/sprites.atl", -1);
    ASSERT_TRUE(by_companion);
    EXPECT_EQ(sprite_atlas->u0, by_companion->u0);
    EXPECT_EQ(sprite_atlas->v1, by_companion->v1);
    EXPECT_EQ(sprite_atlas->widths, by_companion->widths);
    EXPECT_EQ(atl_test::describe_groups(*sprite_atlas), atl_test::describe_groups(*by_companion));

    atl_test::RecordingDisplay display(gfx::FrameKind::opengl);
    auto& backend = display.backend();
    // The draws alternate between the atlases, so a texture made per atlas, or anew at each
    // change, would be counted.
    sprite_atlas->DrawEntry(10, 10, 0, 0, 0);
    font_atlas->DrawEntry(30, 10, 1, 0, 0);
    sprite_atlas->DrawEntry(50, 10, 1, 0, 0);
    ASSERT_EQ(backend.quads.size(), 3u);
    EXPECT_EQ(backend.textures.size(), 1u) << "one picture, one texture";
    for (const auto& quad : backend.quads) EXPECT_EQ(quad.texture, backend.quads.front().texture);
}

TEST(LoadWithImage, NoImageGivesNoAtlasAndSaysSo) {
    atl_test::register_block("test/shared/lonely.atl", "#frames: 1\nr, 0, 0, 1, 1, 0, g, 0\n");
    gfx::Error error;
    // The description exists, so not_found is about the image; the text in the message is what
    // tells the two apart.
    EXPECT_FALSE(atlas::TAtl::Load("incbin::test/shared/lonely.atl", nullptr, &error));
    EXPECT_EQ(error.code, gfx::ErrorCode::not_found);
    EXPECT_NE(error.message().find("no image given"), std::string::npos) << error.message();

    atl_test::register_block("test/shared/other.png", atl_test::position_png(4, 4));
    const std::shared_ptr<gfx::TImage> image = gfx::load_image("incbin::test/shared/other.png");
    ASSERT_TRUE(image);
    // A usable image does not make up for a missing description. The same error object is passed
    // again and must describe the newer failure.
    EXPECT_FALSE(atlas::TAtl::Load("incbin::test/shared/missing.atl", image, &error));
    EXPECT_EQ(error.code, gfx::ErrorCode::not_found);
}

// ---- DrawEntry on the recording back-end ----------------------------------------------------

// A 64 x 32 atlas: textures 64 x 32, so coordinates are x / 64 and y / 32.
const char* const draw_description =
    "#frames: 8\n"
    "e0, 0, 0, 16, 8, 0, g, 0\n"
    "e1, 16, 0, 9, 7, 0, g, 1\n"
    "e2, 1.5, 2.25, 10.9, 4.5, 0, g, 2\n"
    "e3, 32, 8, 20, 10, 0, g, 3\n"
    "e4, 0, 16, 4, 4, 0, g, 4\n"
    "e5, 8, 16, 6, 6, 0, g, 5\n"
    "e6, 20, 16, 12, 14, 0, g, 6\n";

struct Quad {
    // Screen position and texture coordinates of the corners, in the order top-left, top-right,
    // bottom-right, bottom-left.
    float x[4], y[4], u[4], v[4];
};

Quad quad_of(const gfx::RecordingBackend::Quad& q) {
    Quad out{};
    for (int i = 0; i < 4; ++i) {
        out.x[i] = q.corners[i].x;
        out.y[i] = q.corners[i].y;
        out.u[i] = q.corners[i].u;
        out.v[i] = q.corners[i].v;
    }
    return out;
}

// Corners top-left, top-right, bottom-right, bottom-left carry the entry's rectangle.
void expect_entry_uvs(const Quad& q, const atlas::TAtl& atl, std::size_t e) {
    // Walking the corners clockwise, u changes along the top and v down the right side; a swapped
    // pair of corners would mirror the entry.
    const float u[4] = {atl.u0[e], atl.u1[e], atl.u1[e], atl.u0[e]};
    const float v[4] = {atl.v0[e], atl.v0[e], atl.v1[e], atl.v1[e]};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.u[i], u[i]) << "entry " << e << " corner " << i;
        EXPECT_EQ(q.v[i], v[i]) << "entry " << e << " corner " << i;
    }
}

void expect_frame0_at(gfx::TImage& image, const atlas::TAtl& atl, std::size_t e) {
    gfx::TImageFrame* frame = image.frame(0);
    ASSERT_NE(frame, nullptr);
    if (frame->kind() == gfx::FrameKind::opengl) {
        // The cast is unchecked and correct only because kind() has just named the type; the
        // branch below relies on the same test.
        const auto& gl = static_cast<gfx::TGLImageFrame&>(*frame);
        EXPECT_EQ(gl.left, atl.u0[e]);
        EXPECT_EQ(gl.top, atl.v0[e]);
        EXPECT_EQ(gl.right, atl.u1[e]);
        EXPECT_EQ(gl.bottom, atl.v1[e]);
    } else {
        const auto& sdl = static_cast<gfx::TSdlImageFrame&>(*frame);
        // The SDL frame keeps coordinates per corner, so the opposite corners 0 and 2 are enough
        // to give both edges in each direction.
        EXPECT_EQ(sdl.u[0], atl.u0[e]);
        EXPECT_EQ(sdl.v[0], atl.v0[e]);
        EXPECT_EQ(sdl.u[2], atl.u1[e]);
        EXPECT_EQ(sdl.v[2], atl.v1[e]);
    }
}

class DrawEntry : public ::testing::TestWithParam<gfx::FrameKind> {
protected:
    void SetUp() override {
        // The parameter picks the kind of frame, so each test below runs once for either kind.
        display = std::make_unique<atl_test::RecordingDisplay>(GetParam());
        atl = load_description(draw_description, 64, 32);
        ASSERT_TRUE(atl);
    }
    // Closes the display while the atlas is still alive; left to the members' destructors, the
    // atlas would go first.
    void TearDown() override { display.reset(); }
    // Returns the back-end's own list, so clearing it here clears the recording.
    std::vector<gfx::RecordingBackend::Quad>& quads() { return display->backend().quads; }

    std::unique_ptr<atl_test::RecordingDisplay> display;
    std::shared_ptr<atlas::TAtl> atl;
};

TEST_P(DrawEntry, PlacesTheEntryAtItsSizeAboutTheHandle) {
    struct Case {
        const char* label;
        std::int32_t entry;
        float hx, hy;
        float left, top, width, height;  // expected screen rectangle for a draw at (100, 50)
    };
    // The handle is subtracted from the draw position: entry 0 with handle 8, 4 at (100, 50)
    // starts at (92, 46). Entry 2 is 10.9 x 4.5 texels and covers 10 x 4 pixels, while its
    // coordinates still run to 12.4 / 64 and 6.75 / 32.
    const Case cases[] = {
        {"handle 0,0: top-left on the point", 1, 0, 0, 100, 50, 9, 7},
        {"half size centres it", 0, 8, 4, 92, 46, 16, 8},
        {"any handle", 3, 5, 2.5f, 95, 47.5f, 20, 10},
        {"fractional entry: whole-pixel size, exact texels", 2, 0, 0, 100, 50, 10, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        quads().clear();
        atl->DrawEntry(100, 50, c.entry, c.hx, c.hy);
        ASSERT_EQ(quads().size(), 1u);
        const Quad q = quad_of(quads()[0]);
        const float xs[4] = {c.left, c.left + c.width, c.left + c.width, c.left};
        const float ys[4] = {c.top, c.top, c.top + c.height, c.top + c.height};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(q.x[i], xs[i]) << "corner " << i;
            EXPECT_FLOAT_EQ(q.y[i], ys[i]) << "corner " << i;
        }
        expect_entry_uvs(q, *atl, static_cast<std::size_t>(c.entry));
        // DrawEntry leaves its handle on the shared image, so whatever next draws through that
        // image finds it there.
        EXPECT_EQ(atl->image->handle_x(), c.hx);
        EXPECT_EQ(atl->image->handle_y(), c.hy);
        EXPECT_EQ(quads()[0].texture, display->backend().textures.at(0).handle);
    }
    EXPECT_EQ(display->backend().textures.size(), 1u);  // one texture for every entry
    EXPECT_EQ(atl->u0[2], 1.5f / 64.0f);
    EXPECT_EQ(atl->u1[2], static_cast<float>((1.5 + static_cast<double>(10.9f)) / 64.0));
}

TEST_P(DrawEntry, RotationTurnsTheEntryAboutTheHandlePoint) {
    // Worked through: unturned, the top-left corner lies at (95, 48), which is (-5, -2) from the
    // handle. A quarter turn clockwise, with y pointing down, takes (x, y) to (-y, x), so the
    // corner moves to (2, -5) from it, at (102, 45).
    gfx::set_rotation(90);
    atl->DrawEntry(100, 50, 3, 5, 2);  // entry 3 is 20 x 10
    ASSERT_EQ(quads().size(), 1u);
    const Quad q = quad_of(quads()[0]);
    // The handle point, 5/20 along the top edge and 2/10 down the left edge, stays put.
    const float hx = q.x[0] + 0.25f * (q.x[1] - q.x[0]) + 0.2f * (q.x[3] - q.x[0]);
    const float hy = q.y[0] + 0.25f * (q.y[1] - q.y[0]) + 0.2f * (q.y[3] - q.y[0]);
    // A tolerance is needed because the corners pass through sine and cosine in floating point.
    EXPECT_NEAR(hx, 100.0f, 1e-3);
    EXPECT_NEAR(hy, 50.0f, 1e-3);
    // Turned a quarter clockwise on screen: the top edge now runs downwards.
    EXPECT_NEAR(q.x[1] - q.x[0], 0.0f, 1e-3);
    // The entry's width of 20 now runs down the screen, and its height of 10 runs to the left.
    EXPECT_NEAR(q.y[1] - q.y[0], 20.0f, 1e-3);
    EXPECT_NEAR(q.x[3] - q.x[0], -10.0f, 1e-3);
}

TEST_P(DrawEntry, RepointsFrameZeroOnEveryCall) {
    // All entries share frame 0 of the image, and each draw rewrites its texture rectangle. Code
    // that holds on to the frame sees the entry drawn last.
    atl->DrawEntry(10, 10, 5, 1, 1);
    expect_frame0_at(*atl->image, *atl, 5);
    atl->DrawEntry(30, 10, 6, 2, 3);
    expect_frame0_at(*atl->image, *atl, 6);
    EXPECT_EQ(atl->image->handle_x(), 2.0f);
    EXPECT_EQ(atl->image->handle_y(), 3.0f);
    ASSERT_EQ(quads().size(), 2u);
    // The first quad keeps the coordinates of entry 5 although the frame has since moved on to
    // entry 6, so repointing does not disturb what is already drawn.
    expect_entry_uvs(quad_of(quads()[0]), *atl, 5);
    expect_entry_uvs(quad_of(quads()[1]), *atl, 6);
    EXPECT_FLOAT_EQ(quads()[1].corners[1].x - quads()[1].corners[0].x, 12.0f);
}

TEST_P(DrawEntry, OnARendererOfItsOwnDrawsTheSameAndChangesNothing) {
    auto own = std::make_shared<gfx::RecordingBackend>(GetParam());
    // Stays valid as long as own lives, which is to the end of the test.
    gfx::RecordingBackend& recorded = *own;
    gfx::Renderer renderer(gfx::recording_opener(own));
    ASSERT_TRUE(renderer.open(gfx::DisplayMode{64, 48}));
    atl->image->set_handle(7, 9);  // what DrawEntry on the default renderer would change
    gfx::set_rotation(30);          // the default renderer's state is not the other's
    // The header counts eight entries but only seven have rows; entry 7 is all zeros and is left
    // out of the comparison.
    for (std::int32_t e = 0; e < 7; ++e) {
        SCOPED_TRACE(e);
        renderer.set_rotation(30);
        renderer.set_origin(3, 4);
        // Both renderers get the same rotation and origin, or the corners could not agree.
        gfx::set_origin(3, 4);
        recorded.quads.clear();
        quads().clear();
        atl->DrawEntry(renderer, 100, 50, e, 2, 1);
        atl->image->set_handle(7, 9);
        ASSERT_EQ(recorded.quads.size(), 1u);
        atl->DrawEntry(100, 50, e, 2, 1);  // the same through frame 0, for comparison
        ASSERT_EQ(quads().size(), 1u);
        const Quad mine = quad_of(recorded.quads[0]);
        const Quad reference = quad_of(quads()[0]);
        for (int i = 0; i < 4; ++i) {
            // Equality without tolerance: both paths must do the same arithmetic, not just come
            // close.
            EXPECT_EQ(mine.x[i], reference.x[i]) << "corner " << i;
            EXPECT_EQ(mine.y[i], reference.y[i]) << "corner " << i;
            EXPECT_EQ(mine.u[i], reference.u[i]) << "corner " << i;
            EXPECT_EQ(mine.v[i], reference.v[i]) << "corner " << i;
        }
        EXPECT_EQ(recorded.quads[0].texture, recorded.textures.at(0).handle);
        // The default draw left 2, 1 on the image. With 7, 9 put back, the next draw on the other
        // renderer can match only if it takes the handle from its arguments.
        atl->image->set_handle(7, 9);
    }
    // Frame 0 on the default display still shows what the default path last drew, and
    // the renderer made its own one texture of the atlas.
    expect_frame0_at(*atl->image, *atl, 6);
    EXPECT_EQ(recorded.textures.size(), 1u);
    // The default renderer's state is global, so it is put back for whatever runs next.
    gfx::set_rotation(0);
    gfx::set_origin(0, 0);
}

// Entries of a premultiplied atlas between entries of a straight one: the back-end
// blends with the premultiplied form of the mode for them and goes back after, and
// their vertex colour is multiplied by its alpha, rounded; where and what they draw is
// the straight entry's.
TEST_P(DrawEntry, PremultipliedEntriesSwitchTheBlendAndPremultiplyTheColour) {
    const auto premultiplied = load_description(draw_description, 64, 32);
    ASSERT_TRUE(premultiplied);
    // Only the flag changes, not the texels. That is enough, since the checks look at vertices and
    // blend mode and not at pixels.
    premultiplied->image->set_premultiplied(true);
    gfx::set_colour(200, 101, 3);
    gfx::set_rotation(17);
    struct Step {
        atlas::TAtl* atlas;
        gfx::BlendMode mode;  // the state's blend mode
        float alpha;
        gfx::BlendMode blend;  // the back-end's blend after the draw
    };
    // The state's mode stays the plain one throughout; only the back-end's blend follows the
    // atlas. The order covers entering the premultiplied form, staying in it, leaving it for a
    // straight atlas, and the same switch for light.
    const Step steps[] = {
        {atl.get(), gfx::BlendMode::alpha, 0.5f, gfx::BlendMode::alpha},
        {premultiplied.get(), gfx::BlendMode::alpha, 0.5f, gfx::BlendMode::alpha_premultiplied},
        {premultiplied.get(), gfx::BlendMode::alpha, 0.25f, gfx::BlendMode::alpha_premultiplied},
        {atl.get(), gfx::BlendMode::alpha, 0.25f, gfx::BlendMode::alpha},
        {premultiplied.get(), gfx::BlendMode::light, 1.0f, gfx::BlendMode::light_premultiplied},
        {atl.get(), gfx::BlendMode::light, 0.75f, gfx::BlendMode::light},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Step& step = steps[i];
        // Set only when it changes: setting it starts the back-end on the straight form.
        if (i == 0 || step.mode != steps[i - 1].mode) gfx::set_blend(static_cast<int>(step.mode));
        gfx::set_alpha(step.alpha);
        quads().clear();
        atl->DrawEntry(30, 20, 3, 5, 2);  // the straight reference
        // Drawn second, so the blend checked next is the one this draw left behind. As the
        // straight reference comes before it, each premultiplied step has to switch again.
        step.atlas->DrawEntry(30, 20, 3, 5, 2);
        EXPECT_EQ(display->backend().blend, step.blend);
        ASSERT_EQ(quads().size(), 2u);
        const bool is_premultiplied = step.atlas == premultiplied.get();
        // Alpha becomes a byte, rounded: 0.5 gives 127.5 and so 128, 0.25 gives 64, 0.75 gives
        // 191.
        const auto a = static_cast<int>(std::lround(step.alpha * 255.0f));
        const int rgb[3] = {200, 101, 3};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            const gfx::Vertex& got = quads()[1].corners[k];
            const gfx::Vertex& straight = quads()[0].corners[k];
            EXPECT_EQ(got.x, straight.x);
            EXPECT_EQ(got.y, straight.y);
            EXPECT_EQ(got.u, straight.u);
            EXPECT_EQ(got.v, straight.v);
            // Adding 127 before dividing by 255 rounds to the nearest level. With alpha 128, 200
            // becomes 25727 / 255 = 100, 101 becomes 51 and 3 becomes 2.
            const int want[3] = {is_premultiplied ? (rgb[0] * a + 127) / 255 : rgb[0],
                                 is_premultiplied ? (rgb[1] * a + 127) / 255 : rgb[1],
                                 is_premultiplied ? (rgb[2] * a + 127) / 255 : rgb[2]};
            EXPECT_EQ(got.r, want[0]);
            EXPECT_EQ(got.g, want[1]);
            EXPECT_EQ(got.b, want[2]);
            // Alpha itself is not multiplied and is the same for both kinds of atlas.
            EXPECT_EQ(got.a, a);
            EXPECT_EQ(straight.r, rgb[0]);
            EXPECT_EQ(straight.a, a);
        }
        EXPECT_EQ(quads()[1].texture != quads()[0].texture, is_premultiplied);  // each atlas its own texture
    }
    // These settings belong to the global renderer and would otherwise carry over into later
    // draws.
    gfx::set_blend(static_cast<int>(gfx::BlendMode::alpha));
    gfx::set_alpha(1.0f);
    gfx::set_colour(255, 255, 255);
    gfx::set_rotation(0);
}

TEST_P(DrawEntry, DrawsNothingOutsideTheTablesOrWithoutImage) {
    // One good draw first leaves a known handle and a known rectangle in frame 0, so that a
    // refused call changing either would be noticed.
    atl->DrawEntry(0, 0, 1, 3, 4);
    // Valid entries are 0 to 7: -1 and 8 lie just outside, and the extremes would overflow an
    // index calculation done before the check.
    for (const std::int32_t entry : {-1, 8, 65536, std::numeric_limits<std::int32_t>::max(),
                                     std::numeric_limits<std::int32_t>::min()})
        atl->DrawEntry(10, 10, entry, 7, 7);
    EXPECT_EQ(quads().size(), 1u);
    EXPECT_EQ(atl->image->handle_x(), 3.0f);  // untouched by the refused calls
    expect_frame0_at(*atl->image, *atl, 1);

    atl->ReleaseImage();
    atl->DrawEntry(0, 0, 1, 0, 0);
    EXPECT_EQ(quads().size(), 1u);

    // An atlas without any entries.
    const auto empty = load_description("no header\n", 64, 32);
    ASSERT_TRUE(empty);
    // Entry 0 is what EntryOf returns for an unknown name, so it has to be refused when the tables
    // are empty.
    empty->DrawEntry(0, 0, 0, 0, 0);
    EXPECT_EQ(quads().size(), 1u);
}

TEST_P(DrawEntry, DrawsNothingWithoutADisplay) {
    gfx::close_display();
    atl->DrawEntry(0, 0, 1, 0, 0);
    // The recording can still be read after the display is closed, because the fixture keeps hold
    // of the back-end.
    EXPECT_TRUE(quads().empty());
}

// The returned text becomes part of each test's name, which GoogleTest limits to letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(BothFrameKinds, DrawEntry, ::testing::Values(gfx::FrameKind::opengl, gfx::FrameKind::sdl_renderer),
                         [](const auto& param_info) { return atl_test::frame_kind_name(param_info.param); });

// Frame 0 made anew on another back-end is pointed at the right entry before it draws.
TEST(DrawEntrySwitch, NewBackEndDrawsTheRightEntry) {
    // Loaded with no display open and kept across all the displays below, so its frame and texture
    // have to be made anew for each.
    const auto atl = load_description(draw_description, 64, 32);
    ASSERT_TRUE(atl);
    for (const auto& [first, second] : {std::pair{gfx::FrameKind::opengl, gfx::FrameKind::sdl_renderer},
                                       std::pair{gfx::FrameKind::sdl_renderer, gfx::FrameKind::opengl}}) {
        {
            // The inner scope closes this display before the second one opens; the atlas outlives
            // it, with frame 0 last pointed at entry 5.
            atl_test::RecordingDisplay display(first);
            atl->DrawEntry(10, 10, 5, 0, 0);
            ASSERT_EQ(display.backend().quads.size(), 1u);
            expect_entry_uvs(quad_of(display.backend().quads[0]), *atl, 5);
        }
        atl_test::RecordingDisplay display(second);
        atl->DrawEntry(40, 20, 6, 0, 0);
        ASSERT_EQ(display.backend().quads.size(), 1u);
        // The frame must be of the new display's kind. One kept from the first display would have
        // the wrong type and a texture that is gone.
        EXPECT_EQ(atl->image->frame(0)->kind(), second);
        EXPECT_EQ(display.backend().textures.size(), 1u);
        const Quad q = quad_of(display.backend().quads[0]);
        expect_entry_uvs(q, *atl, 6);
        // Entry 6 is 12 x 14, so drawn at (40, 20) with no handle it ends at 52 across and 34
        // down.
        EXPECT_FLOAT_EQ(q.x[0], 40.0f);
        EXPECT_FLOAT_EQ(q.x[1], 52.0f);
        EXPECT_FLOAT_EQ(q.y[2], 34.0f);
    }
}

}  // namespace
