// The one error type of atlastool: bad input or an output that cannot be written.
//
// Everything that reads files or parses the command line throws ToolError with a
// message that names the file or option at fault; run() (cli.h) prints it and exits
// with status 2. Nothing is written before all inputs have been read and checked, so
// a ToolError never leaves a partial output behind.
#pragma once

#include <stdexcept>
#include <string>

namespace atlastool {

class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

// The entries do not fit into the largest atlas allowed. run() names the output the
// atlas was meant for in front of the message.
class DoesNotFit : public ToolError {
public:
    using ToolError::ToolError;
};

}  // namespace atlastool
