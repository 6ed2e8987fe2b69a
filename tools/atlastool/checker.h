// `atlastool check`: finds what an atlas description allows but almost certainly did
// not mean.
//
// The description is read as the library reads it: through the platform's streams
// (the same line rules), cut with the library's column cutter and converted with its
// number conversions, with the count taken from the first "#frames: " header and rows
// beyond that count left out. The companion PNG gives the image size.
//
// Findings, each with the number of the line it is about:
//   - no header, a second header (a comment), a comment that looks like a header but
//     is not one, a header count that is no number or is negative;
//   - more data rows than the header counts (the surplus is never read), or fewer (the
//     missing entries are empty);
//   - rows with fewer than eight columns, an empty line, more than eight columns (the
//     rest is ignored), a line that begins with a blank and then "#" (a row, not a
//     comment), a byte-order mark on line 1;
//   - text in a numeric column that is not entirely a number (it reads as its leading
//     number, or 0);
//   - a group name that is empty or starts or ends with a blank;
//   - negative frame numbers, a frame given twice in one group, frames missing from
//     a group (the gaps draw entry 0);
//   - empty rectangles, rectangles reaching outside the image, rectangles that overlap,
//     and neighbours less than one pixel apart (linear filtering bleeds between them).
//     Entries that share exactly the same rectangle are not reported: that is how two
//     names show the same pixels.
// It only reads; it never changes a file.
#pragma once

#include <string>
#include <vector>

namespace atlastool {

struct Finding {
    int line = 0;  // 1-based
    std::string message;
};

struct CheckReport {
    std::vector<Finding> findings;  // ordered by line
    int data_rows = 0;
    int groups = 0;
    int image_width = 0;
    int image_height = 0;
};

// Checks the description at `path` (a file path or a platform URL). Throws ToolError
// when the description or its companion image cannot be read.
CheckReport check_description(const std::string& path);

}  // namespace atlastool
