// The page index of an atlas set: an atlas too large for one texture is written as
// several pages, each a description with its own PNG ("sprites-0.atl" with
// "sprites-0.png", "sprites-1.atl", ...), and a small index that lists them:
//
//     #atlas pages: 2
//     sprites-0.atl
//     sprites-1.atl
//
// The first line is the marker and the page count N; then exactly N lines, each a page's
// description, as a path relative to the index's folder. Lines end in LF or CR LF;
// blank lines and further "#" lines are skipped. Every group lies whole in one page, so
// an animation never changes texture; entry and group names may repeat across pages,
// and lookups take the first page that has them.
//
// A page path may name a file in the index's folder or below it: absolute paths, ".."
// segments, backslashes and "incbin::" names are refused, so an index taken from
// elsewhere cannot make a game open files outside the atlas's folder.
#pragma once

#include "atlimage/platform/error.h"
#include "atlimage/platform/stream.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace atlas::format {

// The first line of a page index; the page count follows.
inline constexpr std::string_view page_index_marker = "#atlas pages: ";
// What atlastool names the index beside its pages: "OUT.pages".
inline constexpr std::string_view page_index_extension = ".pages";
// More pages than any texture budget could hold; a larger count is refused.
inline constexpr int max_pages = 1024;

// True when `first_line` is an index's marker line: a file is a page index exactly when
// its first line starts with the marker.
bool is_page_index_line(std::string_view first_line);

// The page paths of the index in `stream`, each joined to the folder of `index_url`. On
// a broken index (no marker, a count that is no number or over max_pages, fewer or more
// page lines than the count, a refused path) nothing, with `error` (bad_format) saying
// which line and why.
std::optional<std::vector<std::string>> read_page_index(gfx::Stream& stream, const std::string& index_url,
                                                        gfx::Error* error = nullptr);

// Why `page` may not be named in an index, or empty when it may.
std::string_view page_path_problem(std::string_view page);

// Appends the index of `pages` (paths relative to the index's folder), lines in CR LF.
void write_page_index(const std::vector<std::string>& pages, std::string& out);

}  // namespace atlas::format
