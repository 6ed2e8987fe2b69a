// `atlastool export`: an atlas description and its picture in another engine's form
// (json_atlas.h says which keys carry what).
#include "tools/atlastool/commands.h"

#include "tools/atlastool/json_atlas.h"
#include "tools/atlastool/output.h"
#include "tools/atlastool/png_writer.h"
#include "tools/atlastool/did_you_mean.h"
#include "tools/atlastool/tool_error.h"

#include "atlimage/atl_format.h"
#include "atlimage/atl_pages.h"
#include "atlimage/text_convert.h"

#include <cmath>
#include <map>
#include <unordered_map>
#include <ostream>

namespace atlastool {
namespace {

// -o OUT, OUT.json or OUT.png: the base the two files are named after.
std::string export_base(const std::string& output) {
    // At most one extension comes off: "web/sprites.json" gives "web/sprites", while "a.json.png"
    // gives "a.json". The size test leaves an output that is nothing but ".json" as it stands.
    for (const std::string_view ext : {".json", ".png"})
        if (output.size() > ext.size() && output.ends_with(ext)) return output.substr(0, output.size() - ext.size());
    return output;
}

// The one table behind both parsing and help: parse_export_arguments hands it to parse_options,
// and export_command lists its rows. Each row's function checks its value and stores it in the
// request.
const OptionTable<ExportRequest>& export_options() {
    using R = ExportRequest;
    static const OptionTable<R> table{
        {{"--output", 'o', {{"OUT.json", "writes OUT.json and its picture OUT.png (\"-o OUT\" works too)"}}, true},
         [](R& r, std::string_view o, const std::string& v) {
             r.output = output_value(o, v);
             // Tested on the base, not on the text as given, so that "web/.json" is refused like
             // "web/": both come down to a base without a file name.
             if (file_name_of(export_base(r.output)).empty())
                 throw ToolError(std::string(o) + " " + v + ": names a folder; give a file name in it");
         }},
        {{"--format", 0,
          {{"json", "the JSON hash form web engines load: frame, trimmed, spriteSourceSize, sourceSize, pivot "
                    "per frame name"},
           {"json-array", "the same with the frames in an array, each named by its \"filename\""}},
          true},
         [](R& r, std::string_view o, const std::string& v) {
             if (v != "json" && v != "json-array")
                 throw ToolError("option " + std::string(o) + " needs json or json-array, not \"" + v + "\"");
             r.format = v;
         }},
    };
    return table;
}

// A whole number of pixels from 0 to `high`, or nothing.
std::optional<int> whole_pixels(float value, int high) {
    // The range test is written as a negation so that NaN, which fails both comparisons, is
    // refused too. It also comes before the cast, which is undefined for a float outside the range
    // of int. 12.5 passes the range but differs from its floor, so it gives nothing.
    if (!(value >= 0.0f && value <= static_cast<float>(high)) || value != std::floor(value)) return std::nullopt;
    return static_cast<int>(value);
}

// The picture of `description` as the library shows it, and its PNG bytes to write:
// the file as it is when it has alpha; otherwise black made transparent, as the
// library's loader does, so that other engines show the same pixels.
std::pair<gfx::Pixmap, std::vector<std::uint8_t>> atlas_picture(const std::string& description) {
    const std::string path = atlas::detail::companion_image_path(description);
    gfx::Error why;
    const auto stream = gfx::open_stream(path, &why);
    if (!stream) throw ToolError(message_with_guess(why));
    std::vector<std::uint8_t> bytes = stream->read_all();
    gfx::Pixmap picture = gfx::decode_png(bytes, &why);
    if (picture.empty()) {
        // The decoder was given bytes only, so the file the error belongs to is filled in here
        // before the message is made.
        why.where = path;
        throw ToolError(message_with_guess(why));
    }
    if (!picture.has_alpha) {
        // Only here do the bytes to write differ from the file read: the mask changes the pixels,
        // so they have to be encoded again. Setting has_alpha marks the changed picture as one
        // that carries transparency.
        gfx::apply_mask(picture, 0, 0, 0);
        picture.has_alpha = true;
        bytes = encode_tool_png(picture);
    }
    return {std::move(picture), std::move(bytes)};
}

// The description at `path` opened, refused when it is a page index or has no header.
std::unique_ptr<gfx::Stream> open_description(const std::string& path) {
    gfx::Error why;
    auto stream = gfx::open_stream(path, &why);
    if (!stream) throw ToolError(message_with_guess(why));
    if (atlas::format::is_page_index_line(stream->read_line()))
        throw ToolError(path + ": a page index; export each of its pages (.atl files) on its own");
    // Only a negative count is refused here. A header that declares 0 frames passes and is refused
    // later by description_frames, which then finds nothing to export.
    if (atlas::format::DescriptionReader(*stream).read_header_count() < 0)
        throw ToolError(path + ": no \"#frames: N\" line; not an atlas description");
    return stream;
}

// The frames of the description in `stream`, read from `path`, checked against the
// picture's size.
std::vector<JsonFrame> description_frames(gfx::Stream& stream, const std::string& path, int width, int height) {
    namespace format = atlas::format;
    format::DescriptionReader reader(stream);
    const std::int32_t count = reader.read_header_count();
    std::vector<JsonFrame> frames;
    // By the key each name is written as: names that differ only in bytes JSON cannot
    // hold would otherwise become one frame.
    struct Seen {
        std::int64_t line;
        std::string name;
    };
    std::unordered_map<std::string, Seen> seen_keys;
    format::Row row;
    // Stops at the declared count or at the last row, whichever comes first: rows beyond the count
    // are not exported, and fewer rows than declared are accepted as long as there is one.
    while (static_cast<std::int32_t>(frames.size()) < count && reader.next_row(row)) {
        const std::string at = path + ":" + std::to_string(reader.line_number()) + ": ";
        const std::string name(row.name);
        if (name.empty()) throw ToolError(at + "an entry without a name; a JSON frame is known by its name");
        // emplace leaves an entry that is already there alone, so on a clash `seen` points to the
        // earlier row, whose line and name the two messages below quote. The first message is for
        // equal names, the second for different names that share one written key.
        const auto [seen, added] = seen_keys.emplace(json_key_as_written(name), Seen{reader.line_number(), name});
        if (!added && seen->second.name == name)
            throw ToolError(at + "the entry name " + format::quoted(name) + " is on line " +
                            std::to_string(seen->second.line) + " too; JSON frame names must differ");
        if (!added)
            throw ToolError(at + "the entry name " + format::quoted(name) + " is written as the same JSON key " +
                            seen->first + " as " + format::quoted(seen->second.name) + " on line " +
                            std::to_string(seen->second.line) + "; JSON frame names must differ");
        JsonFrame f;
        f.name = name;
        const auto x = whole_pixels(row.x, width);
        const auto y = whole_pixels(row.y, height);
        const auto w = whole_pixels(row.w, width);
        const auto h = whole_pixels(row.h, height);
        // Each value was already limited to the picture's side, so the sums stay small. In a
        // picture 64 wide, x = 60 with w = 8 reaches 68 and is refused; x = 56 with w = 8 just
        // fits.
        if (!x || !y || !w || !h || *x + *w > width || *y + *h > height)
            throw ToolError(at + "entry " + format::quoted(name) + ": its rectangle is not whole pixels inside the " +
                            std::to_string(width) + "x" + std::to_string(height) + " picture");
        f.frame = {*x, *y, *w, *h};
        const format::Fields fields = format::read_fields(row);
        // With a src field the row holds a crop: the field says where the crop stood and how large
        // the whole picture was. An empty rectangle is allowed in this case, since the source size
        // still comes from the field.
        if (fields.src) {
            f.offset_x = fields.src->x;
            f.offset_y = fields.src->y;
            f.source_width = fields.src->width;
            f.source_height = fields.src->height;
        } else {
            if (*w == 0 || *h == 0)
                throw ToolError(at + "entry " + format::quoted(name) + ": an empty rectangle without a src field has no picture");
            f.source_width = *w;
            f.source_height = *h;
        }
        f.pivot = fields.pivot;
        f.ms = fields.ms;
        f.nine = fields.nine;
        // A charW that is negative or above the largest picture side is left out without an error,
        // and char_width keeps its default.
        if (row.charW >= 0 && row.charW <= atlas::format::max_picture_side) f.char_width = row.charW;
        frames.push_back(std::move(f));
    }
    if (frames.empty()) throw ToolError(path + ": no entries to export");
    return frames;
}

// Everything is read, checked and encoded before write_files is called, so a ToolError from any of
// those steps leaves both outputs untouched.
int run_export(const std::vector<std::string>& args, std::ostream& out, std::ostream& /*err*/) {
    const ExportRequest request = parse_export_arguments(args);
    if (request.help) {
        write_command_help(out, export_command().help);
        return 0;
    }
    const std::string base = export_base(request.output);
    const std::string json_path = base + ".json";
    const std::string png_path = base + ".png";
    // Opened before the picture is looked for, so that a page index or a file without a header is
    // reported as such and not as a missing PNG.
    const auto description = open_description(request.description);
    auto [picture, png] = atlas_picture(request.description);
    JsonAtlas atlas;
    // Needs the decoded picture first, because each rectangle is checked against its width and
    // height.
    atlas.frames = description_frames(*description, request.description, picture.width, picture.height);
    // The name without its folder: both files share one base and so lie side by side, and the pair
    // can be moved together.
    atlas.image = file_name_of(png_path);
    atlas.array_form = request.format == "json-array";
    atlas.width = picture.width;
    atlas.height = picture.height;
    const std::string text = write_json_atlas(atlas);
    // The picture first: the JSON is what an engine opens, so it changes last.
    write_files({{png_path, std::move(png)}, {json_path, {text.begin(), text.end()}}});
    out << "wrote " << json_path << " and " << png_path << ": " << atlas.frames.size()
        << (atlas.frames.size() == 1 ? " frame, " : " frames, ") << picture.width << "x" << picture.height << "\n";
    return 0;
}

}  // namespace

ExportRequest parse_export_arguments(const std::vector<std::string>& args) {
    ExportRequest request;
    const ParsedArguments parsed = parse_options("export", export_options(), args, request);
    request.help = parsed.help;
    // Returns before the operands are counted, so that --help works without a description.
    if (request.help) return request;
    if (parsed.operands.size() != 1) throw ToolError("export: give exactly one description");
    request.description = parsed.operands.front();
    return request;
}

// The command is built on the first call, as is the option table it reads, so neither depends on
// the order in which the source files' globals are initialised.
const Command& export_command() {
    static const Command command{
        {"export", "FILE.atl",
         R"(Writes an atlas for other engines: OUT.json in the JSON hash (or array)
form and OUT.png, its picture. Frames are named by their entries; pack
reads such a JSON (with its PNG) back as an input.)",
         option_infos(export_options()),
         {"export --format json -o web/sprites art/sprites.atl"}},
        run_export};
    return command;
}

}  // namespace atlastool
