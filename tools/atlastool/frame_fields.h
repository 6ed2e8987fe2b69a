// Pivots, frame times and nine-slice insets of `atlastool pack`: from the command line
// and from a side file beside the pictures. They end up in Frame::fields (packer.h) and
// so in the rows' pivot=, ms= and nine= fields (atlimage/atl_fields.h);
// field_precedence.h decides which value a frame gets.
//
// COMMAND LINE (repeatable; each names one group, or every group without GROUP=)
//   --pivot GROUP=X,Y      the pivot in pixels of the whole picture (reals allowed);
//   --pivot X,Y            for every group, as fractions of each picture's size: 0.5,1 is
//                          the middle of the bottom edge. Pictures of different sizes
//                          share no pixel position, so the form without a group is always
//                          a fraction and the form with one always pixels;
//   --ms [GROUP=]N         frame time in milliseconds, 1 to 3600000;
//   --nine [GROUP=]L,T,R,B nine-slice insets in pixels of the whole picture.
// Repeating an option for the same group keeps the last value.
//
// SIDE FILE: "atlas.json" in an input folder applies to the pictures of that folder:
//   {
//     "pivot": [16, 30],             pixels, every picture of the folder
//     "pivot_fraction": [0.5, 1],    or fractions of each picture's size (not both)
//     "ms": 100,
//     "nine": [4, 4, 4, 4],
//     "groups": {                    per group, by its name within the folder (the
//       "walk": {"ms": 80}           part after the last "/"): the same four keys
//     },
//     "frames": {                    per picture file, the same four keys again
//       "walk_3.png": {"ms": 250}
//     }
//   }
// Keys are exactly these; anything else, a wrong type, or a file or group the folder
// does not hold is refused. A picture cut into cells (:WxH) gives all its frames the
// file's values.
#pragma once

#include "tools/atlastool/packer.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace atlastool {

inline constexpr std::string_view side_file_name = "atlas.json";

struct PivotValue {
    bool fraction = false;  // of the picture's size; else pixels
    // Kept as read, in double: a fraction times a size is rounded to a float once, so
    // 0.6 of 108 pixels is written 64.8, not 64.799995.
    double x = 0, y = 0;
    bool operator==(const PivotValue&) const = default;
};

// Values from the command line, by group name ("" for every group).
struct FieldOptions {
    std::map<std::string, PivotValue> pivot;
    std::map<std::string, std::int32_t> ms;
    std::map<std::string, atlas::format::Insets> nine;
    bool operator==(const FieldOptions&) const = default;
};

// Readers of --pivot, --ms and --nine; they throw ToolError naming `option` and the value.
void read_pivot_option(FieldOptions& fields, std::string_view option, const std::string& value);
void read_ms_option(FieldOptions& fields, std::string_view option, const std::string& value);
void read_nine_option(FieldOptions& fields, std::string_view option, const std::string& value);

// A folder's side file, read and checked for its form (not yet its bounds).
struct SideValues {
    std::optional<PivotValue> pivot;
    std::optional<std::int32_t> ms;
    std::optional<atlas::format::Insets> nine;
};
struct SideFile {
    std::string path;
    SideValues folder;
    std::map<std::string, SideValues> groups;  // by the group's name within the folder
    std::map<std::string, SideValues> frames;  // by picture file name
};

// What ties a frame to its side file (Frame::side): the values stay there until the
// command line's are known, so that the most specific one wins (field_precedence.h).
struct FrameSide {
    std::shared_ptr<const SideFile> file;
    std::string picture;  // the frame's picture file name in the side file's folder
};

// Reads `folder`/atlas.json; nothing when the folder has none. `pictures` are the file
// names the folder's listing gave. Throws ToolError naming the file (and the line, for
// broken JSON) or the key at fault. The names under "groups" are checked once the groups
// are known (field_precedence.h).
std::shared_ptr<const SideFile> read_side_file(const std::string& folder, const std::vector<std::string>& pictures);

}  // namespace atlastool
