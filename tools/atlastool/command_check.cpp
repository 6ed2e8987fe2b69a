// `atlastool check`: the library's description checks, one description after another.
#include "tools/atlastool/commands.h"

#include "tools/atlastool/checker.h"
#include "tools/atlastool/tool_error.h"

#include <algorithm>

namespace atlastool {
namespace {

// check has no options of its own; its table still gives it the rules every command
// shares (--help, "--", a lone "-", unknown options).
const OptionTable<CheckRequest>& check_options() {
    static const OptionTable<CheckRequest> table;
    return table;
}

int run_check(const std::vector<std::string>& args, std::ostream& out) {
    const CheckRequest request = parse_check_arguments(args);
    if (request.help) {
        write_command_help(out, check_command().help);
        return 0;
    }
    int status = 0;
    for (const auto& file : request.descriptions)
        status = std::max(status, print_findings(file, check_description(file), out));
    return status;
}

}  // namespace

CheckRequest parse_check_arguments(const std::vector<std::string>& args) {
    CheckRequest request;
    const ParsedArguments parsed = parse_options("check", check_options(), args, request);
    request.help = parsed.help;
    if (request.help) return request;
    if (parsed.operands.empty()) throw ToolError("check: no description given");
    request.descriptions = parsed.operands;
    return request;
}

const Command& check_command() {
    static const Command command{
        {"check", "FILE.atl...",
         R"(Reports what a description allows but is almost certainly a mistake, as
FILE.atl:LINE: message. Reads FILE.png beside it for the image size.
Changes nothing.)",
         option_infos(check_options()),
         {"check art/sprites.atl"}},
        run_check};
    return command;
}

}  // namespace atlastool
