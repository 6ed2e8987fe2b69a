// The atlastool command line: pack, font and check.
//
// run() takes the arguments after the program name and writes to `out` (results,
// help) and `err` (errors). Exit status: 0 done (check: nothing found); 1 check found
// something; 2 bad usage or input, or an output that could not be written, in which
// case nothing was written.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace atlastool {

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The text of `atlastool --help`.
const char* help_text();

}  // namespace atlastool
