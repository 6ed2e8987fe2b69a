/*
 * Reads a command's arguments against its option rows and lays those same rows out as help.
 * parse_arguments works in two passes: the first walks the whole line and gathers operands,
 * recognised options and the first mistake; the second hands the options to `apply` and then looks
 * for missing required ones. A request for help in the first pass therefore returns before any
 * value has been read. On the help side, write_grouped_option_help sorts rows by the commands that
 * share them and passes each group to write_option_help, which puts labels and wrapped text into
 * columns.
 */
#include "tools/atlastool/options.h"

#include "tools/atlastool/did_you_mean.h"
#include "tools/atlastool/tool_error.h"

#include <algorithm>
#include <optional>
#include <ostream>

namespace atlastool {
namespace {

// Help rows: the option in the first columns, its help text from help_column on,
// wrapped within line_width.
constexpr std::size_t help_column = 21;
// Leaves 84 - 21 = 63 columns for help text; a longer single word is written whole and runs over.
constexpr std::size_t line_width = 84;
// The command names beside their explanations.
constexpr std::size_t about_column = 7;
// Usage lines: the command names padded to one width ("pack ", "check").
constexpr std::size_t usage_name_width = 5;

// Starts with a space so that it can be appended straight to a message.
std::string see_help(std::string_view command) {
    return " (see atlastool " + std::string(command) + " --help)";
}

// A short name matches a key of exactly two characters, so "-o" is found but "-oOUT" or several
// flags run together are not.
bool names(const OptionInfo& row, std::string_view key) {
    if (key == row.name) return true;
    return row.short_name != 0 && key.size() == 2 && key[0] == '-' && key[1] == row.short_name;
}

std::string option_label(const OptionInfo& row, const ValueForm& form) {
    std::string label = "  ";
    if (row.short_name != 0) label.append("-").append(1, row.short_name).append(", ");
    label.append(row.name);
    if (!form.value.empty()) label.append(" ").append(form.value);
    return label;
}

// Writes `text` as words filling lines from `column` to line_width; the first line
// continues after `used` characters already written on it.
void write_wrapped(std::ostream& out, std::string_view text, std::size_t column, std::size_t used) {
    // Counts bytes, so a character outside ASCII takes more than one column here.
    std::size_t at = used;
    bool first_word = true;
    while (!text.empty()) {
        const std::size_t start = text.find_first_not_of(' ');
        // Only blanks are left: stopping here keeps them from ending the line.
        if (start == std::string_view::npos) break;
        text.remove_prefix(start);
        // The last word has no blank after it; min turns npos into the rest of the text.
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        text.remove_prefix(end);
        // The 1 is the blank before the word: at column 80 a three-letter word ends exactly at 84
        // and stays, a four-letter one wraps. The first word is exempt, since a break before it
        // would leave an empty line.
        if (!first_word && at + 1 + word.size() > line_width) {
            out << "\n" << std::string(column, ' ');
            at = column;
        } else if (!first_word) {
            out << ' ';
            ++at;
        }
        out << word;
        at += word.size();
        first_word = false;
    }
    out << "\n";
}

// `required` is left out of the comparison, so an option that one command demands and another
// merely accepts still counts as shared.
bool same_row(const OptionInfo& a, const OptionInfo& b) {
    if (a.name != b.name || a.short_name != b.short_name || a.forms.size() != b.forms.size()) return false;
    for (std::size_t i = 0; i < a.forms.size(); ++i)
        if (a.forms[i].value != b.forms[i].value || a.forms[i].help != b.forms[i].help) return false;
    return true;
}

}  // namespace

// Prefers the short name and shows the first form's value, so a row with the forms "pow2" and
// "tight" appears with "pow2" alone.
std::string OptionInfo::synopsis() const {
    std::string text = short_name != 0 ? std::string("-") + short_name : std::string(name);
    if (takes_value()) text.append(" ").append(forms.front().value);
    return text;
}

const OptionInfo& help_option() {
    static const OptionInfo row{"--help", 'h', {{"", "print this help"}}};
    return row;
}

namespace {

// "unknown option KEY", with the closest names `rows` know.
std::string unknown_option(std::string_view command, std::span<const OptionInfo* const> rows, const std::string& key) {
    // The help row is not part of any command's `rows` here, so its name is added by hand.
    // Suggestions come from long names only.
    std::vector<std::string_view> known{help_option().name};
    for (const OptionInfo* r : rows) known.push_back(r->name);
    return "unknown option " + key + did_you_mean(key, known) + see_help(command);
}

}  // namespace

// A mistake in the line's form throws before `apply` runs at all. A value refused by `apply`
// throws midway, when the options before it have already been applied.
ParsedArguments parse_arguments(std::string_view command, std::span<const OptionInfo* const> rows,
                                const std::vector<std::string>& args,
                                const std::function<void(std::size_t, std::string_view, const std::string&)>& apply) {
    struct Found {
        std::size_t row;
        std::string given;
        std::string value;
    };
    ParsedArguments parsed;
    std::vector<Found> found;
    // The first mistake is reported only once the whole line is read: a --help after it
    // still gets help.
    std::optional<std::string> mistake;
    const auto note = [&](std::string message) {
        if (!mistake) mistake = std::move(message);
    };
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Tested ahead of options_done so that "--" does not let it through. As the value of an
        // option ("-o -") it is consumed further down and does not reach this test.
        if (arg == "-") {
            note("\"-\" would read standard input, which atlastool does not support; name a file (./- for one "
                 "called \"-\")");
            continue;
        }
        if (options_done || !arg.starts_with('-')) {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        // Splits at the first "=", so "--name=a=b" has the value "a=b"; without one, substr takes
        // the whole argument.
        const std::string key = arg.substr(0, equals);
        if (names(help_option(), key)) {
            if (equals != std::string::npos) {
                note("option " + key + " takes no value");
                continue;
            }
            parsed.help = true;
            // Drops operands collected so far; returning here also discards any noted mistake and
            // the options found.
            parsed.operands.clear();
            return parsed;
        }
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const OptionInfo* r) { return names(*r, key); });
        if (row == rows.end()) {
            note(unknown_option(command, rows, key));
            // The next argument is then read on its own, so "--padd --help" still gives help.
            continue;
        }
        // The index into `rows` is what `apply` receives, so the caller's table must have the same
        // order.
        Found option{static_cast<std::size_t>(row - rows.begin()), key, {}};
        if (!(*row)->takes_value()) {
            if (equals != std::string::npos) {
                note("option " + key + " takes no value");
                continue;
            }
        } else if (equals != std::string::npos) {
            // "--name=" yields an empty value, which is left for the reader to judge.
            option.value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // Moves `i` past the value so that the loop does not read it again as an option or
            // operand: in "-o --help" the value is "--help".
            option.value = args[++i];
        } else {
            note("option " + key + " needs a value (" + key + " " + std::string((*row)->forms.front().value) + ")");
            continue;
        }
        found.push_back(std::move(option));
    }
    const std::string prefix = std::string(command) + ": ";
    if (mistake) throw ToolError(prefix + *mistake);
    std::vector<bool> seen(rows.size(), false);
    for (const Found& option : found) {
        try {
            // Runs for every occurrence, so a bad value is refused even when a later one would
            // have replaced it.
            apply(option.row, option.given, option.value);
        } catch (const ToolError& error) {
            throw ToolError(prefix + error.what());
        }
        seen[option.row] = true;
    }
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r]->required && !seen[r])
            throw ToolError(prefix + rows[r]->synopsis() + " is required" + see_help(command));
    return parsed;
}

void write_option_help(std::ostream& out, std::span<const OptionInfo> options) {
    for (const OptionInfo& row : options) {
        for (const ValueForm& form : row.forms) {
            const std::string label = option_label(row, form);
            out << label;
            std::size_t used = label.size();
            // Keeps at least two blanks before the text: a label of 19 characters fits (19 + 2 =
            // 21), one of 20 sends the text to the next line. It also keeps the unsigned
            // subtraction below from wrapping.
            if (used + 2 > help_column) {
                out << "\n";
                used = 0;
            }
            out << std::string(help_column - used, ' ');
            write_wrapped(out, form.help, help_column, help_column);
        }
    }
}

std::string usage_line(const CommandHelp& command) {
    std::string line = "  atlastool " + std::string(command.name);
    // The test guards an unsigned subtraction: a name longer than five characters would otherwise
    // ask for a huge padding.
    if (command.name.size() < usage_name_width) line.append(usage_name_width - command.name.size(), ' ');
    std::vector<const OptionInfo*> optional;
    for (const OptionInfo& row : command.options) {
        if (row.required)
            line.append(" ").append(row.synopsis());
        else
            optional.push_back(&row);
    }
    if (optional.size() == 1) line.append(" [").append(optional.front()->synopsis()).append("]");
    if (optional.size() > 1) line.append(" [options]");
    if (!command.operands.empty()) line.append(" ").append(command.operands);
    return line;
}

void write_about(std::ostream& out, const CommandHelp& command) {
    std::string_view text = command.about;
    // A name of up to six characters leaves at least one blank before the text; from seven on it
    // gets a line to itself.
    if (command.name.size() + 1 > about_column) {
        out << command.name << "\n" << std::string(about_column, ' ');
    } else {
        out << command.name << std::string(about_column - command.name.size(), ' ');
    }
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // The last line may lack a "\n"; then end + 1 would lie past the text, and remove_prefix
        // must not be given more than its size.
        text.remove_prefix(std::min(end + 1, text.size()));
        // Empty lines get no indent, which avoids trailing blanks; the first line's indent was
        // written with the name.
        if (!first && !line.empty()) out << std::string(about_column, ' ');
        out << line << "\n";
        first = false;
    }
}

void write_grouped_option_help(std::ostream& out, std::span<const CommandHelp> commands) {
    struct Row {
        const OptionInfo* info;
        std::vector<std::size_t> commands;  // indices into `commands`, ascending
    };
    std::vector<Row> rows;
    for (std::size_t c = 0; c < commands.size(); ++c) {
        for (const OptionInfo& info : commands[c].options) {
            // A row found again adds the command's index to its list, and a row repeated within
            // one command adds it once, since `c` is compared with the last index.
            const auto same =
                std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return same_row(*r.info, info); });
            if (same == rows.end())
                rows.push_back({&info, {c}});
            else if (same->commands.back() != c)
                same->commands.push_back(c);
        }
    }
    std::vector<bool> shares(commands.size(), false);
    for (const Row& row : rows)
        if (row.commands.size() > 1)
            for (const std::size_t c : row.commands) shares[c] = true;
    std::vector<std::vector<std::size_t>> written;
    for (const Row& row : rows) {
        // Rows with equal command lists form one group. With the lists {0}, {0,1}, {0}, the first
        // row writes itself and the third, and the third is skipped here.
        if (std::find(written.begin(), written.end(), row.commands) != written.end()) continue;
        written.push_back(row.commands);
        if (row.commands.size() == 1) {
            const std::string_view name = commands[row.commands.front()].name;
            out << (shares[row.commands.front()] ? "Only " : "Options of ") << name << ":\n";
        } else {
            out << "Options of ";
            for (std::size_t i = 0; i < row.commands.size(); ++i) {
                // Three names come out as "a, b and c".
                if (i > 0) out << (i + 1 == row.commands.size() ? " and " : ", ");
                out << commands[row.commands[i]].name;
            }
            out << ":\n";
        }
        std::vector<OptionInfo> group;
        for (const Row& member : rows)
            if (member.commands == row.commands) group.push_back(*member.info);
        write_option_help(out, group);
    }
}

}  // namespace atlastool
