// `atlastool pack`: PNG pictures into OUT.atl and OUT.png. Also what pack and font
// share: the readers of their output options and the writing of an atlas.
#include "tools/atlastool/commands.h"

#include "tools/atlastool/description.h"
#include "tools/atlastool/output.h"
#include "tools/atlastool/png_writer.h"
#include "tools/atlastool/sheet.h"
#include "tools/atlastool/tool_error.h"

#include "atlimage/platform/png_loader.h"

#include <charconv>
#include <iomanip>
#include <ostream>

namespace atlastool {

int whole_number(std::string_view option, const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw ToolError("option " + std::string(option) + " needs a whole number from " + std::to_string(low) +
                        " to " + std::to_string(high) + ", not \"" + text + "\"");
    return value;
}

std::string output_value(std::string_view option, const std::string& text) {
    if (text.empty()) throw ToolError("option " + std::string(option) + " needs a file name, not \"\"");
    if (text == "-")
        throw ToolError("option " + std::string(option) +
                        ": \"-\" would write to standard output, which atlastool does not support; name a file");
    return text;
}

std::string atlas_output(std::string_view option, const std::string& text) {
    output_value(option, text);
    const std::string base = output_base(text);
    if (file_name_of(base).empty())
        throw ToolError(std::string(option) + " " + text + ": names a folder; give a file name in it, such as " + base +
                        "atlas");
    return text;
}

int max_atlas_side() { return static_cast<int>(gfx::max_png_side); }

void write_atlas(const std::vector<Group>& groups, const PackOptions& options, const std::string& output,
                 std::ostream& out, const std::string& too_big) {
    const std::string base = output_base(output);
    const std::string atl_path = base + ".atl";
    const std::string png_path = base + ".png";
    PackedAtlas atlas;
    try {
        atlas = pack_groups(groups, options);
    } catch (const DoesNotFit& error) {
        throw ToolError(atl_path + ": " + (too_big.empty() ? std::string(error.what()) : too_big));
    }
    const std::string text = format_description(atlas, file_name_of(atl_path));
    // The picture first: the description is what a program opens, so it changes last.
    write_files({{png_path, encode_png(atlas.image)}, {atl_path, {text.begin(), text.end()}}});
    out << "wrote " << atl_path << " and " << png_path << ": " << atlas.entries.size()
        << (atlas.entries.size() == 1 ? " entry in " : " entries in ") << groups.size()
        << (groups.size() == 1 ? " group, " : " groups, ") << atlas.image.width << "x" << atlas.image.height << ", "
        << std::fixed << std::setprecision(1) << packing_efficiency(atlas) * 100.0 << "% of the texture used\n";
}

namespace {

void read_atlas_size(PackOptions& options, std::string_view option, const std::string& text) {
    if (text == "pow2") {
        options.size_mode = SizeMode::pow2;
        return;
    }
    if (text == "tight") {
        options.size_mode = SizeMode::tight;
        return;
    }
    const auto x = text.find('x');
    if (x == std::string::npos)
        throw ToolError("option " + std::string(option) + " needs pow2, tight or WxH, not \"" + text + "\"");
    options.size_mode = SizeMode::fixed;
    options.fixed_width = whole_number(option, text.substr(0, x), 1, max_atlas_side());
    options.fixed_height = whole_number(option, text.substr(x + 1), 1, max_atlas_side());
}

const OptionTable<PackRequest>& pack_options() {
    static const OptionTable<PackRequest> table = [] {
        OptionTable<PackRequest> rows = atlas_output_options<PackRequest>();
        rows.push_back({{"--size", 0,
                         {{"pow2", "smallest power-of-two width and height that fit (default)"},
                          {"tight", "as pow2, then cropped to the used area (smaller file, same texture size in "
                                    "memory)"},
                          {"WxH", "exactly W x H pixels"}}},
                        [](PackRequest& r, std::string_view o, const std::string& v) {
                            read_atlas_size(r.options, o, v);
                        }});
        return rows;
    }();
    return table;
}

int run_pack(const std::vector<std::string>& args, std::ostream& out) {
    const PackRequest request = parse_pack_arguments(args);
    if (request.help) {
        write_command_help(out, pack_command().help);
        return 0;
    }
    write_atlas(load_inputs(request.sheets, largest_atlas_area(request.options)), request.options, request.output, out);
    return 0;
}

}  // namespace

PackRequest parse_pack_arguments(const std::vector<std::string>& args) {
    PackRequest request;
    const ParsedArguments parsed = parse_options("pack", pack_options(), args, request);
    request.help = parsed.help;
    if (request.help) return request;
    if (parsed.operands.empty()) throw ToolError("pack: no inputs given");
    request.inputs = parsed.operands;
    for (const auto& input : request.inputs) request.sheets.push_back(parse_sheet_input(input));
    return request;
}

const Command& pack_command() {
    static const Command command{
        {"pack", "INPUT...",
         R"(Packs PNG pictures into OUT.atl and OUT.png. An INPUT is:
  PATH           a PNG file: the whole picture is one frame
  FOLDER         its PNG files in natural order (walk_2 before walk_10)
  ...:WxH        each picture cut into W x H cells, left to right, then
                 top to bottom: one frame per cell
  ...=NAME       the group's name. Inputs with the same NAME make one group,
                 their frames in the order given: walk/=walk, or
                 walk_0.png=walk walk_1.png=walk
Without =NAME every file is a group of its own, named by its file name
without extension. Entries are named GROUP_0, GROUP_1, ... Pictures without
alpha get black made transparent, as the library's image loader does.)",
         option_infos(pack_options()),
         {"pack -o art/sprites --extrude 1 ships.png:32x16 boss.png ui/ok.png=button",
          "pack -o art/hero hero/walk/=walk hero/jump_0.png=jump hero/jump_1.png=jump"}},
        run_pack};
    return command;
}

}  // namespace atlastool
