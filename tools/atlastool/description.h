// Writing atlas descriptions, through the format's own writer (atlimage/atl_format.h).
//
// The text is laid out the way the project's own atlas is: lines end in CR LF; line 1
// is a comment naming the file (its name only, no directory and no time, so the same
// atlas gives the same bytes anywhere); line 2 the header "#frames: N"; line 3 the
// column-name comment; then one row per entry, "name, x, y, w, h, charW, parent, frame",
// followed by the entry's fields (src, pivot, ms, nine; atlimage/atl_fields.h) if any.
// Coordinates and sizes are whole pixels (below 2^24, which a float row holds exactly)
// and are written as integers.
#pragma once

#include "tools/atlastool/packer.h"

#include <span>
#include <string>
#include <string_view>

namespace atlastool {

// The description of `atlas`, whose first line names `file_name` (e.g. "ships.atl").
// With the bytes of its PNG, an "#image:" marker names that very picture (so that a
// reloading game never pairs the description with another); `premultiplied` adds the
// "#alpha: premultiplied" marker, `nearest` the "#filter: nearest" marker.
std::string format_description(const PackedAtlas& atlas, std::string_view file_name,
                               std::span<const unsigned char> png = {}, bool premultiplied = false,
                               bool nearest = false);

}  // namespace atlastool
