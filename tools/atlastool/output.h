// Writing the files of an atlas all at once or not at all.
//
// Each file is first written in full under a temporary name of its own beside its final
// one (".<name>.<writer's pid>.<12 hex digits>.part"), made exclusively: a name already taken, a link
// planted there included, is never opened, and another name is drawn. Then the
// temporaries are renamed over their final names, in the order given (pictures first,
// descriptions last, so that what a program opens changes last). Before a file replaces
// an older one, the older one is kept under a second such name (a hard link); when a
// later rename fails, every file already replaced gets its old bytes back and every
// file that did not exist before is removed, so a failed run leaves the earlier outputs
// whole and as they were. When writing fails earlier, every temporary is removed and no
// final file is touched. A run killed between two renames can leave the new picture
// beside the old description (and its temporaries): the description's "#image" marker
// then names another picture, which every load notes and `check` reports. The next run
// writing the same output removes the temporaries whose writer no longer runs.
//
// Missing folders above an output are made first; when writing fails, the folders made
// for it are removed again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace atlastool {

struct OutputFile {
    std::string path;
    std::vector<std::uint8_t> bytes;
};

// Throws ToolError naming the file that could not be written.
void write_files(const std::vector<OutputFile>& files);

// The base path of an output: `-o` with a trailing ".atl" or ".png" taken off, so
// "-o art/ships" and "-o art/ships.atl" both write art/ships.atl and art/ships.png.
std::string output_base(const std::string& output_option);

// The file name (without directory) of a path.
std::string file_name_of(const std::string& path);

}  // namespace atlastool
