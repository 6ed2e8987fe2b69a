// Inputs of `atlastool pack`: which file, how to cut it, what to call it.
//
// An input argument reads  PATH[:WxH][=NAME]
//   PATH   a PNG file;
//   :WxH   cut the picture into cells of W by H pixels, left to right, then top to
//          bottom; the cells become frames 0, 1, 2, ... Without it the whole picture
//          is one frame. W and H must divide the picture's width and height;
//   =NAME  the group's name; without it, the file name without directory and
//          extension ("art/ships.png" gives "ships").
// The name is cut at the last "=", then the cell size at a final ":<digits>x<digits>",
// so a path that contains "=" itself needs an explicit "=NAME" after it.
#pragma once

#include "tools/atlastool/packer.h"

#include <optional>
#include <string>
#include <string_view>

namespace atlastool {

struct SheetInput {
    std::string path;
    int cell_width = 0;  // 0: the whole picture is one frame
    int cell_height = 0;
    std::string name;  // empty: the file's stem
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

// Loads and cuts one input into a group. Pictures without alpha get black made
// transparent, the rule the library's image loader applies. Throws ToolError naming
// the file when it cannot be read, is not a PNG, the cell size does not divide the
// picture, the cells are too many or the name is unusable.
Group load_sheet(const SheetInput& input);

}  // namespace atlastool
