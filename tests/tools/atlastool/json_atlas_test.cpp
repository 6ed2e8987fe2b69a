// The JSON atlas form: a hand-written atlas in another tool's style read into the model,
// the model written and read back unchanged, frames cut back into their original
// pictures and grouped by name, and hostile text refused in one line that says where.
#include "tool_fixture.h"

#include "tools/atlastool/json_atlas.h"
#include "tools/atlastool/tool_error.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <optional>

namespace {

using namespace atlastool_test;
using atlastool::JsonAtlas;
using atlastool::JsonFrame;
using atlastool::JsonRect;

// Written the way other packers write: keys in their own order, keys we do not know,
// frames named "walk/N.png", one frame without trim data, one font-like charWidth.
const char* const foreign = R"({
  "frames": {
    "walk/1.png": {"frame": {"x": 0, "y": 0, "w": 3, "h": 2}, "rotated": false, "trimmed": true,
                   "spriteSourceSize": {"x": 1, "y": 2, "w": 3, "h": 2}, "sourceSize": {"w": 5, "h": 6},
                   "pivot": {"x": 0.5, "y": 1.0}, "duration": 120, "tag": "unknown to us"},
    "walk/0.png": {"sourceSize": {"w": 4, "h": 4}, "frame": {"x": 3, "y": 0, "w": 4, "h": 4},
                   "spriteSourceSize": {"x": 0, "y": 0}, "nineSlice": {"left": 1, "top": 1, "right": 2, "bottom": 0}},
    "button": {"frame": {"x": 0, "y": 4, "w": 2, "h": 2}, "charWidth": 7, "extra": [1, {"deep": null}]}
  },
  "meta": {"app": "another packer", "version": "9", "image": "sheet.png", "size": {"w": 8, "h": 6},
           "format": "RGBA8888", "scale": "1"}
})";

TEST(JsonAtlas, ReadsAnotherPackersAtlasIntoTheModel) {
    const JsonAtlas atlas = atlastool::read_json_atlas(foreign, "in.json");
    EXPECT_EQ(atlas.image, "sheet.png");
    EXPECT_EQ(atlas.width, 8);
    EXPECT_EQ(atlas.height, 6);
    EXPECT_FALSE(atlas.array_form);
    ASSERT_EQ(atlas.frames.size(), 3u);

    const JsonFrame& w1 = atlas.frames[0];  // the order of the file
    EXPECT_EQ(w1.name, "walk/1.png");
    EXPECT_EQ(w1.frame, (JsonRect{0, 0, 3, 2}));
    // The x and y of spriteSourceSize become the offset, the place of the kept pixels inside the
    // original 5 x 6 picture. The frame rectangle says where the same 3 x 2 pixels stand in the
    // atlas.
    EXPECT_EQ(w1.offset_x, 1);
    EXPECT_EQ(w1.offset_y, 2);
    EXPECT_EQ(w1.source_width, 5);
    EXPECT_EQ(w1.source_height, 6);
    EXPECT_TRUE(w1.trimmed());
    ASSERT_TRUE(w1.pivot);  // fractions of 5 x 6 become pixels
    EXPECT_FLOAT_EQ(w1.pivot->x, 2.5f);
    EXPECT_FLOAT_EQ(w1.pivot->y, 6.0f);
    EXPECT_EQ(w1.ms, 120);
    EXPECT_FALSE(w1.nine);

    const JsonFrame& w0 = atlas.frames[1];
    // This frame's text has no "trimmed" key. Its 4 x 4 pixels at 0,0 fill the 4 x 4 sourceSize,
    // so nothing was cut away.
    EXPECT_FALSE(w0.trimmed());
    EXPECT_FALSE(w0.pivot);
    ASSERT_TRUE(w0.nine);
    EXPECT_EQ(*w0.nine, (atlas::format::Insets{1, 1, 2, 0}));

    const JsonFrame& button = atlas.frames[2];  // no sourceSize: the frame is the whole picture
    EXPECT_EQ(button.source_width, 2);
    EXPECT_EQ(button.source_height, 2);
    // The advance is kept as given, although the picture is only 2 pixels wide; the two are
    // separate values.
    EXPECT_EQ(button.char_width, 7);

    // What rides into the description: src only for the trimmed frame.
    const auto fields = atlastool::frame_fields(w1);
    // Source holds the offset and then the size of the original picture: 1,2 within 5 x 6.
    ASSERT_TRUE(fields.src);
    EXPECT_EQ(*fields.src, (atlas::format::Source{1, 2, 5, 6}));
    EXPECT_FALSE(atlastool::frame_fields(w0).src);
}

TEST(JsonAtlas, WhatIsWrittenReadsBackTheSameInBothForms) {
    JsonAtlas atlas = atlastool::read_json_atlas(foreign, "in.json");
    // Values that do not survive a careless conversion: a pivot that is no simple
    // fraction of its picture, one outside the picture, a charWidth equal to the width.
    atlas.frames[0].pivot = atlas::format::Pivot{1.1f, -5.75f};
    // The model holds pivots in pixels and the file holds them as fractions of the original
    // picture. In this 4 x 4 frame 7.9 becomes 1.975, just inside the reader's upper limit of 2.0,
    // and in the 5 x 6 frame above -5.75 becomes about -0.958, just inside the lower limit of
    // -1.0. Test values beyond those limits could not be read back.
    atlas.frames[1].pivot = atlas::format::Pivot{7.9f, 0.3f};
    atlas.frames[2].char_width = 2;
    for (const bool array_form : {false, true}) {
        SCOPED_TRACE(array_form ? "array form" : "hash form");
        atlas.array_form = array_form;
        const std::string text = atlastool::write_json_atlas(atlas);
        JsonAtlas back = atlastool::read_json_atlas(text, "out.json");
        EXPECT_EQ(back.frames.size(), atlas.frames.size());
        // A charWidth equal to the picture's width is left out: the reader's default.
        EXPECT_FALSE(back.frames[2].char_width);
        // The value is put back so that the whole models can be compared; otherwise this one
        // expected difference would hide any other.
        back.frames[2].char_width = 2;
        EXPECT_EQ(back, atlas) << text;
        // The search is for plain text, so the single space after the colon counts: a writer with
        // other spacing fails here even if its JSON means the same.
        EXPECT_NE(text.find(R"("rotated": false)"), std::string::npos);
        EXPECT_NE(text.find(R"("trimmed": true)"), std::string::npos);
    }
}

TEST(JsonAtlas, FrameNamesGiveGroupsAndNumbers) {
    struct Case {
        const char* name;
        const char* group;
        const char* number;
    };
    // A .png ending is dropped first, in either case, unless nothing would be left. Then the last
    // _ or / splits the name, but only if digits alone follow it and something stands before it:
    // a/b_7/3 is number 3 of a/b_7, while walk_1a and _5 stay whole. The number is kept as text,
    // so 007 keeps its zeros. An ending such as .json is not dropped, which leaves x_1.json
    // without a number.
    const Case cases[] = {
        {"walk_0", "walk", "0"},
        {"walk_12", "walk", "12"},
        {"walk/3.png", "walk", "3"},
        {"walk/007.PNG", "walk", "007"},
        {"hero/walk_3.png", "hero/walk", "3"},
        {"a/b_7/3", "a/b_7", "3"},
        {"mother.helmet_4", "mother.helmet", "4"},
        {"walk", "walk", ""},
        {"walk.png", "walk", ""},
        {"walk_", "walk_", ""},
        {"walk_x1", "walk_x1", ""},
        {"walk_1a", "walk_1a", ""},
        {"_5", "_5", ""},
        {"/5", "/5", ""},
        {"42", "42", ""},
        {".png", ".png", ""},
        {"x_1.json", "x_1.json", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto key = atlastool::frame_key(c.name);
        EXPECT_EQ(key.group, c.group);
        EXPECT_EQ(key.number, c.number);
    }
}

// An 8 x 6 atlas picture whose every texel is different and visible, except (7, 5).
gfx::Pixmap atlas_picture() {
    gfx::Pixmap p;
    p.width = 8;
    p.height = 6;
    p.has_alpha = true;
    // Red tells the column and green the row, so texel (3, 2) is 13, 22, 99 and a wrong offset
    // shows up as a wrong colour. The rows are appended from the top, which puts texel (x, y) at
    // byte (y * 8 + x) * 4.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(10 + x), static_cast<std::uint8_t>(20 + y), 99,
                                         static_cast<std::uint8_t>(x == 7 && y == 5 ? 0 : 255)});
    return p;
}

TEST(JsonAtlas, FramesComeBackAsTheirOriginalPicturesInGroups) {
    const JsonAtlas atlas = atlastool::read_json_atlas(foreign, "in.json");
    const gfx::Pixmap image = atlas_picture();
    // The last argument limits the pixels of all restored pictures together. Here they have 30 +
    // 16 + 4 = 50, well below 1000.
    const auto groups = atlastool::import_json_frames(atlas, image, "in.json", 1000);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "walk");
    EXPECT_EQ(groups[1].name, "button");
    ASSERT_EQ(groups[0].frames.size(), 2u);
    // Frames in the order of their numbers, not of the file.
    EXPECT_EQ(groups[0].frames[0].from->name, "walk/0.png");
    EXPECT_EQ(groups[0].frames[1].from->name, "walk/1.png");
    EXPECT_EQ(groups[1].frames[0].char_width, 7);
    // walk/0.png gives no charWidth, so the import fills in the width of its original picture.
    EXPECT_EQ(groups[0].frames[0].char_width, 4);

    // The trimmed frame: 3 x 2 texels from (0, 0) of the atlas stand at (1, 2) of a
    // transparent 5 x 6 picture.
    const gfx::Pixmap& trimmed = groups[0].frames[1].picture;
    ASSERT_EQ(trimmed.width, 5);
    ASSERT_EQ(trimmed.height, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 5; ++x) {
            // A 3 x 2 rectangle at (1, 2) covers columns 1 to 3 and rows 2 to 3. Taking the offset
            // away gives the atlas texel, so (3, 3) comes from (2, 1); nothing is added because
            // the frame starts at the atlas corner. Outside the rectangle all four channels must
            // be zero.
            const bool inside = x >= 1 && x < 4 && y >= 2 && y < 4;
            EXPECT_EQ(pixel_at(trimmed, x, y), inside ? pixel_at(image, x - 1, y - 2) : 0u) << x << "," << y;
        }
    }
    // A texel of alpha 0 in the atlas comes back transparent black, whatever colour the
    // packer bled into it.
    const JsonAtlas corner = atlastool::read_json_atlas(
        R"({"frames": {"c": {"frame": {"x": 6, "y": 4, "w": 2, "h": 2}}}, "meta": {"image": "a.png"}})", "c.json");
    const auto cut = atlastool::import_json_frames(corner, image, "c.json", 1000);
    EXPECT_EQ(pixel_at(cut[0].frames[0].picture, 0, 0), pixel_at(image, 6, 4));
    // Pixel (1, 1) of this cut is atlas texel (7, 5), which holds the colour 17, 25, 99 under its
    // alpha of 0. The colour has to be cleared too.
    EXPECT_EQ(pixel_at(cut[0].frames[0].picture, 1, 1), 0u);
}

// Every refusal: a ToolError of one printable line that starts with the file and names
// the place in the JSON.
void expect_refusal(const std::function<void()>& run, const std::string& file, const std::string& says) {
    // Only a ToolError counts as a refusal. Any other exception leaves this function uncaught, and
    // GoogleTest then reports it as a failure of the running test.
    try {
        run();
        ADD_FAILURE() << "accepted";
    } catch (const atlastool::ToolError& error) {
        const std::string message = error.what();
        EXPECT_TRUE(message.starts_with(file + ": ")) << message;
        EXPECT_NE(message.find(says), std::string::npos) << message;
        // The cast matters where char is signed: the bytes of a UTF-8 character beyond ASCII would
        // be negative there and would pass for control characters.
        EXPECT_TRUE(std::none_of(message.begin(), message.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }))
            << message;
    }
}

// A frame "a" with `members` inside it, in a valid atlas of "a.png".
std::string one_frame(const std::string& members) {
    // The members go straight between the braces of "a", so they must be valid JSON members joined
    // by commas. Most cases start from the constant below, a sound 4 x 4 rectangle, and append the
    // one member that is wrong.
    return R"({"frames": {"a": {)" + members + R"(}}, "meta": {"image": "a.png"}})";
}
const std::string frame = R"("frame": {"x": 0, "y": 0, "w": 4, "h": 4})";

TEST(JsonAtlas, HostileTextIsRefusedSayingWhere) {
    struct Case {
        const char* label;
        std::string text;
        // Part of the expected message, not all of it. A case that needs to pin the start of the
        // message repeats the file name here.
        std::string says;
    };
    // Several texts are wrong in two ways and so fix the order of the checks. A frame {} lacks its
    // rectangle, yet the complaint is about meta or about a key given twice, so both are looked at
    // before the frames. Some limits depend on other values: a left inset of 3 in a picture 4 wide
    // leaves 0 to 1 for the right one. The text cut short has 17 characters, hence column 18.
    // 18446744073709551615 is the largest unsigned 64-bit number and would turn into -1 in a
    // signed one.
    const Case cases[] = {
        {"empty", "", "in.json: not valid JSON: "},
        {"cut short", R"({"frames": {"a": )", "not valid JSON: parse error at line 1, column 18"},
        {"control byte in a string", "{\"frames\": \"a\x01\"}", "not valid JSON"},
        {"nested deep", std::string(200, '[') + std::string(200, ']'), "nested more than 32 levels deep"},
        {"not an object", "[1, 2]", "(top level): must be an object"},
        {"no frames", R"({"meta": {"image": "a.png"}})", "frames: missing"},
        {"frames a number", R"({"frames": 3, "meta": {"image": "a.png"}})", "frames: must be an object, not 3"},
        {"frames empty", R"({"frames": {}, "meta": {"image": "a.png"}})", "frames: holds no frames"},
        {"no meta", R"({"frames": {"a": {}}})", "meta: missing"},
        {"no image", R"({"frames": {"a": {}}, "meta": {}})", "meta.image: missing"},
        {"image a number", R"({"frames": {"a": {}}, "meta": {"image": 5}})", "meta.image: must be a file name"},
        {"image absolute", R"({"frames": {"a": {}}, "meta": {"image": "/etc/a.png"}})", "an absolute path"},
        {"image above the folder", R"({"frames": {"a": {}}, "meta": {"image": "../a.png"}})", "\"..\" segment"},
        {"size zero", R"({"frames": {"a": {}}, "meta": {"image": "a.png", "size": {"w": 0, "h": 4}}})",
         "meta.size.w: must be a whole number from 1 to 16384, not 0"},
        {"frame a number", R"({"frames": {"a": 3}, "meta": {"image": "a.png"}})", R"(frames["a"]: must be an object, not 3)"},
        {"no rectangle", one_frame(R"("rotated": false)"), R"(frames["a"].frame: missing)"},
        {"negative width", one_frame(R"("frame": {"x": 0, "y": 0, "w": -3, "h": 4})"),
         R"(frames["a"].frame.w: must be a whole number from 0 to 16384, not -3)"},
        {"fraction", one_frame(R"("frame": {"x": 1.5, "y": 0, "w": 3, "h": 4})"), R"(frames["a"].frame.x: must be a whole)"},
        {"text for a number", one_frame(R"("frame": {"x": "1", "y": 0, "w": 3, "h": 4})"), R"(.frame.x: must be a whole number from 0 to 16384, not "1")"},
        {"huge", one_frame(R"("frame": {"x": 1e300, "y": 0, "w": 3, "h": 4})"), ".frame.x: must be a whole"},
        {"beyond 64 bits", one_frame(R"("frame": {"x": 18446744073709551615, "y": 0, "w": 3, "h": 4})"),
         ".frame.x: must be a whole"},
        {"a missing side", one_frame(R"("frame": {"x": 0, "y": 0, "w": 3})"), R"(frames["a"].frame.h: missing)"},
        {"rotated", one_frame(frame + R"(, "rotated": true)"), R"(frames["a"].rotated: rotated frames are not read)"},
        {"rotated as text", one_frame(frame + R"(, "rotated": "no")"), ".rotated: must be true or false"},
        {"empty frame without its picture", one_frame(R"("frame": {"x": 0, "y": 0, "w": 0, "h": 4})"),
         ".sourceSize: missing; a frame without pixels"},
        {"source smaller than the frame", one_frame(frame + R"(, "sourceSize": {"w": 3, "h": 9})"),
         ".sourceSize: the frame's 4x4 pixels do not fit in the 3x9 sourceSize"},
        {"offset beyond the source",
         one_frame(frame + R"(, "spriteSourceSize": {"x": 2, "y": 0}, "sourceSize": {"w": 5, "h": 4})"),
         ".spriteSourceSize: the frame's 4x4 pixels at 2,0 do not fit in the 5x4 sourceSize"},
        {"placed at another size",
         one_frame(frame + R"(, "spriteSourceSize": {"x": 0, "y": 0, "w": 5, "h": 4}, "sourceSize": {"w": 5, "h": 4})"),
         ".spriteSourceSize.w: must be a whole number from 4 to 4, not 5"},
        {"pivot far outside", one_frame(frame + R"(, "pivot": {"x": 2.5, "y": 0})"),
         R"(frames["a"].pivot.x: must be a number from -1.0 to 2.0, not 2.5)"},
        {"pivot as text", one_frame(frame + R"(, "pivot": {"x": 0, "y": "1"})"), ".pivot.y: must be a number"},
        {"no frame time", one_frame(frame + R"(, "duration": 0)"), ".duration: must be a whole number from 1 to 3600000"},
        {"insets wider than the picture", one_frame(frame + R"(, "nineSlice": {"left": 3, "top": 0, "right": 2, "bottom": 0})"),
         ".nineSlice.right: must be a whole number from 0 to 1, not 2"},
        {"negative advance", one_frame(frame + R"(, "charWidth": -1)"), ".charWidth: must be a whole number from 0"},
        {"control character in a name", R"({"frames": {"a\u0001\nb": 3}, "meta": {"image": "a.png"}})",
         R"(frames["a\u0001\nb"]: must be an object)"},
        {"array without names", R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 1, "h": 1}}], "meta": {"image": "a.png"}})",
         "frames[0].filename: missing"},
        {"a frame name twice", R"({"frames": {"a": {}, "b": {}, "a": {}}, "meta": {"image": "a.png"}})",
         R"(in.json: "frames": the key "a" is given twice in one object)"},
        {"a key twice in a frame", one_frame(frame + R"(, "duration": 5, "duration": 7)"),
         R"("frames"."a": the key "duration" is given twice)"},
        {"a top-level key twice", R"({"frames": {"a": {}}, "frames": {}, "meta": {"image": "a.png"}})",
         R"(in.json: the key "frames" is given twice)"},
        {"array with a name twice",
         R"({"frames": [{"filename": "x", "frame": {"x": 0, "y": 0, "w": 1, "h": 1}},
                        {"filename": "x", "frame": {"x": 0, "y": 0, "w": 1, "h": 1}}], "meta": {"image": "a.png"}})",
         R"(frames[1].filename: "x" names frames[0] too)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        expect_refusal([&] { atlastool::read_json_atlas(c.text, "in.json"); }, "in.json", c.says);
    }
}

TEST(JsonAtlas, ImportRefusesWhatThePictureOrTheNamesContradict) {
    const gfx::Pixmap image = atlas_picture();  // 8 x 6
    struct Case {
        const char* label;
        std::string text;
        // Set to 1000 where the limit plays no part. The last case sets 80: frame a has 2 * 2 = 4
        // pixels and b has 9 * 9 = 81 in its original size, which makes 85.
        std::int64_t max_pixels;
        std::string says;
    };
    const auto frames = [](const std::string& members) {
        return R"({"frames": {)" + members + R"(}, "meta": {"image": "a.png"}})";
    };
    const std::string r = R"({"frame": {"x": 0, "y": 0, "w": 2, "h": 2}})";
    // These texts are sound by themselves; the trouble shows against the 8 x 6 picture or once the
    // names are split. A rectangle at x 6 with width 3 ends at 9, one past the picture. Numbers
    // compare by value and both separators mean the same, so w_1 and w/01.png are one frame. A
    // name without a number counts as frame 0, which is why w collides with w_0.
    const Case cases[] = {
        {"frame outside the picture", frames(R"("a": {"frame": {"x": 6, "y": 0, "w": 3, "h": 2}})"), 1000,
         R"(frames["a"].frame: the 3x2 rectangle at 6,0 is not inside the 8x6 picture a.png)"},
        {"another size in meta",
         R"({"frames": {"a": )" + r + R"(}, "meta": {"image": "a.png", "size": {"w": 16, "h": 6}}})", 1000,
         "meta.size: says 16x6, but a.png is 8x6"},
        {"one number twice", frames(R"("w_1": )" + r + R"(, "w/01.png": )" + r), 1000,
         R"(frames["w/01.png"]: is frame 1 of group "w", as frames["w_1"] is)"},
        {"a lone name and frame 0 of its group", frames(R"("w": )" + r + R"(, "w_0": )" + r), 1000,
         R"(frames["w_0"]: is frame 0 of group "w", as frames["w"] is)"},
        {"a group name the description cannot hold", frames(R"("#w_0": )" + r), 1000,
         R"(frames["#w_0"]: the group name "#w" )"},
        {"a group name with a separator", frames(R"("a, b": )" + r), 1000, R"(frames["a, b"]: the group name)"},
        {"pictures larger than the atlas",
         frames(R"("a": )" + r + R"(, "b": {"frame": {"x": 0, "y": 0, "w": 2, "h": 2}, "sourceSize": {"w": 9, "h": 9}})"),
         80, R"(frames["b"]: the pictures up to this frame have 85 pixels, more than the atlas can hold (80))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Reading stays outside expect_refusal, so a text that the reader already turns down fails
        // the test instead of passing for a refusal by the import.
        const JsonAtlas atlas = atlastool::read_json_atlas(c.text, "in.json");
        expect_refusal([&] { atlastool::import_json_frames(atlas, image, "in.json", c.max_pixels); }, "in.json", c.says);
    }
}

// Reading is n log n in the keys however they are spread: an atlas eight times as large
// (frames, or keys of an object the reader ignores) costs about eight times the CPU,
// where a search through every earlier key would cost sixty-four. The best of three
// runs is compared, each thousands of keys, so that noise of a shared machine stays small.
TEST(JsonAtlas, ReadingTimeGrowsWithTheText) {
    // std::clock counts the processor time of this process, so time spent waiting for other
    // programs is left out. The smallest of the runs is kept, as interference only adds time, and
    // the start value of 1e300 gives way to the first run.
    const auto cpu_ms = [](const std::string& text) {
        double best = 1e300;
        for (int run = 0; run < 3; ++run) {
            const std::clock_t start = std::clock();
            const auto atlas = atlastool::read_json_atlas(text, "in.json");
            EXPECT_FALSE(atlas.frames.empty());
            best = std::min(best, 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
        }
        return best;
    };
    // Builds n frames named f0, f1 and so on, with a comma before each one but the first. The
    // names all differ, so the check for repeated keys has to go through the whole text without
    // ending early.
    const auto frames_text = [](int n) {
        std::string t = R"({"frames": {)";
        for (int i = 0; i < n; ++i)
            t += (i ? "," : "") + std::string("\"f") + std::to_string(i) +
                 R"(": {"frame": {"x": 0, "y": 0, "w": 1, "h": 1}})";
        return t + R"(}, "meta": {"image": "a.png"}})";
    };
    // Here the one frame stays the same and the object "x" grows, so the cost measured is that of
    // keys which never reach the model.
    const auto ignored_text = [](int n) {
        std::string t = R"({"frames": {"a": {"frame": {"x": 0, "y": 0, "w": 1, "h": 1}}}, "meta": {"image": "a.png"}, "x": {)";
        for (int i = 0; i < n; ++i) t += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\": 0";
        return t + "}}";
    };
    struct Case {
        const char* label;
        // A plain function pointer lets both builders share one field. The unary plus below
        // converts the lambdas to it, which works only while they capture nothing.
        std::string (*text)(int);
        int n;
    };
    for (const Case& c : {Case{"frames", +frames_text, 8000}, Case{"ignored keys", +ignored_text, 40000}}) {
        SCOPED_TRACE(c.label);
        const double small = cpu_ms(c.text(c.n));
        // The bound lies wide between the two: on a loaded machine, caches and page
        // faults alone have cost twice the linear figure.
        const double large = cpu_ms(c.text(8 * c.n));
        // 24 lies between the factor of 8 for linear growth and 64 for quadratic growth. If the
        // small text takes less than a millisecond, 1.0 stands in for it, so the bound never drops
        // below 24 ms, where the coarse steps of the clock would decide the result.
        EXPECT_LT(large, 24 * std::max(small, 1.0)) << small << " ms for " << c.n << ", " << large << " ms for 8x";
    }
}

}  // namespace
