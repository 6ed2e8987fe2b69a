// Inputs of `atlastool pack`: which files, how to cut them, what to call them.
//
// An input argument reads  PATH[:WxH][=NAME]
//   PATH   a PNG file; or a folder, walked and grouped as inputs.h says, with the
//          pivots, frame times and nine-slice insets of each folder's side file
//          atlas.json (frame_fields.h); or an atlas in the JSON hash form (".json",
//          json_atlas.h) with its PNG, which gives back its original pictures as
//          groups named by its frame names;
//   :WxH   cut each picture into cells of W by H pixels, left to right, then top to
//          bottom; the cells become consecutive frames. Without it a whole picture is
//          one frame. W and H must divide the picture's width and height;
//   =NAME  the group's name. Inputs that give the same NAME make one group, their
//          frames in the order of the inputs, so "walk/=walk" and "walk_0.png=walk
//          walk_1.png=walk" both make one animation. Without a name a file is a
//          group of its own named by its stem ("art/ships.png" gives "ships"); two
//          groups without =NAME, or one of them and a named group, may not share a
//          name.
// The name is cut at the last "=", then the cell size at a final ":<digits>x<digits>",
// so a path that contains "=" itself needs an explicit "=NAME" after it.
#pragma once

#include "tools/atlastool/packer.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace atlastool {

struct SheetInput {
    std::string path{};
    int cell_width = 0;  // 0: the whole picture is one frame
    int cell_height = 0;
    std::string name{};  // empty: the file's stem
};

// Splits an input argument. Throws ToolError on an empty path, a zero cell size or an
// empty name after "=".
SheetInput parse_sheet_input(std::string_view argument);

// The file name of `path` without directories and extension.
std::string file_stem(std::string_view path);

// What makes `name` unusable as a group or entry name in a description, or nothing
// when it is fine. A row is cut at every ", ", a line that starts with "#" is a
// comment, blanks around a name are kept as part of it and line breaks end the row, so
// a name must not be empty, contain ", " or a control character, start with "#", or
// start or end with a blank.
std::optional<std::string> name_problem(std::string_view name);

// The most frames one input may be cut into; a 1x1 cell size on a large picture would
// otherwise make millions of entries.
inline constexpr int max_frames_per_sheet = 65536;

// Loads and cuts one PNG file into a group. Pictures without alpha get black made
// transparent, the rule the library's image loader applies. Throws ToolError naming
// the file when it is missing, a folder, unreadable, not a PNG, the cell size does not
// divide the picture, the cells are too many or the name is unusable.
// A picture whose header claims more than `max_pixels` is refused before it is decoded.
Group load_sheet(const SheetInput& input, std::int64_t max_pixels = std::numeric_limits<std::int64_t>::max());

// True when `a` comes before `b` in natural order: runs of digits compare as numbers
// (leading zeros ignored, then the shorter run first), everything else byte by byte.
bool natural_less(std::string_view a, std::string_view b);

}  // namespace atlastool
