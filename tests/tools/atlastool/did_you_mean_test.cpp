// Names that match nothing get the names they probably meant, in the one line that
// refuses them; nothing is written.
#include "tool_fixture.h"

namespace {

using namespace atlastool_test;

// Each case builds its own scratch folder, runs the tool once and checks the exit status, the
// words in stderr, the line count and the list of files, so the cases cannot affect one another.
TEST(DidYouMean, NamesThatMatchNothingGetTheClosest) {
    struct Case {
        const char* label;
        std::vector<std::string> args;  // "@" is replaced by the scratch folder
        const char* said;               // "@" likewise
    };
    // Most rows give a fragment to look for in stderr. The "dragon" row ends in a newline, so it
    // passes when the line stops right after the name, with no suggestion added.
    const Case cases[] = {
        {"a group misspelled", {"pack", "-o", "@/out", "--ms", "elves/archr=50", "@/units"},
         "no group is named \"elves/archr\"; did you mean \"elves/archer\"?"},
        {"a group without its folder path", {"pack", "-o", "@/out", "--pivot", "archer=1,1", "@/units"},
         "no group is named \"archer\"; did you mean \"elves/archer\"?"},
        {"a group far from every name", {"pack", "-o", "@/out", "--nine", "dragon=1,1,1,1", "@/units"},
         "no group is named \"dragon\"\n"},
        {"an option misspelled", {"pack", "-o", "@/out", "--pivto", "1,1", "@/units"},
         "unknown option --pivto; did you mean \"--pivot\"?"},
        {"a command misspelled", {"pakc", "-o", "@/out", "@/units"}, "unknown command \"pakc\"; did you mean \"pack\"?"},
        {"a picture misspelled", {"pack", "-o", "@/out", "@/units/elves/archer-l.png"},
         "no such file; did you mean \"@/units/elves/archer-1.png\"?"},
        {"a description misspelled for check", {"check", "@/sprits.atl"},
         "@/sprits.atl: not found; did you mean \"@/sprites.atl\"?"},
        {"a description misspelled for preview", {"preview", "-o", "@/shot.png", "@/sprite.atl"},
         "did you mean \"@/sprites.atl\"?"},
        {"a side file's group misspelled", {"pack", "-o", "@/out", "@/named"},
         "groups/archr: the folder holds no group of that name; did you mean \"archer\"?"},
        {"a side file's picture misspelled", {"pack", "-o", "@/out", "@/framed"},
         "frames/archer-3.png: the folder holds no picture of that name; did you mean \"archer-1.png\" or "
         "\"archer-2.png\"?"},
        {"a side file's key misspelled", {"pack", "-o", "@/out", "@/keyed"}, "pivto: unknown key; did you mean \"pivot\"?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDir dir;
        std::filesystem::create_directories(dir / "units/elves");
        // Under units the pictures sit one folder down, so their group is "elves/archer". The
        // other three folders are passed as the input themselves, so theirs is plain "archer".
        for (const char* folder : {"units/elves", "named", "framed", "keyed"}) {
            std::filesystem::create_directories(dir / folder);
            write_sheet(dir / (std::string(folder) + "/archer-1.png"), {1, 1, 1, 8, 8});
            write_sheet(dir / (std::string(folder) + "/archer-2.png"), {2, 1, 1, 8, 8});
        }
        // The three side files have a folder each, so a run on @/units meets none of these
        // mistakes. In the second, archer-3.png is one character away from both pictures, so both
        // are suggested.
        write_text(dir / "named/atlas.json", R"({"groups": {"archr": {"ms": 90}}})");
        write_text(dir / "framed/atlas.json", R"({"frames": {"archer-3.png": {"ms": 90}}})");
        write_text(dir / "keyed/atlas.json", R"({"pivto": [1, 1]})");
        // The neighbour for the check and preview cases: "sprits.atl" and "sprite.atl" each lack
        // one letter of this name.
        write_text(dir / "sprites.atl", "#frames: 0\r\n");
        // Taken after every fixture is in place, so a difference at the end can come only from the
        // tool.
        const auto before = dir.files();
        std::vector<std::string> args;
        // Only a leading "@" is expanded here: "@/out" becomes the scratch path followed by
        // "/out".
        for (const std::string& a : c.args) args.push_back(a.starts_with("@") ? dir.path().string() + a.substr(1) : a);
        const ToolRun run = run_tool(args);
        EXPECT_EQ(run.status, 2);
        std::string said = c.said;
        for (auto at = said.find('@'); at != std::string::npos; at = said.find('@', at + 1))
            said.replace(at, 1, dir.path().string());
        EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
        // The fragment alone would still match inside a longer report; counting newlines holds the
        // refusal to a single line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(dir.files(), before);
    }
}

}  // namespace
