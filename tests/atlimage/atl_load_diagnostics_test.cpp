// A load that says what it found: the findings are the checks' own, the atlas is the one
// the plain load reads, and a strict load refuses errors and nothing else.
#include "atlimage/atl.h"
#include "atlimage/atl_check.h"

#include "tests/support/png_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using atlas::CheckFinding;
using atlas::FindingKind;
using atlas::TAtl;

// The label goes into SCOPED_TRACE, so a failure inside a loop names its case. The description is
// the exact bytes written to the .atl file, line endings included.
struct Case {
    const char* label;
    std::string description;
};

// Every line ends in CR LF, the last one too. The cases written as plain strings end theirs in a
// bare LF, so both endings go through the loader and the checks.
std::string lines(std::initializer_list<const char*> list) {
    std::string text;
    for (const char* line : list) text += std::string(line) + "\r\n";
    return text;
}

// Descriptions a new user writes by mistake, one with every kind of finding, and clean
// ones, each drawn against a 64 x 64 image.
std::vector<Case> cases() {
    // The bytes of a real 2 x 2 picture (2 * 2 * 4 = 16 bytes of 255) serve as description text.
    // The string is built from an iterator pair because a PNG holds zero bytes, at which a C
    // string would end.
    const std::string png = [] {
        const auto bytes = testing_support::encode_rgba_png(2, 2, std::vector<std::uint8_t>(16, 255));
        return std::string(bytes.begin(), bytes.end());
    }();
    std::string thirteen = "#frames: 12\n";
    for (int f = 0; f < 13; ++f)
        thirteen += "walk_" + std::to_string(f) + ", " + std::to_string(f * 4) + ", 0, 4, 4, 4, walk, " +
                    std::to_string(f) + "\n";
    // The order matters: StrictRefusesErrorsAndLoadsWarnings takes entries 3 and 4 by position, so
    // a new case belongs after them. In "every kind", b_1 starts at x = 28, exactly where b_0 ends
    // (20 + 8); d_0b takes the same frame as d_0 and overlaps it; e_0 reaches 68 on a 64-pixel
    // image; and g_0 has a letter O in its x column.
    return {
        {"empty file", ""},
        {"no header", "a_0, 0, 0, 8, 8, 8, a, 0\n"},
        {"a PNG renamed .atl", png},
        {"a count of 12 for 13 rows", thirteen},
        {"a row cut to four columns",
         "#frames: 3\nwalk_0, 0, 0, 8, 8, 8, walk, 0\nwalk_1, 10, 0, 8\nwalk_2, 20, 0, 8, 8, 8, walk, 2\n"},
        {"every kind",
         lines({"\xEF\xBB\xBF#made by hand", "#frames: 19", "#Frames: 18", "a_0, 0, 0, 8, 8, 8, a, 0",
                "a_2, 10, 0, 8, 8, 8, a, 2", "b_0, 20, 0, 8, 8, 8, b, 0", "b_1, 28, 0, 8, 8, 8, b, 1",
                "c_0, 0, 20, 8, 8, 8, c, -1", "d_0, 0, 30, 8, 8, 8, d, 0", "d_0b, 4, 34, 8, 8, 8, d, 0",
                "e_0, 60, 60, 8, 8, 8, e, 0", "f_0, 20, 20, 8, 8", "g_0, 2O, 50, 8, 8, 8, g, 0",
                "h_0, 30, 40, 8, 8, 8x, h, 0", "", " #not a comment", "j_0, 40, 20, 8, 8, 8,  j, 0",
                "k_0, 40, 30.5, 8, 8, 8, k, 0, extra, ms=-4", "l_0, 50, 40, 0, 8, 0, l, 0",
                "m_0, 40, 39, 8, 8, 8, m, 0", "#kern: a, 32, 33, -1", "#kern: nope, 32, 32, 1",
                "#kern: a, 32", "#frames: 3", "n_0, 50, 50, 4, 4, 4, n, 0", "o_9, 0, 50, 4, 4, 4, o, 2000000000"})},
        {"a font with its empty first glyph",
         "#frames: 3\nempty, 0, 0, 0, 0, 0, font, -1\nspace, 0, 0, 4, 8, 4, font, 0\nA, 10, 0, 6, 8, 6, font, 33\n"
         "#kern: font, 65, 32, -1\n"},
        {"clean", "#frames: 2\na_0, 0, 0, 8, 8, 8, a, 0\na_1, 10, 0, 8, 8, 8, a, 1, pivot=4,8\n"},
    };
}

// Each test gets a fresh fixture object, so the folder is made and removed around every test. The
// process id in its name keeps test processes running side by side out of each other's files.
class LoadDiagnostics : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("atl-diagnose-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The picture shares the description's base name because that is where a load looks for
        // it. Its 64 x 64 size is the one the edge findings are measured against.
        const auto png = testing_support::encode_rgba_png(64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 200));
        std::ofstream(dir_ / "atlas.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                   static_cast<std::streamsize>(png.size()));
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Replaces the description of the previous call, so all cases of a test share one path and one
    // picture. The temporary stream closes at the end of its statement, which puts the text on
    // disk before the caller loads it; binary mode keeps CR LF and PNG bytes as they are.
    std::string write(const std::string& description) {
        std::ofstream(dir_ / "atlas.atl", std::ios::binary) << description;
        return (dir_ / "atlas.atl").string();
    }

    fs::path dir_;
};

// One text line per finding, with kind, severity and other line as numbers. Comparing two listings
// thus checks the order and all of these fields at once, and a mismatch prints readably.
std::string listing(const std::vector<CheckFinding>& findings) {
    std::string all;
    for (const auto& f : findings)
        all += std::to_string(f.line) + " [" + std::to_string(static_cast<int>(f.kind)) + "/" +
               std::to_string(static_cast<int>(f.severity)) + "/" + std::to_string(f.other_line) + "] " + f.message +
               "\n";
    return all;
}

// The vector is the caller's and must outlive the load. Every other option keeps its default.
TAtl::LoadOptions asking(std::vector<CheckFinding>* findings, bool rectangle_pairs = false, bool strict = false) {
    TAtl::LoadOptions options;
    options.findings = findings;
    options.rectangle_pairs = rectangle_pairs;
    options.strict = strict;
    return options;
}

// The two kinds that need a pair of rectangles, and so the ones a load without rectangle_pairs
// leaves out.
bool is_pair_finding(const CheckFinding& f) {
    return f.kind == FindingKind::overlap || f.kind == FindingKind::no_gutter;
}

TEST_F(LoadDiagnostics, GivesWhatTheChecksGive) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.label);
        const std::string path = write(c.description);
        const auto checked = atlas::check_description(path);
        ASSERT_TRUE(checked.readable()) << checked.error.message();

        std::vector<CheckFinding> all;
        // Not strict, so even the empty file and the PNG bytes must yield an atlas.
        ASSERT_TRUE(TAtl::Load(path, asking(&all, true)));
        EXPECT_EQ(listing(all), listing(checked.findings));

        // Without the sweep over pairs: the same, less overlaps and missing gutters.
        std::vector<CheckFinding> quick{{7, FindingKind::text, "left over from an earlier load"}};
        // The vector goes in with a stale finding; the comparison below holds only if the load
        // clears it first.
        ASSERT_TRUE(TAtl::Load(path, asking(&quick)));
        std::vector<CheckFinding> expected = checked.findings;
        // erase_if keeps the remaining findings in order, which the listing comparison relies on.
        std::erase_if(expected, is_pair_finding);
        EXPECT_EQ(listing(quick), listing(expected));
    }
}

TEST_F(LoadDiagnostics, TheAtlasIsThePlainLoadsOwn) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.label);
        const std::string path = write(c.description);
        const auto plain = TAtl::Load(path, -1);
        std::vector<CheckFinding> findings;
        const auto told = TAtl::Load(path, asking(&findings, true));
        ASSERT_TRUE(plain && told);
        EXPECT_EQ(told->u0, plain->u0);
        EXPECT_EQ(told->v1, plain->v1);
        EXPECT_EQ(told->widths, plain->widths);
        EXPECT_EQ(told->charWidths, plain->charWidths);
        EXPECT_EQ(told->nameText, plain->nameText);
        EXPECT_EQ(told->extraIndex, plain->extraIndex);
        // Equal sizes, together with every plain name being found below, mean that both atlases
        // have the same set of groups.
        ASSERT_EQ(told->groups.size(), plain->groups.size());
        for (const auto& [name, frames] : plain->groups) {
            ASSERT_TRUE(told->groups.count(name)) << name;
            // Compares the frame numbers, not the pointers, since the two atlases come from
            // separate loads.
            EXPECT_EQ(*told->groups.at(name), *frames) << name;
        }
        EXPECT_EQ(told->kerning.size(), plain->kerning.size());
    }
}

TEST_F(LoadDiagnostics, StrictRefusesErrorsAndLoadsWarnings) {
    struct Strict {
        const char* label;
        std::string description;
        const char* refusal;  // the error's detail; null: loads
    };
    // Details are matched word for word: one error is quoted in full and any others are counted.
    // In "outside the image" the rectangle ends at 60 + 8 = 68, past 64. In the last case a_1
    // starts at x = 8, where a_0 ends, so there is no gutter, yet the load must succeed.
    const Strict strict[] = {
        {"a count of 12 for 13 rows", cases()[3].description,
         "line 14: the header on line 1 counts 12 entries; this row and 0 after it are never read"},
        {"a row cut to four columns", cases()[4].description,
         "line 2: group \"walk\" has no frame 1 (its frames run to 2); those slots draw entry 0 (and 1 more error)"},
        {"no header", "a_0, 0, 0, 8, 8, 8, a, 0\n", "line 1: no header \"#frames: N\"; the library reads no entries"},
        {"a frame given twice", "#frames: 2\na_0, 0, 0, 8, 8, 8, a, 0\na_0, 10, 0, 8, 8, 8, a, 0\n",
         "line 3: frame 0 of group \"a\" is also given on line 2; this row takes the slot and that entry is in no "
         "group"},
        {"outside the image", "#frames: 1\na_0, 60, 0, 8, 8, 8, a, 0\n",
         "line 2: the rectangle reaches past the right edge of the 64x64 image"},
        // Warnings: odd, perhaps meant, and read as written.
        {"touching rectangles, a field from a newer writer, an entry in no group",
         "#frames: 3\na_0, 0, 0, 8, 8, 8, a, 0\na_1, 8, 0, 8, 8, 8, a, 1, glow=2\nloose, 20, 0, 8, 8, 8, a, -1\n",
         nullptr},
    };
    for (const auto& c : strict) {
        SCOPED_TRACE(c.label);
        const std::string path = write(c.description);
        std::vector<CheckFinding> findings;
        // Fresh for each case, so an earlier refusal can't make a successful load look failed.
        gfx::Error error;
        // The pair sweep is on as well, so that touching rectangles are reported and shown not to
        // refuse the load.
        const auto atl =
            TAtl::Load(path, asking(&findings, true, true), &error);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(atl) << error.message();
            EXPECT_FALSE(error);
            EXPECT_FALSE(findings.empty());  // warnings are still handed back
            continue;
        }
        EXPECT_FALSE(atl);
        EXPECT_EQ(error.code, gfx::ErrorCode::bad_format);
        // The error names the description, not the picture.
        EXPECT_EQ(error.where, path);
        EXPECT_EQ(error.detail, c.refusal);
        EXPECT_FALSE(findings.empty());  // the refusal's reasons, all of them
        // Without strict the same description loads, as it always has.
        EXPECT_TRUE(TAtl::Load(path, TAtl::LoadOptions{}));
    }
}

TEST_F(LoadDiagnostics, AFileThatCannotBeReadLeavesNoFindings) {
    std::vector<CheckFinding> findings{{3, FindingKind::text, "from before"}};
    gfx::Error error;
    // This file was never written, so the load fails before there is anything to check; the old
    // finding must still go.
    EXPECT_FALSE(TAtl::Load((dir_ / "missing.atl").string(), asking(&findings), &error));
    EXPECT_EQ(error.code, gfx::ErrorCode::not_found);
    EXPECT_TRUE(findings.empty());

    // Now the description is readable and only its picture is gone. The error must name the
    // picture, and the vector must stay empty.
    fs::remove(dir_ / "atlas.png");
    write("#frames: 0\n");
    EXPECT_FALSE(TAtl::Load((dir_ / "atlas.atl").string(), asking(&findings), &error));
    EXPECT_EQ(error.where, (dir_ / "atlas.png").string());
    EXPECT_TRUE(findings.empty());
}

}  // namespace
