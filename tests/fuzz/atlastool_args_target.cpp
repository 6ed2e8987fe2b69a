// Fuzz body for atlastool's command-line reading: the arguments of `pack`, `font`,
// `check` and `preview` (options and their values, through the commands' option
// tables), pack's PATH[:WxH][=NAME] inputs, font's --chars ranges and the group-name
// rule, all in-process and without opening a file.
//
// Besides "no crash, no sanitizer report", it checks what cli.h, options.h and sheet.h
// promise:
//   - bad usage is a ToolError whose message is one line (unless an argument itself
//     holds a line break, which the message quotes) and never empty, and that starts
//     with the command ("pack: ...") or with the argument at fault ("a.png:0x3: ...");
//   - accepted options lie in their documented ranges, every command always has
//     something to work on and pack, font and preview an output, and neither an
//     operand nor an output is a lone "-";
//   - an accepted input argument, written back as PATH[:WxH][=NAME], reads the same;
//   - accepted --chars ranges lie within 32..0xFFFF and run forwards, and written
//     back as "A-B,C" they read the same;
//   - a name that name_problem accepts survives a description row: the library's
//     column cutter gives it back whole as the group column.
#include "tests/fuzz/fuzz_targets.h"

#include "atlimage/platform/png_loader.h"
#include "atlimage/text_convert.h"
#include "tools/atlastool/cli.h"
#include "tools/atlastool/font.h"
#include "tools/atlastool/output.h"
#include "tools/atlastool/sheet.h"
#include "tools/atlastool/tool_error.h"

#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

namespace {

// More arguments than this add nothing that fewer do not already reach.
constexpr std::size_t max_arguments = 64;

std::vector<std::string> split_arguments(std::string_view bytes) {
    std::vector<std::string> args;
    while (args.size() < max_arguments) {
        const auto nul = bytes.find('\0');
        args.emplace_back(bytes.substr(0, nul));
        if (nul == std::string_view::npos) break;
        bytes.remove_prefix(nul + 1);
    }
    return args;
}

bool holds_line_break(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a.find_first_of("\r\n") != std::string::npos) return true;
    return false;
}

void check_error(const atlastool::ToolError& error, const std::vector<std::string>& args) {
    const std::string_view message = error.what();
    fuzz_check(!message.empty(), "an error says what is wrong");
    if (!holds_line_break(args))
        fuzz_check(message.find_first_of("\r\n") == std::string_view::npos, "an error is one line");
}

// A usage error of `command` names the command or the argument at fault in front.
void check_usage_error(const atlastool::ToolError& error, std::string_view command,
                       const std::vector<std::string>& args) {
    check_error(error, args);
    const std::string_view message = error.what();
    bool named = message.starts_with(std::string(command) + ": ");
    for (std::size_t i = 0; i < args.size() && !named; ++i) named = message.starts_with(args[i] + ": ");
    fuzz_check(named, "a usage error starts with the command or the argument at fault");
}

void check_operands(const std::vector<std::string>& operands) {
    fuzz_check(!operands.empty(), "a command has something to work on");
    for (const std::string& operand : operands) fuzz_check(operand != "-", "a lone \"-\" is never an operand");
}

void check_output(const std::string& output) {
    fuzz_check(!output.empty(), "an output is given");
    fuzz_check(output != "-", "a lone \"-\" is never an output");
}

void check_options(const atlastool::PackOptions& options) {
    const int side = static_cast<int>(gfx::max_png_side);
    fuzz_check(options.padding >= 0 && options.padding <= 1024, "--padding within 0..1024");
    fuzz_check(options.extrude >= 0 && options.extrude <= 1024, "--extrude within 0..1024");
    fuzz_check(options.max_size >= 1 && options.max_size <= side, "--max-size within 1..max_png_side");
    if (options.size_mode == atlastool::SizeMode::fixed)
        fuzz_check(options.fixed_width >= 1 && options.fixed_width <= side && options.fixed_height >= 1 &&
                       options.fixed_height <= side,
                   "--size WxH within 1..max_png_side");
}

void check_code_ranges(const std::vector<atlastool::CodeRange>& ranges) {
    fuzz_check(!ranges.empty(), "--chars gives at least one range");
    for (const auto& r : ranges)
        fuzz_check(r.first >= atlastool::first_glyph_code && r.first <= r.last &&
                       r.last <= atlastool::highest_glyph_code,
                   "--chars ranges run forwards within 32..0xFFFF");
}

void run_code_ranges(const std::vector<std::string>& args) {
    for (const std::string& text : args) {
        std::vector<atlastool::CodeRange> ranges;
        try {
            ranges = atlastool::parse_code_ranges(text);
        } catch (const atlastool::ToolError& error) {
            check_error(error, {text});
            continue;
        }
        check_code_ranges(ranges);
        std::string written;
        for (const auto& r : ranges) {
            if (!written.empty()) written.append(",");
            written.append(std::to_string(r.first));
            if (r.last != r.first) written.append("-").append(std::to_string(r.last));
        }
        const auto again = atlastool::parse_code_ranges(written);
        fuzz_check(again.size() == ranges.size(), "--chars written back gives as many ranges");
        for (std::size_t i = 0; i < ranges.size(); ++i)
            fuzz_check(again[i].first == ranges[i].first && again[i].last == ranges[i].last,
                       "--chars written back reads the same");
    }
}

void run_pack(const std::vector<std::string>& args) {
    try {
        const auto request = atlastool::parse_pack_arguments(args);
        if (request.help) return;
        check_output(request.output);
        check_operands(request.inputs);
        fuzz_check(request.sheets.size() == request.inputs.size(), "every input is read");
        check_options(request.options);
    } catch (const atlastool::ToolError& error) {
        check_usage_error(error, "pack", args);
    }
}

void run_font(const std::vector<std::string>& args) {
    try {
        const auto request = atlastool::parse_font_arguments(args);
        if (request.help) return;
        check_output(request.output);
        check_operands({request.font});
        fuzz_check(!request.font.empty(), "font has a font file");
        const auto& font = request.font_options;
        fuzz_check(font.pixel_size >= 1 && font.pixel_size <= 1024, "--size within 1..1024");
        fuzz_check(!atlastool::name_problem(font.group_name), "font's group name is usable");
        check_code_ranges(font.codes);
        check_options(request.options);
    } catch (const atlastool::ToolError& error) {
        check_usage_error(error, "font", args);
    }
}

void run_check(const std::vector<std::string>& args) {
    try {
        const auto request = atlastool::parse_check_arguments(args);
        if (request.help) return;
        check_operands(request.descriptions);
    } catch (const atlastool::ToolError& error) {
        check_usage_error(error, "check", args);
    }
}

void run_preview(const std::vector<std::string>& args) {
    try {
        const auto request = atlastool::parse_preview_arguments(args);
        if (request.help) return;
        check_output(request.output);
        fuzz_check(!atlastool::file_name_of(request.output).empty(), "preview's output names a file");
        check_operands({request.description});
        fuzz_check(request.scale >= 1 && request.scale <= 64, "--scale within 1..64");
    } catch (const atlastool::ToolError& error) {
        check_usage_error(error, "preview", args);
    }
}

std::string write_back(const atlastool::SheetInput& input) {
    std::string text = input.path;
    if (input.cell_width != 0)
        text.append(":").append(std::to_string(input.cell_width)).append("x").append(std::to_string(input.cell_height));
    if (!input.name.empty()) text.append("=").append(input.name);
    return text;
}

void run_sheet_inputs(const std::vector<std::string>& args) {
    for (const std::string& argument : args) {
        atlastool::SheetInput input;
        try {
            input = atlastool::parse_sheet_input(argument);
        } catch (const atlastool::ToolError& error) {
            check_error(error, {argument});
            continue;
        }
        fuzz_check(!input.path.empty(), "an input has a path");
        fuzz_check((input.cell_width == 0) == (input.cell_height == 0), "cell width and height come together");
        fuzz_check(input.cell_width >= 0 && input.cell_height >= 0, "cell sizes are not negative");
        const auto again = atlastool::parse_sheet_input(write_back(input));
        fuzz_check(again.path == input.path && again.cell_width == input.cell_width &&
                       again.cell_height == input.cell_height && again.name == input.name,
                   "an input written back reads the same");
    }
}

void run_names(const std::vector<std::string>& args) {
    for (const std::string& name : args) {
        if (atlastool::name_problem(name)) continue;
        const std::string row = std::string("e, 0, 0, 1, 1, 0, ").append(name).append(", 0");
        fuzz_check(!row.starts_with('#'), "a row never turns into a comment");
        std::string_view rest = row;
        for (int column = 0; column < 6; ++column) atlas::detail::cut_field(rest, ", ");
        fuzz_check(atlas::detail::cut_field(rest, ", ") == name, "an accepted name reads back as the group");
        fuzz_check(rest == "0", "an accepted name leaves the frame column alone");
    }
}

}  // namespace

void run_atlastool_args_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const auto args = split_arguments(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    switch (data[0] & 7) {
        case 0: run_pack(args); break;
        case 1: run_font(args); break;
        case 2: run_sheet_inputs(args); break;
        case 3: run_names(args); break;
        case 5: run_check(args); break;
        case 6: run_preview(args); break;
        default: run_code_ranges(args); break;
    }
}

}  // namespace fuzz
