// The commands of atlastool, each in a file of its own (command_pack.cpp, ...), and
// what they share. cli.cpp dispatches to them and assembles the help from their tables.
//
// Every command goes the same way: parse_*_arguments (cli.h) reads the arguments into
// a request with the command's option table and opens no file; run_* then does the
// work. Both throw ToolError; run() (cli.h) prints it.
#pragma once

#include "tools/atlastool/cli.h"
#include "tools/atlastool/options.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace atlastool {

// One command: its help (usage, explanation, option table, examples) and what runs it.
// `run` parses and runs; it returns the exit status. `err` takes notes that are no
// result (errors are thrown as ToolError).
struct Command {
    CommandHelp help;
    int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

const Command& pack_command();
const Command& font_command();
const Command& check_command();
const Command& preview_command();
const Command& export_command();

// The text of `atlastool COMMAND --help` (cli.cpp).
void write_command_help(std::ostream& out, const CommandHelp& command);

// Helpers for the readers of option tables; each throws ToolError naming `option`.
// A whole number from `low` to `high`.
int whole_number(std::string_view option, const std::string& text, int low, int high);
// The value of an output option: not empty and not "-" (standard output).
std::string output_value(std::string_view option, const std::string& text);

// The -o value of pack and font, returned as given: an output value whose base (".atl"
// or ".png" taken off) has a file name, so that "-o art/" is refused before anything
// is read.
std::string atlas_output(std::string_view option, const std::string& text);

// The largest side a PNG may have: --max-size's and --size WxH's limit.
int max_atlas_side();

// The options of pack and font that say where and how an atlas is written: -o,
// --padding, --extrude, --max-size, --no-bleed. `Request` has `output` and `options`
// (PackOptions). The help texts are one in both commands, so the overall help lists
// these rows once for both.
template <class Request>
OptionTable<Request> atlas_output_options() {
    using R = Request;
    return {
        {{"--output", 'o', {{"OUT", "output base: writes OUT.atl and OUT.png (\"OUT.atl\" works too)"}}, true},
         [](R& r, std::string_view o, const std::string& v) { r.output = atlas_output(o, v); }},
        {{"--padding", 0, {{"N", "transparent pixels between entries (default 1)"}}},
         [](R& r, std::string_view o, const std::string& v) { r.options.padding = whole_number(o, v, 0, 1024); }},
        {{"--extrude", 0, {{"N", "repeat each entry's edge pixels N times outward, against bleeding under linear "
                                 "filtering (default 0)"}}},
         [](R& r, std::string_view o, const std::string& v) { r.options.extrude = whole_number(o, v, 0, 1024); }},
        {{"--max-size", 0, {{"N", "largest atlas side in pixels (default 4096); a power-of-two page takes the "
                                  "largest power of two within it, and says so when that is less"}}},
         [](R& r, std::string_view o, const std::string& v) {
             r.options.max_size = whole_number(o, v, 1, max_atlas_side());
         }},
        {{"--no-bleed", 0, {{"", "leave transparent pixels black; by default each takes the colour of the nearest "
                                 "visible pixel (alpha stays 0), so scaled or rotated sprites get no dark fringe"}}},
         [](R& r, std::string_view, const std::string&) { r.options.bleed = false; }},
    };
}

class WatchedPage;
using WatchedPages = std::vector<std::unique_ptr<WatchedPage>>;

// Packs `groups` and writes OUT.atl and OUT.png, then says so on `out`. `too_big`
// replaces the packer's message when the entries do not fit. Returns the layout of a
// one-page atlas, for PackOptions::keep. With `watched`, each page is drawn and encoded
// by the WatchedPage of its index (made when missing), again only where it changed
// since the last call: a page whose pictures did not change is not drawn again.
StableLayout write_atlas(const std::vector<Group>& groups, const PackOptions& options, const std::string& output,
                 std::ostream& out, const std::string& too_big = "", WatchedPages* watched = nullptr);

}  // namespace atlastool
