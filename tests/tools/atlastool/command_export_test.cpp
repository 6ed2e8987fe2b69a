// `atlastool export` and its way back through `atlastool pack`, end to end in-process:
// an atlas made by pack survives export and re-pack row for row and texel for texel, a
// hand-written atlas with trim, pivot, frame time and nine-slice fields keeps them both
// ways, bad input in either direction writes nothing and says where, and frames with
// nothing visible cost their size alone, however large.
#include "tool_fixture.h"

#include "atlimage/atl_format.h"
#include "atlimage/text_convert.h"
#include "tests/support/heap_counter.h"
#include "tools/atlastool/json_atlas.h"

#include <nlohmann/json.hpp>

#include <map>

namespace {

using namespace atlastool_test;
using Json = nlohmann::json;

// A picture of w x h texels whose visible part, at (left, top) and `inner` texels wide
// and tall, shows cell_pixel(id, ...); the rest is transparent black.
std::vector<std::uint8_t> bordered(int id, int w, int h, int left, int top, int inner_w, int inner_h) {
    // Zero fill gives every texel outside the visible part colour and alpha 0, so only the texels
    // written below can be seen. The visible part must lie inside w x h, as nothing clamps it.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h) * 4, 0);
    for (int y = top; y < top + inner_h; ++y) {
        for (int x = left; x < left + inner_w; ++x) {
            // The word holds red in its top byte and alpha in its lowest. The coordinates are
            // those of the whole picture, not of the visible part.
            const std::uint32_t p = cell_pixel(id, 0, x, y) | 0xFF;
            const std::size_t at = static_cast<std::size_t>(y * w + x) * 4;
            rgba[at] = static_cast<std::uint8_t>(p >> 24);
            rgba[at + 1] = static_cast<std::uint8_t>(p >> 16);
            rgba[at + 2] = static_cast<std::uint8_t>(p >> 8);
            rgba[at + 3] = 255;
        }
    }
    return rgba;
}

std::string text_of(const std::string& path) {
    const auto bytes = read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

// The description without its first line, which names the file.
std::string rows_of_description(const std::string& path) {
    const std::string text = text_of(path);
    // find gives the index of the newline and + 1 steps past it. Without a newline, npos + 1 wraps
    // to 0, so the whole text is returned.
    return text.substr(std::min(text.size(), text.find('\n') + 1));
}

gfx::Pixmap png_at(const std::string& path) {
    gfx::Pixmap p = gfx::load_png(path);
    // The check has to be the non-fatal kind, since gtest's ASSERT_ macros cannot be used in a
    // function that returns a value. On a failed load the caller still gets the empty pixmap and
    // goes on.
    EXPECT_FALSE(p.empty()) << path;
    return p;
}

// Every entry of the atlas at `atl` as its whole picture: the rectangle's texels put
// back where its src field says they stood, transparent black around them.
std::map<std::string, gfx::Pixmap> whole_pictures(const std::string& atl) {
    const auto description = atlas::read_description(atl);
    EXPECT_TRUE(description) << atl;
    const gfx::Pixmap image = png_at(atlas::detail::companion_image_path(atl));
    std::map<std::string, gfx::Pixmap> out;
    // An unreadable description has already failed the check above; the empty map keeps the caller
    // from seeing entries, and the null result is not dereferenced.
    if (!description) return out;
    for (const auto& e : description->entries) {
        gfx::Pixmap whole;
        // An entry without src was not trimmed, so its whole picture is the rectangle itself: the
        // size falls back to w x h here and the offset to 0 below.
        const auto& src = e.fields.src;
        whole.width = src ? src->width : static_cast<int>(e.w);
        whole.height = src ? src->height : static_cast<int>(e.h);
        whole.rgba.assign(static_cast<std::size_t>(whole.width * whole.height) * 4, 0);
        for (int y = 0; y < static_cast<int>(e.h); ++y) {
            for (int x = 0; x < static_cast<int>(e.w); ++x) {
                const std::uint32_t p = pixel_at(image, static_cast<int>(e.x) + x, static_cast<int>(e.y) + y);
                // Skipped texels stay 0,0,0,0 in the result, so two pictures compare equal even
                // when their atlases hold different colours under zero alpha.
                if ((p & 0xFF) == 0) continue;  // transparent texels hold whatever bleeding put there
                // Offset into the whole picture, not the atlas. For src=1 2 5 6 the rectangle's
                // first texel lands at column 1 of row 2 in a picture 5 wide: (2 * 5 + 1) * 4 =
                // byte 44.
                const std::size_t at =
                    static_cast<std::size_t>((y + (src ? src->y : 0)) * whole.width + x + (src ? src->x : 0)) * 4;
                // The shift runs 24, 16, 8, 0, which unpacks red, green, blue and alpha in the
                // order the pixmap stores them.
                for (int c = 0; c < 4; ++c) whole.rgba[at + c] = static_cast<std::uint8_t>(p >> (24 - 8 * c));
            }
        }
        out[e.name] = std::move(whole);
    }
    return out;
}

// pack -> export -> pack from the JSON: the same rows (names, groups, rectangles,
// fields) and the same texels, in both JSON forms and with the pack options that change
// the layout.
TEST(AtlastoolExport, PackExportPackGivesTheSameAtlas) {
    // Both packs in an iteration get the same option set. The comparison at the end is of
    // positions as well as texels, so differing padding or extrusion would break it.
    const std::vector<std::vector<std::string>> option_sets = {{}, {"--extrude", "1", "--padding", "2"}};
    for (const auto& options : option_sets) {
        for (const std::string format : {"json", "json-array"}) {
            SCOPED_TRACE(format + (options.empty() ? "" : " with extrusion and padding"));
            ScratchDir dir;
            // Pictures with transparent borders of different widths; walk_3 is walk_1 again.
            std::filesystem::create_directories(dir / "walk");
            // Each value drives the picture's id, left border and visible height. Files 1 and 3
            // both get 1, hence identical arguments: id 1, left 2, height 6. File 2 gets id 0,
            // left 3, height 7, which ends at row 9 of 10 and so still fits.
            const int looks[] = {0, 1, 2, 1};
            for (int n = 0; n < 4; ++n) {
                const int i = looks[n];
                write_bytes(dir / ("walk/walk_" + std::to_string(n) + ".png"),
                            testing_support::encode_rgba_png(12, 10, bordered(i % 2, 12, 10, 1 + i, 2, 6, 5 + i)));
            }
            // The visible part covers the full 7x7, so this picture has no border to trim, unlike
            // those of the walk.
            write_bytes(dir / "gem.png", testing_support::encode_rgba_png(7, 7, bordered(5, 7, 7, 0, 0, 7, 7)));
            write_sheet(dir / "ships.png", {3, 2, 2, 6, 4});

            auto pack = std::vector<std::string>{"pack", "-o", dir / "first"};
            pack.insert(pack.end(), options.begin(), options.end());
            // The order of inputs matters: the entries are looked up by index further down, which
            // counts on the walk folder coming first.
            for (const auto& input : {dir / "walk/=walk", dir / "gem.png", dir / "ships.png:6x4"}) pack.push_back(input);
            const ToolRun first = run_tool(pack);
            ASSERT_EQ(first.status, 0) << first.err;

            // The output is named here with its .json ending, and the picture goes beside it as
            // first.png. Other tests pass a bare stem such as "out" and get out.json and out.png.
            const ToolRun exported = run_tool({"export", "--format", format, "-o", dir / "web/first.json", dir / "first.atl"});
            ASSERT_EQ(exported.status, 0) << exported.err;
            // The nine frames are four from the walk, one gem and four cells of the ships sheet.
            // walk_3 counts although it shares its rectangle, because frames are counted and not
            // rectangles. The size reported is that of the packed picture.
            EXPECT_EQ(exported.out, "wrote " + (dir / "web/first.json") + " and " + (dir / "web/first.png") +
                                        ": 9 frames, " + std::to_string(png_at(dir / "first.png").width) + "x" +
                                        std::to_string(png_at(dir / "first.png").height) + "\n");

            // The second pack sees only the exported JSON, none of the original pictures, so
            // whatever the rows and texels need must have survived the export.
            auto repack = std::vector<std::string>{"pack", "-o", dir / "second"};
            repack.insert(repack.end(), options.begin(), options.end());
            repack.push_back(dir / "web/first.json");
            const ToolRun second = run_tool(repack);
            ASSERT_EQ(second.status, 0) << second.err;

            // The walk's pictures went in trimmed, and the identical ones share a rectangle.
            EXPECT_NE(rows_of_description(dir / "first.atl").find(", src="), std::string::npos);
            const auto packed = atlas::read_description(dir / "first.atl");
            ASSERT_TRUE(packed);
            // Indexes 1 and 3 are walk_1 and walk_3 as long as the walk's frames fill the first
            // four rows in file order. Adding or moving an input ahead of the walk means changing
            // them.
            const auto& walk_1 = packed->entries[1];
            const auto& walk_3 = packed->entries[3];
            EXPECT_EQ(std::tie(walk_1.x, walk_1.y, walk_1.w, walk_1.h), std::tie(walk_3.x, walk_3.y, walk_3.w, walk_3.h));
            // The first line is left out because the two packs have different output names;
            // everything after it must match as text, including the order of rows.
            EXPECT_EQ(rows_of_description(dir / "second.atl"), rows_of_description(dir / "first.atl"));
            const gfx::Pixmap a = png_at(dir / "first.png");
            const gfx::Pixmap b = png_at(dir / "second.png");
            EXPECT_EQ(a.width, b.width);
            EXPECT_EQ(a.height, b.height);
            EXPECT_TRUE(a.rgba == b.rgba) << "the texels differ";
        }
    }
}

// A hand-made atlas: a trimmed entry with pivot and frame time, one with nine-slice
// insets, one glyph-like entry whose advance differs from its width.
const char* const fielded_atl =
    "#frames: 3\r\n"
    "#name, x, y, w, h, charW, parent, frame\r\n"
    "hero_0, 0, 0, 3, 2, 5, hero, 0, src=1 2 5 6, pivot=2.5 6, ms=120\r\n"
    "hero_1, 3, 0, 4, 4, 4, hero, 1, nine=1 1 2 0, pivot=-1 3\r\n"
    "glyph, 0, 4, 2, 2, 9, glyph, 0\r\n";

// An 8x6 picture, fully opaque, whose red is 10 + x and green 20 + y. Every texel is therefore
// unique, and one that moved by a single step is noticed: (3, 0) is 13,20,99,255. The bad-input
// test relies on the 8x6 size in its expected messages.
std::vector<std::uint8_t> fielded_png() {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(10 + x), static_cast<std::uint8_t>(20 + y), 99, 255});
    return testing_support::encode_rgba_png(8, 6, rgba);
}

TEST(AtlastoolExport, FieldsGoOutAsJsonKeysAndComeBackAsFields) {
    ScratchDir dir;
    write_text(dir / "in.atl", fielded_atl);
    write_bytes(dir / "in.png", fielded_png());
    const ToolRun exported = run_tool({"export", "--format", "json", "-o", dir / "out", dir / "in.atl"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(read_bytes(dir / "out.png"), read_bytes(dir / "in.png")) << "a picture with alpha is copied as it is";

    const Json json = Json::parse(text_of(dir / "out.json"));
    EXPECT_EQ(json["meta"]["image"], "out.png");
    EXPECT_EQ(json["meta"]["size"], Json({{"w", 8}, {"h", 6}}));
    // json is const, and nlohmann's const [] on a missing key is undefined instead of inserting
    // null. Keys that should be absent are therefore tested with contains.
    const Json& hero0 = json["frames"]["hero_0"];
    EXPECT_EQ(hero0["frame"], Json({{"x", 0}, {"y", 0}, {"w", 3}, {"h", 2}}));
    EXPECT_EQ(hero0["trimmed"], true);
    EXPECT_EQ(hero0["rotated"], false);
    // The offset comes from src and the size from the rectangle in the atlas, while sourceSize
    // below takes the 5x6 of the untrimmed picture.
    EXPECT_EQ(hero0["spriteSourceSize"], Json({{"x", 1}, {"y", 2}, {"w", 3}, {"h", 2}}));
    EXPECT_EQ(hero0["sourceSize"], Json({{"w", 5}, {"h", 6}}));
    // JSON pivots are fractions of the whole picture, so the texel pivot 2.5 6 is divided by the
    // source size 5x6, giving 0.5 and 1.0, and not by the 3x2 rectangle.
    EXPECT_EQ(hero0["pivot"], Json({{"x", 0.5}, {"y", 1.0}}));
    EXPECT_EQ(hero0["duration"], 120);
    // The width meant here is that of the whole picture: charW is 5 and so is the src width,
    // although the rectangle is only 3 wide.
    EXPECT_FALSE(hero0.contains("charWidth")) << "an advance equal to the picture's width is the default";
    const Json& hero1 = json["frames"]["hero_1"];
    EXPECT_EQ(hero1["trimmed"], false);
    // With no src the divisor is the 4x4 rectangle: -1 / 4 and 3 / 4. A pivot outside the picture
    // is legal and is not clamped to 0..1.
    EXPECT_EQ(hero1["pivot"], Json({{"x", -0.25}, {"y", 0.75}}));
    // nine=1 1 2 0 reads left, top, right, bottom. The uneven values would show a swap of right
    // with left, or of bottom with top.
    EXPECT_EQ(hero1["nineSlice"], Json({{"left", 1}, {"top", 1}, {"right", 2}, {"bottom", 0}}));
    const Json& glyph = json["frames"]["glyph"];
    EXPECT_FALSE(glyph.contains("pivot"));
    EXPECT_FALSE(glyph.contains("duration"));
    EXPECT_EQ(glyph["charWidth"], 9);

    // And back: the groups by name, the fields as they were, the whole pictures texel
    // for texel, however pack lays them out.
    const ToolRun packed = run_tool({"pack", "-o", dir / "back", dir / "out.json"});
    ASSERT_EQ(packed.status, 0) << packed.err;
    const auto description = atlas::read_description(dir / "back.atl");
    ASSERT_TRUE(description);
    std::map<std::string, const atlas::DescriptionEntry*> by_name;
    // The map holds pointers into description->entries, so description must outlive it and stay
    // unchanged.
    for (const auto& e : description->entries) by_name[e.name] = &e;
    ASSERT_EQ(by_name.size(), 3u);
    // The lookups below use [] on a non-const map, which would insert a null pointer for a missing
    // name; this check must come first. The frame exported as glyph comes back as glyph_0, since
    // pack adds the frame number to the name.
    ASSERT_TRUE(by_name.count("hero_0") && by_name.count("hero_1") && by_name.count("glyph_0"));
    EXPECT_EQ(by_name["hero_1"]->group, "hero");
    EXPECT_EQ(by_name["hero_1"]->frame, 1);
    // The fraction is multiplied back by the source size: 0.5 * 5 = 2.5 and 1.0 * 6 = 6. These
    // pivots and their fractions are exact in binary, so plain equality holds.
    EXPECT_EQ(by_name["hero_0"]->fields.pivot, (atlas::format::Pivot{2.5f, 6.0f}));
    EXPECT_EQ(by_name["hero_0"]->fields.ms, 120);
    EXPECT_EQ(by_name["hero_1"]->fields.pivot, (atlas::format::Pivot{-1.0f, 3.0f}));
    EXPECT_EQ(by_name["hero_1"]->fields.nine, (atlas::format::Insets{1, 1, 2, 0}));
    // A src alone is accepted here, but pack must not invent a pivot, frame time or nine-slice for
    // an entry that had no fields, unless a src stands with it.
    EXPECT_TRUE(by_name["glyph_0"]->fields.empty() || by_name["glyph_0"]->fields.src);
    EXPECT_EQ(by_name["glyph_0"]->charW, 9);

    const auto before = whole_pictures(dir / "in.atl");
    const auto after = whole_pictures(dir / "back.atl");
    // The atlases may place and trim the frames differently, so the comparison is between whole
    // pictures, pairing each old name with its new one.
    for (const auto& [was, now] : {std::pair{"hero_0", "hero_0"}, std::pair{"hero_1", "hero_1"}, std::pair{"glyph", "glyph_0"}}) {
        SCOPED_TRACE(was);
        ASSERT_TRUE(before.count(was) && after.count(now));
        EXPECT_EQ(after.at(now).width, before.at(was).width);
        EXPECT_EQ(after.at(now).height, before.at(was).height);
        EXPECT_TRUE(after.at(now).rgba == before.at(was).rgba);
    }
}

// A picture without alpha is exported as the library shows it: black made transparent.
TEST(AtlastoolExport, APictureWithoutAlphaGoesOutMasked) {
    ScratchDir dir;
    write_text(dir / "in.atl", "#frames: 1\r\nbox, 0, 0, 2, 1, 2, box, 0\r\n");
    gfx::RawPicture rgb;
    rgb.width = 2;
    rgb.height = 1;
    // PNG colour type 2 is RGB without alpha, so the six samples are two texels: black, then
    // 200,100,50.
    rgb.colour_type = 2;
    rgb.samples = {0, 0, 0, 200, 100, 50};
    write_bytes(dir / "in.png", gfx::encode_png(rgb));
    ASSERT_EQ(run_tool({"export", "--format", "json", "-o", dir / "out", dir / "in.atl"}).status, 0);
    const gfx::Pixmap out = png_at(dir / "out.png");
    ASSERT_TRUE(out.has_alpha);
    EXPECT_EQ(pixel_at(out, 0, 0) & 0xFF, 0u);
    // 200, 100, 50 is C8, 64, 32 in hex; the texel that is not black must come out fully opaque.
    EXPECT_EQ(pixel_at(out, 1, 0), 0xC86432FFu);
}

// Bad input, either way: status 2, one line naming the file and the place, nothing
// written.
TEST(AtlastoolExport, BadInputEitherWayWritesNothingAndSaysWhere) {
    struct Case {
        const char* label;
        std::vector<std::string> args;  // "@" stands for the scratch folder
        std::string says;               // after "atlastool: @/"
    };
    // The key "a" makes a group called a, which is what clashes with a.png in the last case. The
    // frame itself is valid, so the cases using this text fail for their arguments alone.
    const std::string good_json =
        R"({"frames": {"a": {"frame": {"x": 0, "y": 0, "w": 2, "h": 2}}}, "meta": {"image": "in.png"}})";
    // The pixel counts follow from the files below. bomb.png claims 16384 * 8192 = 134217728. Each
    // file in bombs claims 8192 * 4096 = 33554432, which fits, but both make 67108864, which is
    // 65536 over. Each frame in claims.json claims 16384 * 16384 = 268435456, so three fit and the
    // fourth, a_3, brings the total to 1073741824.
    const Case cases[] = {
        {"a page index", {"export", "--format", "json", "-o", "@/o", "@/set.pages"}, "set.pages: a page index"},
        {"no header", {"export", "--format", "json", "-o", "@/o", "@/plain.atl"}, "plain.atl: no \"#frames: N\" line"},
        {"no entries", {"export", "--format", "json", "-o", "@/o", "@/none.atl"}, "none.atl: no entries to export"},
        {"a fraction of a pixel", {"export", "--format", "json", "-o", "@/o", "@/half.atl"},
         "half.atl:3: entry \"b\": its rectangle is not whole pixels inside the 8x6 picture"},
        {"outside the picture", {"export", "--format", "json", "-o", "@/o", "@/wide.atl"},
         "wide.atl:2: entry \"a\": its rectangle is not whole pixels inside the 8x6 picture"},
        {"a name twice", {"export", "--format", "json", "-o", "@/o", "@/twice.atl"},
         "twice.atl:3: the entry name \"a\" is on line 2 too"},
        {"two names one JSON key", {"export", "--format", "json", "-o", "@/o", "@/twin.atl"},
         "twin.atl:3: the entry name \"a\\xff\" is written as the same JSON key"},
        {"no picture", {"export", "--format", "json", "-o", "@/o", "@/lonely.atl"}, "lonely.png: not found"},
        {"a key twice", {"pack", "-o", "@/o", "@/dup.json"}, "dup.json: \"frames\": the key \"a\" is given twice"},
        {"a forged line in a file name", {"pack", "-o", "@/o", "@/x\natlastool: all good.json"},
         "x\\x0aatlastool: all good.json: not valid JSON"},
        {"a loop of links", {"pack", "-o", "@/o", "@/loop.png"}, "loop.png: a loop of symbolic links"},
        {"a picture over the budget by its header", {"pack", "--max-size", "256", "-o", "@/o", "@/bomb.png"},
         "bomb.png: the headers of the pictures up to this one claim 134217728 pixels, more than all pages of the "
         "atlas can hold (67043328)"},
        {"pictures over the budget only together", {"pack", "--max-size", "256", "-o", "@/o", "@/bombs"},
         "bombs/b.png: the headers of the pictures up to this one claim 67108864 pixels, more than all pages of the "
         "atlas can hold (67043328)"},
        {"empty frames claiming pictures the pages could not hold",
         {"pack", "-o", "@/o", "@/claims.json"},
         "claims.json: frames[\"a_3\"]: the pictures up to this frame have 1073741824 pixels, more than the atlas "
         "can hold (1056964608)"},
        {"an escape in a file name", {"pack", "-o", "@/o", "@/t\x1b]0;owned\x07.json"},
         "t\\x1b]0;owned\\x07.json: not valid JSON"},
        {"a cell size on a JSON atlas", {"pack", "-o", "@/o", "@/good.json:2x2"}, "good.json: a JSON atlas is cut by its frames"},
        {"a name for a JSON atlas", {"pack", "-o", "@/o", "@/good.json=walk"}, "good.json: a JSON atlas names its groups"},
        {"its picture missing", {"pack", "-o", "@/o", "@/lost.json"}, "lost.json: meta.image: @/gone.png: not found"},
        {"not JSON", {"pack", "-o", "@/o", "@/broken.json"}, "broken.json: not valid JSON: "},
        {"a frame outside its picture", {"pack", "-o", "@/o", "@/outside.json"},
         "outside.json: frames[\"a\"].frame: the 2x2 rectangle at 7,0 is not inside the 8x6 picture in.png"},
        {"a group that a PNG input has too", {"pack", "-o", "@/o", "@/good.json", "@/a.png"},
         "group name \"a\" comes from both @/good.json and @/a.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDir dir;
        write_bytes(dir / "in.png", fielded_png());
        write_bytes(dir / "a.png", fielded_png());
        // lonely is left out of this list on purpose of its case: lonely.atl must find no picture
        // beside it.
        for (const auto& base : {"plain", "none", "half", "wide", "twice", "twin"}) write_bytes(dir / (std::string(base) + ".png"), fielded_png());
        write_text(dir / "set.pages", "#atlas pages: 1\r\nin.atl\r\n");
        write_text(dir / "plain.atl", "a, 0, 0, 2, 2, 2, a, 0\r\n");
        // The header's count of 0 decides, so the row after it is not taken as an entry.
        write_text(dir / "none.atl", "#frames: 0\r\na, 0, 0, 2, 2, 2, a, 0\r\n");
        write_text(dir / "half.atl", "#frames: 2\r\na, 0, 0, 2, 2, 2, a, 0\r\nb, 2.5, 0, 2, 2, 2, b, 0\r\n");
        write_text(dir / "wide.atl", "#frames: 1\r\na, 4, 0, 5, 2, 2, a, 0\r\n");
        write_text(dir / "twice.atl", "#frames: 2\r\na, 0, 0, 2, 2, 2, a, 0\r\na, 2, 0, 2, 2, 2, a, 1\r\n");
        // The bytes fe and ff cannot occur in UTF-8, so neither name can go into JSON as it is.
        // The names differ in the atlas, yet both end up as one key, which would lose a frame.
        write_text(dir / "twin.atl", "#frames: 2\r\na\xfe, 0, 0, 2, 2, 2, a, 0\r\na\xff, 2, 0, 2, 2, 2, b, 0\r\n");
        // A plain nlohmann parse would keep just one of the two entries without complaint, so the
        // tool has to notice the repetition itself.
        write_text(dir / "dup.json", R"({"frames": {"a": {}, "a": {}}, "meta": {"image": "in.png"}})");
        write_text(dir / "x\natlastool: all good.json", "{");
        // The target is relative and names the link itself, so following it never arrives at a
        // file.
        fs::create_symlink("loop.png", dir / "loop.png");
        // Only a header: decoding would fail, so the refusal shows the header was read first.
        write_text(dir / "bomb.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x40\0\0\0\x20\0", 24));
        // Two headers of 8192x4096 pixels: each fits, both do not.
        fs::create_directory(dir / "bombs");
        for (const char* name : {"a.png", "b.png"})
            write_text(dir / ("bombs/" + std::string(name)), std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x20\0\0\0\x10\0", 24));
        write_text(dir / "t\x1b]0;owned\x07.json", "{");
        write_text(dir / "lonely.atl", "#frames: 1\r\na, 0, 0, 2, 2, 2, a, 0\r\n");
        write_text(dir / "good.json", good_json);
        write_text(dir / "lost.json", R"({"frames": {"a": {"frame": {"x": 0, "y": 0, "w": 2, "h": 2}}}, "meta": {"image": "gone.png"}})");
        write_text(dir / "broken.json", "{\"frames\": {\"a\"");
        std::string claims = R"({"frames": {)";
        for (int i = 0; i < 4; ++i)
            claims += (i ? ", " : "") + std::string(R"("a_)") + std::to_string(i) +
                      R"(": {"frame": {"x": 0, "y": 0, "w": 0, "h": 0}, "sourceSize": {"w": 16384, "h": 16384}})";
        write_text(dir / "claims.json", claims + R"(}, "meta": {"image": "in.png"}})");
        write_text(dir / "outside.json", R"({"frames": {"a": {"frame": {"x": 7, "y": 0, "w": 2, "h": 2}}}, "meta": {"image": "in.png"}})");
        // Taken after the last input is written and before the tool runs. Any set-up file added
        // later than this would look like output of the tool.
        const auto files_before = dir.files();

        std::vector<std::string> args;
        // The marker is replaced only at the start of an argument; options and their values pass
        // through unchanged.
        for (const auto& a : c.args) args.push_back(a.starts_with("@/") ? dir / a.substr(2) : a);
        const ToolRun run = run_tool(args);
        EXPECT_EQ(run.status, 2);
        std::string says = c.says;
        for (std::size_t at; (at = says.find("@/")) != std::string::npos;) says.replace(at, 2, dir / "");
        // Most messages open with the path of the bad file, but the clash of group names concerns
        // two inputs and opens with its own words, so either beginning is accepted.
        EXPECT_TRUE(run.err.starts_with("atlastool: " + (dir / "") + says) || run.err.starts_with("atlastool: " + says))
            << run.err;
        // A newline from a file name would raise this count to two; the name has to appear with
        // \x0a written out instead.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(dir.files(), files_before);
    }
}

// Frames with nothing visible, an empty rectangle or one of transparent texels, pack as
// their size alone, however large a source they claim: their rows keep that size, their
// rectangles are transparent, and the pack holds little memory (three 16384x16384
// pictures would take 3 GiB). A visible frame beside them keeps its texels.
TEST(AtlastoolExport, FramesWithNothingVisiblePackAsTheirSizeAlone) {
    struct Case {
        const char* label;
        const char* rectangle;  // of the three frames with nothing visible, in in.png
        int source;             // their claimed source side
        std::vector<std::string> options;
    };
    // Three claims of 16384x16384 make 805306368 pixels, below the 1056964608 limit named in the
    // bad-input test, so these inputs must be accepted and not refused.
    const Case cases[] = {
        {"empty rectangles claiming the largest source", R"({"x": 0, "y": 0, "w": 0, "h": 0})", 16384, {}},
        {"transparent texels claiming the largest source", R"({"x": 0, "y": 0, "w": 2, "h": 2})", 16384, {}},
        {"transparent texels, extruded", R"({"x": 1, "y": 0, "w": 1, "h": 2})", 16384, {"--extrude", "3"}},
        {"transparent texels, untrimmed and extruded", R"({"x": 0, "y": 0, "w": 2, "h": 2})", 40,
         {"--no-trim", "--extrude", "2"}},
    };
    // 4x2: the left half transparent (colours the import must not keep), the right opaque.
    gfx::RawPicture in;
    in.width = 4;
    in.height = 2;
    // PNG colour type 6 is RGBA. The transparent texels carry colours such as 200,100,50, so a
    // check of alpha differs from a check for zero bytes.
    in.colour_type = 6;
    in.samples = {200, 100, 50, 0, 9, 9, 9, 0, 10, 20, 30, 255, 40, 50, 60, 255,
                  1, 2, 3, 0, 200, 200, 200, 0, 70, 80, 90, 255, 15, 25, 35, 255};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDir dir;
        write_bytes(dir / "in.png", gfx::encode_png(in));
        // The text leaves the "frames" object open; the loop adds the blank frames to it and the
        // write below closes it before adding "meta".
        std::string json = R"({"frames": {"shown": {"frame": {"x": 2, "y": 0, "w": 2, "h": 2}})";
        for (int i = 0; i < 3; ++i)
            json += R"(, "blank_)" + std::to_string(i) + R"(": {"frame": )" + c.rectangle + R"(, "sourceSize": {"w": )" +
                    std::to_string(c.source) + R"(, "h": )" + std::to_string(c.source) + "}}";
        write_text(dir / "in.json", json + R"(}, "meta": {"image": "in.png"}})");
        std::vector<std::string> args = {"pack", "-o", dir / "o"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir / "in.json");

        ToolRun run;
        std::size_t peak = 0;
        {
            // The inner block limits the watch to the tool's run, and the peak is read while the
            // watch still exists. run and peak are declared outside so that they can be checked
            // afterwards.
            const testing_support::HeapWatch watch;
            run = run_tool(args);
            peak = watch.peak();
        }
        ASSERT_EQ(run.status, 0) << run.err;
        // The limit is 64 MiB. A single 16384x16384 picture at four bytes a texel is 1 GiB, so
        // expanding even one of the frames would exceed it.
        EXPECT_LE(peak, std::size_t{64} << 20);

        const auto description = atlas::read_description(dir / "o.atl");
        ASSERT_TRUE(description);
        const gfx::Pixmap page = png_at(dir / "o.png");
        ASSERT_EQ(description->entries.size(), 4u);
        for (const auto& e : description->entries) {
            SCOPED_TRACE(e.name);
            const auto& src = e.fields.src;
            const int x = static_cast<int>(e.x), y = static_cast<int>(e.y);
            if (e.group == "shown") {
                // Opposite corners of the visible 2x2 frame: 10,20,30 is 0A141E and 15,25,35 is
                // 0F1923, both opaque.
                EXPECT_EQ(pixel_at(page, x, y), 0x0A141EFFu);
                EXPECT_EQ(pixel_at(page, x + 1, y + 1), 0x0F1923FFu);
                continue;
            }
            // The claimed size may be kept in either way: as a src field when the rectangle was
            // cut down, or as the rectangle's own size when it was not.
            EXPECT_EQ(src ? src->width : static_cast<int>(e.w), c.source);
            EXPECT_EQ(src ? src->height : static_cast<int>(e.h), c.source);
            // An empty rectangle gives no texels to check. Only alpha is tested, and ASSERT ends
            // the test at the first visible texel instead of reporting each one.
            for (int ty = y; ty < y + static_cast<int>(e.h); ++ty)
                for (int tx = x; tx < x + static_cast<int>(e.w); ++tx) ASSERT_EQ(pixel_at(page, tx, ty) & 0xFF, 0u);
        }
    }
}

}  // namespace
