// Writing the files of an atlas all at once or not at all.
//
// Each file is first written in full under a temporary name beside its final one
// ("<name>.part"), then the temporaries are renamed over their final names, in order.
// When writing fails, every temporary is removed and no final file is touched, so a
// failed run leaves earlier outputs as they were. Only a rename that fails after an
// earlier one succeeded (a full disk cannot cause it; a file system turning read-only
// in between could) leaves the set mixed.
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
