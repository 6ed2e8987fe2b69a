// The atlastool command line: pack, font, check, preview and export.
//
// run() takes the arguments after the program name and writes to `out` (results,
// help) and `err` (errors: one line). Exit status: 0 done (check, preview: nothing
// found); 1 check or preview found something; 2 bad usage or input, or an output that
// could not be written, in which case nothing was written.
//
// The commands live in command_*.cpp, each with one option table that both reads its
// arguments and writes its help (options.h says the rules they share).
#pragma once

#include "tools/atlastool/font.h"
#include "tools/atlastool/frame_fields.h"
#include "tools/atlastool/packer.h"
#include "tools/atlastool/sheet.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace atlastool {

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// What each command is asked to do, read from the arguments after the command word
// without opening any file: run() reads them so, then does the work. The parsers throw
// ToolError for bad usage (an unknown option, a value out of range, a lone "-", nothing
// to do); its message starts with the command. With `help` set the rest is unread.
struct PackRequest {
    std::string output;
    PackOptions options;
    std::vector<std::string> inputs;  // PATH[:WxH][=NAME] as given
    std::vector<SheetInput> sheets;   // the inputs read by parse_sheet_input (sheet.h)
    FieldOptions fields;              // --pivot, --ms, --nine (frame_fields.h)
    // --watch: pack again whenever an input changes, until interrupted (or, for tests,
    // until `watch_seconds` have passed when it is above 0).
    bool watch = false;
    double watch_seconds = 0;
    bool flat_names = false;  // group names of walked folders without the folder path
    bool help = false;
};
// Unlike the other parsers, this one reads the argument files that "@FILE" names.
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

struct CheckRequest {
    std::vector<std::string> descriptions;  // at least one
    bool help = false;
};
CheckRequest parse_check_arguments(const std::vector<std::string>& args);

struct PreviewRequest {
    std::string output;  // the PNG to write; has a file name
    int scale = 1;       // 1 to 64
    int page = -1;       // of a page index: the one page to draw; -1 draws every page
    std::string description;
    bool help = false;
};
PreviewRequest parse_preview_arguments(const std::vector<std::string>& args);

struct ExportRequest {
    std::string output;       // as given: OUT, OUT.json or OUT.png; has a file name
    std::string format;       // "json" (the hash form) or "json-array"
    std::string description;  // the .atl to export
    bool help = false;
};
ExportRequest parse_export_arguments(const std::vector<std::string>& args);

// The text of `atlastool --help`: usage, what each command does, the options of all
// commands (from their tables), exit status and examples.
std::string help_text();

}  // namespace atlastool
