// The atlastool command line: pack, font and check.
//
// run() takes the arguments after the program name and writes to `out` (results,
// help) and `err` (errors). Exit status: 0 done (check: nothing found); 1 check found
// something; 2 bad usage or input, or an output that could not be written, in which
// case nothing was written.
#pragma once

#include "tools/atlastool/font.h"
#include "tools/atlastool/packer.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace atlastool {

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// What `pack` and `font` are asked to do, read from the arguments after the command
// word without opening any file: run() reads them so, then does the work. Both throw
// ToolError for bad usage (an unknown option, a value out of range, nothing to do).
// With `help` set the rest is unread.
struct PackRequest {
    std::string output;
    PackOptions options;
    std::vector<std::string> inputs;  // PATH[:WxH][=NAME], for parse_sheet_input (sheet.h)
    bool help = false;
};
PackRequest parse_pack_arguments(const std::vector<std::string>& args);

struct FontRequest {
    std::string output;
    PackOptions options;
    // Size, --chars ranges, --uniform-cells, the group's name (checked with
    // name_problem, sheet.h) and the pixel budget that --max-size allows.
    FontOptions font_options;
    std::string font;
    bool help = false;
};
FontRequest parse_font_arguments(const std::vector<std::string>& args);

// The text of `atlastool --help`.
const char* help_text();

}  // namespace atlastool
