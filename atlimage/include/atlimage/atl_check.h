// Checks of atlas descriptions: what the format allows but a description almost
// certainly did not mean.
//
// TAtl::Load never reports anything: a description with a missing frame, overlapping
// rectangles or a mistyped header loads and draws the wrong pixels in silence. A game
// can run these checks on its own atlases (in a debug build, say) and log the findings;
// `atlastool check` and `atlastool preview` run the same code.
//
// The description is read by the format's own reader (atl_format.h), the one TAtl::Load
// reads with: the same line rules, columns and number conversions, the count taken from
// the first "#frames: " header and rows beyond that count left out. The companion PNG
// gives the image size.
//
// Findings, each with the number of the line it is about:
//   - no header, a second header (a comment), a comment that looks like a header but
//     is not one, a header count that is no number or is negative;
//   - more data rows than the header counts (the surplus is never read), or fewer (the
//     missing entries are empty);
//   - rows with fewer than eight columns, an empty line, a line that begins with a
//     blank and then "#" (a row, not a comment), a byte-order mark on line 1;
//   - fields after the eighth column that readers ignore (atl_fields.h): unknown keys,
//     columns that are no KEY=VALUE, malformed or repeated fields, values out of bounds;
//   - text in a numeric column that is not entirely a number (it reads as its leading
//     number, or 0);
//   - a group name that is empty or starts or ends with a blank;
//   - negative frame numbers, a frame given twice in one group, frames missing from
//     a group (the gaps draw entry 0) unless entry 0 is an empty glyph (w and h 0) in
//     no group, as font atlases write it so that their unfilled frames draw nothing;
//   - kerning lines ("#kern:", atl_format.h) that break their form, name no group, or
//     name a code the group has no row for;
//   - empty rectangles, rectangles reaching outside the image, rectangles that overlap,
//     and neighbours less than one pixel apart (linear filtering bleeds between them).
//     Entries that share exactly the same rectangle are not reported: that is how two
//     names show the same pixels.
// The checks only read. They never throw for bad input, and the work is bounded by the
// size of the description (the sweep over rectangles meets each pair of neighbours
// once).
#pragma once

#include "atlimage/atl_fields.h"
#include "atlimage/platform/error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace atlas {

// Which kind of mistake a finding is about; a tool that draws the atlas marks the
// rectangle kinds where they are.
enum class FindingKind {
    text,          // header, columns, numbers, names: about the line's text
    group,         // missing or repeated frames of a group
    empty_rect,    // a rectangle of zero or negative size
    outside,       // a rectangle reaching past an edge of the image
    overlap,       // two rectangles sharing pixels
    no_gutter,     // two rectangles less than one pixel apart
    beyond_count,  // rows after the header's count, never read
    field,         // a field after the eighth column that readers ignore
    other_image,   // the "#image" marker names another picture than the one beside it
};

// Errors are findings where the library reads something other than what the rows
// plainly say: entries lost, shifted or made up, numbers that are not numbers, frames
// that draw another entry, rectangles that sample outside the image. Warnings are the
// rest: odd, possibly meant (ignored fields, blanks in names, overlapping or touching
// rectangles, entries in no group).
enum class Severity { warning, error };

// One thing the checks found: where, what kind, and a one-line message.
struct CheckFinding {
    int line = 0;  // 1-based
    FindingKind kind = FindingKind::text;  // what was found
    std::string message;                   // one line, without file and line number
    int other_line = 0;  // overlap, no_gutter: the line of the other rectangle
    Severity severity = Severity::warning;  // error: the library reads something else than the row says
};

// One data row as the library reads it.
struct CheckedRow {
    int line = 0;          // 1-based line in the description
    int entry = 0;         // entry index: position among the data rows
    bool read = false;     // within the header's count, so TAtl::Load reads it
    bool complete = false; // all eight columns present
    double x = 0, y = 0, w = 0, h = 0;  // the rectangle as the library reads it
    std::string group;                  // the group column
    std::int32_t frame = 0;             // the frame column
    format::Fields fields;  // the fields after the eighth column that readers keep
};

// What check_description found in one description: its findings, its rows as read, and
// the counts; or, when it could not be read at all, why.
struct CheckReport {
    // Set when the description or its image could not be read (error.h: which file, and
    // why); then nothing else is filled in. A companion image that fails says in its
    // detail which description it belongs to.
    gfx::Error error;
    std::vector<CheckFinding> findings;  // ordered by line
    std::vector<CheckedRow> rows;        // every data row, in file order
    int header_count = -1;               // the header's N; -1 without a header
    int data_rows = 0;                   // rows that are not comments or headers
    int groups = 0;                      // distinct group names
    int image_width = 0;                 // the companion image's size in pixels
    int image_height = 0;                // (0 for text checked without one)

    // True when the description (and its image) could be read; `error` says why not.
    bool readable() const { return !error; }
};

// Checks the description at `url` (a file path or "incbin::NAME") against its companion
// PNG (TAtl::Load's rule). A folder is not a regular file (gfx::ErrorCode::not_regular_file).
CheckReport check_description(const std::string& url);

// Checks description text already in memory against an image of the given size.
CheckReport check_description_text(std::string_view text, int image_width, int image_height);

}  // namespace atlas
