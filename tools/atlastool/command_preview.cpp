// `atlastool preview`: a picture of an atlas with its entries outlined and what check
// finds marked (preview.h draws it).
#include "tools/atlastool/commands.h"

#include "tools/atlastool/checker.h"
#include "tools/atlastool/output.h"
#include "tools/atlastool/png_writer.h"
#include "tools/atlastool/preview.h"
#include "tools/atlastool/tool_error.h"

#include "atlimage/text_convert.h"

#include <fstream>
#include <optional>
#include <ostream>

namespace atlastool {
namespace {

const OptionTable<PreviewRequest>& preview_options() {
    using R = PreviewRequest;
    static const OptionTable<R> table{
        {{"--output", 'o', {{"OUT.png", "the picture to write"}}, true},
         [](R& r, std::string_view o, const std::string& v) {
             r.output = output_value(o, v);
             if (file_name_of(r.output).empty())
                 throw ToolError(std::string(o) + " " + r.output + ": names a folder; give a file name for the PNG");
         }},
        {{"--scale", 0, {{"N", "enlarge the image N times (nearest neighbour; default 1, at most 64)"}}},
         [](R& r, std::string_view o, const std::string& v) { r.scale = whole_number(o, v, 1, 64); }},
    };
    return table;
}

int run_preview(const std::vector<std::string>& args, std::ostream& out) {
    const PreviewRequest request = parse_preview_arguments(args);
    if (request.help) {
        write_command_help(out, preview_command().help);
        return 0;
    }
    const std::string& file = request.description;
    const atlas::CheckReport report = check_description(file);
    // The picture as the library shows it with its default flags: black made transparent
    // in a picture without alpha.
    gfx::Error why;
    gfx::Pixmap image = gfx::load_png(atlas::detail::companion_image_path(file), &why);
    if (image.empty()) throw ToolError(why.message());
    gfx::apply_mask(image, 0, 0, 0);
    // Frame lists, advances and kerning pairs, for the sample text of fonts.
    PreviewExtras extras;
    const std::optional<atlas::Description> description = atlas::read_description(file);
    if (description) extras.description = &*description;
    if (std::ifstream in(file, std::ios::binary); in) {
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.starts_with(atlas::format::kern_marker)) continue;
            if (const auto k = atlas::format::read_kerning(line))
                extras.kerning.push_back({std::string(k->group), k->first, k->second, k->adjust});
        }
    }
    const Preview preview = draw_preview(report, image, file_name_of(file), request.scale, extras);
    write_files({{request.output, encode_tool_png(preview.picture)}});
    const int status = print_findings(file, report, out);
    out << "wrote " << request.output << ": " << preview.picture.width << "x" << preview.picture.height << ", "
        << preview.outlines.size() << " entries outlined, " << preview.legend.size()
        << (preview.legend.size() == 1 ? " group" : " groups") << " in the legend\n";
    return status;
}

}  // namespace

PreviewRequest parse_preview_arguments(const std::vector<std::string>& args) {
    PreviewRequest request;
    const ParsedArguments parsed = parse_options("preview", preview_options(), args, request);
    request.help = parsed.help;
    if (request.help) return request;
    if (parsed.operands.size() != 1) throw ToolError("preview: give exactly one description");
    request.description = parsed.operands.front();
    return request;
}

const Command& preview_command() {
    static const Command command{
        {"preview", "FILE.atl",
         R"(Draws OUT.png: the atlas image on a checkerboard that contrasts with
it, every entry outlined in a colour of its group and labelled (a font's
glyphs with their characters), a legend of the groups with their frame
counts and missing frames, sample text of fonts with and without their
kerning, and what check finds marked in red with its line number and
listed with its message. Prints what check prints.)",
         option_infos(preview_options()),
         {"preview -o art/sprites-preview.png --scale 2 art/sprites.atl"}},
        run_preview};
    return command;
}

}  // namespace atlastool
