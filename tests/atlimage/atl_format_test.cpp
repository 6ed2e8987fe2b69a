// The description format: lines classified and numbered by the stream's rules, rows cut
// into columns (short rows, extra columns, blanks), the writer read back by the reader,
// and the data-only reader against TAtl::Load on the same files.
#include "atlimage/atl_format.h"

#include "atl_fixtures.h"
#include "atlimage/atl.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace {

using atlas::format::Column;
using atlas::format::LineKind;

// A stream over `text`, which must outlive it.
std::unique_ptr<gfx::Stream> stream_of(std::string_view text) {
    // Passing a literal is fine, since literals live for the whole run; a temporary std::string
    // would be gone before the first read.
    return gfx::open_memory_stream({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
}

// ---- lines -----------------------------------------------------------------------------------

TEST(FormatLines, ClassifiedByTheirStart) {
    // The header prefix is matched exactly, case and trailing blank included, and only at the
    // first byte. "#frames:3" lacks the blank and falls back to a comment, while a leading blank
    // or a UTF-8 byte order mark means the line no longer starts with '#', which makes it a row.
    const struct {
        const char* line;
        LineKind kind;
    } cases[] = {
        {"#frames: 3", LineKind::header},   {"#frames: ", LineKind::header},  {"#frames:3", LineKind::comment},
        {"#Frames: 3", LineKind::comment},  {"# frames: 3", LineKind::comment}, {"#", LineKind::comment},
        {"#name, x, y", LineKind::comment}, {"", LineKind::row},             {" #frames: 3", LineKind::row},
        {"a, 1, 2", LineKind::row},         {"\xEF\xBB\xBF#frames: 1", LineKind::row},
    };
    for (const auto& c : cases) EXPECT_EQ(atlas::format::classify_line(c.line), c.kind) << "'" << c.line << "'";
}

TEST(FormatLines, HeaderCountIsTheLeadingIntegerAfterThePrefix) {
    // The count is the integer the text starts with, and whatever follows it is ignored. "$10" is
    // hexadecimal and gives 16, text without leading digits gives 0, and 4294967297, which is 2^32
    // + 1, wraps to 1 in 32 bits.
    const struct {
        const char* line;
        const char* text;
        std::int32_t count;
    } cases[] = {
        {"#frames: 12", "12", 12},          {"#frames: 12 entries", "12 entries", 12},
        {"#frames: $10", "$10", 16},        {"#frames: -3", "-3", -3},
        {"#frames: ", "", 0},               {"#frames: many", "many", 0},
        {"#frames: 4294967297", "4294967297", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(atlas::format::header_count_text(c.line), c.text);
        EXPECT_EQ(atlas::format::header_count(c.line), c.count);
    }
}

// Each text is read whole; every line comes back with its number, kind and text.
TEST(FormatLines, TheReaderNumbersLinesByTheStreamsRules) {
    struct Want {
        std::int64_t number;
        LineKind kind;
        std::string text;
    };
    // A carriage return is dropped wherever it stands, before the line is classified, so
    // "#fra\rmes: 1" is still a header. A NUL ends a line just as a line feed does; that case
    // gives its length explicitly because building the string from the bare literal would stop at
    // the NUL.
    const struct {
        const char* label;
        std::string text;
        std::vector<Want> lines;
    } cases[] = {
        {"LF", "#c\n#frames: 1\na, 1\n", {{1, LineKind::comment, "#c"}, {2, LineKind::header, "#frames: 1"}, {3, LineKind::row, "a, 1"}}},
        {"CR LF, and CR anywhere", "#fra\rmes: 1\r\na,\r 1\r\n\r\n",
         {{1, LineKind::header, "#frames: 1"}, {2, LineKind::row, "a, 1"}, {3, LineKind::row, ""}}},
        {"no final terminator", "a\nb", {{1, LineKind::row, "a"}, {2, LineKind::row, "b"}}},
        {"blank lines are rows", "\n \n", {{1, LineKind::row, ""}, {2, LineKind::row, " "}}},
        {"NUL ends a line", std::string("a\0b\n", 4), {{1, LineKind::row, "a"}, {2, LineKind::row, "b"}}},
        {"empty text has no line", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto stream = stream_of(c.text);
        atlas::format::DescriptionReader reader(*stream);
        atlas::format::Line line;
        std::size_t i = 0;
        while (reader.next_line(line)) {
            // Stops before c.lines[i] is read out of range when the reader returns too many lines.
            // Too few lines are caught by the count after the loop.
            ASSERT_LT(i, c.lines.size()) << "an extra line '" << line.text << "'";
            EXPECT_EQ(line.number, c.lines[i].number);
            EXPECT_EQ(line.kind, c.lines[i].kind);
            EXPECT_EQ(line.text, c.lines[i].text);
            EXPECT_EQ(reader.line_number(), line.number);
            ++i;
        }
        EXPECT_EQ(i, c.lines.size());
    }
}

TEST(FormatLines, TheFirstPassFindsTheFirstHeaderAndRewinds) {
    const struct {
        const char* text;
        std::int32_t count;
        std::int64_t first_row_line;  // what next_row reads first after the first pass
    } cases[] = {
        {"#c\n#frames: 2\n#frames: 5\na, 1\n", 2, 4},
        {"a, 1\n#frames: 7\nb, 2\n", 7, 1},  // a header after a row still counts
        {"a, 1\n#Frames: 7\n", -1, 1},
        {"", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto stream = stream_of(c.text);
        atlas::format::DescriptionReader reader(*stream);
        atlas::format::Row row;
        ASSERT_EQ(reader.next_row(row), c.first_row_line != 0);  // read ahead first: the pass rewinds
        EXPECT_EQ(reader.read_header_count(), c.count);
        // Line numbering restarts with the rewind. Without it the next row would be reported at a
        // number that continues from the earlier read.
        EXPECT_EQ(reader.line_number(), 0);
        EXPECT_EQ(reader.next_row(row), c.first_row_line != 0);
        EXPECT_EQ(reader.line_number(), c.first_row_line);
    }
}

// ---- rows ------------------------------------------------------------------------------------

TEST(FormatRows, ColumnsAreCutAndConverted) {
    // One row of text and all that read_row should make of it. Columns the line lacks are listed
    // as empty texts and zero numbers, so short rows go through the same checks as full ones.
    struct Case {
        const char* label;
        std::string line;
        int columns;
        bool has_extra;
        std::string extra;
        std::vector<std::string> texts;  // all eight
        float x, y, w, h;
        std::int32_t char_width;
        std::int32_t frame;
    };
    // The separator is a comma followed by one blank, and just that pair is removed: in " a ,  1 ,
    // 2" the second column is " 1 ", with its other blank kept. Numbers are read as far as they
    // make sense, so "0x10" gives 0 and "1e1" gives 10; "$A" is hexadecimal 10 and "%11" is binary
    // 3. The word "inf" is no number here and gives 0.
    const Case cases[] = {
        {"eight columns", "a, 1, 2.5, 3, 4, 5, g, 6", 8, false, "",
         {"a", "1", "2.5", "3", "4", "5", "g", "6"}, 1, 2.5f, 3, 4, 5, 6},
        {"extra columns", "a, 1, 2, 3, 4, 5, g, 6, pivot=0.5, trim=1", 8, true, "pivot=0.5, trim=1",
         {"a", "1", "2", "3", "4", "5", "g", "6"}, 1, 2, 3, 4, 5, 6},
        {"a separator after the eighth", "a, 1, 2, 3, 4, 5, g, 6, ", 8, true, "",
         {"a", "1", "2", "3", "4", "5", "g", "6"}, 1, 2, 3, 4, 5, 6},
        {"short row", "a, 1, 2", 3, false, "", {"a", "1", "2", "", "", "", "", ""}, 1, 2, 0, 0, 0, 0},
        {"five columns", "f, 20, 20, 8, 8", 5, false, "", {"f", "20", "20", "8", "8", "", "", ""}, 20, 20, 8, 8, 0, 0},
        {"one column", "just a name", 1, false, "", {"just a name", "", "", "", "", "", "", ""}, 0, 0, 0, 0, 0, 0},
        {"empty line", "", 1, false, "", {"", "", "", "", "", "", "", ""}, 0, 0, 0, 0, 0, 0},
        {"comma without blank is no separator", "a,1,2", 1, false, "", {"a,1,2", "", "", "", "", "", "", ""}, 0, 0, 0, 0, 0, 0},
        {"blanks stay in the text", " a ,  1 , 2, 3, 4, 5,  g , 7 ", 8, false, "",
         {" a ", " 1 ", "2", "3", "4", "5", " g ", "7 "}, 1, 2, 3, 4, 5, 7},
        {"empty columns", ", , , , , , , ", 8, false, "", {"", "", "", "", "", "", "", ""}, 0, 0, 0, 0, 0, 0},
        {"numbers with trailing text", "a, 0x10, 1e1, inf, -2.5e1, $A, g, %11", 8, false, "",
         {"a", "0x10", "1e1", "inf", "-2.5e1", "$A", "g", "%11"}, 0, 10, 0, -25, 10, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The row's texts point into c.line, so the line has to stay alive and unchanged while the
        // row is in use. A temporary string as the argument would leave them dangling.
        const atlas::format::Row row = atlas::format::read_row(c.line);
        EXPECT_EQ(row.columns, c.columns);
        // has_extra is needed beside extra because a separator after the eighth column leaves an
        // empty extra text, which would otherwise look the same as no ninth column.
        EXPECT_EQ(row.has_extra, c.has_extra);
        EXPECT_EQ(row.extra, c.extra);
        for (int col = 0; col < atlas::format::column_count; ++col) {
            const std::string_view text = row.text(static_cast<Column>(col));
            EXPECT_EQ(text, c.texts[static_cast<std::size_t>(col)]) << "column " << col;
            // Present columns are views into the line itself, where they stand.
            if (!text.empty()) {
                EXPECT_GE(text.data(), c.line.data()) << "column " << col;
                EXPECT_LE(text.data() + text.size(), c.line.data() + c.line.size()) << "column " << col;
            }
        }
        // Name and group can be reached both as fields and as columns 0 and 6, and the two ways
        // must agree.
        EXPECT_EQ(row.name, c.texts[0]);
        EXPECT_EQ(row.group, c.texts[6]);
        EXPECT_EQ(row.x, c.x);
        EXPECT_EQ(row.y, c.y);
        EXPECT_EQ(row.w, c.w);
        EXPECT_EQ(row.h, c.h);
        EXPECT_EQ(row.charW, c.char_width);
        EXPECT_EQ(row.frame, c.frame);
    }
}

// ---- writing ---------------------------------------------------------------------------------

TEST(FormatWriting, WholePixelRowsAreWrittenAsIntegers) {
    atlas::format::Row row;
    row.name = "walk_0";
    row.x = 16;
    row.y = 0;
    // Large enough to show up a writer that uses six significant digits, which would give 1e+06 in
    // place of the full number.
    row.w = 1000000;
    row.h = 16384;
    row.charW = 9;
    row.group = "walk";
    row.frame = 12;
    std::string text;
    // The write functions append to text, so the order of the calls is the order of the lines in
    // the file. Each call ends its own line with CR LF.
    atlas::format::write_comment("atlastool ships.atl", text);
    atlas::format::write_header(1, text);
    atlas::format::write_column_names(text);
    atlas::format::write_row(row, text);
    EXPECT_EQ(text,
              "#atlastool ships.atl\r\n"
              "#frames: 1\r\n"
              "#name, x, y, w, h, charW, parent, frame\r\n"
              "walk_0, 16, 0, 1000000, 16384, 9, walk, 12\r\n");
}

TEST(FormatWriting, ACommentStaysOneLine) {
    std::string text;
    // The length 7 is explicit so that the NUL and the d after it are part of the comment. Each of
    // the three control characters becomes one blank; left as it was, the line feed would end the
    // comment early and the rest would be read as a row.
    atlas::format::write_comment(std::string("a\nb\rc\0d", 7), text);
    EXPECT_EQ(text, "#a b c d\r\n");
    const auto stream = stream_of(text);
    atlas::format::DescriptionReader reader(*stream);
    atlas::format::Line line;
    ASSERT_TRUE(reader.next_line(line));
    EXPECT_EQ(line.kind, LineKind::comment);
    // A second line here would mean that part of the comment had escaped into the data.
    EXPECT_FALSE(reader.next_line(line));
}

// Compares bit patterns, because == takes -0.0 and 0.0 for equal and would hide a lost sign.
bool same_float(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Rows written under a header and read back by the reader come back value for value,
// to the bit, names and all.
TEST(FormatWriting, RowsReadBackAsWritten) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::string name;
        float x, y, w, h;
        std::int32_t char_width;
        std::string group;
        std::int32_t frame;
    };
    // Values picked for where text conversion tends to lose something. One third needs nine
    // significant digits to come back to the same bits, -0.0 must keep its sign, and denorm_min is
    // the smallest positive float. Since the word "inf" reads as 0, infinity has to be written in
    // some other form that reads back as infinity. The texts hold commas without a following
    // blank, outer blanks, and a '#' away from the start of the line, none of which may be cut or
    // changed.
    const Case cases[] = {
        {"plain", 1, 2, 3, 4, 5, "g", 0},
        {"fractions", 0.1f, 1.5f, 10.9f, 1.0f / 3.0f, 0, "g", 1},
        {"negative", -12.75f, -0.0f, -3.5f, -1e-3f, -7, "g", -1},
        {"far", 3e38f, std::numeric_limits<float>::max(), 16777217.0f, 1e20f, 0, "g", 2},
        {"tiny", std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(), 1e-30f, 0, 0, "g", 3},
        {"infinite", inf, -inf, 0, 0, 0, "g", 4},
        {"int limits", 0, 0, 0, 0, std::numeric_limits<std::int32_t>::min(), "g", std::numeric_limits<std::int32_t>::max()},
        {"", 0, 0, 0, 0, 0, "", 0},  // empty name and group
        {"a name,with commas,", 1, 1, 1, 1, 1, "group,", 5},
        {"  blanks  ", 1, 1, 1, 1, 1, " g ", 6},
        {"x#", 1, 1, 1, 1, 1, "#g", 7},
    };
    std::string text;
    atlas::format::write_header(static_cast<std::int32_t>(std::size(cases)), text);
    for (const auto& c : cases) {
        atlas::format::Row row;
        row.name = c.name;
        row.x = c.x;
        row.y = c.y;
        row.w = c.w;
        row.h = c.h;
        row.charW = c.char_width;
        row.group = c.group;
        row.frame = c.frame;
        atlas::format::write_row(row, text);
    }
    const auto stream = stream_of(text);
    atlas::format::DescriptionReader reader(*stream);
    // This pass also puts the stream back at its start, so the rows below come in the order of the
    // cases.
    EXPECT_EQ(reader.read_header_count(), static_cast<std::int32_t>(std::size(cases)));
    atlas::format::Row row;
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.name + "'");
        ASSERT_TRUE(reader.next_row(row));
        // Eight columns and no extra show that no comma inside a name or group was taken for a
        // separator. For "group," the line holds "group,, 5", and the first comma followed by a
        // blank is the second one, which leaves the text whole.
        EXPECT_EQ(row.columns, 8);
        EXPECT_FALSE(row.has_extra);
        EXPECT_EQ(row.name, c.name);
        EXPECT_TRUE(same_float(row.x, c.x)) << row.x << " for " << c.x;
        EXPECT_TRUE(same_float(row.y, c.y)) << row.y << " for " << c.y;
        EXPECT_TRUE(same_float(row.w, c.w)) << row.w << " for " << c.w;
        EXPECT_TRUE(same_float(row.h, c.h)) << row.h << " for " << c.h;
        EXPECT_EQ(row.charW, c.char_width);
        EXPECT_EQ(row.group, c.group);
        EXPECT_EQ(row.frame, c.frame);
    }
    EXPECT_FALSE(reader.next_row(row));
}

// text_field_problem names a problem exactly when the text would not read back.
TEST(FormatWriting, TextFieldProblemsAreExactlyTheTextsThatDoNotReadBack) {
    // The two columns differ in one respect: the name opens the line, so a leading '#' would turn
    // the whole row into a comment, while a group stands in the middle, where '#' is plain text.
    // For both, a comma with a blank after it, or a character the stream drops or ends a line on,
    // is a problem.
    const struct {
        Column column;
        std::string text;
        bool problem;
    } cases[] = {
        {Column::name, "ship_0", false},          {Column::name, "a, b", true},
        {Column::name, "a,b", false},             {Column::name, "a,", false},
        {Column::name, "#hidden", true},          {Column::name, " #shown", false},
        {Column::name, "two\nlines", true},       {Column::name, "carriage\rreturn", true},
        {Column::name, std::string("nul\0", 4), true},
        {Column::group, "#g", false},             {Column::group, "g, h", true},
        {Column::group, "g,", false},             {Column::group, "g\n", true},
        {Column::name, "", false},                {Column::group, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        // An empty result means that the text can be written as it is.
        EXPECT_EQ(!atlas::format::text_field_problem(c.column, c.text).empty(), c.problem);

        atlas::format::Row row;
        (c.column == Column::name ? row.name : row.group) = c.text;
        // A marker in the last column. With the name "a, b" the line has nine pieces, so the empty
        // group lands in the frame column and the 3 ends up in the extra text.
        row.frame = 3;
        std::string text = "#frames: 1\r\n";
        atlas::format::write_row(row, text);
        const auto stream = stream_of(text);
        atlas::format::DescriptionReader reader(*stream);
        atlas::format::Row back;
        // A name such as "#hidden" leaves no row to read at all, so this result is tested before
        // the fields of back are looked at.
        const bool read = reader.next_row(back);
        const bool same = read && back.name == row.name && back.group == row.group && back.frame == 3 && back.columns == 8;
        // Holds in both directions: a reported problem must really spoil the row, and a text
        // reported as fine must come back unchanged.
        EXPECT_EQ(same, !c.problem);
    }
}

// ---- the data-only reader --------------------------------------------------------------------

// What read_description gives, compared with TAtl::Load of the same description over a
// 256 x 128 picture (textures 256 x 128).
void expect_same_as_load(const std::string& description) {
    // Fresh names for each description keep one case from loading the blocks of an earlier one.
    static int serial = 0;
    const std::string base = "test/format" + std::to_string(++serial);
    atl_test::register_block(base + ".atl", description);
    atl_test::register_block(base + ".png", atl_test::position_png(256, 128));
    const auto atl = atlas::TAtl::Load("incbin::" + base + ".atl", -1);
    // A failed ASSERT in this helper returns from the helper alone; the calling test goes on with
    // its next description.
    ASSERT_TRUE(atl);
    gfx::Error error;
    error.code = gfx::ErrorCode::unreadable;  // cleared on success
    const auto read = atlas::read_description("incbin::" + base + ".atl", &error);
    ASSERT_TRUE(read);
    EXPECT_FALSE(error) << error.message();

    // The two may differ in length: Load makes as many entries as the header says, while the
    // reader makes them only for rows. With a count of 40 and one row, that is 40 against 1.
    ASSERT_LE(read->entries.size(), atl->widths.size());
    for (std::size_t e = 0; e < atl->widths.size(); ++e) {
        SCOPED_TRACE("entry " + std::to_string(e));
        // Stands in for positions that have no row, so the slots Load adds beyond the rows must
        // hold what a default entry would give.
        const atlas::DescriptionEntry none;
        const atlas::DescriptionEntry& entry = e < read->entries.size() ? read->entries[e] : none;
        EXPECT_EQ(atl->u0[e], static_cast<float>(entry.x / 256.0));
        EXPECT_EQ(atl->v0[e], static_cast<float>(entry.y / 128.0));
        // The sum is made in double and rounded to float once, at the end; adding in float first
        // could round twice and miss by the last bit. For x = 16 and w = 8.5 the right edge is
        // 24.5 / 256 = 0.095703125.
        EXPECT_EQ(atl->u1[e], static_cast<float>((static_cast<double>(entry.x) + entry.w) / 256.0));
        EXPECT_EQ(atl->v1[e], static_cast<float>((static_cast<double>(entry.y) + entry.h) / 128.0));
        // Load keeps whole-pixel sizes by dropping the fraction, so a width of 8.5 is stored as 8,
        // although the texture coordinates above still use the 8.5.
        EXPECT_EQ(atl->widths[e], static_cast<std::int32_t>(entry.w));
        EXPECT_EQ(atl->heights[e], static_cast<std::int32_t>(entry.h));
        EXPECT_EQ(atl->charWidths[e], entry.charW);
    }
    // Equal sizes, together with each of Load's names being found below, mean that neither side
    // has a group the other lacks.
    ASSERT_EQ(read->groups.size(), atl->groups.size());
    for (const auto& [name, frames] : atl->groups) {
        ASSERT_TRUE(read->groups.contains(name)) << name;
        EXPECT_EQ(read->groups.at(name), *frames) << name;
    }
}

TEST(ReadDescription, ReadsWhatLoadReads) {
    // Just inputs: no results are listed, because Load serves as the reference. In the second text
    // the count of 4 also covers the row above the header, so r0, the short row, the empty line
    // and r3 fill the four entries and "late" is left over, along with its group.
    const std::string cases[] = {
        // Gaps, frames in any order, a repeated frame, a negative frame, CR LF.
        "#frames: 6\r\n#name, x, y, w, h, charW, parent, frame\r\n"
        "a2, 0, 0, 16, 8, 9, a, 2\r\nb0, 16, 0, 8.5, 4, 0, b, 0\r\na0, 32, 8, 16, 8, 7, a, 0\r\n"
        "a2b, 48, 8, 16, 8, 9, a, 2\r\nneg, 0, 64, 4, 4, 0, a, -1\r\nextra, 1, 2, 3, 4, 5, c, 1, pivot=1\r\n",
        // Rows beyond the count, a short row, an empty line, a header after a row.
        "r0, 1, 1, 1, 1, 1, g, 0\n#frames: 4\nshort, 5, 6\n\nr3, 2, 2, 2, 2, 2, g, 1\nlate, 9, 9, 9, 9, 9, late, 0\n",
        // A count larger than the rows: the rest are empty entries.
        "#frames: 40\nonly, 3, 4, 5, 6, 7, g, 3\n",
        // No header: no entries, no groups.
        "r, 1, 1, 1, 1, 1, g, 0\n",
        // A frame beyond the frame-list bound is left out of its group in both.
        "#frames: 3\nr, 0, 0, 1, 1, 0, g, 0\nr, 0, 0, 1, 1, 0, g, 2000000000\nr, 0, 0, 1, 1, 0, h, 60000\n",
    };
    for (const auto& description : cases) {
        SCOPED_TRACE(description);
        expect_same_as_load(description);
    }
}

TEST(ReadDescription, KeepsNamesAndTheRowsOwnNumbers) {
    const auto stream = stream_of("#frames: 3\r\nhero walk 0, 1.5, 2, 16, 24, 9, hero, 1\r\n"
                                  "#a comment\r\nhero walk 1, 18, 2, 16, 24, 9, hero, 0\r\nlast, 0, 0, 1, 1, 1, x, 0\r\n"
                                  "beyond, 0, 0, 1, 1, 1, y, 0\r\n");
    const atlas::Description read = atlas::read_description(*stream);
    EXPECT_EQ(read.header_count, 3);
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_EQ(read.entries[0].name, "hero walk 0");
    EXPECT_EQ(read.entries[0].x, 1.5f);
    EXPECT_EQ(read.entries[0].h, 24.0f);
    EXPECT_EQ(read.entries[0].group, "hero");
    EXPECT_EQ(read.entries[0].frame, 1);
    EXPECT_EQ(read.entries[1].name, "hero walk 1");
    EXPECT_EQ(read.entries[2].name, "last");  // the fourth row is beyond the count
    // The groups are hero and x. Group y occurs only in the row beyond the count, and such a row
    // adds no group either.
    EXPECT_EQ(read.groups.size(), 2u);
    // A frame list is indexed by frame number and holds entry indices. The row of entry 0 says
    // frame 1 and that of entry 1 says frame 0, hence {1, 0}.
    EXPECT_EQ(read.groups.at("hero"), (atlas::FrameList{1, 0}));
    EXPECT_EQ(read.groups.at("x"), (atlas::FrameList{2}));
}

// A count no file could fill and frame numbers far apart size nothing by themselves:
// entries exist only for rows, and the frame lists keep within their bound.
TEST(ReadDescription, CraftedCountsAndFramesStayWithinTheFilesSize) {
    // Frame 60000 needs a list of 60001 slots, so 1300 such groups would ask for about 78 million
    // slots from a text of roughly 39 KB. The header's count is the largest a signed 32-bit number
    // can hold.
    std::string text = "#frames: 2147483647\n";
    for (int g = 0; g < 1300; ++g) text += "r, 0, 0, 1, 1, 0, g" + std::to_string(g) + ", 60000\n";
    text += "r, 0, 0, 1, 1, 0, far, 2000000000\n";
    const auto stream = stream_of(text);
    const atlas::Description read = atlas::read_description(*stream);
    EXPECT_EQ(read.header_count, 2147483647);
    // All 1300 group rows and the "far" row get an entry. A frame that does not fit costs the row
    // its place in the group, not its entry.
    EXPECT_EQ(read.entries.size(), 1301u);
    // Leaves room for a vector that doubles as it grows, but not for space reserved from the
    // header's count.
    EXPECT_LE(read.entries.capacity(), 2u * 1301u);
    std::int64_t held = 0;
    // Capacity is summed rather than size, because the bound is on the memory held.
    for (const auto& [name, frames] : read.groups) held += static_cast<std::int64_t>(frames.capacity());
    // The bound is a fixed allowance plus a share for each byte of the text, so the room for frame
    // lists grows with the file and not with the numbers written in it.
    EXPECT_LE(held, atlas::frame_slot_allowance + atlas::frame_slots_per_byte * static_cast<std::int64_t>(text.size()));
    EXPECT_FALSE(read.groups.contains("far"));
    EXPECT_TRUE(read.groups.contains("g0"));
    EXPECT_LT(read.groups.size(), 1300u);  // the later groups did not fit
}

TEST(ReadDescription, AFileThatCannotBeOpenedSaysWhy) {
    gfx::Error error;
    EXPECT_FALSE(atlas::read_description("incbin::test/format/none.atl", &error));
    EXPECT_EQ(error.code, gfx::ErrorCode::not_found);
    EXPECT_EQ(error.where, "incbin::test/format/none.atl");
    // The error argument may be left out; failure then shows in the result alone.
    EXPECT_FALSE(atlas::read_description("/nonexistent/dir/none.atl"));
}

TEST(ReadDescription, TheProjectsOwnAtlasReadsAsLoaded) {
    const std::string description = atl_test::read_file(std::string(ASSETS_DIR) + "/atlone.atl");
    // read_file gives an empty string for a missing file, and that is what tells here whether the
    // assets are there. The text itself is not used further.
    if (description.empty()) GTEST_SKIP() << "assets/nGFX/atlone.atl not present";
    const auto read = atlas::read_description(std::string(ASSETS_DIR) + "/atlone.atl");
    const auto atl = atlas::TAtl::Load(std::string(ASSETS_DIR) + "/atlone.atl", -1);
    ASSERT_TRUE(read && atl);
    // Equality is required here, unlike for the made-up descriptions: the header's count must
    // match the rows, so each entry has a row to compare with.
    ASSERT_EQ(read->entries.size(), atl->widths.size());
    for (std::size_t e = 0; e < read->entries.size(); ++e) {
        const atlas::TAtl::Rect rect = atl->EntryRect(static_cast<std::int32_t>(e));
        EXPECT_EQ(rect.x, read->entries[e].x) << "entry " << e;
        EXPECT_EQ(rect.y, read->entries[e].y) << "entry " << e;
        EXPECT_EQ(rect.w, read->entries[e].w) << "entry " << e;
        EXPECT_EQ(rect.h, read->entries[e].h) << "entry " << e;
        EXPECT_FALSE(read->entries[e].name.empty());
    }
    ASSERT_EQ(read->groups.size(), atl->groups.size());
    for (const auto& [name, frames] : read->groups) EXPECT_EQ(frames, *atl->FramesOf(name)) << name;
}

// Text from files goes into one-line messages: nothing of it may end the line or reach
// a terminal as a control sequence, and well-formed UTF-8 stays readable.
TEST(AtlFormat, EscapedKeepsMessagesOneLineAndInert) {
    struct Case {
        std::string_view text;
        std::string_view shown;
    };
    // Each byte to be hidden is shown as \x and two lower-case hex digits. Being well formed is
    // not enough: c2 9b is correct UTF-8 for U+009B, but that is a control character, so both
    // bytes are escaped. c0 af is a two-byte form of '/', which needs just one, and ed a0 80 would
    // be the surrogate U+D800.
    const Case cases[] = {
        {"walk_0", "walk_0"},
        {"a\nb\r", "a\\x0ab\\x0d"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {"del\x7f", "del\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"csi\xc2\x9b", "csi\\xc2\\x9b"},        // C1 control, as UTF-8
        {"raw\x9b", "raw\\x9b"},                  // C1 control, as one byte
        {"bad\xff\xc3", "bad\\xff\\xc3"},        // no UTF-8, cut short
        {"over\xc0\xaf", "over\\xc0\\xaf"},      // overlong
        {"sur\xed\xa0\x80", "sur\\xed\\xa0\\x80"},  // a surrogate
        {std::string_view("nul\0", 4), "nul\\x00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(atlas::format::escaped(c.text), c.shown);
        // quoted must escape in the same way and add nothing but the surrounding quotes.
        EXPECT_EQ(atlas::format::quoted(c.text), "\"" + std::string(c.shown) + "\"");
    }
}

}  // namespace
