// Option tables: one per command, driving both the reading of its arguments and its
// part of `--help`, so the two cannot disagree.
//
// A table row names an option, says how its value is written (with one help text per
// form), and holds the function that reads the value into the command's request. The
// same rules hold for every command:
//   - "--name VALUE" and "--name=VALUE"; "-x VALUE" and "-x=VALUE" for a short name;
//     the value is the next argument whatever it looks like ("--padding -1" is a
//     padding of -1, refused by its reader, not an unknown option);
//   - a flag takes no value ("--no-bleed=1" is refused);
//   - "--help" or "-h" anywhere before "--" asks for help, even beside a mistake; then
//     nothing else is read;
//   - "--" ends the options: what follows is an operand even when it starts with "-";
//   - a lone "-" operand (standard input, to most programs) is refused before or after
//     "--": no command reads standard input; "./-" names a file called "-";
//   - anything else starting with "-" is an unknown option;
//   - options and operands mix in any order; a repeated option's last value wins;
//   - a required option that is missing is refused after everything else was read.
// Every refusal is a ToolError whose message is one line that starts with the command
// ("pack: unknown option --padd (see atlastool pack --help)").
//
// The help formatter lays rows out as "  -o, --output OUT   help text", wrapping the help
// text into a column; a row with several value forms (pack's --size pow2 / tight / WxH)
// gets one line per form.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace atlastool {

// One way to write an option's value, and what it means. A flag has one form with an
// empty value.
struct ValueForm {
    std::string_view value;  // "N", "OUT", or a literal choice such as "pow2"
    std::string_view help;   // one paragraph; the formatter wraps it
};

// What a command's help says about an option, and what the parser needs to know
// besides the reader.
struct OptionInfo {
    std::string_view name;         // "--padding"
    char short_name = 0;           // 'o' for "-o"; 0 for none
    std::vector<ValueForm> forms;  // at least one
    bool required = false;

    bool takes_value() const { return !forms.empty() && !forms.front().value.empty(); }
    // "-o OUT", "--padding N", "--no-bleed": how usage lines show the option.
    std::string synopsis() const;
};

// A table row: the option and the function that reads its value into `Request`.
// `option` is the name as written on the command line ("-o" or "--output"), for
// messages; `value` is empty for a flag. A reader throws ToolError for a value it
// refuses; the parser puts the command in front of the message.
template <class Request>
struct Option : OptionInfo {
    void (*read)(Request& request, std::string_view option, const std::string& value) = nullptr;
};

template <class Request>
using OptionTable = std::vector<Option<Request>>;

// What the parser hands over beside the options it has read.
struct ParsedArguments {
    bool help = false;                  // --help or -h: nothing else was read
    std::vector<std::string> operands;  // in the order given
};

// The table-independent part of parse_options: walks `args` by the rules above and
// calls `apply(row, option as written, value)` for every option, in order.
ParsedArguments parse_arguments(std::string_view command, std::span<const OptionInfo* const> rows,
                                const std::vector<std::string>& args,
                                const std::function<void(std::size_t, std::string_view, const std::string&)>& apply);

// Reads `args` (the arguments after the command word) into `request` with `table`.
template <class Request>
ParsedArguments parse_options(std::string_view command, const OptionTable<Request>& table,
                              const std::vector<std::string>& args, Request& request) {
    std::vector<const OptionInfo*> rows;
    rows.reserve(table.size());
    for (const auto& row : table) rows.push_back(&row);
    return parse_arguments(command, rows, args,
                           [&](std::size_t row, std::string_view option, const std::string& value) {
                               table[row].read(request, option, value);
                           });
}

// The help half of a table.
template <class Request>
std::vector<OptionInfo> option_infos(const OptionTable<Request>& table) {
    return {table.begin(), table.end()};
}

// "--help" and "-h", which every command takes; the parser and the help share this row.
const OptionInfo& help_option();

// Writes the help rows of `options`, one option after another (lines end in "\n").
void write_option_help(std::ostream& out, std::span<const OptionInfo> options);

// What a command's help is made of: its usage, what it does, its option table, examples.
struct CommandHelp {
    std::string_view name;      // "pack"
    std::string_view operands;  // what follows the options in usage: "INPUT..."
    std::string_view about;     // lines of text, laid out as they stand
    std::vector<OptionInfo> options;
    std::vector<std::string_view> examples;  // whole command lines after "atlastool "
};

// "  atlastool pack  -o OUT [options] INPUT...": required options written out, the
// others as "[options]", or written out when there is only one.
std::string usage_line(const CommandHelp& command);

// "pack   Packs ...": the name in a column of its own, the lines of `about` beside it.
void write_about(std::ostream& out, const CommandHelp& command);

// The options of several commands, each row once: rows that commands share (the same
// name, short name and forms) go under "Options of pack and font:", a command's own
// rows under "Only pack:" or, when it shares none, "Options of preview:". Groups appear
// in the order of their first row.
void write_grouped_option_help(std::ostream& out, std::span<const CommandHelp> commands);

}  // namespace atlastool
