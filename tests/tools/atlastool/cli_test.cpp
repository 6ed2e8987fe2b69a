// The atlastool command line end to end, in-process: packed atlases read back through
// the library, byte-identical repeats, exit statuses, and bad input that must write
// nothing.
#include "tool_fixture.h"

#include "atlimage/atl.h"

#include <algorithm>

namespace {

using namespace atlastool_test;

struct Input {
    const char* file;
    const char* argument;  // as given on the command line, relative to the scratch folder
    const char* group;
    Sheet sheet;
};

const Input inputs[] = {
    {"ships.png", "ships.png:8x6", "ships", {0, 4, 2, 8, 6}},
    {"rocks.png", "rocks.png:16x16=boulders", "boulders", {1, 3, 1, 16, 16}},
    {"logo.png", "logo.png", "logo", {2, 1, 1, 20, 10}},
    {"bits.png", "bits.png:5x7", "bits", {3, 2, 3, 5, 7}},
};

std::vector<std::string> pack_args(const ScratchDir& dir, const std::string& out, std::vector<std::string> options) {
    std::vector<std::string> args{"pack", "-o", dir / out};
    args.insert(args.end(), options.begin(), options.end());
    for (const auto& in : inputs) {
        std::string argument = in.argument;
        args.push_back(dir / argument);
    }
    return args;
}

void write_inputs(const ScratchDir& dir) {
    for (const auto& in : inputs) write_sheet(dir / in.file, in.sheet);
}

// Every frame of every group, read back through TAtl::Load, shows its source cell; with
// extrusion the ring around it repeats the cell's edge pixels.
TEST(AtlastoolCli, PackedFramesLoadBackWithTheirSourcePixels) {
    struct Case {
        std::vector<std::string> options;
        int extrude;
        bool gutter;  // padding + 2 * extrude >= 1: check finds nothing
    };
    const Case cases[] = {
        {{}, 0, true},
        {{"--padding", "0"}, 0, false},
        {{"--extrude", "2"}, 2, true},
        {{"--padding=3", "--extrude=1", "--size", "tight"}, 1, true},
        {{"--size", "128x64"}, 0, true},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const auto& o : c.options) label += o + " ";
        SCOPED_TRACE("options: " + label);
        ScratchDir dir;
        write_inputs(dir);
        const ToolRun run = run_tool(pack_args(dir, "out", c.options));
        ASSERT_EQ(run.status, 0) << run.err;

        const auto atl = atlas::TAtl::Load(dir / "out.atl", -1);
        ASSERT_TRUE(atl);
        const gfx::Pixmap& picture = atl->image->picture();
        const double texture_w = atlas::TAtl::NextPow2(picture.width);
        const double texture_h = atlas::TAtl::NextPow2(picture.height);
        for (const auto& in : inputs) {
            SCOPED_TRACE(in.group);
            const auto frames = atl->FramesOf(in.group);
            ASSERT_EQ(frames->size(), static_cast<std::size_t>(in.sheet.columns * in.sheet.rows));
            for (std::size_t f = 0; f < frames->size(); ++f) {
                const auto e = static_cast<std::size_t>((*frames)[f]);
                ASSERT_EQ(atl->widths[e], in.sheet.cell_width);
                ASSERT_EQ(atl->heights[e], in.sheet.cell_height);
                EXPECT_EQ(atl->charWidths[e], in.sheet.cell_width);
                const int x = static_cast<int>(atl->u0[e] * texture_w);
                const int y = static_cast<int>(atl->v0[e] * texture_h);
                int wrong = 0;
                for (int ty = -c.extrude; ty < in.sheet.cell_height + c.extrude; ++ty) {
                    for (int tx = -c.extrude; tx < in.sheet.cell_width + c.extrude; ++tx) {
                        const int sx = std::clamp(tx, 0, in.sheet.cell_width - 1);
                        const int sy = std::clamp(ty, 0, in.sheet.cell_height - 1);
                        if (pixel_at(picture, x + tx, y + ty) != cell_pixel(in.sheet.id, static_cast<int>(f), sx, sy))
                            ++wrong;
                    }
                }
                EXPECT_EQ(wrong, 0) << "frame " << f << " at " << x << "," << y;
            }
        }
        const ToolRun check = run_tool({"check", dir / "out.atl"});
        EXPECT_EQ(check.status, c.gutter ? 0 : 1) << check.out;
    }
}

TEST(AtlastoolCli, TheSameInputsGiveTheSameBytes) {
    ScratchDir first;
    ScratchDir second;
    write_inputs(first);
    write_inputs(second);
    ASSERT_EQ(run_tool(pack_args(first, "sprites", {"--extrude", "1"})).status, 0);
    ASSERT_EQ(run_tool(pack_args(second, "sprites", {"--extrude", "1"})).status, 0);
    for (const char* file : {"sprites.atl", "sprites.png"}) {
        const auto a = read_bytes(first / file);
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, read_bytes(second / file)) << file;
    }
}

TEST(AtlastoolCli, DescriptionHasTheLayoutOfTheProjectsAtlas) {
    ScratchDir dir;
    write_inputs(dir);
    // "-o NAME.atl" and "-o NAME" name the same pair of files.
    ASSERT_EQ(run_tool(pack_args(dir, "sheet.atl", {})).status, 0);
    const auto bytes = read_bytes(dir / "sheet.atl");
    const std::string text(bytes.begin(), bytes.end());
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    for (const auto& line : lines) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    ASSERT_EQ(lines.size(), 3u + 8 + 3 + 1 + 6);
    EXPECT_EQ(lines[0], "#atlastool sheet.atl");
    EXPECT_EQ(lines[1], "#frames: 18");
    EXPECT_EQ(lines[2], "#name, x, y, w, h, charW, parent, frame");
    // Rows: groups in input order, frames from 0 up, entry names unique.
    EXPECT_TRUE(lines[3].starts_with("ships_0, ")) << lines[3];
    EXPECT_TRUE(lines[3].ends_with(", 8, 6, 8, ships, 0")) << lines[3];
    EXPECT_TRUE(lines[11].starts_with("boulders_0, ")) << lines[11];
    EXPECT_TRUE(lines[14].starts_with("logo_0, ")) << lines[14];
    EXPECT_TRUE(lines[20].ends_with(", bits, 5")) << lines[20];
    EXPECT_TRUE(std::filesystem::exists(dir / "sheet.png"));
}

// Bad input: status 2, a message naming the culprit, and not one file written.
TEST(AtlastoolCli, BadInputWritesNothingAndNamesTheFile) {
    struct Case {
        const char* label;
        std::vector<std::string> args;  // "@" is replaced by the scratch folder
        const char* named;
    };
    const Case cases[] = {
        {"missing file", {"pack", "-o", "@/out", "@/nothere.png"}, "nothere.png"},
        {"not a PNG", {"pack", "-o", "@/out", "@/ships.png:8x6", "@/notes.png"}, "notes.png"},
        {"cell size does not divide", {"pack", "-o", "@/out", "@/ships.png:7x6"}, "ships.png"},
        {"entry larger than --max-size", {"pack", "-o", "@/out", "--max-size", "16", "@/logo.png"}, "logo.png"},
        {"entry larger than --size", {"pack", "-o", "@/out", "--size", "16x16", "@/logo.png"}, "logo.png"},
        {"pictures with more pixels than the atlas", {"pack", "-o", "@/out", "--max-size", "32", "@/ships.png:8x6",
                                                      "@/rocks.png:16x16"},
         "rocks.png: the pictures up to this one have 1152 pixels"},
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
        {"a code beyond 16 bits", {"font", "-o", "@/out", "--size", "12", "--chars", "0x10000", "@/x.ttf"},
         "0x10000"},
        {"font that is no font", {"font", "-o", "@/out", "--size", "12", "@/notes.png"}, "notes.png"},
        {"font file missing", {"font", "-o", "@/out", "--size", "12", "@/none.ttf"}, "none.ttf"},
        {"font file name empty", {"font", "-o", "@/out", "--size", "12", "--name", "sans", ""}, "font file name"},
        {"unknown option", {"pack", "-o", "@/out", "--padd", "2", "@/logo.png"}, "--padd"},
        {"no output", {"pack", "@/logo.png"}, "-o"},
        {"negative padding", {"pack", "-o", "@/out", "--padding", "-1", "@/logo.png"}, "--padding"},
    };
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
        const auto before = dir.files();

        std::vector<std::string> args;
        for (std::string a : c.args) {
            if (a.starts_with("@")) a = dir.path().string() + a.substr(1);
            args.push_back(a);
        }
        const ToolRun run = run_tool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
        EXPECT_EQ(dir.files(), before);
    }
}

// A file the tool may not read: one line naming it, status 2 (not testable as root,
// who reads every file).
TEST(AtlastoolCli, AnUnreadableFileIsNamed) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files without permission";
    ScratchDir dir;
    write_sheet(dir / "locked.png", inputs[2].sheet);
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
    for (const int n : {10, 2, 1}) write_sheet(dir / ("walk/walk_" + std::to_string(n) + ".png"), {n, 1, 1, 6, 5});
    std::filesystem::create_directory(dir / "icons");
    write_sheet(dir / "icons/heart.png", {20, 1, 1, 7, 7});
    write_sheet(dir / "icons/star.png", {21, 1, 1, 9, 8});
    write_sheet(dir / "jump_0.png", {30, 1, 1, 6, 5});
    write_sheet(dir / "jump_1.png", {31, 2, 1, 6, 5});  // two cells

    const ToolRun run = run_tool({"pack", "-o", dir / "made/here/hero", dir / "walk/=walk", dir / "icons/",
                                  dir / "jump_0.png=jump", dir / "jump_1.png:6x5=jump"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("8 entries in 4 groups"), std::string::npos) << run.out;

    const auto atl = atlas::TAtl::Load(dir / "made/here/hero.atl", -1);
    ASSERT_TRUE(atl) << "-o made the missing folders";
    const gfx::Pixmap& picture = atl->image->picture();
    struct Want {
        const char* group;
        std::vector<std::pair<int, int>> frames;  // (sheet id, cell) of each frame
        int width, height;
    };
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
            const int x = static_cast<int>(atl->u0[e] * atlas::TAtl::NextPow2(picture.width));
            const int y = static_cast<int>(atl->v0[e] * atlas::TAtl::NextPow2(picture.height));
            int wrong = 0;
            for (int cy = 0; cy < want.height; ++cy)
                for (int cx = 0; cx < want.width; ++cx)
                    if (pixel_at(picture, x + cx, y + cy) != cell_pixel(want.frames[f].first, want.frames[f].second, cx, cy))
                        ++wrong;
            EXPECT_EQ(wrong, 0) << "frame " << f;
        }
    }
}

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
        if (c.status == 2) {
            EXPECT_FALSE(run.err.empty());
        }
    }
    EXPECT_NE(run_tool({"check", dir / "bad.atl"}).out.find("bad.atl:3: "), std::string::npos);
}

}  // namespace
