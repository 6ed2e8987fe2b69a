// Description checks: every kind of finding on a hostile description, with its line
// and kind; nothing on the project's own atlas; unreadable files are errors.
#include "atlimage/atl_check.h"
#include "atlimage/atl.h"
#include "atlimage/atl_format.h"

#include "tests/support/png_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using atlas::FindingKind;

// A finding is matched by its line and a piece of its message, so wording around that piece can
// change without breaking a test.
struct Expected {
    int line;
    const char* text;  // part of the message
};

// Checks `description` against a 64 x 64 image; every expected finding must be there,
// and no other.
atlas::CheckReport expect_findings(const std::string& description, const std::vector<Expected>& expected) {
    const auto report = atlas::check_description_text(description, 64, 64);
    EXPECT_TRUE(report.readable());
    std::string all;
    // The whole list goes into each failure message, so a mismatch shows what was found instead.
    for (const auto& f : report.findings) all += std::to_string(f.line) + ": " + f.message + "\n";
    for (const auto& e : expected) {
        const bool found = std::any_of(report.findings.begin(), report.findings.end(), [&](const atlas::CheckFinding& f) {
            return f.line == e.line && f.message.find(e.text) != std::string::npos;
        });
        EXPECT_TRUE(found) << "line " << e.line << ": \"" << e.text << "\" not among\n" << all;
    }
    // The loop proves that nothing expected is missing; the equal count then catches findings
    // nobody asked for.
    EXPECT_EQ(report.findings.size(), expected.size()) << all;
    // Findings must come in line order; two on one line count as sorted, since the comparison is
    // strict.
    EXPECT_TRUE(std::is_sorted(report.findings.begin(), report.findings.end(),
                               [](const auto& a, const auto& b) { return a.line < b.line; }));
    return report;
}

// Binary mode keeps the bytes as given, which the PNG data and the description's line endings
// depend on.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

TEST(AtlCheck, FindsEveryKindOfMistakeOnItsLine) {
    const std::string lines[] = {
        /*  1 */ "\xEF\xBB\xBF#made by hand",
        /*  2 */ "#frames: 18",
        /*  3 */ "#Frames: 18",
        /*  4 */ "a_0, 0, 0, 8, 8, 8, a, 0",
        /*  5 */ "a_2, 10, 0, 8, 8, 8, a, 2",
        /*  6 */ "b_0, 20, 0, 8, 8, 8, b, 0",
        /*  7 */ "b_1, 28, 0, 8, 8, 8, b, 1",
        /*  8 */ "c_0, 0, 20, 8, 8, 8, c, -1",
        /*  9 */ "d_0, 0, 30, 8, 8, 8, d, 0",
        /* 10 */ "d_0b, 4, 34, 8, 8, 8, d, 0",
        /* 11 */ "e_0, 60, 60, 8, 8, 8, e, 0",
        /* 12 */ "f_0, 20, 20, 8, 8",
        /* 13 */ "g_0, 2O, 50, 8, 8, 8, g, 0",
        /* 14 */ "h_0, 30, 40, 8, 8, 8x, h, 0",
        /* 15 */ "",
        /* 16 */ " #not a comment",
        /* 17 */ "j_0, 40, 20, 8, 8, 8,  j, 0",
        /* 18 */ "k_0, 40, 30.5, 8, 8, 8, k, 0, extra",
        /* 19 */ "l_0, 50, 40, 0, 8, 0, l, 0",
        /* 20 */ "m_0, 40, 39, 8, 8, 8, m, 0",
        /* 21 */ "#frames: 3",
        /* 22 */ "n_0, 50, 50, 4, 4, 4, n, 0",
    };
    std::string description;
    // The '\r' must be dropped on reading; otherwise it would stick to the last column of each
    // row.
    for (const auto& line : lines) description += line + "\r\n";
    const auto report = expect_findings(description, {
                                     {1, "byte-order mark"},
                                     {1, "has 1 of the 8 columns"},
                                     {3, "looks like a header"},
                                     {4, "group \"a\" has no frame 1 "},
                                     {7, "touches the rectangle of line 6"},
                                     {8, "frame -1 is negative"},
                                     {10, "overlaps the rectangle of line 9"},
                                     {10, "frame 0 of group \"d\" is also given on line 9"},
                                     {11, "past the right, bottom edge"},
                                     {12, "has 5 of the 8 columns; missing charW, parent, frame"},
                                     {13, "x column \"2O\" is not a number; it reads as 2"},
                                     {14, "charW column \"8x\" is not a number; it reads as 8"},
                                     {15, "empty line"},
                                     {16, "begins with a blank"},
                                     {16, "has 1 of the 8 columns"},
                                     {17, "group name \" j\" starts or ends with a blank"},
                                     {18, "is not a KEY=VALUE field"},
                                     {19, "rectangle is empty"},
                                     {20, "only 0.5 pixels from the rectangle of line 18"},
                                     {21, "second header"},
                                     {22, "never read"},
                                 });

    // The kinds that a drawing of the atlas marks where they are, with the other line
    // of a pair.
    struct Kind {
        int line;
        FindingKind kind;
        // The partner's line for findings about two rows, 0 for the others.
        int other_line;
    };
    const Kind kinds[] = {
        {7, FindingKind::no_gutter, 6}, {10, FindingKind::overlap, 9},     {11, FindingKind::outside, 0},
        {19, FindingKind::empty_rect, 0}, {22, FindingKind::beyond_count, 0}, {4, FindingKind::group, 0},
    };
    for (const auto& k : kinds) {
        const bool found = std::any_of(report.findings.begin(), report.findings.end(), [&](const auto& f) {
            return f.line == k.line && f.kind == k.kind && f.other_line == k.other_line;
        });
        EXPECT_TRUE(found) << "line " << k.line << " kind " << static_cast<int>(k.kind);
    }
    // Every data row is listed with its line, entry index and whether the library reads it.
    ASSERT_EQ(report.rows.size(), 19u);
    EXPECT_EQ(report.header_count, 18);
    EXPECT_EQ(report.rows[1].line, 4);
    EXPECT_EQ(report.rows[1].entry, 1);
    EXPECT_EQ(report.rows[1].group, "a");
    EXPECT_EQ(report.rows[13].line, 16);
    EXPECT_FALSE(report.rows[13].complete);
    EXPECT_TRUE(report.rows[17].read);
    EXPECT_FALSE(report.rows[18].read);
    EXPECT_EQ(report.rows[18].line, 22);
    EXPECT_DOUBLE_EQ(report.rows[15].y, 30.5);
}

// In a font the frame is the code minus 32: 65 gives 33 and 0x410 (1040) gives 1008. The gaps
// between would normally be reported as missing frames; the empty entry 0 with frame -1 marks them
// as intended.
TEST(AtlCheck, AnEmptyFirstGlyphInNoGroupFillsAFontsGaps) {
    // Codes 32, 65 and 0x410: frames 0, 33 and 1008; every other frame draws entry 0.
    const std::string font =
        "#frames: 4\n"
        "empty, 0, 0, 0, 0, 0, font, -1\n"
        "space, 0, 0, 4, 8, 4, font, 0\n"
        "A, 10, 0, 6, 8, 6, font, 33\n"
        "Be, 20, 0, 6, 8, 6, font, 1008\n";
    expect_findings(font, {});
    // Anywhere but first, or with a size, it is the mistake it looks like.
    expect_findings("#frames: 2\nA, 10, 0, 6, 8, 6, font, 1\nempty, 0, 0, 0, 0, 0, font, -1\n",
                    {{2, "has no frame 0"}, {3, "is negative"}, {3, "rectangle is empty"}});
    // A 1 x 1 rectangle is not empty, so the row loses its special role and the gap at frame 0 is
    // reported again.
    expect_findings("#frames: 2\nempty, 0, 0, 1, 1, 0, font, -1\nA, 10, 0, 6, 8, 6, font, 1\n",
                    {{2, "is negative"}, {3, "has no frame 0"}});
}

TEST(AtlCheck, CountAndHeaderMistakes) {
    struct Case {
        const char* label;
        std::string description;
        std::vector<Expected> findings;
    };
    const std::string row = "a_0, 0, 0, 8, 8, 8, a, 0\n";
    // A finding's line is where the mistake takes effect: a wrong count on the header, and a count
    // of 0 also on the first row it leaves unread. The message lists five missing frames and
    // counts the rest: a_9 leaves out frames 1 to 8, so 5 and 3 more; the largest frame leaves out
    // 2147483646, so 5 and 2147483641 more.
    const Case cases[] = {
        {"no header", "#made by hand\n" + row, {{1, "no header"}}},
        {"header only after the rows still counts, but fewer rows than counted",
         row + "#frames: 3\n",
         {{2, "counts 3 entries but there is 1 data row"}}},
        {"count that is no number", "#frames: many\n" + row,
         {{1, "\"many\" is not a number; it reads as 0"}, {2, "counts 0 entries; this row and 0 after it"}}},
        {"negative count", "#frames: -1\n" + row, {{1, "negative"}}},
        {"frames far apart", "#frames: 2\n" + row + "a_9, 20, 0, 8, 8, 8, a, 9\n",
         {{2, "has no frame 1, 2, 3, 4, 5 and 3 more (its frames run to 9)"}}},
        {"last frame the format can hold", "#frames: 2\n" + row + "a_z, 20, 0, 8, 8, 8, a, 2147483647\n",
         {{2, "has no frame 1, 2, 3, 4, 5 and 2147483641 more (its frames run to 2147483647)"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        expect_findings(c.description, c.findings);
    }
}

// The column separator is a comma followed by a blank, so "a,b_0" and "a,b" are single columns. If
// "$8" were not read as a number, the charW column would be reported. c_0 and c_1 have identical
// rectangles, which counts as sharing and not as an overlap.
TEST(AtlCheck, ReadsLinesAndNumbersAsTheLibraryDoes) {
    // LF endings, a last line without one, "$" and "%" integers, a count followed by
    // text, blanks around numbers, a comma without a blank inside a name, and two
    // entries sharing one rectangle: nothing to report.
    expect_findings("#frames: 3 entries\n"
                    "a,b_0,  0, 0 , 8, 8, $8, a,b, %0\n"
                    "c_0, 20, 0, 8, 8, 8, c, 0\n"
                    "c_1, 20, 0, 8, 8, 8, c, 1",
                    {});
}

// Both totals are tied to the asset: a change to atlone.atl that adds a row or a group has to
// change them here.
TEST(AtlCheck, TheProjectsOwnAtlasIsClean) {
    const std::string path = std::string(ASSETS_DIR) + "/atlone.atl";
    const auto report = atlas::check_description(path);
    ASSERT_TRUE(report.readable()) << report.error.message();
    for (const auto& f : report.findings) ADD_FAILURE() << path << ":" << f.line << ": " << f.message;
    EXPECT_EQ(report.data_rows, 21);
    EXPECT_EQ(report.groups, 7);
}

TEST(AtlCheck, UnreadableFilesAreErrorsNotFindings) {
    const fs::path dir = fs::temp_directory_path() / ("atl-check-" + std::to_string(::getpid()));
    // This makes dir as the parent, and in it a folder with a description's extension, for the
    // case that must fail as no regular file. The process id in the name keeps parallel runs
    // apart.
    fs::create_directories(dir / "folder.atl");
    write_file(dir / "noimage.atl", "#frames: 0\n");
    write_file(dir / "badimage.atl", "#frames: 0\n");
    write_file(dir / "badimage.png", "not a picture");
    // The error names the file that failed; a companion image's error says whose it is.
    struct Case {
        const char* name;
        gfx::ErrorCode code;
        const char* where;
        bool companion;
    };
    // The first two fail on the description itself, the last two on the PNG of the same base name.
    // missing.atl has no PNG either, so its case also shows that the description's error comes
    // first.
    const Case cases[] = {
        {"missing.atl", gfx::ErrorCode::not_found, "missing.atl", false},
        {"folder.atl", gfx::ErrorCode::not_regular_file, "folder.atl", false},
        {"noimage.atl", gfx::ErrorCode::not_found, "noimage.png", true},
        {"badimage.atl", gfx::ErrorCode::not_png, "badimage.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = atlas::check_description((dir / c.name).string());
        EXPECT_FALSE(report.readable());
        EXPECT_EQ(report.error.code, c.code) << report.error.message();
        EXPECT_EQ(report.error.where, (dir / c.where).string());
        // Compared with companion rather than required, so the test also fails when a
        // description's own error claims to be about an image.
        const bool names_description = report.error.detail.find("the image of " + (dir / c.name).string()) != std::string::npos;
        EXPECT_EQ(names_description, c.companion) << report.error.message();
        EXPECT_TRUE(report.findings.empty());
    }
    fs::remove_all(dir);
}

// A description marked with its picture ("#image: SIZE CRC", as atlastool writes it)
// beside another picture is half an output: check and a load that asks for findings say
// so on the marker's line, naming both files, and a strict load refuses it. A plain load
// still gives the atlas and notes the same line in imageMismatch.
TEST(AtlCheck, AMarkedDescriptionBesideAnotherPictureIsAnError) {
    const fs::path dir = fs::temp_directory_path() / ("atl-marker-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Both pictures are 4 x 4 RGBA, 4 * 4 * 4 = 64 bytes, and differ only in their pixel values,
    // so the picture's dimensions cannot give the swap away.
    const auto written = testing_support::encode_rgba_png(4, 4, std::vector<std::uint8_t>(64, 200));
    const auto other = testing_support::encode_rgba_png(4, 4, std::vector<std::uint8_t>(64, 100));
    std::string marker;
    atlas::format::write_image_marker(written, marker);
    struct Case {
        const char* label;
        bool marked;
        const std::vector<std::uint8_t>& picture;
        bool mismatch;
    };
    const Case cases[] = {
        {"marked, its own picture", true, written, false},
        {"marked, another picture", true, other, true},
        {"unmarked", false, other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string atl = (dir / "a.atl").string();
        const std::string png = (dir / "a.png").string();
        write_file(atl, "#frames: 1\n" + (c.marked ? marker : std::string()) + "a, 0, 0, 4, 4, 4, a, 0\n");
        write_file(png, std::string(c.picture.begin(), c.picture.end()));
        const auto names_both = [&](const atlas::CheckFinding& f) {
            return f.kind == FindingKind::other_image && f.severity == atlas::Severity::error && f.line == 2 &&
                   f.message.find(atl) != std::string::npos && f.message.find(png) != std::string::npos;
        };

        const auto report = atlas::check_description(atl);
        ASSERT_TRUE(report.readable()) << report.error.message();
        EXPECT_EQ(std::count_if(report.findings.begin(), report.findings.end(), names_both), c.mismatch ? 1 : 0);

        std::vector<atlas::CheckFinding> findings;
        // Load collects findings in the caller's vector and still returns an atlas on a mismatch,
        // since strict is not set.
        const auto told = atlas::TAtl::Load(atl, {.findings = &findings});
        ASSERT_TRUE(told);
        EXPECT_EQ(std::count_if(findings.begin(), findings.end(), names_both), c.mismatch ? 1 : 0);

        const auto plain = atlas::TAtl::Load(atl, -1);
        ASSERT_TRUE(plain);
        // imageMismatch must be filled whether or not findings were asked for, and stay empty
        // without a mismatch.
        for (const auto& loaded : {plain, told}) {
            const std::string& noted = loaded->imageMismatch;
            EXPECT_EQ(!noted.empty(), c.mismatch) << noted;
            if (c.mismatch) {
                EXPECT_NE(noted.find(atl), std::string::npos) << noted;
                EXPECT_NE(noted.find(png), std::string::npos) << noted;
            }
        }

        gfx::Error error;
        // Null exactly when the pictures differ: strict must not refuse an unmarked description or
        // a matching pair.
        EXPECT_EQ(atlas::TAtl::Load(atl, {.strict = true}, &error) == nullptr, c.mismatch) << error.message();
        if (c.mismatch) {
            EXPECT_NE(error.message().find("another picture"), std::string::npos) << error.message();
        }
    }
    fs::remove_all(dir);
}

}  // namespace
