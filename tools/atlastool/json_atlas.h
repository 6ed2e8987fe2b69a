// Atlases in the JSON form that web engines and many packers read and write (the
// "hash" form, frames by name, and the "array" form):
// `atlastool export --format json` writes it, `atlastool pack` takes it (with its PNG)
// as an input to convert.
//
// THE FORM (as write_json_atlas writes it; keys in this order)
//   {"frames": {
//      "walk_0": {"frame": {"x": 0, "y": 0, "w": 12, "h": 20},
//                 "rotated": false, "trimmed": true,
//                 "spriteSourceSize": {"x": 2, "y": 4, "w": 12, "h": 20},
//                 "sourceSize": {"w": 16, "h": 24},
//                 "pivot": {"x": 0.5, "y": 1},
//                 "duration": 100,
//                 "nineSlice": {"left": 2, "top": 2, "right": 2, "bottom": 2},
//                 "charWidth": 9},
//      ...},
//    "meta": {"image": "sprites.png", "size": {"w": 256, "h": 128}, "format": "RGBA8888", "scale": "1"}}
//   The array form, "frames": [{"filename": "walk_0", "frame": ...}, ...], is the same
//   with each frame's name inside it; both are written and read.
//   - frame: the rectangle in the atlas picture; spriteSourceSize: where those pixels
//     stood in the original picture of sourceSize (trimmed: the two differ in size);
//   - pivot: a fraction of sourceSize (0.5, 0.5 is the centre); the description's pivot
//     field is in pixels of the original, so it is multiplied out on the way in and
//     divided on the way out. Absent when the entry has none;
//   - our own keys, which other readers ignore: "duration" the frame time in ms (the
//     key animation exporters use), "nineSlice" the nine-slice insets in pixels of the
//     original, "charWidth" the glyph advance, written only when it differs from the
//     picture's width (font atlases).
//
// READING (read_json_atlas) takes any form that follows these rules and ignores every
// key it does not know, at any level. "rotated": true is refused (the pixels would have
// to be turned back; no such atlas is read). "trimmed", meta.format and meta.scale are
// not needed and are ignored. Without spriteSourceSize and sourceSize the frame is the
// whole picture. Every refusal is a ToolError of one line: "FILE: JSON-PATH: what",
// e.g. `art/hero.json: frames["walk_0"].frame.w: must be a whole number from 0 to
// 16384, not -3`. Nothing the text says can make the reader allocate without bound:
// the text is at most max_json_bytes, nests at most max_json_depth deep and holds at
// most max_json_values values (bounded_json.h, which also refuses a key given twice in
// one object and keeps reading in n log n time however many keys an object has); at most max_json_frames frames; every side within
// gfx::max_png_side.
//
// GROUPS (frame_key): the packer names a group's entries GROUP_0, GROUP_1, ... and
// other tools write names like "walk/0.png". On the way in a name, after dropping a
// final ".png" (any case), reads as
//   GROUP/N  or  GROUP_N   (N digits): frame N of group GROUP;
//   anything else          : a group of one frame, named by the whole name.
// A group's frames are taken in the order of their numbers and numbered from 0 again
// ("walk_1", "walk_2" become walk_0, walk_1); groups come in the order of their first
// frame in the file. Two frames with one number in one group ("walk_1" and "walk_01")
// are refused, as is a group name the description cannot hold (name_problem, sheet.h).
#pragma once

#include "tools/atlastool/bounded_json.h"
#include "tools/atlastool/packer.h"
#include "tools/atlastool/sheet.h"

#include "atlimage/atl_fields.h"
#include "atlimage/platform/png_loader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace atlastool {

inline constexpr int max_json_frames = 65536;

struct JsonRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const JsonRect&) const = default;
};

// One frame, with the pivot already in pixels of the original picture.
struct JsonFrame {
    std::string name;
    JsonRect frame;        // in the atlas picture
    int offset_x = 0;      // spriteSourceSize.x, y: where frame's pixels stood in the original
    int offset_y = 0;
    int source_width = 0;  // sourceSize
    int source_height = 0;
    std::optional<atlas::format::Pivot> pivot;
    std::optional<std::int32_t> ms;
    std::optional<atlas::format::Insets> nine;
    std::optional<int> char_width;

    bool trimmed() const { return frame.w != source_width || frame.h != source_height; }
    bool operator==(const JsonFrame&) const = default;
};

struct JsonAtlas {
    std::vector<JsonFrame> frames;  // in the order of the file
    std::string image;              // meta.image, relative to the JSON file's folder
    std::optional<int> width, height;  // meta.size; always written
    bool array_form = false;        // "frames" an array of frames named by "filename"
    bool operator==(const JsonAtlas&) const = default;
};

// The text of `atlas`, frames in their order; the meta size is written when set.
// Throws ToolError when two frames' names would be written as one key (the hash form
// writes bytes that are not UTF-8 as U+FFFD, so "a\xfe" and "a\xff" would meet).
std::string write_json_atlas(const JsonAtlas& atlas);
// `name` as the hash form writes it as a key: two names that give the same text here
// cannot both be frames of one exported atlas.
std::string json_key_as_written(std::string_view name);

// Reads `text` (the contents of `file`, named in messages) by the rules above. Checks
// what the text alone can say: every rectangle inside its own picture, offsets, pivot,
// duration and insets in bounds (as atl_fields.h bounds them), unique names, meta.image
// a relative path inside the file's folder (page_path_problem, atl_pages.h). Throws
// ToolError.
JsonAtlas read_json_atlas(std::string_view text, const std::string& file);

// The group and frame number a frame name stands for (see GROUPS above); `number` is
// the digits as written, empty for a group of one frame.
struct FrameKey {
    std::string group;
    std::string number;
};
FrameKey frame_key(std::string_view name);

// The description fields a frame carries into the packer: src when trimmed, pivot,
// frame time, insets.
atlas::format::Fields frame_fields(const JsonFrame& frame);

// One imported picture: the frame's pixels placed back into a transparent picture of
// its source size, and what rides with it. A frame with nothing visible gives a blank
// picture (page_drawing.h): its size alone.
struct ImportedFrame {
    const JsonFrame* from = nullptr;
    gfx::Pixmap picture;
    int char_width = 0;  // charWidth, or the picture's width
};
struct ImportedGroup {
    std::string name;
    std::vector<ImportedFrame> frames;  // numbered from 0 in this order
};

// Cuts every frame of `atlas` out of `image` (its meta.image, decoded) into groups.
// Throws ToolError naming `file` and the frame: a frame outside the picture, a meta.size
// other than the picture's, clashing frame numbers, an unusable group name, or original
// pictures that add up to more than `max_pixels`. `atlas` must outlive the result.
std::vector<ImportedGroup> import_json_frames(const JsonAtlas& atlas, const gfx::Pixmap& image,
                                              const std::string& file, std::int64_t max_pixels);

// True when `path` ends in ".json" (any case): pack reads it as a JSON atlas.
bool is_json_atlas(std::string_view path);

// Pack's input: the JSON atlas at input.path and its meta.image (beside it), as groups
// of the original pictures. A picture without alpha gets black made transparent, as
// every input of pack does. Throws ToolError naming the file (and the frame) for
// anything read_json_atlas or import_json_frames refuses, a missing or broken PNG, and
// a cell size or =NAME given with the input (the names in the file make the groups).
std::vector<Group> load_json_atlas(const SheetInput& input, std::int64_t max_pixels);

}  // namespace atlastool
