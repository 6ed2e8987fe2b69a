// `atlastool check`: the library's description checks, one description after another.
#include "tools/atlastool/commands.h"

#include "tools/atlastool/checker.h"
#include "tools/atlastool/did_you_mean.h"
#include "tools/atlastool/tool_error.h"

#include "atlimage/atl_pages.h"
#include "atlimage/platform/stream.h"

#include <algorithm>

namespace atlastool {
namespace {

// check has no options of its own; its table still gives it the rules every command
// shares (--help, "--", a lone "-", unknown options).
const OptionTable<CheckRequest>& check_options() {
    static const OptionTable<CheckRequest> table;
    return table;
}

// The descriptions FILE stands for: itself, or the pages a page index lists.
std::vector<std::string> descriptions_of(const std::string& file) {
    if (!file.ends_with(atlas::format::page_index_extension)) return {file};
    gfx::Error error;
    const auto stream = gfx::open_stream(file, &error);
    if (!stream) throw ToolError(message_with_guess(error));
    const auto pages = atlas::format::read_page_index(*stream, file, &error);
    if (!pages) throw ToolError(message_with_guess(error));
    return *pages;
}

int run_check(const std::vector<std::string>& args, std::ostream& out, std::ostream& /*err*/) {
    const CheckRequest request = parse_check_arguments(args);
    if (request.help) {
        write_command_help(out, check_command().help);
        return 0;
    }
    int status = 0;
    for (const auto& file : request.descriptions)
        for (const auto& description : descriptions_of(file))
            status = std::max(status, print_findings(description, check_description(description), out));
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
FILE.atl:LINE: message. Reads FILE.png beside it for the image size. A page
index (FILE.pages) stands for every page it lists. Changes nothing.)",
         option_infos(check_options()),
         {"check art/sprites.atl", "check art/units.pages"}},
        run_check};
    return command;
}

}  // namespace atlastool
