// The front of atlastool: picks the command, assembles the help from the commands'
// tables, and turns every failure into one line and status 2.
#include "tools/atlastool/cli.h"

#include "tools/atlastool/commands.h"
#include "tools/atlastool/did_you_mean.h"
#include "tools/atlastool/tool_error.h"

#include "atlimage/atl_format.h"

#include <array>
#include <functional>
#include <ostream>
#include <sstream>

namespace atlastool {
namespace {

const char* const title = "atlastool - make and check texture atlases for the atlas library\n";

const char* const exit_status = R"(Exit status: 0 done (check, preview: nothing found), 1 check or preview found
something, 2 bad usage, unreadable input or unwritable output (nothing is written
then).
)";

// In the order the help lists them.
std::array<std::reference_wrapper<const Command>, 5> commands() {
    return {pack_command(), font_command(), check_command(), preview_command(), export_command()};
}

const Command* find_command(const std::string& name) {
    for (const Command& command : commands())
        if (command.help.name == name) return &command;
    return nullptr;
}

// "the commands are pack, font, check and preview (see atlastool --help)"
std::string command_list() {
    std::string text = "the commands are ";
    const auto all = commands();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0) text += i + 1 == all.size() ? " and " : ", ";
        text += all[i].get().help.name;
    }
    return text + " (see atlastool --help)";
}

bool is_help(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "help"; }

void write_examples(std::ostream& out, const CommandHelp& command) {
    for (const auto example : command.examples) out << "  atlastool " << example << "\n";
}

[[noreturn]] void unknown_command(const std::string& name) {
    std::vector<std::string_view> names;
    for (const Command& command : commands()) names.push_back(command.help.name);
    const std::string guess = did_you_mean(name, names);
    throw ToolError("unknown command \"" + name + "\"" + (guess.empty() ? "; " + command_list() : guess));
}

}  // namespace

void write_command_help(std::ostream& out, const CommandHelp& command) {
    out << "Usage:\n" << usage_line(command) << "\n\n";
    write_about(out, command);
    out << "\nOptions:\n";
    write_option_help(out, command.options);
    write_option_help(out, {&help_option(), 1});
    out << "\n" << exit_status << "\nExamples:\n";
    write_examples(out, command);
}

std::string help_text() {
    std::vector<CommandHelp> helps;
    for (const Command& command : commands()) helps.push_back(command.help);
    std::ostringstream out;
    out << title << "\nUsage:\n";
    for (const auto& help : helps) out << usage_line(help) << "\n";
    out << "  atlastool [COMMAND] --help\n\n";
    for (const auto& help : helps) write_about(out, help);
    out << "\n";
    write_grouped_option_help(out, helps);
    out << "\n" << exit_status << "\nExamples:\n";
    for (const auto& help : helps) write_examples(out, help);
    return out.str();
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (args.empty())
            throw ToolError("no command given; " + command_list());
        const std::string& word = args.front();
        if (is_help(word)) {
            // "atlastool help pack" is "atlastool pack --help"; anything else the overall help.
            const Command* command = args.size() == 2 ? find_command(args[1]) : nullptr;
            if (command != nullptr)
                write_command_help(out, command->help);
            else
                out << help_text();
            return 0;
        }
        const Command* command = find_command(word);
        if (command == nullptr) unknown_command(word);
        return command->run(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    } catch (const ToolError& error) {
        // Messages carry file names and bytes from files: escaped, they stay one line
        // and never reach the terminal as control sequences.
        err << "atlastool: " << atlas::format::escaped(error.what()) << "\n";
        return 2;
    } catch (const std::bad_alloc&) {
        err << "atlastool: out of memory\n";
        return 2;
    } catch (const std::exception& error) {
        // Every failure that input can cause is meant to be a ToolError; this keeps an
        // overlooked one a message and status 2 rather than an abort.
        err << "atlastool: " << atlas::format::escaped(error.what()) << "\n";
        return 2;
    }
}

}  // namespace atlastool
