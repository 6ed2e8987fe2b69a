// The atlastool command line end to end, in-process: packed atlases read back through
// the library, byte-identical repeats, exit statuses, and bad input that must write
// nothing; every command reading its arguments by the same rules, and a help that
// lists what the option tables accept.
#include "tool_fixture.h"

#include "atlimage/atl.h"
#include "atlimage/atl_format.h"
#include "tools/atlastool/commands.h"
#include "tools/atlastool/tool_error.h"

#include <algorithm>
#include <map>
#include <optional>

namespace {

using namespace atlastool_test;

// One picture to pack, in forms that have to agree: the file write_inputs() draws, the argument
// pack_args() passes for it, and the group the tool should make of it. The cell size in the
// argument repeats the sheet's own, and where no name follows "=" the group is the file's stem.
struct Input {
    const char* file;
    const char* argument;  // as given on the command line, relative to the scratch folder
    const char* group;
    Sheet sheet;
};

// {0, 4, 2, 8, 6} is sheet 0 with 4 x 2 = 8 cells of 8 x 6 pixels. The inputs make 8 + 3 + 1 + 6 =
// 18 frames, a sum the description test relies on line by line, and other tests take sheets by
// index (inputs[2] is the 20 x 10 logo), so neither order nor sizes can change here alone.
const Input inputs[] = {
    {"ships.png", "ships.png:8x6", "ships", {0, 4, 2, 8, 6}},
    {"rocks.png", "rocks.png:16x16=boulders", "boulders", {1, 3, 1, 16, 16}},
    {"logo.png", "logo.png", "logo", {2, 1, 1, 20, 10}},
    {"bits.png", "bits.png:5x7", "bits", {3, 2, 3, 5, 7}},
};

// Options go before the inputs, and the inputs keep the order of the table, which is the order
// their groups take in the description. Each argument is joined to the folder whole, so endings
// such as ":8x6" and "=boulders" stay behind the path for the tool to split off.
std::vector<std::string> pack_args(const ScratchDir& dir, const std::string& out, std::vector<std::string> options) {
    std::vector<std::string> args{"pack", "-o", dir / out};
    args.insert(args.end(), options.begin(), options.end());
    for (const auto& in : inputs) {
        std::string argument = in.argument;
        args.push_back(dir / argument);
    }
    return args;
}

// Has to run before a command line of pack_args() is used with the same folder, since those
// arguments name the files written here.
void write_inputs(const ScratchDir& dir) {
    for (const auto& in : inputs) write_sheet(dir / in.file, in.sheet);
}

// The words of a command line, a blank after each, to say which case failed.
std::string spelled(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& a : args) text += a + " ";
    return text;
}

// Pixels of entry `e` of `atl` (with a ring of `extrude` around it) that are not cell
// `cell` of sheet `sheet`, the ring repeating the cell's edge.
int wrong_pixels(const atlas::TAtl& atl, std::size_t e, int sheet, int cell, int extrude = 0) {
    const gfx::Pixmap& picture = atl.image->picture();
    // Texture coordinates are read as fractions of the picture's size rounded up to a power of
    // two, not of the picture itself. In a picture 100 pixels wide the divisor is 128, so an entry
    // at pixel 32 has u0 = 32 / 128 = 0.25, and 0.25 * 128 gives 32 back.
    const int x = static_cast<int>(atl.u0[e] * atlas::TAtl::NextPow2(picture.width));
    const int y = static_cast<int>(atl.v0[e] * atlas::TAtl::NextPow2(picture.height));
    const int w = atl.widths[e], h = atl.heights[e];
    int wrong = 0;
    // The loops run over the entry and its ring, and the clamp maps a ring pixel to the nearest
    // pixel of the cell. With w = 8 and extrude = 2, tx goes from -2 to 9: -2 and -1 are compared
    // with column 0, 8 and 9 with column 7. Corners of the ring are clamped both ways and so
    // repeat the cell's corner pixel.
    for (int ty = -extrude; ty < h + extrude; ++ty)
        for (int tx = -extrude; tx < w + extrude; ++tx)
            wrong += pixel_at(picture, x + tx, y + ty) !=
                     cell_pixel(sheet, cell, std::clamp(tx, 0, w - 1), std::clamp(ty, 0, h - 1));
    return wrong;
}

// A failure the user caused: status 2, one line on the error stream, nothing on the output.
void expect_one_line_refusal(const ToolRun& run) {
    // These are EXPECT checks, so a caller's loop goes on after a failure and reports its other
    // cases too. Exactly one newline is wanted, so a message without a line end fails just as one
    // of two lines does.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
}

// Every frame of every group, read back through TAtl::Load, shows its source cell; with
// extrusion the ring around it repeats the cell's edge pixels.
TEST(AtlastoolCli, PackedFramesLoadBackWithTheirSourcePixels) {
    struct Case {
        std::vector<std::string> options;
        int extrude;
        bool gutter;  // padding + 2 * extrude >= 1: check finds nothing
    };
    // The last column follows from the numbers: "--padding 0" without extrusion leaves 0 + 2 * 0 =
    // 0 pixels between entries, so check has something to report, while padding 3 with extrude 1
    // leaves 3 + 2 * 1 = 5. The first case expects a gutter with no option given, so it also holds
    // the default padding to at least 1.
    const Case cases[] = {
        {{}, 0, true},
        {{"--padding", "0"}, 0, false},
        {{"--extrude", "2"}, 2, true},
        {{"--padding=3", "--extrude=1", "--size", "tight"}, 1, true},
        {{"--size", "128x64"}, 0, true},
    };
    // Each case packs in a scratch folder of its own, so no output of an earlier case can be
    // loaded by mistake.
    for (const auto& c : cases) {
        SCOPED_TRACE("options: " + spelled(c.options));
        ScratchDir dir;
        write_inputs(dir);
        // The run has to succeed before anything is loaded; on failure the ASSERT ends the whole
        // test and prints the tool's own message.
        const ToolRun run = run_tool(pack_args(dir, "out", c.options));
        ASSERT_EQ(run.status, 0) << run.err;

        const auto atl = atlas::TAtl::Load(dir / "out.atl", -1);
        ASSERT_TRUE(atl);
        for (const auto& in : inputs) {
            SCOPED_TRACE(in.group);
            const auto frames = atl->FramesOf(in.group);
            // A group has one frame for each cell of its sheet, 4 * 2 = 8 for ships. The length is
            // asserted before the loop because the loop takes the frame number for the cell
            // number, which means nothing if cells were lost or added.
            ASSERT_EQ(frames->size(), static_cast<std::size_t>(in.sheet.columns * in.sheet.rows));
            for (std::size_t f = 0; f < frames->size(); ++f) {
                // FramesOf() gives positions in the atlas-wide arrays, so a frame number has to go
                // through it before it can index widths, heights or charWidths.
                const auto e = static_cast<std::size_t>((*frames)[f]);
                // wrong_pixels() takes its loop bounds from the atlas, not from the sheet. A wrong
                // size would make it compare the wrong area, so the size is asserted first.
                ASSERT_EQ(atl->widths[e], in.sheet.cell_width);
                ASSERT_EQ(atl->heights[e], in.sheet.cell_height);
                EXPECT_EQ(atl->charWidths[e], in.sheet.cell_width);
                EXPECT_EQ(wrong_pixels(*atl, e, in.sheet.id, static_cast<int>(f), c.extrude), 0) << "frame " << f;
            }
        }
        // The finished pair of files is checked through the command as well: status 0 where
        // entries keep a gap, status 1 where they touch.
        const ToolRun check = run_tool({"check", dir / "out.atl"});
        EXPECT_EQ(check.status, c.gutter ? 0 : 1) << check.out;
    }
}

// Two folders with different paths are used, so a folder name that found its way into the output
// would show as a difference. The output name has to be the same in both, because the first line
// of a description carries it.
TEST(AtlastoolCli, TheSameInputsGiveTheSameBytes) {
    ScratchDir first;
    ScratchDir second;
    write_inputs(first);
    write_inputs(second);
    ASSERT_EQ(run_tool(pack_args(first, "sprites", {"--extrude", "1"})).status, 0);
    ASSERT_EQ(run_tool(pack_args(second, "sprites", {"--extrude", "1"})).status, 0);
    for (const char* file : {"sprites.atl", "sprites.png"}) {
        const auto a = read_bytes(first / file);
        // Two empty results would compare equal, so the first is required to hold something before
        // the comparison counts.
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, read_bytes(second / file)) << file;
    }
}

TEST(AtlastoolCli, DescriptionHasTheLayoutOfTheProjectsAtlas) {
    ScratchDir dir;
    write_inputs(dir);
    // "-o NAME.atl" and "-o NAME" name the same pair of files.
    ASSERT_EQ(run_tool(pack_args(dir, "sheet.atl", {})).status, 0);
    // Read as raw bytes, because the line ends are part of what is tested and must not be
    // converted on the way in.
    const auto bytes = read_bytes(dir / "sheet.atl");
    const std::string text(bytes.begin(), bytes.end());
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splits at each CR LF and leaves `start` just behind the last one. If the text ends in CR LF
    // that is its size; a last line without an ending would leave `start` short of it, which the
    // next check catches.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    // The split looks only for the pair, so a single CR or LF would still sit inside a line; this
    // finds it.
    for (const auto& line : lines) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    // Four header lines and one row for each frame make 4 + 18 = 22. Asserted, because the checks
    // below index up to lines[21].
    ASSERT_EQ(lines.size(), 4u + 8 + 3 + 1 + 6);
    EXPECT_EQ(lines[0], "#atlastool sheet.atl");
    EXPECT_EQ(lines[1], "#frames: 18");
    // The marker names the very PNG written beside it, for games that reload.
    const auto png = read_bytes(dir / "sheet.png");
    // The marker is parsed from the third header line and compared with one computed from the
    // bytes of the PNG on disk, so a picture changed after the description was made would be
    // noticed.
    const auto marker = atlas::format::read_image_marker(lines[2]);
    ASSERT_TRUE(marker) << lines[2];
    EXPECT_EQ(*marker, atlas::format::image_marker_of(png));
    EXPECT_EQ(lines[3], "#name, x, y, w, h, charW, parent, frame");
    // Rows: groups in input order, frames from 0 up, entry names unique.
    EXPECT_TRUE(lines[4].starts_with("ships_0, ")) << lines[4];
    // The end of the first row: character width 8, which for a picture is the cell width, then
    // group ships and frame 0. The first row of each later group follows from the frame counts:
    // boulders at 4 + 8 = 12, logo at 12 + 3 = 15, and the last of the six bits frames at 21.
    EXPECT_TRUE(lines[4].find(", 8, ships, 0") != std::string::npos) << lines[4];
    EXPECT_TRUE(lines[12].starts_with("boulders_0, ")) << lines[12];
    EXPECT_TRUE(lines[15].starts_with("logo_0, ")) << lines[15];
    EXPECT_TRUE(lines[21].find(", bits, 5") != std::string::npos) << lines[21];
    EXPECT_TRUE(std::filesystem::exists(dir / "sheet.png"));
}

// Bad input: status 2, a message naming the culprit, and not one file written.
TEST(AtlastoolCli, BadInputWritesNothingAndNamesTheFile) {
    // One command line that has to be refused. `named` is searched for anywhere in the message, so
    // it holds only the part that tells the user where to look: a file, an option, a group or a
    // value.
    struct Case {
        const char* label;
        std::vector<std::string> args;  // "@" is replaced by the scratch folder
        const char* named;
    };
    // Most numbers sit just past a limit. The logo is 20 x 10, so insets of 11 left and 10 right
    // need 21 columns, and a pivot of 41 is one more than twice its width. Two 16-pixel rocks and
    // a gap need at least 33 of the 32 pixels a page has, so the three cannot share one. The bad
    // --chars cases name fonts that do not exist and still expect the option in the message, so
    // the codes have to be judged before the font is opened.
    const Case cases[] = {
        {"missing file", {"pack", "-o", "@/out", "@/nothere.png"}, "nothere.png"},
        {"not a PNG", {"pack", "-o", "@/out", "@/ships.png:8x6", "@/notes.png"}, "notes.png"},
        {"cell size does not divide", {"pack", "-o", "@/out", "@/ships.png:7x6"}, "ships.png"},
        {"entry larger than --max-size", {"pack", "-o", "@/out", "--max-size", "16", "@/logo.png"}, "logo.png"},
        {"entry larger than --size", {"pack", "-o", "@/out", "--size", "16x16", "@/logo.png"}, "logo.png"},
        {"a group larger than a page", {"pack", "-o", "@/out", "--max-size", "32", "@/ships.png:8x6",
                                        "@/rocks.png:16x16"},
         "group \"rocks\""},
        {"a pivot far outside", {"pack", "-o", "@/out", "--pivot", "logo=41,0", "@/logo.png"}, "--pivot"},
        {"insets wider than the picture", {"pack", "-o", "@/out", "--nine", "11,0,10,0", "@/logo.png"}, "--nine"},
        {"a frame time of zero", {"pack", "-o", "@/out", "--ms", "logo=0", "@/logo.png"}, "--ms"},
        {"a pivot for a group that is not there", {"pack", "-o", "@/out", "--pivot", "lgo=1,1", "@/logo.png"},
         "lgo"},
        {"a pivot of one number", {"pack", "-o", "@/out", "--pivot", "0.5", "@/logo.png"}, "--pivot"},
        {"a side file that is no JSON", {"pack", "-o", "@/out", "@/side_broken"}, "side_broken/atlas.json"},
        {"a side file with an unknown key", {"pack", "-o", "@/out", "@/side_key"}, "atlas.json: pivt"},
        {"a side file naming a missing picture", {"pack", "-o", "@/out", "@/side_frame"}, "frames/b.png"},
        {"a side file pivot out of bounds", {"pack", "-o", "@/out", "@/side_far"}, "side_far/atlas.json"},
        {"all entries do not fit", {"pack", "-o", "@/out", "--max-size", "32", "--padding", "8", "@/ships.png:8x6"},
         "out.atl"},
        {"separator in the name", {"pack", "-o", "@/out", "@/bad, name.png"}, "bad, name.png"},
        {"comment mark in front", {"pack", "-o", "@/out", "@/#hash.png"}, "#hash.png"},
        {"blank in front of a given name", {"pack", "-o", "@/out", "@/logo.png= logo"}, "logo.png"},
        {"same group twice", {"pack", "-o", "@/out", "@/logo.png", "@/sub/logo.png"}, "sub/logo.png"},
        {"a file where the output folder should be", {"pack", "-o", "@/logo.png/out", "@/ships.png"}, "logo.png/out"},
        {"output names a folder only", {"pack", "-o", "@/made/", "@/logo.png"}, "made/"},
        {"a folder without PNG files", {"pack", "-o", "@/new/out", "@/empty"}, "empty"},
        {"a folder holding a broken PNG", {"pack", "-o", "@/new/out", "@/holds_notes"}, "holds_notes/notes.png"},
        {"a named folder cut wrongly", {"pack", "-o", "@/new/out", "@/sub:7x7=x"}, "sub/logo.png"},
        {"unnamed file and named group share a name", {"pack", "-o", "@/out", "@/logo.png", "@/ships.png=logo"},
         "ships.png"},
        {"a folder as the font", {"font", "-o", "@/out", "--size", "12", "@/sub"}, "sub: is a folder"},
        {"a folder as the description", {"check", "@/sub"}, "sub: is a folder"},
        {"a code below 32", {"font", "-o", "@/out", "--size", "12", "--chars", "10-126", "@/none.ttf"}, "--chars"},
        {"a range that runs backwards", {"font", "-o", "@/out", "--size", "12", "--chars", "126-32", "@/x.ttf"},
         "126-32"},
        {"a code beyond 0xFFFFF", {"font", "-o", "@/out", "--size", "12", "--chars", "0x100000", "@/x.ttf"},
         "0x10000"},
        {"font that is no font", {"font", "-o", "@/out", "--size", "12", "@/notes.png"}, "notes.png"},
        {"font file missing", {"font", "-o", "@/out", "--size", "12", "@/none.ttf"}, "none.ttf"},
        {"font file name empty", {"font", "-o", "@/out", "--size", "12", "--name", "sans", ""}, "font file name"},
        {"unknown option", {"pack", "-o", "@/out", "--padd", "2", "@/logo.png"}, "--padd"},
        {"no output", {"pack", "@/logo.png"}, "-o"},
        {"negative padding", {"pack", "-o", "@/out", "--padding", "-1", "@/logo.png"}, "--padding"},
    };
    // The same files are laid out for each case, whether it uses them or not, so that a case is
    // only a command line and a message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDir dir;
        write_sheet(dir / "ships.png", inputs[0].sheet);
        write_sheet(dir / "rocks.png", inputs[1].sheet);
        write_sheet(dir / "logo.png", inputs[2].sheet);
        write_sheet(dir / "bad, name.png", inputs[2].sheet);
        write_sheet(dir / "#hash.png", inputs[2].sheet);
        std::filesystem::create_directory(dir / "sub");
        write_sheet(dir / "sub/logo.png", inputs[2].sheet);
        write_text(dir / "notes.png", "not a picture\n");
        std::filesystem::create_directory(dir / "empty");
        write_text(dir / "empty/readme.txt", "no pictures here\n");
        std::filesystem::create_directory(dir / "holds_notes");
        write_sheet(dir / "holds_notes/a.png", inputs[2].sheet);
        write_text(dir / "holds_notes/notes.png", "not a picture\n");
        // Each folder holds a good 20 x 10 picture a.png, which leaves atlas.json as the only
        // thing to refuse. The first text breaks off inside an array, the second misspells a key,
        // the third names a picture b.png that is not there, and the fourth puts a pivot at -11,
        // one further out than the picture is high.
        for (const auto& [folder, json] : std::vector<std::pair<std::string, std::string>>{
                 {"side_broken", "{\"ms\": 100,\n \"pivot\": [1,\n"},
                 {"side_key", "{\"pivt\": [1, 2]}"},
                 {"side_frame", "{\"frames\": {\"b.png\": {\"ms\": 5}}}"},
                 {"side_far", "{\"frames\": {\"a.png\": {\"pivot\": [0, -11]}}}"}}) {
            std::filesystem::create_directory(dir / folder);
            write_sheet(dir / (folder + "/a.png"), inputs[2].sheet);
            write_text(dir / (folder + "/atlas.json"), json);
        }
        // Taken after the setup and before the run, so any name that differs afterwards is the
        // tool's doing.
        const auto before = dir.files();

        std::vector<std::string> args;
        // The argument is copied because it is changed. Only a leading "@" is replaced, so
        // "@/logo.png= logo" keeps its ending as written, and options, numbers and the empty font
        // name pass through untouched.
        for (std::string a : c.args) {
            if (a.starts_with("@")) a = dir.path().string() + a.substr(1);
            args.push_back(a);
        }
        const ToolRun run = run_tool(args);
        expect_one_line_refusal(run);
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_EQ(dir.files(), before);
    }
}

// A file the tool may not read: one line naming it, status 2 (not testable as root,
// who reads every file).
TEST(AtlastoolCli, AnUnreadableFileIsNamed) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files without permission";
    ScratchDir dir;
    write_sheet(dir / "locked.png", inputs[2].sheet);
    // The file stays in the folder and can still be listed, as that depends on the folder's
    // permissions; only opening it fails. So the message has to speak of opening, not of a missing
    // file.
    std::filesystem::permissions(dir / "locked.png", std::filesystem::perms::none);
    const ToolRun run = run_tool({"pack", "-o", dir / "out", dir / "locked.png"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("locked.png: cannot open the file"), std::string::npos) << run.err;
    EXPECT_EQ(dir.files(), std::vector<std::string>{"locked.png"});
}

// Folders expand to their pictures in natural order; inputs naming one group add their
// frames in the order given; unnamed files are groups named by their stems. Read back
// through TAtl::Load, every frame shows the cell it came from.
TEST(AtlastoolCli, FoldersAndMergedGroupsLoadBackFrameByFrame) {
    ScratchDir dir;
    // Sheet ids tell the pictures apart: walk_<n> is sheet n.
    std::filesystem::create_directory(dir / "walk");
    // Written in the order 10, 2, 1 and expected as 1, 2, 10. Sorting the names as plain text
    // would give walk_1, walk_10, walk_2, so the test tells natural order from both the order of
    // creation and the order of characters.
    for (const int n : {10, 2, 1}) write_sheet(dir / ("walk/walk_" + std::to_string(n) + ".png"), {n, 1, 1, 6, 5});
    std::filesystem::create_directory(dir / "icons");
    write_sheet(dir / "icons/heart.png", {20, 1, 1, 7, 7});
    write_sheet(dir / "icons/star.png", {21, 1, 1, 9, 8});
    write_sheet(dir / "jump_0.png", {30, 1, 1, 6, 5});
    write_sheet(dir / "jump_1.png", {31, 2, 1, 6, 5});  // two cells

    // Covers the ways a group gets its name: "walk/=walk" puts a whole folder into one group,
    // "icons/" without a name makes a group of each picture, and two arguments ending in "=jump"
    // add to the same group. That is 3 + 1 + 1 + 3 = 8 entries in 4 groups. The output folder
    // made/here does not exist before the run.
    const ToolRun run = run_tool({"pack", "-o", dir / "made/here/hero", dir / "walk/=walk", dir / "icons/",
                                  dir / "jump_0.png=jump", dir / "jump_1.png:6x5=jump"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("8 entries in 4 groups"), std::string::npos) << run.out;

    const auto atl = atlas::TAtl::Load(dir / "made/here/hero.atl", -1);
    ASSERT_TRUE(atl) << "-o made the missing folders";
    struct Want {
        const char* group;
        std::vector<std::pair<int, int>> frames;  // (sheet id, cell) of each frame
        int width, height;
    };
    // The jump group shows that frames are numbered on across inputs: frame 0 is the only cell of
    // sheet 30, frames 1 and 2 are cells 0 and 1 of sheet 31.
    const Want wants[] = {
        {"walk", {{1, 0}, {2, 0}, {10, 0}}, 6, 5},
        {"heart", {{20, 0}}, 7, 7},
        {"star", {{21, 0}}, 9, 8},
        {"jump", {{30, 0}, {31, 0}, {31, 1}}, 6, 5},
    };
    for (const auto& want : wants) {
        SCOPED_TRACE(want.group);
        const auto frames = atl->FramesOf(want.group);
        ASSERT_EQ(frames->size(), want.frames.size());
        for (std::size_t f = 0; f < frames->size(); ++f) {
            const auto e = static_cast<std::size_t>((*frames)[f]);
            ASSERT_EQ(atl->widths[e], want.width);
            ASSERT_EQ(atl->heights[e], want.height);
            EXPECT_EQ(wrong_pixels(*atl, e, want.frames[f].first, want.frames[f].second), 0) << "frame " << f;
        }
    }
}

// The second run has the same output name and a good first input, so it would replace both files
// if it wrote anything before all inputs were read.
TEST(AtlastoolCli, AFailedRunLeavesEarlierOutputsAsTheyWere) {
    ScratchDir dir;
    write_inputs(dir);
    ASSERT_EQ(run_tool(pack_args(dir, "out", {})).status, 0);
    const auto atl = read_bytes(dir / "out.atl");
    const auto png = read_bytes(dir / "out.png");
    ASSERT_EQ(run_tool({"pack", "-o", dir / "out", dir / "logo.png", dir / "missing.png"}).status, 2);
    EXPECT_EQ(read_bytes(dir / "out.atl"), atl);
    EXPECT_EQ(read_bytes(dir / "out.png"), png);
}

TEST(AtlastoolCli, ExitStatusSaysWhatHappened) {
    ScratchDir dir;
    write_inputs(dir);
    ASSERT_EQ(run_tool(pack_args(dir, "good", {})).status, 0);
    write_text(dir / "bad.atl", "#frames: 1\r\na, 0, 0, 4, 4, 4, a, 0\r\nb, 0, 0, 4, 4, 4, b, 0\r\n");
    // Gives bad.atl a picture, so that check gets as far as the rows. Without one it would end
    // with status 2, as it does for lonely.atl, and not with the 1 that stands for findings.
    std::filesystem::copy_file(dir / "good.png", dir / "bad.png");
    write_text(dir / "lonely.atl", "#frames: 0\r\n");

    struct Case {
        const char* label;
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {"help", {"--help"}, 0},
        {"help of a command", {"pack", "--help"}, 0},
        {"no command", {}, 2},
        {"unknown command", {"squash"}, 2},
        {"clean description", {"check", dir / "good.atl"}, 0},
        {"description with findings", {"check", dir / "bad.atl"}, 1},
        {"description missing", {"check", dir / "none.atl"}, 2},
        {"image missing", {"check", dir / "lonely.atl"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ToolRun run = run_tool(c.args);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        // Only status 2 has to leave a message on the error stream. Findings, status 1, are part
        // of the normal output.
        if (c.status == 2) {
            EXPECT_FALSE(run.err.empty());
        }
    }
    EXPECT_NE(run_tool({"check", dir / "bad.atl"}).out.find("bad.atl:3: "), std::string::npos);
}

// Each command's request in one comparable form: what went to the operands, and every
// other field printed.
struct Reading {
    // Equality compares all the members, and `settings` is one string, so a field counts only if
    // the read_ function for the command prints it there.
    bool help = false;
    std::vector<std::string> operands;
    std::string settings;
    bool operator==(const Reading&) const = default;
};

// GoogleTest uses this operator to print a Reading when a comparison fails; without it the message
// would show only raw bytes.
std::ostream& operator<<(std::ostream& out, const Reading& r) {
    out << (r.help ? "help; " : "") << "operands:";
    for (const auto& o : r.operands) out << " [" << o << "]";
    return out << "; " << r.settings;
}

// The part that pack and font have in common. A field added to PackOptions has to be printed here,
// or in the one command's reader, or else the test that tries each option sees no change and
// fails. Enumerations are printed as their numbers, which is enough to tell two values apart.
std::string pack_settings(const std::string& output, const atlastool::PackOptions& o) {
    return "output " + output + ", padding " + std::to_string(o.padding) + ", extrude " + std::to_string(o.extrude) +
           ", max " + std::to_string(o.max_size) + ", size " + std::to_string(static_cast<int>(o.size_mode)) + " " +
           std::to_string(o.fixed_width) + "x" + std::to_string(o.fixed_height) + ", bleed " +
           std::to_string(o.bleed) + ", trim " + std::to_string(o.trim) + ", dedup " + std::to_string(o.dedup) +
           ", packer " + std::to_string(static_cast<int>(o.packer));
}

// Prints only what was given, one piece for each group, so no options give an empty string. The "
// of" behind a pivot keeps a fraction such as 1,1 distinct from the pixel position 1,1.
std::string field_settings(const atlastool::FieldOptions& f) {
    std::string text;
    for (const auto& [group, p] : f.pivot)
        text += ", pivot " + group + "=" + std::to_string(p.x) + "," + std::to_string(p.y) + (p.fraction ? " of" : "");
    for (const auto& [group, ms] : f.ms) text += ", ms " + group + "=" + std::to_string(ms);
    for (const auto& [group, n] : f.nine)
        text += ", nine " + group + "=" + std::to_string(n.left) + "," + std::to_string(n.top) + "," +
                std::to_string(n.right) + "," + std::to_string(n.bottom);
    return text;
}

// The values fill a Reading in order: help, operands, settings. What is added behind
// pack_settings() is printed for pack alone. A ToolError from the parser passes through here,
// which is how refusal() gets to see it.
Reading read_pack(const std::vector<std::string>& args) {
    const auto r = atlastool::parse_pack_arguments(args);
    return {r.help, r.inputs,
            pack_settings(r.output, r.options) + field_settings(r.fields) + ", premultiply " +
                std::to_string(r.options.premultiply) + ", watch " + std::to_string(r.watch) + " " +
                std::to_string(r.watch_seconds) + ", flat names " + std::to_string(r.flat_names) +
                ", nearest " + std::to_string(r.options.nearest_filter)};
}

// The one operand a command took, none when it was asked for help.
std::vector<std::string> operand_unless_help(bool help, const std::string& operand) {
    return help ? std::vector<std::string>{} : std::vector<std::string>{operand};
}

// The codes are written out as first-last pairs, so two requests compare equal only if they ask
// for the same ranges in the same order.
Reading read_font(const std::vector<std::string>& args) {
    const auto r = atlastool::parse_font_arguments(args);
    const auto& f = r.font_options;
    std::string codes;
    for (const auto& c : f.codes) codes += std::to_string(c.first) + "-" + std::to_string(c.last) + ",";
    return {r.help, operand_unless_help(r.help, r.font),
            pack_settings(r.output, r.options) + ", px " + std::to_string(f.pixel_size) + ", name " + f.group_name +
                ", codes " + codes + " uniform " + std::to_string(f.uniform_cells) + " kerning " +
                std::to_string(f.kerning)};
}

// No settings are printed because this command is tested without options of its own. One added to
// its table would be reported by the test as lacking a sample value.
Reading read_check(const std::vector<std::string>& args) {
    const auto r = atlastool::parse_check_arguments(args);
    return {r.help, r.descriptions, ""};
}

Reading read_preview(const std::vector<std::string>& args) {
    const auto r = atlastool::parse_preview_arguments(args);
    return {r.help, operand_unless_help(r.help, r.description),
            "output " + r.output + ", scale " + std::to_string(r.scale) + ", page " + std::to_string(r.page)};
}

Reading read_export(const std::vector<std::string>& args) {
    const auto r = atlastool::parse_export_arguments(args);
    return {r.help, operand_unless_help(r.help, r.description),
            "output " + r.output + ", format " + r.format};
}

// What the shared tests need to know of one command. It holds a reference, so the Command has to
// outlive the table, and an entry can be copied but not assigned.
struct CommandUnderTest {
    const atlastool::Command& command;
    std::vector<std::string> required;  // options given in every case: those it needs, and font's --name
    std::vector<std::string> operands;  // operands it accepts
    // One of the read_ functions above. It returns the parsed request, or throws ToolError if the
    // command line is refused.
    Reading (*read)(const std::vector<std::string>& args);
    // A value for each of its options that differs from the default.
    std::map<std::string, std::string> samples;
};

// Built at the first call and kept until the program ends, so callers may hold references into it.
const std::vector<CommandUnderTest>& commands_under_test() {
    static const std::map<std::string, std::string> atlas_samples{
        {"--output", "art/other"}, {"--padding", "3"}, {"--extrude", "2"}, {"--max-size", "512"}};
    // A sample has to differ from the value in `required` as well as from the default, because it
    // is appended behind it and the later one has to win: font is given "--size 16" first and then
    // the sample 12. "--size" is not among the shared samples, since pack takes WxH there and font
    // a number of pixels, and insert() would leave an existing entry as it was.
    static const std::vector<CommandUnderTest> commands = [] {
        auto font_samples = atlas_samples;
        font_samples.insert({{"--size", "12"}, {"--chars", "65-90,0x400"}, {"--name", "glyphs"}});
        auto pack_samples = atlas_samples;
        pack_samples.insert({{"--size", "64x32"},
                             {"--packer", "skyline"},
                             {"--filter", "nearest"},
                             {"--pivot", "walk=16,30.5"},
                             {"--ms", "100"},
                             {"--nine", "button=4,4,4,4"},
                             {"--watch-for", "5"}});
        return std::vector<CommandUnderTest>{
            {atlastool::pack_command(), {"-o", "art/sprites"}, {"a.png", "b.png:8x8=b"}, read_pack, pack_samples},
            {atlastool::font_command(), {"-o", "art/sans", "--size", "16", "--name", "sans"}, {"Sans.ttf"}, read_font,
             font_samples},
            {atlastool::check_command(), {}, {"a.atl", "b.atl"}, read_check, {}},
            {atlastool::preview_command(), {"-o", "shown.png"}, {"a.atl"}, read_preview,
             {{"--output", "other.png"}, {"--scale", "3"}, {"--page", "2"}}},
            {atlastool::export_command(), {"-o", "web/sprites", "--format", "json"}, {"a.atl"}, read_export,
             {{"--output", "web/other.json"}, {"--format", "json-array"}}},
        };
    }();
    return commands;
}

// Takes the first list by value and returns it extended, so the list passed in stays as it was and
// can serve for the next case.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The message of the ToolError that reading `args` throws, or nothing.
std::optional<std::string> refusal(const CommandUnderTest& c, const std::vector<std::string>& args) {
    // Only ToolError counts as a refusal. Any other exception leaves the function and fails the
    // test. The message is copied into the result before the exception object goes away.
    try {
        c.read(args);
    } catch (const atlastool::ToolError& error) {
        return error.what();
    }
    return std::nullopt;
}

// A command line that every command must refuse, with what the one-line message holds
// besides the command's name in front.
struct Refused {
    const char* label;
    std::vector<std::string> extra;  // after the required options and operands
    std::string says;
};

// pack once accepted "--" and font did not, and preview took a lone "-" for a file: the
// same command lines now read the same way in every command.
TEST(AtlastoolCli, EveryCommandReadsItsArgumentsByTheSameRules) {
    for (const auto& c : commands_under_test()) {
        const std::string name(c.command.help.name);
        SCOPED_TRACE(name);
        // A complete command line that is accepted as it stands. Its reading is what the variants
        // below are compared with, so whatever differs comes from the arguments added.
        const std::vector<std::string> base = join(c.required, c.operands);
        const Reading plain = c.read(base);
        EXPECT_FALSE(plain.help);
        EXPECT_EQ(plain.operands, c.operands);

        // "--" ends the options: what follows is an operand even when it names an option.
        Reading dashed = c.read(join(c.required, {"--", "-o"}));
        // The operands are left out of this command line, so "-o" has to be the only one. Had it
        // been read as the option, the output would have changed or the missing value been
        // refused.
        EXPECT_EQ(dashed.operands, std::vector<std::string>{"-o"});
        EXPECT_EQ(dashed.settings, plain.settings);
        dashed = c.read(join(c.required, {"--", "--help"}));
        EXPECT_FALSE(dashed.help) << "--help after -- is an operand";
        EXPECT_EQ(dashed.operands, std::vector<std::string>{"--help"});
        // Options and operands in any order.
        EXPECT_EQ(c.read(join(c.operands, c.required)), plain);
        // --help wins over the mistakes beside it.
        EXPECT_TRUE(c.read({"--frobnicate", "-", "--help"}).help);
        // Neither the required options nor an operand is given here: asking for help has to be
        // enough by itself.
        EXPECT_TRUE(c.read({"-h"}).help);

        const Refused refused[] = {
            {"lone -", {"-"}, "\"-\" would read standard input, which atlastool does not support"},
            {"lone - after --", {"--", "-"}, "\"-\" would read standard input"},
            {"unknown option", {"--frobnicate", "2"},
             "unknown option --frobnicate (see atlastool " + name + " --help)"},
            {"unknown option with a value", {"--frobnicate=2"}, "unknown option --frobnicate (see"},
            {"unknown short option", {"-q"}, "unknown option -q"},
            {"help with a value", {"--help=1"}, "option --help takes no value"},
        };
        for (const auto& r : refused) {
            SCOPED_TRACE(r.label);
            // The extra arguments follow a command line that is valid without them, so they are
            // the only possible reason for the refusal.
            const auto args = join(base, r.extra);
            const auto message = refusal(c, args);
            // Reports the failure and goes on by hand, since an ASSERT would leave the test and
            // hide the other cases and commands. It also keeps the empty optional from being read
            // below.
            if (!message) {
                ADD_FAILURE() << "accepted";
                continue;
            }
            EXPECT_TRUE(message->starts_with(name + ": ")) << *message;
            EXPECT_NE(message->find(r.says), std::string::npos) << *message;
            // The same through run(): one line, status 2, nothing on the output.
            const ToolRun run = run_tool(join({name}, args));
            expect_one_line_refusal(run);
            // The parser's message already starts with the command, and run() adds only the
            // program name and the line end: "pack: unknown option -q ..." becomes "atlastool:
            // pack: unknown option -q ...".
            EXPECT_EQ(run.err, "atlastool: " + *message + "\n");
        }

        // Every option of the table, as --name=VALUE and as --name VALUE, read the same and
        // change the request; a flag changes it and refuses a value.
        for (const atlastool::OptionInfo& option : c.command.help.options) {
            const std::string option_name(option.name);
            SCOPED_TRACE(option_name);
            if (!option.takes_value()) {
                EXPECT_NE(c.read(join(base, {option_name})), plain);
                const auto message = refusal(c, join(base, {option_name + "=1"}));
                // An accepted command line yields the text "accepted", which can never match the
                // message and so shows in the failure what happened.
                EXPECT_EQ(message.value_or("accepted"), name + ": option " + option_name + " takes no value");
                continue;
            }
            // A valued option without a sample is a failure, not skipped, so a new one cannot stay
            // untested unnoticed.
            const auto sample = c.samples.find(option_name);
            if (sample == c.samples.end()) {
                ADD_FAILURE() << "no sample value for this option";
                continue;
            }
            const std::string& value = sample->second;
            // All spellings have to give one reading: for the sample 3 these are "--padding 3" and
            // "--padding=3", and an option with a short name adds "-o VALUE" and "-o=VALUE". Being
            // unequal to `plain` shows that the value arrived at all.
            const Reading spaced = c.read(join(base, {option_name, value}));
            EXPECT_NE(spaced, plain);
            EXPECT_EQ(c.read(join(base, {option_name + "=" + value})), spaced);
            if (option.short_name != 0) {
                const std::string short_name = std::string("-") + option.short_name;
                EXPECT_EQ(c.read(join(base, {short_name, value})), spaced);
                EXPECT_EQ(c.read(join(base, {short_name + "=" + value})), spaced);
            }
            // The option is the last argument, so there is nothing left to take as its value.
            const std::string missing = refusal(c, join(base, {option_name})).value_or("accepted");
            EXPECT_TRUE(missing.starts_with(name + ": option " + option_name + " needs a value")) << missing;
        }
    }
}

// Usage mistakes that depend on the command: each a ToolError starting with the command,
// and through run() one line and status 2.
TEST(AtlastoolCli, BadUsageIsOneLineNamingTheCommand) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Each text has to be the start of the message, behind "atlastool: "; what follows is left
    // open. A scale of 65 is one past the limit of 64, and "0x8" fails on its width of 0. Mistakes
    // in one input start with that input instead of the command, and the last two cases have no
    // command to name. The files do not exist, so these mistakes have to be found before any is
    // opened.
    const Case cases[] = {
        {{"pack", "a.png"}, "pack: -o OUT is required (see atlastool pack --help)"},
        {{"pack", "-o", "out"}, "pack: no inputs given"},
        {{"pack", "-o", "-", "a.png"}, "pack: option -o: \"-\" would write to standard output"},
        {{"pack", "--output=", "a.png"}, "pack: option --output needs a file name"},
        {{"pack", "-o", "art/", "a.png"}, "pack: -o art/: names a folder"},
        {{"pack", "-o", "out", "--size", "square", "a.png"}, "pack: option --size needs pow2, tight or WxH"},
        {{"pack", "-o", "out", "--size", "0x8", "a.png"}, "pack: option --size needs a whole number from 1"},
        {{"pack", "-o", "out", "a.png:0x3"}, "a.png:0x3: cell size"},
        {{"pack", "-oout", "a.png"}, "pack: unknown option -oout"},
        {{"font", "-o", "out", "x.ttf"}, "font: --size PX is required"},
        {{"font", "-o", "out", "--size", "8"}, "font: give exactly one font file"},
        {{"font", "-o", "out", "--size", "8", "a.ttf", "b.ttf"}, "font: give exactly one font file"},
        {{"font", "-o", "out", "--size", "8", "--chars", "1-5", "a.ttf"}, "font: option --chars: code 1"},
        {{"font", "-o", "out", "--size", "8", "--name", "a, b", "a.ttf"}, "a.ttf: the group name \"a, b\""},
        {{"check"}, "check: no description given"},
        {{"check", "-o", "x", "a.atl"}, "check: unknown option -o"},
        {{"preview", "a.atl"}, "preview: -o OUT.png is required"},
        {{"preview", "-o", "p.png", "a.atl", "b.atl"}, "preview: give exactly one description"},
        {{"preview", "-o", "p.png", "--scale", "65", "a.atl"},
         "preview: option --scale needs a whole number from 1 to 64"},
        {{"preview", "-o", "shots/", "a.atl"}, "preview: -o shots/: names a folder"},
        {{"preview", "--output", "-", "a.atl"}, "preview: option --output: \"-\" would write to standard output"},
        {{"export", "-o", "web/x", "a.atl"}, "export: --format json is required"},
        {{"export", "-o", "web/x", "--format", "xml", "a.atl"}, "export: option --format needs json or json-array"},
        {{"export", "-o", "web/", "--format", "json", "a.atl"}, "export: -o web/: names a folder"},
        {{"export", "-o", "web/x", "--format", "json", "a.atl", "b.atl"}, "export: give exactly one description"},
        {{}, "no command given"},
        {{"squash"}, "unknown command \"squash\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(spelled(c.args));
        const ToolRun run = run_tool(c.args);
        expect_one_line_refusal(run);
        EXPECT_TRUE(run.err.starts_with(std::string("atlastool: ") + c.says)) << run.err;
    }
}

// The search goes on one character after each hit, so overlapping occurrences are counted as well.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// How many help rows start with `label` (followed by the help text or a line break).
std::size_t rows_of(const std::string& text, const std::string& label) {
    return count_of(text, label + " ") + count_of(text, label + "\n");
}

// "  -o, --output OUT", "  --size pow2": how a help row starts.
std::vector<std::string> row_labels(const atlastool::OptionInfo& option) {
    std::vector<std::string> labels;
    for (const auto& form : option.forms) {
        std::string label = "\n  ";
        if (option.short_name != 0) label.append(1, '-').append(1, option.short_name).append(", ");
        label.append(option.name);
        if (!form.value.empty()) label.append(" ").append(form.value);
        labels.push_back(label);
    }
    return labels;
}

// The help comes from the tables: every option a command reads is in the overall help
// (rows shared by pack and font once) and in the command's own help, which leaves out
// the options of the other commands.
TEST(AtlastoolCli, HelpListsWhatTheTablesRead) {
    const ToolRun overall = run_tool({"--help"});
    ASSERT_EQ(overall.status, 0);
    EXPECT_TRUE(overall.err.empty());
    // "help" followed by an unknown command is not an error but gives the overall help, the same
    // bytes as "--help".
    for (const auto& args : std::vector<std::vector<std::string>>{{"-h"}, {"help"}, {"help", "squash"}})
        EXPECT_EQ(run_tool(args).out, overall.out);
    for (const char* part : {"Usage:\n", "\nOptions of pack and font:\n", "\nOnly pack:\n", "\nOnly font:\n",
                             "\nOptions of preview:\n", "\nExit status: ", "\nExamples:\n"})
        EXPECT_EQ(count_of(overall.out, part), 1u) << part;

    for (const auto& c : commands_under_test()) {
        const std::string name(c.command.help.name);
        SCOPED_TRACE(name);
        EXPECT_NE(overall.out.find("\n  atlastool " + name + " "), std::string::npos);
        const ToolRun own = run_tool({name, "--help"});
        EXPECT_EQ(own.status, 0);
        // Three ways to one text: "NAME --help", "help NAME", and --help next to a misspelt
        // option.
        EXPECT_EQ(run_tool({"help", name}).out, own.out);
        EXPECT_EQ(run_tool({name, "--padd", "--help"}).out, own.out) << "help beside a mistake";
        EXPECT_NE(own.out.find("Usage:\n  atlastool " + name + " "), std::string::npos) << own.out;
        EXPECT_NE(own.out.find("\n  -h, --help "), std::string::npos) << own.out;
        for (const auto& option : c.command.help.options) {
            for (const auto& label : row_labels(option)) {
                // Exactly one, not at least one: a row that pack and font share must not be
                // printed twice in the overall help.
                EXPECT_EQ(rows_of(overall.out, label), 1u) << label;
                EXPECT_EQ(rows_of(own.out, label), 1u) << label;
            }
        }
        for (const auto& other : commands_under_test()) {
            for (const auto& option : other.command.help.options) {
                // Compared by name only. An option such as --size, which pack and font both have
                // but with different values, counts as shared and is passed over, as are all of a
                // command's options when it meets itself in the outer loop.
                const bool shared = std::any_of(c.command.help.options.begin(), c.command.help.options.end(),
                                                [&](const auto& mine) { return mine.name == option.name; });
                if (!shared) {
                    // Looks for the first form only, so each option in a table needs at least one
                    // form.
                    EXPECT_EQ(rows_of(own.out, row_labels(option).front()), 0u) << option.name;
                }
            }
        }
    }
}

// Pivots, frame times and insets reach the rows from the command line and from a
// folder's atlas.json, the command line first, a group's value before every group's, a
// picture's before its folder's.
TEST(AtlastoolCli, PivotsFrameTimesAndInsetsReachTheRows) {
    struct Case {
        const char* label;
        std::vector<std::string> options;
        const char* side_file;  // written as walk/atlas.json when not empty
        // Fields of walk_0 (walk/a.png) and walk_1 (walk/b.png), as written after the eighth column.
        const char* walk_0;
        const char* walk_1;
    };
    // Both pictures are 20 x 10, so a fraction of 0.5,1 becomes 10 10, 0.25,0.5 becomes 5 5, and
    // 0.001,0.003 becomes 0.02 0.03. In the side file case a.png takes the folder's 80 ms and
    // b.png its own 120, while both keep the folder's insets. In the last case "walk=40" replaces
    // even the 120 that was set for one picture.
    const Case cases[] = {
        {"nothing given", {}, "", "", ""},
        {"fraction for every group", {"--pivot", "0.5,1"}, "", ", pivot=10 10", ", pivot=10 10"},
        // A fraction of the size is rounded to the written precision once: shortest form.
        {"fractions written shortest", {"--pivot", "0.001,0.003"}, "", ", pivot=0.02 0.03", ", pivot=0.02 0.03"},
        {"a group's pixels beat every group's fraction", {"--pivot", "0.5,1", "--pivot", "walk=3,4.5"}, "",
         ", pivot=3 4.5", ", pivot=3 4.5"},
        {"side file, folder and picture", {}, R"({"ms": 80, "nine": [1, 2, 3, 4], "frames": {"b.png": {"ms": 120}}})",
         ", ms=80, nine=1 2 3 4", ", ms=120, nine=1 2 3 4"},
        {"side file fraction", {}, R"({"pivot_fraction": [0.25, 0.5]})", ", pivot=5 5", ", pivot=5 5"},
        {"the command line beats the side file", {"--ms", "walk=40"}, R"({"ms": 80, "frames": {"b.png": {"ms": 120}}})",
         ", ms=40", ", ms=40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDir dir;
        std::filesystem::create_directory(dir / "walk");
        write_sheet(dir / "walk/a.png", inputs[2].sheet);  // 20x10, opaque: not trimmed
        write_sheet(dir / "walk/b.png", inputs[2].sheet);
        // An empty text means no atlas.json at all, not an empty one, which would not be valid
        // JSON.
        if (*c.side_file != '\0') write_text(dir / "walk/atlas.json", c.side_file);
        const ToolRun run = run_tool(join(join({"pack", "-o", dir / "out"}, c.options), {dir / "walk/=walk"}));
        ASSERT_EQ(run.status, 0) << run.err;
        const auto text = read_bytes(dir / "out.atl");
        const std::string atl(text.begin(), text.end());
        const auto row_fields = [&](const std::string& name) {
            // The line break in front and the separator behind make sure the name is matched whole
            // and at the start of a row. The search for the end starts one further on, past that
            // line break.
            const auto start = atl.find("\n" + name + ", ");
            const auto end = atl.find("\r\n", start + 1);
            const std::string row = atl.substr(start + 1, end - start - 1);
            std::size_t at = 0;
            // Steps to the eighth ", ", the one behind the frame number. In "walk_0, 0, 0, 20, 10,
            // 20, walk, 0, pivot=10 10" that leaves ", pivot=10 10". A row without extra fields
            // has only seven, so the search ends at npos and the result is empty. From the second
            // round on, 2 is added to pass the separator just found.
            for (int i = 0; i < 8 && at != std::string::npos; ++i) at = row.find(", ", at + (i > 0 ? 2 : 0));
            return at == std::string::npos ? std::string() : row.substr(at);
        };
        EXPECT_EQ(row_fields("walk_0"), c.walk_0);
        EXPECT_EQ(row_fields("walk_1"), c.walk_1);
    }
}

// Pictures that do not fit --max-size become pages with an index; each page loads on
// its own with whole groups; the same inputs give the same bytes.
TEST(AtlastoolCli, PicturesBeyondOnePageMakePagesAndAnIndex) {
    ScratchDir dir;
    write_inputs(dir);
    // The cells cover 384 + 768 + 200 + 210 = 1562 pixels and a 32 x 32 page has 1024, so one page
    // cannot do even without gaps. Padding 0 is needed: with a gap the three 16 x 16 rocks would
    // not fit on any page, and the tool would refuse them.
    const ToolRun run = run_tool(pack_args(dir, "set", {"--max-size", "32", "--padding", "0"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto index = read_bytes(dir / "set.pages");
    const std::string text(index.begin(), index.end());
    ASSERT_TRUE(text.starts_with("#atlas pages: ")) << text;
    EXPECT_FALSE(std::filesystem::exists(dir / "set.atl")) << "a paged set has no single description";
    std::map<std::string, int> pages_of_group;
    int pages = 0;
    // Pages are numbered from 0 without holes, so the first missing file ends the loop and `pages`
    // is then their number. It is declared outside because the checks below need it.
    for (; std::filesystem::exists(dir / ("set-" + std::to_string(pages) + ".atl")); ++pages) {
        EXPECT_NE(text.find("set-" + std::to_string(pages) + ".atl"), std::string::npos);
        const auto d = atlas::read_description(dir / ("set-" + std::to_string(pages) + ".atl"));
        ASSERT_TRUE(d.has_value());
        // Adds one for each page a group appears on, not for each frame. A count of 1 for all
        // groups therefore means that none was split, and the size of the map that none was lost.
        for (const auto& [group, frames] : d->groups) ++pages_of_group[group];
    }
    EXPECT_GE(pages, 2);
    EXPECT_EQ(pages_of_group.size(), std::size(inputs));
    for (const auto& [group, count] : pages_of_group) EXPECT_EQ(count, 1) << group << " spans pages";

    // Has to be read before the second run, which writes to the same names.
    const auto first = read_bytes(dir / "set-0.png");
    ASSERT_EQ(run_tool(pack_args(dir, "set", {"--max-size", "32", "--padding", "0"})).status, 0);
    EXPECT_TRUE(read_bytes(dir / "set-0.png") == first);

    // check takes the index for its pages: every page is checked (padding 0 leaves
    // touching rectangles to report), a broken index is one line.
    const ToolRun check = run_tool({"check", dir / "set.pages"});
    EXPECT_EQ(check.status, 1) << check.err;
    // Each page has to appear with a finding of its own, which shows that check did not stop at
    // the first page that had one.
    for (int p = 0; p < pages; ++p)
        EXPECT_NE(check.out.find("set-" + std::to_string(p) + ".atl: "), std::string::npos) << check.out;
    // Announces two pages but lists one. The page it lists does exist from the runs above, so the
    // count is what has to be refused.
    write_text(dir / "broken.pages", "#atlas pages: 2\r\nset-0.atl\r\n");
    expect_one_line_refusal(run_tool({"check", dir / "broken.pages"}));
}

}  // namespace
