// Which of the values given for a frame's pivot, frame time and nine-slice insets the
// frame gets: the most specific one.
//   1. a GROUP= option (--ms walk=80): the artist named this group on the command line,
//      so it beats whatever the side file says;
//   2. the side file's value for the frame's own picture (frames/walk_3.png), or the
//      frame's own value in another tool's JSON atlas;
//   3. the side file's value for the frame's group (groups/walk);
//   4. the side file's value for its whole folder;
//   5. an option for every group (--ms 100, --pivot 0.5,1): a default.
// Each field is weighed on its own: a picture's "ms" leaves its folder's pivot alone.
// A value that was given but lost is not silent: each group and field where one lost
// gets one line saying which value won over which, on how many frames.
#pragma once

#include "tools/atlastool/frame_fields.h"
#include "tools/atlastool/packer.h"

#include <string>
#include <vector>

namespace atlastool {

// Sets the winning values on every frame of `groups` (Frame::fields) and returns the
// lines that report overrides, escaped for a terminal, such as
//   group "walk": ms from walk/atlas.json frames/b.png (1 frame) overrides --ms 100 (1 frame)
// Throws ToolError for a GROUP= name or a side file's group name that no group has
// (with the closest names), and for a winning value out of bounds for its frame, naming
// the option or file it came from and the frame.
std::vector<std::string> resolve_fields(std::vector<Group>& groups, const FieldOptions& options);

}  // namespace atlastool
