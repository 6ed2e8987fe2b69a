// Which pivot, frame time and nine-slice a frame gets when several places give one, and
// the note line that says which value lost.
#include "tool_fixture.h"

namespace {

using namespace atlastool_test;

// The fields written after a row's eighth column (", pivot=1 2, ms=80"), or "".
std::string row_fields(const std::string& atl, const std::string& name) {
    // The newline before and the ", " after pin the whole name, so "elves/archer_1" cannot match a
    // row named "elves/archer_10".
    const auto start = atl.find("\n" + name + ", ");
    // A missing row returns a text that no case expects, so it cannot pass for a row without
    // fields.
    if (start == std::string::npos) return "(no row " + name + ")";
    const auto end = atl.find("\r\n", start + 1);
    const std::string row = atl.substr(start + 1, end - start - 1);
    std::size_t at = 0;
    // Steps to the eighth separator; each search after the first starts 2 further on, past the ",
    // " just found. For "n, 1, 2, 3, 4, 5, 6, 7, ms=80" it stops before "ms" and returns ",
    // ms=80". A row with fewer separators ends at npos and gives "".
    for (int i = 0; i < 8 && at != std::string::npos; ++i) at = row.find(", ", at + (i > 0 ? 2 : 0));
    return at == std::string::npos ? std::string() : row.substr(at);
}

// Replaces every mark, resuming after the inserted text, so a replacement that itself contains the
// mark is not expanded again. The mark must not be empty.
std::string replaced(std::string text, const std::string& mark, const std::string& by) {
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
    return text;
}

// units/elves/archer-1.png and archer-2.png make group elves/archer; the side file sits
// beside them. "@" in the notes stands for units/elves/atlas.json.
TEST(FieldPrecedence, TheMostSpecificValueWinsAndEveryOverrideIsNoted) {
    struct Case {
        const char* label;
        std::vector<std::string> options;
        const char* side_file;  // "" for none
        const char* archer_0;   // fields of archer-1.png's row
        const char* archer_1;   // fields of archer-2.png's row
        const char* notes;      // stderr, "@" for the side file's path
    };
    // From weakest to strongest: an option for every group, the folder's side file, its groups
    // entry, its frames entry, a GROUP= option. A note counts the frames where a value won or
    // lost, not all it was given for: when archer-2.png overrides its group, both sides say 1
    // frame, though the group's 90 was set for two. With several losers, the strongest comes
    // first.
    const Case cases[] = {
        {"an option for every group alone", {"--ms", "100"}, "", ", ms=100", ", ms=100", ""},
        {"the folder over an option for every group", {"--ms", "100"}, R"({"ms": 80})", ", ms=80", ", ms=80",
         "note: group \"elves/archer\": ms from @ (2 frames) overrides --ms 100 (2 frames)\n"},
        {"the group over the folder", {}, R"({"ms": 80, "groups": {"archer": {"ms": 90}}})", ", ms=90", ", ms=90",
         "note: group \"elves/archer\": ms from @ groups/archer (2 frames) overrides @ (2 frames)\n"},
        {"the picture over the group", {}, R"({"groups": {"archer": {"ms": 90}}, "frames": {"archer-2.png": {"ms": 120}}})",
         ", ms=90", ", ms=120",
         "note: group \"elves/archer\": ms from @ frames/archer-2.png (1 frame) overrides @ groups/archer (1 frame)\n"},
        {"a GROUP= option over the picture", {"--ms", "elves/archer=40"}, R"({"frames": {"archer-2.png": {"ms": 120}}})",
         ", ms=40", ", ms=40",
         "note: group \"elves/archer\": ms from --ms elves/archer=40 (1 frame) overrides @ frames/archer-2.png (1 frame)\n"},
        {"a GROUP= option over one for every group", {"--nine", "1,1,1,1", "--nine", "elves/archer=2,2,2,2"}, "",
         ", nine=2 2 2 2", ", nine=2 2 2 2",
         "note: group \"elves/archer\": nine from --nine elves/archer=2,2,2,2 (2 frames) overrides --nine 1,1,1,1 (2 "
         "frames)\n"},
        {"every level at once",
         {"--ms", "100", "--ms", "elves/archer=40"},
         R"({"ms": 80, "groups": {"archer": {"ms": 90}}, "frames": {"archer-1.png": {"ms": 120}}})", ", ms=40", ", ms=40",
         "note: group \"elves/archer\": ms from --ms elves/archer=40 (2 frames) overrides @ frames/archer-1.png (1 "
         "frame), @ groups/archer (2 frames), @ (2 frames), --ms 100 (2 frames)\n"},
        {"each field weighed on its own", {"--pivot", "0.5,1"}, R"({"frames": {"archer-1.png": {"ms": 120}}})",
         ", pivot=10 10, ms=120", ", pivot=10 10", ""},
        {"pixels from the folder over a fraction for every group", {"--pivot", "0.5,1"}, R"({"pivot": [3, 4.5]})",
         ", pivot=3 4.5", ", pivot=3 4.5",
         "note: group \"elves/archer\": pivot from @ (2 frames) overrides --pivot 0.5,1 (2 frames)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDir dir;
        std::filesystem::create_directories(dir / "units/elves");
        // The 20 by 10 size is what the pivot rows rely on: the fraction 0.5,1 becomes 0.5 * 20
        // and 1 * 10, written as "pivot=10 10".
        write_sheet(dir / "units/elves/archer-1.png", {2, 1, 1, 20, 10});  // opaque: not trimmed
        write_sheet(dir / "units/elves/archer-2.png", {3, 1, 1, 20, 10});
        // An empty string means no atlas.json at all, not an empty one.
        if (*c.side_file != '\0') write_text(dir / "units/elves/atlas.json", c.side_file);
        std::vector<std::string> args{"pack", "-o", dir / "out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir / "units");
        const ToolRun run = run_tool(args);
        // Fatal, because the lines below read out.atl, which a failed pack may not have written.
        // It ends the whole test, so later cases do not run.
        ASSERT_EQ(run.status, 0) << run.err;
        const auto bytes = read_bytes(dir / "out.atl");
        const std::string atl(bytes.begin(), bytes.end());
        EXPECT_EQ(row_fields(atl, "elves/archer_0"), c.archer_0);
        EXPECT_EQ(row_fields(atl, "elves/archer_1"), c.archer_1);
        // All of stderr is compared, so a case with empty notes also requires that the tool prints
        // nothing.
        EXPECT_EQ(run.err, replaced(c.notes, "@", dir / "units/elves/atlas.json"));
    }
}

// One line per group and field however many frames lost; file names reach the terminal
// escaped.
TEST(FieldPrecedence, NotesAreOneLinePerGroupAndFieldWithNamesEscaped) {
    ScratchDir dir;
    // The folder name holds a raw escape byte, the start of a terminal colour sequence, and the
    // notes have to print this path.
    const std::string units = dir / "art\x1b[31m/units";
    std::filesystem::create_directories(units);
    for (int i = 1; i <= 6; ++i) write_sheet(units + "/run-" + std::to_string(i) + ".png", {i, 1, 1, 8, 8});
    // Both fields override an option on all six frames. That makes twelve lost values but two
    // notes, one for ms and one for pivot.
    write_text(units + "/atlas.json", R"({"ms": 80, "pivot": [1, 1]})");
    const ToolRun run = run_tool({"pack", "-o", dir / "out", "--ms", "100", "--pivot", "0,0", units});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    // The raw byte must be gone from the output; the last check below finds it spelled out as the
    // four characters \x1b.
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("group \"run\": pivot from "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("art\\x1b[31m/units/atlas.json (6 frames) overrides --ms 100 (6 frames)"), std::string::npos)
        << run.err;
}

// A value out of bounds is refused naming where the winning value came from; a losing
// value is never checked, since it is never written.
TEST(FieldPrecedence, AnOutOfBoundsValueIsNamedByWhereItCameFrom) {
    struct Case {
        const char* label;
        std::vector<std::string> options;
        const char* side_file;
        const char* named;  // "" when the pack succeeds
    };
    // The last row pairs with the one before it: a pivot of -40 is refused when it wins, while the
    // side file's -400, further out still, does no harm because the option's 1,1 replaces it.
    const Case cases[] = {
        {"the side file's picture", {}, R"({"frames": {"a.png": {"nine": [15, 0, 15, 0]}}})",
         "atlas.json frames/a.png: frame 0 of group \"a\""},
        {"a GROUP= option", {"--pivot", "a=0,-40"}, "", "--pivot a=0,-40: frame 0 of group \"a\""},
        {"a bad pivot that loses", {"--pivot", "a=1,1"}, R"({"pivot": [0, -400]})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDir dir;
        std::filesystem::create_directory(dir / "in");
        write_sheet(dir / "in/a.png", {1, 1, 1, 20, 10});
        if (*c.side_file != '\0') write_text(dir / "in/atlas.json", c.side_file);
        std::vector<std::string> args{"pack", "-o", dir / "out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir / "in");
        const ToolRun run = run_tool(args);
        // A case without an expected message must pack, so it leaves here, before the checks on a
        // refusal.
        if (*c.named == '\0') {
            EXPECT_EQ(run.status, 0) << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 2);
        // The fragment joins the source of the value to the frame and group it reached, so naming
        // the right frame but the wrong source fails.
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // A refusal must also leave no description behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "out.atl"));
    }
}

}  // namespace
