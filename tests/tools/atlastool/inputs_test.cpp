// Art trees as inputs: the walk, the grouping of numbered files, names with their
// folder path, argument files, and outputs that would land on the inputs.
#include "tool_fixture.h"

#include "atlimage/atl.h"
#include "tools/atlastool/inputs.h"
#include "tools/atlastool/packer.h"
#include "tools/atlastool/tool_error.h"

#include <chrono>
#include <optional>

namespace {

using namespace atlastool_test;
using atlastool::TreeGroup;

// Names come back relative to the folder, joined with slashes, and digits compare as numbers, so
// walk_2.png stands before walk_10.png. The extension matches in either case, which lets
// walk_1.PNG in and keeps notes.txt out. The files hold only the letter x, so the walk has to go
// by names without decoding anything, and the folder named sub.png must not be taken for a
// picture.
TEST(AtlastoolInputs, AWalkListsEveryPngBelowTheFolderInNaturalOrder) {
    ScratchDir dir;
    fs::create_directories(dir.path() / "art" / "elves" / "sub.png");  // a folder: walked, empty
    fs::create_directories(dir.path() / "art" / "orcs");
    for (const char* name : {"walk_10.png", "walk_2.png", "walk_1.PNG", "notes.txt", "elves/b-2.png", "elves/b-1.png",
                             "orcs/a.png"})
        write_text(dir / (std::string("art/") + name), "x");
    EXPECT_EQ(atlastool::walk_pictures(dir / "art"),
              (std::vector<std::string>{"elves/b-1.png", "elves/b-2.png", "orcs/a.png", "walk_1.PNG", "walk_2.png",
                                        "walk_10.png"}));
    // Folders without a picture raise a ToolError instead of giving an empty list, however deep
    // they are nested.
    fs::create_directories(dir.path() / "none" / "deeper");
    try {
        atlastool::walk_pictures(dir / "none");
        ADD_FAILURE() << "a tree without pictures was taken";
    } catch (const atlastool::ToolError& error) {
        EXPECT_NE(std::string(error.what()).find("holds no PNG files"), std::string::npos) << error.what();
    }
}

TEST(AtlastoolInputs, ALinkBackUpTheTreeIsReportedAsALoop) {
    ScratchDir dir;
    fs::create_directories(dir.path() / "art" / "units");
    write_text(dir / "art/units/a.png", "x");
    // This link leads from art/units back to art, so a walk that simply followed links would go
    // down art/units/up/units/up without end.
    fs::create_directory_symlink(dir.path() / "art", dir.path() / "art" / "units" / "up");
    fs::create_symlink(dir.path() / "self", dir.path() / "self");  // a link to itself
    for (const std::string& folder : {dir / "art", dir / "self"}) {
        SCOPED_TRACE(folder);
        ToolRun run = run_tool({"pack", "-o", dir / "out/atlas", folder});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("a loop of symbolic links"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir.path() / "out"));
    }
}

TEST(AtlastoolInputs, FilesGroupByTheirNumbersAndFolders) {
    struct Case {
        const char* what;
        std::vector<std::string> files;  // as walk_pictures lists them
        bool flat;
        std::vector<TreeGroup> want;
    };
    // A numbered run needs two files or more: bird2.png and bird10.png share the name bird, while
    // hero2.png alone keeps its digit and stands beside hero. A picture without a number goes to
    // the front of a run of its name, although the walk lists elves/sword.png last. Files named by
    // a number alone take their folder's name or, at the top of the tree, the second argument of
    // group_tree.
    const Case cases[] = {
        {"numbered runs of every separator, natural order",
         {"bird2.png", "bird10.png", "run_01.png", "run_02.png", "walk-1.png", "walk-2.png"},
         false,
         {{"bird", {"bird2.png", "bird10.png"}}, {"run", {"run_01.png", "run_02.png"}},
          {"walk", {"walk-1.png", "walk-2.png"}}}},
        {"a lone numbered file and a plain file are groups of their own",
         {"hero.png", "hero2.png", "tree.png"},
         false,
         {{"hero", {"hero.png"}}, {"hero2", {"hero2.png"}}, {"tree", {"tree.png"}}}},
        {"the picture named like a run leads it",
         {"elves/sword-1.png", "elves/sword-2.png", "elves/sword.png"},
         false,
         {{"elves/sword", {"elves/sword.png", "elves/sword-1.png", "elves/sword-2.png"}}}},
        {"folder paths in names, or not",
         {"elves/archer-attack-1.png", "elves/archer-attack-2.png", "elves/archer.png", "orcs/grunt.png"},
         true,
         {{"archer-attack", {"elves/archer-attack-1.png", "elves/archer-attack-2.png"}},
          {"archer", {"elves/archer.png"}},
          {"grunt", {"orcs/grunt.png"}}}},
        {"number-only names make their folder's group",
         {"0.png", "1.png", "jump/0.png", "jump/1.png"},
         false,
         {{"hero", {"0.png", "1.png"}}, {"jump", {"jump/0.png", "jump/1.png"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = atlastool::group_tree(c.files, "hero", c.flat);
        // This has to stop the test, because the loop indexes want with positions taken from got
        // and would run past its end if the sizes differed.
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.want[i].name);
            EXPECT_EQ(got[i].files, c.want[i].files) << got[i].name;
        }
    }
}

TEST(AtlastoolInputs, TwoGroupsOfOneNameAreRefusedNamingBoth) {
    struct Case {
        std::vector<std::string> files;
        bool flat;
        const char* message;
    };
    // With flat names both archer.png files lose their folder and meet in one name, so the message
    // also says which option to drop. The second clash needs no flat names: 0.png and 1.png take
    // the name of their folder, walk, which the plain walk.png beside it has already.
    const Case cases[] = {
        {{"elves/archer.png", "orcs/archer.png"}, true, "\"archer\": elves/archer.png and orcs/archer.png; drop --flat-names"},
        {{"walk.png", "walk/0.png", "walk/1.png"}, false, "\"walk\": walk.png and walk/0.png"},
    };
    for (const auto& c : cases) {
        try {
            atlastool::group_tree(c.files, "art", c.flat);
            ADD_FAILURE() << "taken: " << c.message;
        } catch (const atlastool::ToolError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    // Nor can a walked group take the name of another input's.
    ScratchDir dir;
    fs::create_directories(dir.path() / "art");
    write_sheet(dir / "art/ship.png", {1, 1, 1, 4, 4});
    write_sheet(dir / "ship.png", {2, 1, 1, 4, 4});
    const ToolRun run = run_tool({"pack", "-o", dir / "out/atlas", dir / "art", dir / "ship.png"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("group name \"ship\" comes from both"), std::string::npos) << run.err;
}

// A tree packed as it comes loads back with its groups, frames in number order.
TEST(AtlastoolInputs, ATreePacksIntoGroupsThatLoadBack) {
    ScratchDir dir;
    fs::create_directories(dir.path() / "units" / "elves");
    // The first number of a sheet goes into the colours of its pixels. The file numbered 10 is
    // sheet 3 and the file numbered 2 is sheet 2, so a mix-up of the frames shows in the texel
    // read below.
    write_sheet(dir / "units/elves/archer-attack-10.png", {3, 1, 1, 5, 6});
    write_sheet(dir / "units/elves/archer-attack-2.png", {2, 1, 1, 5, 6});
    write_sheet(dir / "units/elves/archer.png", {1, 1, 1, 7, 5});
    write_sheet(dir / "units/tree.png", {4, 1, 1, 3, 3});
    write_text(dir / "args.txt", "# the tree\n" + (dir / "units") + "\n\n");
    const ToolRun run = run_tool({"pack", "-o", dir / "out/atlas", "--no-trim", "@" + (dir / "args.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    auto atl = atlas::TAtl::Load(dir / "out/atlas.atl", -1);
    ASSERT_TRUE(atl);
    const auto attack = atl->FindGroup("elves/archer-attack");
    ASSERT_NE(attack, nullptr);
    ASSERT_EQ(attack->size(), 2u);
    // Frame 0 is archer-attack-2.png (5x6, sheet 2): its first pixel tells.
    const auto first = (*attack)[0];
    EXPECT_EQ(atl->widths[static_cast<std::size_t>(first)], 5);
    const auto rect = atl->EntryRect(first);
    EXPECT_EQ(pixel_at(atl->image->picture(), static_cast<int>(rect.x), static_cast<int>(rect.y)), cell_pixel(2, 0, 0, 0));
    // Entries are numbered by their place in the group, not by their file: archer-attack-10.png is
    // the second frame and becomes _1.
    EXPECT_EQ(atl->EntryName((*attack)[1]), "elves/archer-attack_1");
    EXPECT_NE(atl->FindGroup("elves/archer"), nullptr);
    EXPECT_NE(atl->FindGroup("tree"), nullptr);
}

// The pictures of a folder are decoded side by side; of two bad files the first in
// the order of the groups is the one named, wherever the threads got to first.
TEST(AtlastoolInputs, OfTwoBadFilesInAFolderTheFirstIsNamed) {
    // The pairs cover bad files far apart, both at the end and both at the start, since the order
    // in which threads finish may differ between these.
    for (const auto& [first, second] : {std::pair{2, 30}, std::pair{29, 30}, std::pair{1, 2}}) {
        SCOPED_TRACE(std::to_string(first) + " and " + std::to_string(second));
        ScratchDir dir;
        fs::create_directories(dir.path() / "art");
        for (int n = 1; n <= 30; ++n) {
            const std::string file = dir / ("art/walk-" + std::to_string(n) + ".png");
            if (n == first || n == second)
                write_text(file, "not a picture " + std::to_string(n));
            else
                write_sheet(file, {n, 1, 1, 6, 6});
        }
        const ToolRun run = run_tool({"pack", "-o", dir / "out/atlas", dir / "art"});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("walk-" + std::to_string(first) + ".png: not a PNG file"), std::string::npos) << run.err;
        // Only one file may be reported. With the .png ending in the search, walk-2 cannot match
        // walk-20.
        EXPECT_EQ(run.err.find("walk-" + std::to_string(second) + ".png"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir.path() / "out"));
    }
}

// An 8x8 picture, transparent but for a square of `side` pixels at (`at`, `at`).
std::vector<std::uint8_t> square_png(int at, int side) {
    std::vector<std::uint8_t> rgba(8 * 8 * 4, 0);
    // Only alpha is written, so the square is opaque black on transparent black and alpha alone
    // sets it apart. Pixel (1, 1) has its alpha at byte (1 * 8 + 1) * 4 + 3 = 39. The sum of at
    // and side may not exceed 8, or the writes would run into the next row or off the end.
    for (int y = at; y < at + side; ++y)
        for (int x = at; x < at + side; ++x) rgba[static_cast<std::size_t>((y * 8 + x) * 4 + 3)] = 255;
    return testing_support::encode_rgba_png(8, 8, rgba);
}

// --watch keeps decoded pictures, and what the packer read from them, between packs:
// a file saved anew (same size in bytes and pixels) is read, trimmed and counted anew.
TEST(AtlastoolInputs, ThePictureCacheFollowsAFileSavedAnew) {
    ScratchDir dir;
    const std::string file = dir / "ship.png";
    write_bytes(file, square_png(1, 3));
    atlastool::PictureCache cache;
    atlastool::PackOptions options;
    options.trim = true;
    options.dedup = true;
    // One round of loading through the cache, packing and handing the groups back, which has to
    // come last because pack_groups still works on them. The result is the x, y, width and height
    // of the trimmed area. It is an empty list if the entry has no src, so a pack that did not
    // trim fails the comparison instead of reading an absent value.
    const auto crop_now = [&] {
        std::vector<atlastool::Group> groups = atlastool::load_inputs({{file}}, 1 << 20, false, &cache);
        const atlastool::PackedAtlas atlas = atlastool::pack_groups(groups, options);
        cache.give_back(groups);
        const auto& src = atlas.entries.at(0).fields.src;
        return src ? std::vector<int>{src->x, src->y, atlas.entries[0].width, atlas.entries[0].height}
                   : std::vector<int>{};
    };
    EXPECT_EQ(crop_now(), (std::vector<int>{0, 0, 5, 5}));  // the square and a margin of one
    EXPECT_EQ(cache.pixels_of(file), std::optional<std::uint64_t>(64));
    EXPECT_EQ(crop_now(), (std::vector<int>{0, 0, 5, 5}));  // kept, as read the first time

    const auto saved = fs::last_write_time(file);
    write_bytes(file, square_png(3, 3));
    // Two quick saves can get the same timestamp, and the picture's size does not change either.
    // Setting the time one second past the first save makes sure that the two can be told apart.
    fs::last_write_time(file, saved + std::chrono::seconds(1));
    EXPECT_EQ(cache.pixels_of(file), std::nullopt) << "a changed file counts as unknown";
    // The square now covers 3 to 5 and its margin widens that to 2 to 6, so the corner moves to 2
    // and the side stays 5. A crop kept from the old file would still start at 0.
    EXPECT_EQ(crop_now(), (std::vector<int>{2, 2, 5, 5}));
}

TEST(AtlastoolInputs, BadArgumentFilesAndOutputsOntoInputsAreOneLine) {
    ScratchDir dir;
    fs::create_directories(dir.path() / "art");
    write_sheet(dir / "art/a.png", {1, 1, 1, 4, 4});
    // The file named here is never created, so the message has to come from the nesting itself and
    // not from a failed attempt to open it.
    write_text(dir / "nested.txt", "@" + (dir / "other.txt") + "\n");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The picture for the output art/a would be art/a.png, which is the input, and spelling out
    // the ending comes to the same. The output art/atlas hits no existing file but would put the
    // atlas among the pictures being packed.
    const Case cases[] = {
        {{"pack", "-o", dir / "out/x", "@" + (dir / "missing.txt")}, "missing.txt: no such argument file"},
        {{"pack", "-o", dir / "out/x", "@" + (dir / "nested.txt")}, "may not name another"},
        {{"pack", "-o", dir / "art/atlas", dir / "art"}, "lies inside the input folder"},
        {{"pack", "-o", dir / "art/a", dir / "art/a.png"}, "would overwrite the input"},
        {{"pack", "-o", dir / "art/a.png", dir / "art/a.png"}, "would overwrite the input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto before = dir.files();
        const ToolRun run = run_tool(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Exactly one newline means that the error is a single line, with no usage text after it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(dir.files(), before);
        EXPECT_EQ(fs::directory_iterator(dir.path() / "art")->path().filename(), "a.png");
    }
}

}  // namespace
