#include "tools/atlastool/cli.h"

#include "tools/atlastool/checker.h"
#include "tools/atlastool/description.h"
#include "tools/atlastool/font.h"
#include "tools/atlastool/output.h"
#include "tools/atlastool/png_writer.h"
#include "tools/atlastool/preview.h"
#include "tools/atlastool/sheet.h"
#include "tools/atlastool/tool_error.h"

#include "atlimage/text_convert.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iomanip>
#include <optional>
#include <ostream>

namespace atlastool {
namespace {

const char* const help = R"(atlastool - make and check texture atlases for the atlas library

Usage:
  atlastool pack  -o OUT [options] INPUT...
  atlastool font  -o OUT --size PX [options] FONT.ttf
  atlastool check FILE.atl...
  atlastool preview -o OUT.png [--scale N] FILE.atl
  atlastool --help

pack   Packs PNG pictures into OUT.atl and OUT.png. An INPUT is:
         PATH           a PNG file: the whole picture is one frame
         FOLDER         its PNG files in natural order (walk_2 before walk_10)
         ...:WxH        each picture cut into W x H cells, left to right, then
                        top to bottom: one frame per cell
         ...=NAME       the group's name. Inputs with the same NAME make one group,
                        their frames in the order given: walk/=walk, or
                        walk_0.png=walk walk_1.png=walk
       Without =NAME every file is a group of its own, named by its file name
       without extension. Entries are named GROUP_0, GROUP_1, ... Pictures without
       alpha get black made transparent, as the library's image loader does.
font   Rasterises characters of a TrueType font into one group: frame c - 32 for
       code c, for every code from 32 up to the highest asked for; charW = the
       advance, every cell one line high. Codes not asked for, or not in the font,
       are empty glyphs with the advance of the space. Draw it with
       TAtlImage::DrawText in proportional placement with midHandle = 0; the y
       you give is the top of the line.
check  Reports what a description allows but is almost certainly a mistake, as
       FILE.atl:LINE: message. Reads FILE.png beside it for the image size.
       Changes nothing.
preview
       Draws OUT.png: the atlas image on a checkerboard, every entry outlined
       in a colour of its group and labelled where the label fits, a legend of
       the groups with their frame counts and missing frames, and what check
       finds marked in red with its line number. Prints what check prints.
       --scale N enlarges the image N times (nearest neighbour).

Options of pack and font:
  -o, --output OUT   output base: writes OUT.atl and OUT.png ("OUT.atl" works too)
  --padding N        transparent pixels between entries (default 1)
  --extrude N        repeat each entry's edge pixels N times outward, against
                     bleeding under linear filtering (default 0)
  --max-size N       largest atlas side in pixels (default 4096; the power-of-two
                     sizes below use the largest power of two within it)
  --no-bleed         leave transparent pixels black; by default each takes the
                     colour of the nearest visible pixel (alpha stays 0), so
                     scaled or rotated sprites get no dark fringe
Only pack:
  --size pow2        smallest power-of-two width and height that fit (default)
  --size tight       as pow2, then cropped to the used area (smaller file, same
                     texture size in memory)
  --size WxH         exactly W x H pixels
Only font:
  --size PX          pixel size (em height), required
  --chars LIST       codes to rasterise: ranges and single codes, decimal or 0x
                     hexadecimal (default 32-126; e.g. 32-126,160-255,0x400-0x45F)
  --uniform-cells    every cell one width, so DrawText with fixed = 1 writes
                     monospaced text; fixed = 0 still writes proportional text
  --name NAME        group name (default: the font file name without extension)

Exit status: 0 done (check, preview: nothing found), 1 check or preview found
something, 2 bad usage, unreadable input or unwritable output (nothing is written
then).

Examples:
  atlastool pack -o art/sprites --extrude 1 ships.png:32x16 boss.png ui/ok.png=button
  atlastool pack -o art/hero hero/walk/=walk hero/jump_0.png=jump hero/jump_1.png=jump
  atlastool font -o art/sans --size 16 --chars 32-126,160-255 /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  atlastool check art/sprites.atl
  atlastool preview -o art/sprites-preview.png --scale 2 art/sprites.atl
)";

// Command-line reading: "--opt value" and "--opt=value" both work; "--" ends options.
class Arguments {
public:
    Arguments(const std::vector<std::string>& args, std::size_t first) : args_(args), next_(first) {}

    bool done() const { return next_ >= args_.size(); }
    const std::string& peek() const { return args_[next_]; }

    // When the next argument is option `name` (or `alias`), takes it and its value.
    std::optional<std::string> option(const char* name, const char* alias = nullptr) {
        const std::string& a = args_[next_];
        for (const char* n : {name, alias}) {
            if (n == nullptr) continue;
            const std::string key = n;
            if (a == key) {
                if (next_ + 1 >= args_.size()) throw ToolError("option " + key + " needs a value");
                next_ += 2;
                return args_[next_ - 1];
            }
            if (a.size() > key.size() && a.starts_with(key) && a[key.size()] == '=') {
                ++next_;
                return a.substr(key.size() + 1);
            }
        }
        return std::nullopt;
    }
    std::string take() { return args_[next_++]; }

private:
    const std::vector<std::string>& args_;
    std::size_t next_;
};

int parse_int(const std::string& text, const char* option, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw ToolError(std::string("option ") + option + " needs a whole number from " + std::to_string(low) +
                        " to " + std::to_string(high) + ", not \"" + text + "\"");
    return value;
}

void parse_atlas_size(const std::string& text, PackOptions& options) {
    if (text == "pow2") {
        options.size_mode = SizeMode::pow2;
        return;
    }
    if (text == "tight") {
        options.size_mode = SizeMode::tight;
        return;
    }
    const auto x = text.find('x');
    if (x == std::string::npos) throw ToolError("option --size needs pow2, tight or WxH, not \"" + text + "\"");
    const int limit = static_cast<int>(gfx::max_png_side);
    options.size_mode = SizeMode::fixed;
    options.fixed_width = parse_int(text.substr(0, x), "--size", 1, limit);
    options.fixed_height = parse_int(text.substr(x + 1), "--size", 1, limit);
}

// Options shared by pack and font; true when `args` held one of them.
bool common_option(Arguments& args, std::string& output, PackOptions& options) {
    if (auto v = args.option("--output", "-o")) {
        output = *v;
        return true;
    }
    if (auto v = args.option("--padding")) {
        options.padding = parse_int(*v, "--padding", 0, 1024);
        return true;
    }
    if (auto v = args.option("--extrude")) {
        options.extrude = parse_int(*v, "--extrude", 0, 1024);
        return true;
    }
    if (auto v = args.option("--max-size")) {
        options.max_size = parse_int(*v, "--max-size", 1, static_cast<int>(gfx::max_png_side));
        return true;
    }
    if (args.peek() == "--no-bleed") {
        args.take();
        options.bleed = false;
        return true;
    }
    return false;
}

bool is_help(const std::string& a) { return a == "--help" || a == "-h" || a == "help"; }

// Packs `groups` and writes OUT.atl and OUT.png.
// `too_big` replaces the packer's message when the entries do not fit.
void write_atlas(const std::vector<Group>& groups, const PackOptions& options, const std::string& output,
                 std::ostream& out, const std::string& too_big = "") {
    const std::string base = output_base(output);
    if (file_name_of(base).empty())
        throw ToolError("-o " + output + ": names a folder; give a file name in it, such as " + base + "atlas");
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
    out << "wrote " << atl_path << " and " << png_path << ": " << atlas.entries.size() << (atlas.entries.size() == 1 ? " entry in " : " entries in ")
        << groups.size() << (groups.size() == 1 ? " group, " : " groups, ") << atlas.image.width << "x" << atlas.image.height << ", "
        << std::fixed << std::setprecision(1) << packing_efficiency(atlas) * 100.0 << "% of the texture used\n";
}

PackRequest read_pack_arguments(Arguments& args) {
    PackRequest request;
    bool options_done = false;
    while (!args.done()) {
        if (options_done || !args.peek().starts_with("-")) {
            request.inputs.push_back(args.take());
            continue;
        }
        if (args.peek() == "--") {
            args.take();
            options_done = true;
            continue;
        }
        if (is_help(args.peek())) {
            request.help = true;
            return request;
        }
        if (common_option(args, request.output, request.options)) continue;
        if (auto v = args.option("--size")) {
            parse_atlas_size(*v, request.options);
            continue;
        }
        throw ToolError("pack: unknown option " + args.peek() + " (see atlastool --help)");
    }
    if (request.output.empty()) throw ToolError("pack: no output given; use -o OUT");
    if (request.inputs.empty()) throw ToolError("pack: no inputs given");
    return request;
}

int run_pack(Arguments& args, std::ostream& out) {
    const PackRequest request = read_pack_arguments(args);
    if (request.help) {
        out << help;
        return 0;
    }
    std::vector<SheetInput> parsed;
    for (const auto& input : request.inputs) parsed.push_back(parse_sheet_input(input));
    write_atlas(load_inputs(parsed, largest_atlas_area(request.options)), request.options, request.output, out);
    return 0;
}

FontRequest read_font_arguments(Arguments& args) {
    FontRequest request;
    FontOptions& font_options = request.font_options;
    std::string name;
    std::vector<std::string> fonts;
    while (!args.done()) {
        if (!args.peek().starts_with("-")) {
            fonts.push_back(args.take());
            continue;
        }
        if (is_help(args.peek())) {
            request.help = true;
            return request;
        }
        if (common_option(args, request.output, request.options)) continue;
        if (auto v = args.option("--size")) {
            font_options.pixel_size = parse_int(*v, "--size", 1, 1024);
            continue;
        }
        if (auto v = args.option("--chars")) {
            font_options.codes = parse_code_ranges(*v);
            continue;
        }
        if (args.peek() == "--uniform-cells") {
            args.take();
            font_options.uniform_cells = true;
            continue;
        }
        if (auto v = args.option("--name")) {
            name = *v;
            continue;
        }
        throw ToolError("font: unknown option " + args.peek() + " (see atlastool --help)");
    }
    if (request.output.empty()) throw ToolError("font: no output given; use -o OUT");
    if (font_options.pixel_size == 0) throw ToolError("font: no pixel size given; use --size PX");
    if (fonts.size() != 1) throw ToolError("font: give exactly one font file");
    request.font = fonts.front();
    if (request.font.empty()) throw ToolError("font: the font file name is empty");
    if (name.empty()) name = file_stem(request.font);
    if (const auto problem = name_problem(name))
        throw ToolError(request.font + ": the group name \"" + name + "\" " + *problem +
                        "; choose another with --name");
    font_options.group_name = name;
    font_options.max_pixels = largest_atlas_area(request.options);
    return request;
}

int run_font(Arguments& args, std::ostream& out) {
    const FontRequest request = read_font_arguments(args);
    if (request.help) {
        out << help;
        return 0;
    }
    const std::string& output = request.output;
    const PackOptions& options = request.options;
    const FontOptions& font_options = request.font_options;
    const std::string& font = request.font;
    std::vector<bool> asked(highest_glyph_code + 1, false);
    for (const auto& r : font_options.codes) std::fill(asked.begin() + r.first, asked.begin() + r.last + 1, true);
    const std::string too_big = std::to_string(std::count(asked.begin(), asked.end(), true)) + " characters at " +
                                std::to_string(font_options.pixel_size) + " px do not fit within --max-size " +
                                std::to_string(options.max_size) +
                                "; lower --size, ask for fewer --chars, or raise --max-size (up to " +
                                std::to_string(gfx::max_png_side) + ")";
    FontSummary summary;
    Group group;
    try {
        group = rasterise_font(font, font_options, &summary);
    } catch (const TooManyPixels&) {
        throw ToolError(output_base(output) + ".atl: " + too_big);
    }
    write_atlas({group}, options, output, out, too_big);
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

int run_check(Arguments& args, std::ostream& out) {
    std::vector<std::string> files;
    while (!args.done()) {
        if (is_help(args.peek())) {
            out << help;
            return 0;
        }
        files.push_back(args.take());
    }
    if (files.empty()) throw ToolError("check: no description given");
    int status = 0;
    for (const auto& file : files) status = std::max(status, print_findings(file, check_description(file), out));
    return status;
}

int run_preview(Arguments& args, std::ostream& out) {
    std::string output;
    int scale = 1;
    std::vector<std::string> files;
    while (!args.done()) {
        if (is_help(args.peek())) {
            out << help;
            return 0;
        }
        if (auto v = args.option("--output", "-o")) {
            output = *v;
            continue;
        }
        if (auto v = args.option("--scale")) {
            scale = parse_int(*v, "--scale", 1, 64);
            continue;
        }
        if (args.peek().starts_with("-") && args.peek().size() > 1)
            throw ToolError("preview: unknown option " + args.peek() + " (see atlastool --help)");
        files.push_back(args.take());
    }
    if (output.empty()) throw ToolError("preview: no output given; use -o OUT.png");
    if (files.size() != 1) throw ToolError("preview: give exactly one description");
    if (file_name_of(output).empty()) throw ToolError("-o " + output + ": names a folder; give a file name for the PNG");
    const std::string& file = files.front();
    const atlas::CheckReport report = check_description(file);
    // The picture as the library shows it with its default flags: black made transparent
    // in a picture without alpha.
    gfx::Pixmap image = gfx::load_png(atlas::detail::companion_image_path(file));
    gfx::apply_mask(image, 0, 0, 0);
    const Preview preview = draw_preview(report, image, file_name_of(file), scale);
    write_files({{output, encode_png(preview.picture)}});
    const int status = print_findings(file, report, out);
    out << "wrote " << output << ": " << preview.picture.width << "x" << preview.picture.height << ", "
        << preview.outlines.size() << " entries outlined, " << preview.legend.size()
        << (preview.legend.size() == 1 ? " group" : " groups") << " in the legend\n";
    return status;
}

}  // namespace

const char* help_text() { return help; }

PackRequest parse_pack_arguments(const std::vector<std::string>& args) {
    Arguments rest(args, 0);
    return read_pack_arguments(rest);
}

FontRequest parse_font_arguments(const std::vector<std::string>& args) {
    Arguments rest(args, 0);
    return read_font_arguments(rest);
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << help;
        return 2;
    }
    const std::string& command = args.front();
    try {
        Arguments rest(args, 1);
        if (is_help(command)) {
            out << help;
            return 0;
        }
        if (command == "pack") return run_pack(rest, out);
        if (command == "font") return run_font(rest, out);
        if (command == "check") return run_check(rest, out);
        if (command == "preview") return run_preview(rest, out);
        throw ToolError("unknown command \"" + command +
                        "\"; the commands are pack, font, check and preview (see --help)");
    } catch (const ToolError& error) {
        err << "atlastool: " << error.what() << "\n";
        return 2;
    } catch (const std::bad_alloc&) {
        err << "atlastool: out of memory\n";
        return 2;
    } catch (const std::exception& error) {
        // Every failure that input can cause is meant to be a ToolError; this keeps an
        // overlooked one a message and status 2 rather than an abort.
        err << "atlastool: " << error.what() << "\n";
        return 2;
    }
}

}  // namespace atlastool
