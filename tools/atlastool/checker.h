// `atlastool check`: the library's description checks (atlimage/atl_check.h) for the
// command line.
#pragma once

#include "atlimage/atl_check.h"

#include <iosfwd>
#include <string>

namespace atlastool {

// Checks the description at `path` with atlas::check_description. Throws ToolError,
// with the library's message (gfx::Error::message), when the description or its
// companion image cannot be read, and when `path` is a folder.
atlas::CheckReport check_description(const std::string& path);

// Prints the findings of `report` as "FILE:LINE: message", one a line, then a summary
// line. Returns 0 when there are none, 1 otherwise.
int print_findings(const std::string& file, const atlas::CheckReport& report, std::ostream& out);

}  // namespace atlastool
