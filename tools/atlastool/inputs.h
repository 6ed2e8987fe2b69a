// What the inputs of `atlastool pack` become: art trees walked into named groups.
//
// A folder input without =NAME is walked, sub-folders included, and its PNG files are
// grouped by their names:
//   - a file whose name ends in a number (NAME-1.png, NAME_02.png, NAME3.png) is a frame
//     of group NAME when at least one other file of its folder has the same NAME and a
//     number; the frames follow the numbers (2 before 10). A lone numbered file is a
//     group of its own under its whole name, so "hero.png" beside "hero2.png" is two
//     groups, "hero" and "hero2";
//   - a file named like such a group (archer-sword.png beside archer-sword-1.png and
//     archer-sword-2.png) is that group's first frame;
//   - a file named by a number alone (walk/0.png, walk/1.png) is a frame of the group
//     named after its folder;
//   - every other file is a group of its own, named by its name without extension.
// Names carry the folder path relative to the input: "elves/archer-attack" for
// elves/archer-attack-1.png; files directly in the input have none. With --flat-names
// the path is left out. A folder with =NAME stays one group: all its pictures, in
// natural order of their paths. Two groups that would get one name are refused.
//
// An argument "@FILE" stands for the lines of FILE, one argument a line; blank lines and
// lines starting with "#" are skipped.
#pragma once

#include "tools/atlastool/sheet.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace atlastool {

// The arguments with every "@FILE" replaced by the lines of FILE (arguments after "--"
// are left as they are). Throws ToolError naming the file when it cannot be read, is
// larger than max_argument_file_bytes or names another "@FILE".
std::vector<std::string> expand_argument_files(const std::vector<std::string>& args);
inline constexpr std::int64_t max_argument_file_bytes = 16 << 20;

// The PNG files under `folder`, sub-folders included, as paths relative to it with "/"
// between folders, in natural order of the whole path. Symbolic links to folders are
// followed; one that leads back into the walk is refused as a symlink loop. Throws
// ToolError naming the folder when it cannot be listed or holds no PNG file.
std::vector<std::string> walk_pictures(const std::string& folder);

// One group an art tree makes: its name and its files (relative to the walked folder,
// in frame order).
struct TreeGroup {
    std::string name;
    std::vector<std::string> files;
};

// Groups `files` (relative paths as walk_pictures gives them) by the rule above;
// `folder_name` names the frames of number-only files directly in the input. Groups
// come in the order of their first file. Throws ToolError naming both sources when two
// groups would get one name.
std::vector<TreeGroup> group_tree(const std::vector<std::string>& files, const std::string& folder_name,
                                  bool flat_names);

// Decoded pictures kept between packs (pack --watch): a file is decoded again only when
// its size or modification time changed, or it is cut otherwise. The pixels are lent,
// not copied: a pack's groups hold them until give_back takes them back.
class PictureCache {
public:
    // load_sheet(input), or what it gave for the same file as it was then.
    Group load(const SheetInput& input, std::int64_t max_pixels);

    // The pixels of the picture at `path` when it is kept as the file is now (its size
    // and time unchanged); nothing when it is not kept or the file changed.
    std::optional<std::uint64_t> pixels_of(const std::string& path) const;

    // Takes back the pixels lent to the frames of `groups` (which are left without
    // them); a picture whose pixels did not come back is decoded again next time.
    void give_back(std::vector<Group>& groups);

private:
    struct Stamp {
        std::int64_t size = 0;
        std::int64_t modified = 0;  // nanoseconds
    };
    // The file's size and time, as first looked at in this pack; nothing when it is
    // not a regular file.
    std::optional<Stamp> stamp_of(const std::string& path) const;

    struct Kept {
        std::int64_t size = 0;
        std::int64_t modified = 0;
        int cell_width = 0, cell_height = 0;
        Group group;
        bool lent = false;
    };
    std::unordered_map<std::string, Kept> kept_;  // by path
    // The pixel arrays lent out (moving a picture keeps its array where it is): whose
    // frame they are.
    std::unordered_map<const std::uint8_t*, std::pair<Kept*, std::size_t>> lent_;
    mutable std::unordered_map<std::string, Stamp> stamped_;  // this pack's, until give_back
};

// Loads every input (folders walked and grouped as above) and merges the frames of
// inputs that name the same group with =NAME, groups in the order of their first input.
// Throws ToolError for the first input that cannot be used, for groups whose names
// clash, and when the pictures add up to more than `max_pixels` (they could not fit
// into the atlas; this keeps a tree of huge pictures from filling the memory): counted
// from the PNG headers of all inputs before the first is decoded, and again as they
// are read.
// With a `cache`, pictures come from it.
std::vector<Group> load_inputs(const std::vector<SheetInput>& inputs, std::int64_t max_pixels,
                               bool flat_names = false, PictureCache* cache = nullptr);

}  // namespace atlastool
