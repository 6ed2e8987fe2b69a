// `atlastool font`: the characters of a TrueType font as one group of an atlas.
#include "tools/atlastool/commands.h"

#include "tools/atlastool/output.h"
#include "tools/atlastool/sheet.h"
#include "tools/atlastool/tool_error.h"

#include <algorithm>
#include <ostream>

namespace atlastool {
namespace {

const OptionTable<FontRequest>& font_options() {
    using R = FontRequest;
    static const OptionTable<R> table = [] {
        OptionTable<R> rows = atlas_output_options<R>();
        rows.insert(rows.end(), {
            {{"--size", 0, {{"PX", "pixel size (em height), required"}}, true},
             [](R& r, std::string_view o, const std::string& v) {
                 r.font_options.pixel_size = whole_number(o, v, 1, 1024);
             }},
            {{"--chars", 0, {{"LIST", "codes to rasterise: ranges and single codes, decimal or 0x hexadecimal "
                                      "(default 32-126; e.g. 32-126,160-255,0x400-0x45F)"}}},
             [](R& r, std::string_view, const std::string& v) { r.font_options.codes = parse_code_ranges(v); }},
            {{"--uniform-cells", 0, {{"", "every cell one width, so DrawText with fixed = 1 writes monospaced "
                                          "text; fixed = 0 still writes proportional text"}}},
             [](R& r, std::string_view, const std::string&) { r.font_options.uniform_cells = true; }},
            {{"--name", 0, {{"NAME", "group name (default: the font file name without extension)"}}},
             [](R& r, std::string_view, const std::string& v) { r.font_options.group_name = v; }},
        });
        return rows;
    }();
    return table;
}

int run_font(const std::vector<std::string>& args, std::ostream& out) {
    const FontRequest request = parse_font_arguments(args);
    if (request.help) {
        write_command_help(out, font_command().help);
        return 0;
    }
    const PackOptions& options = request.options;
    const FontOptions& font_options = request.font_options;
    std::vector<bool> asked(highest_glyph_code + 1, false);
    for (const auto& r : font_options.codes) std::fill(asked.begin() + r.first, asked.begin() + r.last + 1, true);
    const std::string too_big = std::to_string(std::count(asked.begin(), asked.end(), true)) + " characters at " +
                                std::to_string(font_options.pixel_size) + " px do not fit within --max-size " +
                                std::to_string(options.max_size) +
                                "; lower --size, ask for fewer --chars, or raise --max-size (up to " +
                                std::to_string(max_atlas_side()) + ")";
    FontSummary summary;
    Group group;
    try {
        group = rasterise_font(request.font, font_options, &summary);
    } catch (const TooManyPixels&) {
        throw ToolError(output_base(request.output) + ".atl: " + too_big);
    }
    write_atlas({group}, options, request.output, out, too_big);
    const int empty = summary.highest_code - first_glyph_code + 1 - summary.glyphs;
    out << "  codes 32 to " << summary.highest_code << ": " << summary.glyphs << " glyphs";
    if (empty > 0) {
        out << ", " << empty << " empty (";
        if (summary.missing > 0) out << summary.missing << " of them not in the font, the others ";
        out << "not asked for)";
    }
    out << "; cells " << summary.line_height << " px high";
    if (font_options.uniform_cells) out << ", all " << summary.cell_width << " px wide";
    out << "\n";
    return 0;
}

}  // namespace

FontRequest parse_font_arguments(const std::vector<std::string>& args) {
    FontRequest request;
    const ParsedArguments parsed = parse_options("font", font_options(), args, request);
    request.help = parsed.help;
    if (request.help) return request;
    if (parsed.operands.size() != 1) throw ToolError("font: give exactly one font file");
    request.font = parsed.operands.front();
    if (request.font.empty()) throw ToolError("font: the font file name is empty");
    FontOptions& font_options = request.font_options;
    if (font_options.group_name.empty()) font_options.group_name = file_stem(request.font);
    if (const auto problem = name_problem(font_options.group_name))
        throw ToolError(request.font + ": the group name \"" + font_options.group_name + "\" " + *problem +
                        "; choose another with --name");
    font_options.max_pixels = largest_atlas_area(request.options);
    return request;
}

const Command& font_command() {
    static const Command command{
        {"font", "FONT.ttf",
         R"(Rasterises characters of a TrueType font into one group: frame c - 32 for
code c, for every code from 32 up to the highest asked for; charW = the
advance, every cell one line high. Codes not asked for, or not in the font,
are empty glyphs with the advance of the space. Draw it with
TAtlImage::DrawText in proportional placement with midHandle = 0; the y
you give is the top of the line.)",
         option_infos(font_options()),
         {"font -o art/sans --size 16 --chars 32-126,160-255 /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}},
        run_font};
    return command;
}

}  // namespace atlastool
