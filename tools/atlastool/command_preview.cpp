// `atlastool preview`: a picture of an atlas with its entries outlined and what check
// finds marked (preview.h draws it).
#include "tools/atlastool/commands.h"

#include "tools/atlastool/checker.h"
#include "tools/atlastool/output.h"
#include "tools/atlastool/png_writer.h"
#include "tools/atlastool/preview.h"
#include "tools/atlastool/did_you_mean.h"
#include "tools/atlastool/tool_error.h"

#include "atlimage/text_convert.h"

#include "atlimage/atl_pages.h"
#include "atlimage/platform/stream.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <ostream>

namespace atlastool {
namespace {

// The table is built on the first call and then shared: parse_preview_arguments reads arguments
// with it and preview_command takes its help rows from it, so the options accepted and the options
// listed are the same. Each reader checks one value and stores it in the request.
const OptionTable<PreviewRequest>& preview_options() {
    using R = PreviewRequest;
    static const OptionTable<R> table{
        {{"--output", 'o', {{"OUT.png", "the picture to write"}}, true},
         [](R& r, std::string_view o, const std::string& v) {
             r.output = output_value(o, v);
             // A value such as "art/" is neither empty nor "-", so output_value lets it through;
             // testing the file name here refuses it before any file is opened.
             if (file_name_of(r.output).empty())
                 throw ToolError(std::string(o) + " " + r.output + ": names a folder; give a file name for the PNG");
         }},
        {{"--scale", 0, {{"N", "enlarge the image N times (nearest neighbour; default 1, at most 64)"}}},
         [](R& r, std::string_view o, const std::string& v) { r.scale = whole_number(o, v, 1, 64); }},
        {{"--page", 0, {{"N", "of a page index: draw page N (from 0) alone"}}},
         [](R& r, std::string_view o, const std::string& v) { r.page = whole_number(o, v, 0, 1 << 20); }},
    };
    return table;
}

// One picture drawn, not yet written: every page is drawn before any file is written,
// so that a bad page leaves nothing behind.
struct Drawn {
    std::string file;
    atlas::CheckReport report;
    // Holds the output path and the encoded PNG bytes until write_and_report hands them to
    // write_files.
    OutputFile picture;
    std::string summary;  // "WxH, N entries outlined, ..."
};

// Checks, loads and draws one description entirely in memory. An image that cannot be loaded ends
// the run with ToolError, whatever the check found.
Drawn draw_description(const std::string& file, const std::string& output, int scale) {
    Drawn drawn{file, check_description(file), {}, {}};
    // The picture as the library shows it with its default flags: black made transparent
    // in a picture without alpha.
    gfx::Error why;
    gfx::Pixmap image = gfx::load_png(atlas::detail::companion_image_path(file), &why);
    if (image.empty()) throw ToolError(message_with_guess(why));
    gfx::apply_mask(image, 0, 0, 0);
    // Frame lists, advances and kerning pairs, for the sample text of fonts.
    PreviewExtras extras;
    // extras.description points into this local, so it must stay alive until draw_preview has
    // returned. When the description cannot be read the pointer is left unset and drawing goes on
    // from the check report.
    const std::optional<atlas::Description> description = atlas::read_description(file);
    if (description) extras.description = &*description;
    // Kerning is gathered in a second pass over the raw lines. A marker line that read_kerning
    // cannot read is passed over here.
    if (std::ifstream in(file, std::ios::binary); in) {
        for (std::string line; std::getline(in, line);) {
            // Binary mode keeps the CR of a CR LF line end and getline removes only the LF, so the
            // CR is taken off before the line is parsed.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.starts_with(atlas::format::kern_marker)) continue;
            if (const auto k = atlas::format::read_kerning(line))
                extras.kerning.push_back({std::string(k->group), k->first, k->second, k->adjust});
        }
    }
    const Preview preview = draw_preview(drawn.report, image, file_name_of(file), scale, extras);
    drawn.picture = {output, encode_tool_png(preview.picture)};
    // The size is that of the whole preview, not of the atlas image: "512x256, 12 entries
    // outlined, 1 group in the legend".
    drawn.summary = std::to_string(preview.picture.width) + "x" + std::to_string(preview.picture.height) + ", " +
                    std::to_string(preview.outlines.size()) + " entries outlined, " +
                    std::to_string(preview.legend.size()) + (preview.legend.size() == 1 ? " group" : " groups") +
                    " in the legend";
    return drawn;
}

// Writes the pictures, then prints what check found in each; returns the worst status.
int write_and_report(const std::vector<Drawn>& drawn, std::ostream& out) {
    std::vector<OutputFile> files;
    for (const auto& d : drawn) files.push_back(d.picture);
    // All pictures go out in one call before anything is printed, so if it throws, no "wrote" line
    // claims a file.
    write_files(files);
    int status = 0;
    for (const auto& d : drawn) {
        // Statuses 0, 1, 0 give 1: a later page without findings does not lower the result.
        status = std::max(status, print_findings(d.file, d.report, out));
        out << "wrote " << d.picture.path << ": " << d.summary << "\n";
    }
    return status;
}

// The pages a page index lists; empty when `file` is a description of its own.
std::vector<std::string> pages_of(const std::string& file) {
    gfx::Error why;
    const auto stream = gfx::open_stream(file, &why);
    if (!stream) throw ToolError(message_with_guess(why));
    if (!atlas::format::is_page_index_line(stream->read_line())) return {};
    // The test above consumed the first line, and read_page_index needs the index from its start.
    stream->seek(0);
    const auto pages = atlas::format::read_page_index(*stream, file, &why);
    if (!pages) throw ToolError(message_with_guess(why));
    return *pages;
}

// OUT.png -> OUT-3.png
std::string page_output(const std::string& output, std::size_t page) {
    // The base is a leading part of the output, so what follows it is the extension with its dot:
    // "out/a.png" and page 3 give "out/a" + "-3" + ".png". Without an extension the number simply
    // ends the name.
    const std::string base = gfx::strip_extension(output);
    return base + "-" + std::to_string(page) + output.substr(base.size());
}

int run_preview(const std::vector<std::string>& args, std::ostream& out, std::ostream& /*err*/) {
    const PreviewRequest request = parse_preview_arguments(args);
    if (request.help) {
        write_command_help(out, preview_command().help);
        return 0;
    }
    const std::vector<std::string> pages = pages_of(request.description);
    const std::string page_option = "preview: --page " + std::to_string(request.page) + ": ";
    std::vector<Drawn> drawn;
    if (pages.empty()) {
        // A negative page means that --page was not given, which no given value can imitate
        // because the option accepts only 0 and up.
        if (request.page >= 0)
            throw ToolError(page_option + request.description + " is one description, not a page index");
        drawn.push_back(draw_description(request.description, request.output, request.scale));
    } else if (request.page >= 0) {
        // The page is known to be 0 or more here, so the cast keeps its value, and the list is not
        // empty, so size() - 1 cannot wrap. With 3 pages, --page 3 is refused with "has 3 pages (0
        // to 2)".
        if (static_cast<std::size_t>(request.page) >= pages.size())
            throw ToolError(page_option + request.description + " has " + std::to_string(pages.size()) +
                            (pages.size() == 1 ? " page" : " pages") + " (0 to " + std::to_string(pages.size() - 1) +
                            ")");
        // A page chosen alone goes to the output name exactly as given, with no page number added.
        drawn.push_back(draw_description(pages[static_cast<std::size_t>(request.page)], request.output, request.scale));
    } else {
        // An index of 3 pages and OUT.png give OUT-0.png to OUT-2.png; an index of a single page
        // still gives OUT-0.png.
        for (std::size_t i = 0; i < pages.size(); ++i)
            drawn.push_back(draw_description(pages[i], page_output(request.output, i), request.scale));
    }
    return write_and_report(drawn, out);
}

}  // namespace

PreviewRequest parse_preview_arguments(const std::vector<std::string>& args) {
    PreviewRequest request;
    const ParsedArguments parsed = parse_options("preview", preview_options(), args, request);
    request.help = parsed.help;
    // Help returns before the operands are counted, so "preview --help" works without a file.
    if (request.help) return request;
    if (parsed.operands.size() != 1) throw ToolError("preview: give exactly one description");
    request.description = parsed.operands.front();
    return request;
}

// Built once, on the first call. run_preview comes back here for its own help text, which is safe
// because it runs only after the command has been constructed.
const Command& preview_command() {
    static const Command command{
        {"preview", "FILE.atl|FILE.pages",
         R"(Draws OUT.png: the atlas image on a checkerboard that contrasts with
it, every entry outlined in a colour of its group and labelled (a font's
glyphs with their characters), a legend of the groups with their frame
counts and missing frames (in columns beside the art when there are
many), sample text of fonts with and without their kerning, and what
check finds marked in red with its line number and listed with its
message. Prints what check prints. Given a page index (FILE.pages, as
pack writes it), draws each page K into OUT-K.png, or page N alone
into OUT.png with --page N.)",
         option_infos(preview_options()),
         {"preview -o art/sprites-preview.png --scale 2 art/sprites.atl",
          "preview -o art/sprites-preview.png --page 1 art/sprites.pages"}},
        run_preview};
    return command;
}

}  // namespace atlastool
