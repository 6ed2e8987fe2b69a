// `atlastool font`: the characters of a TrueType font as one group of an atlas.
#include "tools/atlastool/commands.h"

#include "tools/atlastool/output.h"
#include "tools/atlastool/png_writer.h"
#include "tools/atlastool/sheet.h"
#include "tools/atlastool/tool_error.h"

#include <algorithm>
#include <iomanip>
#include <ostream>

namespace atlastool {
namespace {

// Starts from the output rows that pack uses as well and adds those of font alone. Here --size is
// the pixel size of the characters; in pack the same word sets the size of the atlas.
const OptionTable<FontRequest>& font_options() {
    using R = FontRequest;
    static const OptionTable<R> table = [] {
        OptionTable<R> rows = atlas_output_options<R>();
        rows.insert(rows.end(), {
            {{"--size", 0, {{"PX", "pixel size (em height), required"}}, true},
             [](R& r, std::string_view o, const std::string& v) {
                 r.font_options.pixel_size = whole_number(o, v, 1, 1024);
             }},
            {{"--chars", 0, {{"LIST", "codes to rasterise, 32 to 0xFFFFF: ranges and single codes, decimal or 0x "
                                      "hexadecimal (default 32-126; e.g. 32-126,160-255,0x400-0x45F,0x1F600)"}}},
             [](R& r, std::string_view, const std::string& v) { r.font_options.codes = parse_code_ranges(v); }},
            {{"--uniform-cells", 0, {{"", "every cell one width, so DrawText with fixed = 1 writes monospaced "
                                          "text; fixed = 0 still writes proportional text"}}},
             [](R& r, std::string_view, const std::string&) { r.font_options.uniform_cells = true; }},
            {{"--no-kerning", 0, {{"", "write no kerning pairs (by default the pairs the font moves closer or "
                                       "apart, as \"#kern:\" lines)"}}},
             [](R& r, std::string_view, const std::string&) { r.font_options.kerning = false; }},
            {{"--name", 0, {{"NAME", "group name (default: the font file name without extension)"}}},
             [](R& r, std::string_view, const std::string& v) { r.font_options.group_name = v; }},
        });
        return rows;
    }();
    return table;
}

// Rasterises, packs, formats and encodes in memory, and writes the two files only when all of that
// has succeeded.
int run_font(const std::vector<std::string>& args, std::ostream& out, std::ostream& /*err*/) {
    const FontRequest request = parse_font_arguments(args);
    if (request.help) {
        write_command_help(out, font_command().help);
        return 0;
    }
    const PackOptions& options = request.options;
    const FontOptions& font_options = request.font_options;
    const std::string base = output_base(request.output);
    std::int64_t asked = 0;
    {
        // Marks each code in a table so that overlapping ranges count a code once: 32-126 with
        // 100-130 gives 99 characters, not 126. The table has one place more than the highest code
        // because the code itself is the index, and each range is filled up to last + 1 because
        // std::fill stops before its end.
        std::vector<bool> marked(static_cast<std::size_t>(highest_glyph_code) + 1, false);
        for (const auto& r : font_options.codes)
            std::fill(marked.begin() + r.first, marked.begin() + r.last + 1, true);
        asked = std::count(marked.begin(), marked.end(), true);
    }
    // Built before the work starts because both handlers below throw the same text. It names the
    // options that can help, which the exceptions do not know.
    const std::string too_big = base + ".atl: " + std::to_string(asked) + " characters at " +
                                std::to_string(font_options.pixel_size) + " px do not fit within --max-size " +
                                std::to_string(options.max_size) +
                                "; lower --size, ask for fewer --chars, or raise --max-size (up to " +
                                std::to_string(max_atlas_side()) + ")";
    FontGlyphs font;
    PackedAtlas atlas;
    // Too many pixels and no room on the page are one problem to the user, so both become one
    // message. Other errors, such as those about the font file itself, pass through unchanged.
    try {
        font = rasterise_font(request.font, font_options);
        atlas = pack_font(font, options);
    } catch (const TooManyPixels&) {
        throw ToolError(too_big);
    } catch (const DoesNotFit&) {
        throw ToolError(too_big);
    }
    const std::string atl_path = base + ".atl";
    const std::string png_path = base + ".png";
    // The description is given its own file name without the folder, while the full paths are kept
    // for writing.
    const std::string text = format_font_description(atlas, font, file_name_of(atl_path));
    write_files({{png_path, encode_tool_png(atlas.image)}, {atl_path, {text.begin(), text.end()}}});

    const FontSummary& summary = font.summary;
    out << "wrote " << atl_path << " and " << png_path << ": " << atlas.entries.size() << " rows, "
        << atlas.image.width << "x" << atlas.image.height << ", " << std::fixed << std::setprecision(1)
        << packing_efficiency(atlas) * 100.0 << "% of the texture used\n";
    out << "  " << summary.glyphs << " of " << summary.asked << " characters asked for";
    if (summary.missing > 0) out << " (" << summary.missing << " not in the font: they draw nothing)";
    // The last of font.codes is taken as the highest code, so the list must be in rising order and
    // not empty. With 126 as the last code the line reads "frames 0 to 94 (codes 32 to 126)".
    out << "; frames 0 to " << font.codes.back() - first_glyph_code << " (codes 32 to " << font.codes.back()
        << "); cells " << summary.line_height << " px high";
    if (font_options.uniform_cells) out << ", all " << summary.cell_width << " px wide";
    out << "\n";
    // Printed even when the font has no pairs, so that 0 pairs can be told from kerning switched
    // off with --no-kerning, which prints no line.
    if (font_options.kerning)
        out << "  " << font.kerning.size() << (font.kerning.size() == 1 ? " kerning pair" : " kerning pairs") << "\n";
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
    // Checked before the name is used, since the default group name is taken from it.
    if (request.font.empty()) throw ToolError("font: the font file name is empty");
    FontOptions& font_options = request.font_options;
    // An empty --name counts as none given. The default is filled in before name_problem runs, so
    // a font file whose stem is no valid group name is refused as well, with the advice to use
    // --name.
    if (font_options.group_name.empty()) font_options.group_name = file_stem(request.font);
    if (const auto problem = name_problem(font_options.group_name))
        throw ToolError(request.font + ": the group name \"" + font_options.group_name + "\" " + *problem +
                        "; choose another with --name");
    // Worked out after all options have been read, because it depends on the final output options
    // and not on the order they were given in. run_font passes it on to rasterise_font within the
    // font options.
    font_options.max_pixels = largest_atlas_area(request.options);
    return request;
}

// Built once, on the first call; the option help comes from the same table that
// parse_font_arguments reads with.
const Command& font_command() {
    static const Command command{
        {"font", "FONT.ttf",
         R"(Rasterises characters of a TrueType font into one group: frame c - 32 for
code c; charW = the advance, every cell one line high. Only the glyphs the
font has get rows: entry 0 is an empty glyph in no group, which the frames
of codes not asked for, or not in the font, hold (they draw nothing and
advance by 0). Kerning pairs follow the rows as "#kern:" lines. Draw it
with TAtlImage::DrawText in proportional placement with midHandle = 0; the
y you give is the top of the line.)",
         option_infos(font_options()),
         {"font -o art/sans --size 16 --chars 32-126,160-255 /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}},
        run_font};
    return command;
}

}  // namespace atlastool
