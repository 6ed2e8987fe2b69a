// write_files: outputs made exclusively beside their final names, and put in place so
// that a failure leaves the old files whole.
#include "tools/atlastool/output.h"
#include "tools/atlastool/tool_error.h"

#include "tests/tools/atlastool/tool_fixture.h"

#include <algorithm>

#include <sys/wait.h>
#include <unistd.h>

namespace atlastool_test {
namespace {

using atlastool::OutputFile;

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }
std::string text_of(const std::string& path) {
    const auto b = read_bytes(path);
    return {b.begin(), b.end()};
}

// Links planted under every name the older tool wrote to, and under the final names'
// neighbours, point at a file the user owns: none of them may be written through.
TEST(WriteFiles, NeverWritesThroughPlantedLinks) {
    ScratchDir dir;
    write_text(dir / "victim", "precious");
    for (const char* planted : {"out.png.part", "out.atl.part", "out.png.tmp", "out.atl.tmp"})
        fs::create_symlink(dir / "victim", dir / planted);
    atlastool::write_files({{dir / "out.png", bytes_of("picture")}, {dir / "out.atl", bytes_of("description")}});
    EXPECT_EQ(text_of(dir / "victim"), "precious");
    EXPECT_EQ(text_of(dir / "out.png"), "picture");
    EXPECT_EQ(text_of(dir / "out.atl"), "description");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"out.atl", "out.atl.part", "out.atl.tmp", "out.png", "out.png.part",
                                                     "out.png.tmp", "victim"}));
}

// The description's rename is made to fail (a folder with a file in it stands at its
// name): the picture must be as before, whether or not there was one.
TEST(WriteFiles, AFailedDescriptionLeavesTheOldPairWhole) {
    struct Case {
        const char* label;
        bool old_pair;
    };
    for (const Case& c : {Case{"over an old pair", true}, Case{"with no old pair", false}}) {
        SCOPED_TRACE(c.label);
        ScratchDir dir;
        if (c.old_pair) write_text(dir / "out.png", "old picture");
        fs::create_directory(dir / "out.atl");
        write_text(dir / "out.atl/keep", "x");
        try {
            atlastool::write_files({{dir / "out.png", bytes_of("new picture")}, {dir / "out.atl", bytes_of("new")}});
            ADD_FAILURE() << "the blocked description was reported written";
        } catch (const atlastool::ToolError& error) {
            EXPECT_NE(std::string(error.what()).find("out.atl: cannot write the file"), std::string::npos)
                << error.what();
        }
        if (c.old_pair)
            EXPECT_EQ(text_of(dir / "out.png"), "old picture");
        else
            EXPECT_FALSE(fs::exists(dir / "out.png"));
        const std::vector<std::string> left =
            c.old_pair ? std::vector<std::string>{"out.atl", "out.png"} : std::vector<std::string>{"out.atl"};
        EXPECT_EQ(dir.files(), left);
    }
}

TEST(WriteFiles, ReplacesAnOldPairAndLeavesNothingElse) {
    ScratchDir dir;
    write_text(dir / "out.png", "old picture");
    write_text(dir / "out.atl", "old description");
    atlastool::write_files({{dir / "out.png", bytes_of("new picture")}, {dir / "out.atl", bytes_of("new")}});
    EXPECT_EQ(text_of(dir / "out.png"), "new picture");
    EXPECT_EQ(text_of(dir / "out.atl"), "new");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"out.atl", "out.png"}));
}

// A process id that no process has: a child that has ended and been waited for.
pid_t ended_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A run killed between its renames leaves hidden temporaries named after the output and
// its process; the next run writing that output removes those whose writer has ended,
// and nothing else.
TEST(WriteFiles, RemovesTheTemporariesOfEndedRuns) {
    ScratchDir dir;
    const std::string ended = std::to_string(ended_process());
    struct Case {
        std::string name;
        bool stays;
    };
    const Case cases[] = {
        {".out.png." + ended + ".0123456789ab.part", false},
        {".out.atl." + ended + ".ba9876543210.part", false},
        {".out.png.1.0123456789ab.part", true},            // its writer still runs
        {".other.png." + ended + ".0123456789ab.part", true},  // another output's
        {".out.png." + ended + ".0123.part", true},            // not a name a run makes
        {".out.png.x.0123456789ab.part", true},
        {"out.png.part", true},
    };
    for (const Case& c : cases) write_text(dir / c.name, "left");
    atlastool::write_files({{dir / "out.png", bytes_of("picture")}, {dir / "out.atl", bytes_of("description")}});
    std::vector<std::string> expected = {"out.atl", "out.png"};
    for (const Case& c : cases)
        if (c.stays) expected.push_back(c.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.files(), expected);
}

}  // namespace
}  // namespace atlastool_test
