/*
 * Turns sprite sheets described by JSON, with frames as a keyed object or as an array, into groups
 * of whole pictures, and writes such JSON from a JsonAtlas. On loading, the text is parsed and
 * checked field by field into a JsonAtlas, its PNG is decoded, frame names are split into group
 * and number, and each frame's texels are set back into a picture of the full source size. Errors
 * are thrown as ToolError with the file and the path of the bad value. The import step relies on
 * limits the reading step has already enforced, such as offsets that fit their source size, and
 * its result points back into the JsonAtlas, which has to outlive it.
 */
#include "tools/atlastool/json_atlas.h"

#include "tools/atlastool/bounded_json.h"
#include "tools/atlastool/tool_error.h"

#include "atlimage/atl_pages.h"
#include "atlimage/platform/stream.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_set>

namespace atlastool {
namespace {

// Read into std::map (bounded_json.h keeps the frames' order); written ordered, keys
// in the order of the form above.
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

constexpr int max_side = static_cast<int>(gfx::max_png_side);
constexpr std::size_t longest_quoted_name = 80;

// One printable line: control characters (a parser's message may echo input) become "?".
std::string printable(std::string text, std::size_t limit) {
    if (text.size() > limit) text = text.substr(0, limit) + "...";
    for (char& c : text) {
        // Going through unsigned char matters: where char is signed, the bytes of UTF-8 letters
        // are negative and would fall under the test for less than 32. As it is, bytes from 128 up
        // are kept.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) c = '?';
    }
    return text;
}

// A value as JSON text for a message, shortened.
std::string shown(const Json& value) {
    // With the replace handler, ill-formed UTF-8 in the value becomes a replacement character; the
    // library's default would throw its own exception while the real error message is being built.
    return printable(value.dump(-1, ' ', false, Json::error_handler_t::replace), 40);
}

// `name` as a JSON string, for paths in messages: quoted, escaped, and cut at a UTF-8
// character boundary when long.
std::string json_quoted(std::string_view name) {
    std::string cut(name);
    if (cut.size() > longest_quoted_name) {
        // Bytes of the form 10xxxxxx continue a character, so the cut moves back to a byte that
        // starts one. If a two-byte letter fills bytes 79 and 80, end goes from 80 to 79 and the
        // whole letter is dropped.
        std::size_t end = longest_quoted_name;
        while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
        cut = cut.substr(0, end) + "...";
    }
    // The true argument escapes everything outside ASCII, so the quoted name is plain ASCII
    // whatever the file contained.
    return Json(cut).dump(-1, ' ', true, Json::error_handler_t::replace);
}

std::string frame_path(std::string_view name) { return "frames[" + json_quoted(name) + "]"; }

std::string size_text(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// Checks JSON values and converts them, failing with the path of the value at fault. A null
// pointer passed to object, whole, real or rect's lookup means the member is absent, so member()
// can be nested straight into them and required fields need no test of their own.
class Reader {
public:
    explicit Reader(const std::string& file) : file_(file) {}

    // Being noreturn, it lets the callers go on to dereference a pointer right after the check
    // that would have failed on null.
    [[noreturn]] void fail(const std::string& path, const std::string& what) const {
        throw ToolError(file_ + ": " + path + ": " + what);
    }

    // The member `key` of `object`, or null when it is absent or null.
    static const Json* member(const Json& object, const char* key) {
        // The library's find gives end() for a value that is not an object, so a wrong type would
        // look like a missing member. Callers pass the value through object() first to have that
        // reported properly.
        const auto found = object.find(key);
        if (found == object.end() || found->is_null()) return nullptr;
        return &*found;
    }

    // Several callers drop the result and use this purely as a type check before they look up
    // members.
    const Json& object(const Json* value, const std::string& path) const {
        if (value == nullptr) fail(path, "missing");
        if (!value->is_object()) fail(path, "must be an object, not " + shown(*value));
        return *value;
    }

    // Accepts a number written as a float if it is whole: 64.0 passes as 64, while 64.5 leaves
    // `number` empty and is refused. Both bounds are inclusive.
    int whole(const Json* value, const std::string& path, int low, int high) const {
        const std::string range = "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        if (value == nullptr) fail(path, "missing; " + range);
        std::optional<std::int64_t> number;
        if (value->is_number_unsigned()) {
            const auto u = value->get<std::uint64_t>();
            // A value beyond the signed range is clamped rather than cast, since a cast could wrap
            // it to a negative or small number. Clamped, it exceeds any int `high` and is refused.
            number = u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                         ? std::numeric_limits<std::int64_t>::max()
                         : static_cast<std::int64_t>(u);
        } else if (value->is_number_integer()) {
            number = value->get<std::int64_t>();
        } else if (value->is_number_float()) {
            const double d = value->get<double>();
            // The magnitude test keeps the cast defined: converting a double that does not fit in
            // int64 is undefined behaviour. A huge value such as 1e300 stays without a number and
            // is refused below.
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) number = static_cast<std::int64_t>(d);
        }
        if (!number || *number < low || *number > high) fail(path, range + ", not " + shown(*value));
        return static_cast<int>(*number);
    }

    double real(const Json* value, const std::string& path, double low, double high) const {
        const std::string range = "must be a number from " + shown(Json(low)) + " to " + shown(Json(high));
        if (value == nullptr) fail(path, "missing; " + range);
        if (!value->is_number()) fail(path, range + ", not " + shown(*value));
        const double d = value->get<double>();
        // Written as a negated "inside" test so that a NaN, for which every comparison is false,
        // would be refused too.
        if (!(d >= low && d <= high)) fail(path, range + ", not " + shown(*value));
        return d;
    }

    // A width or height of 0 is accepted here, for frames without any pixels; frame() then insists
    // on a sourceSize.
    JsonRect rect(const Json& parent, const char* key, const std::string& path) const {
        const std::string at = path + "." + key;
        const Json& r = object(member(parent, key), at);
        JsonRect out;
        out.x = whole(member(r, "x"), at + ".x", 0, max_side);
        out.y = whole(member(r, "y"), at + ".y", 0, max_side);
        out.w = whole(member(r, "w"), at + ".w", 0, max_side);
        out.h = whole(member(r, "h"), at + ".h", 0, max_side);
        return out;
    }

    // The order of the steps matters: the frame rectangle supplies the default source size, and
    // the source size in turn bounds the offset, scales the pivot and limits the insets.
    JsonFrame frame(const std::string& name, const Json& value) const {
        const std::string path = frame_path(name);
        const Json& f = object(&value, path);
        JsonFrame out;
        out.name = name;
        out.frame = rect(f, "frame", path);
        if (const Json* rotated = member(f, "rotated")) {
            if (!rotated->is_boolean()) fail(path + ".rotated", "must be true or false, not " + shown(*rotated));
            if (rotated->get<bool>())
                fail(path + ".rotated", "rotated frames are not read; export the atlas without rotation");
        }
        if (const Json* source = member(f, "sourceSize")) {
            const std::string at = path + ".sourceSize";
            object(source, at);
            out.source_width = whole(member(*source, "w"), at + ".w", 1, max_side);
            out.source_height = whole(member(*source, "h"), at + ".h", 1, max_side);
        } else {
            if (out.frame.w == 0 || out.frame.h == 0)
                fail(path + ".sourceSize", "missing; a frame without pixels needs the size of its picture");
            // An untrimmed frame is its own source. A spriteSourceSize with an offset other than
            // 0,0 then fails below: a 30x20 frame at offset 1,0 would need a width of 31.
            out.source_width = out.frame.w;
            out.source_height = out.frame.h;
        }
        if (const Json* placed = member(f, "spriteSourceSize")) {
            const std::string at = path + ".spriteSourceSize";
            object(placed, at);
            out.offset_x = whole(member(*placed, "x"), at + ".x", 0, max_side);
            out.offset_y = whole(member(*placed, "y"), at + ".y", 0, max_side);
            // Its size, when given, is the frame's: frames are never scaled.
            if (const Json* w = member(*placed, "w")) whole(w, at + ".w", out.frame.w, out.frame.w);
            // The range has the same low and high end, so exactly the frame's height passes, as
            // with the width above.
            if (const Json* h = member(*placed, "h")) whole(h, at + ".h", out.frame.h, out.frame.h);
            if (out.offset_x + out.frame.w > out.source_width || out.offset_y + out.frame.h > out.source_height)
                fail(at, "the frame's " + size_text(out.frame.w, out.frame.h) + " pixels at " +
                             std::to_string(out.offset_x) + "," + std::to_string(out.offset_y) +
                             " do not fit in the " + size_text(out.source_width, out.source_height) + " sourceSize");
        } else if (out.frame.w > out.source_width || out.frame.h > out.source_height) {
            fail(path + ".sourceSize", "the frame's " + size_text(out.frame.w, out.frame.h) +
                                           " pixels do not fit in the " +
                                           size_text(out.source_width, out.source_height) + " sourceSize");
        }
        if (const Json* pivot = member(f, "pivot")) {
            // A fraction of the picture, as far outside it as the description's pivot may be.
            const std::string at = path + ".pivot";
            object(pivot, at);
            const double px = real(member(*pivot, "x"), at + ".x", -1.0, 2.0);
            const double py = real(member(*pivot, "y"), at + ".y", -1.0, 2.0);
            // The file gives a fraction, the field holds pixels of the source picture: 0.5 on a
            // source 64 wide becomes 32. write_json_atlas divides by the same side to get back to
            // 0.5.
            out.pivot = atlas::format::Pivot{static_cast<float>(px * out.source_width),
                                             static_cast<float>(py * out.source_height)};
        }
        if (const Json* ms = member(f, "duration"))
            out.ms = whole(ms, path + ".duration", 1, atlas::format::max_frame_ms);
        if (const Json* nine = member(f, "nineSlice")) {
            const std::string at = path + ".nineSlice";
            object(nine, at);
            atlas::format::Insets insets;
            insets.left = whole(member(*nine, "left"), at + ".left", 0, out.source_width);
            insets.top = whole(member(*nine, "top"), at + ".top", 0, out.source_height);
            // Right and bottom are limited to what left and top leave over, so the insets cannot
            // overlap. On a source 32 wide with left 10, right may be 0 to 22.
            insets.right = whole(member(*nine, "right"), at + ".right", 0, out.source_width - insets.left);
            insets.bottom = whole(member(*nine, "bottom"), at + ".bottom", 0, out.source_height - insets.top);
            out.nine = insets;
        }
        if (const Json* advance = member(f, "charWidth"))
            out.char_width = whole(advance, path + ".charWidth", 0, atlas::format::max_picture_side);
        return out;
    }

private:
    // A reference, not a copy: the string given to the constructor must outlive the Reader.
    const std::string& file_;
};

OrderedJson rect_json(int x, int y, int w, int h) { return OrderedJson{{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }

// Digit strings compared as the numbers they write.
std::string_view without_leading_zeros(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    // One digit is kept, so "000" becomes "0" and not an empty string.
    return digits;
}
// Compares without converting, so digit strings of any length work without overflow. With leading
// zeros gone the longer string is the larger number, and equal lengths compare as text: "9" comes
// before "010" because "10" has two digits.
bool number_less(std::string_view a, std::string_view b) {
    a = without_leading_zeros(a);
    b = without_leading_zeros(b);
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The key exactly as it appears in the output, quotes and escapes included. Ill-formed UTF-8 is
// replaced, so names with different bad bytes, such as 0xFE and 0xFF in the same place, can give
// the same key. Comparing the raw names would miss that.
std::string json_key_as_written(std::string_view name) {
    return OrderedJson(std::string(name)).dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::string write_json_atlas(const JsonAtlas& atlas) {
    OrderedJson frames = atlas.array_form ? OrderedJson::array() : OrderedJson::object();
    // Names are appended to the hash form's object as they come (its own insertion
    // would search all earlier names every time); the set keeps two from ever meeting.
    OrderedJson::object_t::Container* members = nullptr;
    if (!atlas.array_form) {
        // ordered_json keeps an object's members in a vector of pairs; the cast reaches that
        // vector so that emplace_back can skip the search for an equal key. Uniqueness thereby
        // becomes this function's own duty, which `written` fulfils.
        members = &static_cast<OrderedJson::object_t::Container&>(frames.get_ref<OrderedJson::object_t&>());
        members->reserve(atlas.frames.size());
    }
    std::unordered_set<std::string> written;
    for (const JsonFrame& f : atlas.frames) {
        OrderedJson item;
        if (atlas.array_form) item["filename"] = f.name;
        item["frame"] = rect_json(f.frame.x, f.frame.y, f.frame.w, f.frame.h);
        item["rotated"] = false;
        item["trimmed"] = f.trimmed();
        item["spriteSourceSize"] = rect_json(f.offset_x, f.offset_y, f.frame.w, f.frame.h);
        // The library reads a braced list of pairs that each start with a string as an object, so
        // this gives {"w": ..., "h": ...} and not nested arrays.
        item["sourceSize"] = {{"w", f.source_width}, {"h", f.source_height}};
        if (f.pivot)
            item["pivot"] = {{"x", static_cast<double>(f.pivot->x) / f.source_width},
                             {"y", static_cast<double>(f.pivot->y) / f.source_height}};
        if (f.ms) item["duration"] = *f.ms;
        if (f.nine)
            item["nineSlice"] = {
                {"left", f.nine->left}, {"top", f.nine->top}, {"right", f.nine->right}, {"bottom", f.nine->bottom}};
        // Left out when it equals the source width, because import_json_frames falls back to that
        // width when the field is missing. The value therefore survives writing and reading.
        if (f.char_width && *f.char_width != f.source_width) item["charWidth"] = *f.char_width;
        if (atlas.array_form) {
            frames.push_back(std::move(item));
            continue;
        }
        // The set holds the written form of the keys, so two names that differ in memory but not
        // in the file are refused instead of producing a duplicate key.
        if (!written.insert(json_key_as_written(f.name)).second)
            throw ToolError("the frame name " + json_quoted(f.name) + " is written as the key of another frame");
        members->emplace_back(f.name, std::move(item));
    }
    OrderedJson meta;
    meta["image"] = atlas.image;
    if (atlas.width && atlas.height) meta["size"] = {{"w", *atlas.width}, {"h", *atlas.height}};
    meta["format"] = "RGBA8888";
    meta["scale"] = "1";
    OrderedJson root;
    root["frames"] = std::move(frames);
    root["meta"] = std::move(meta);
    return root.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
}

JsonAtlas read_json_atlas(std::string_view text, const std::string& file) {
    const Reader reader(file);
    const BoundedJson parsed = parse_bounded_json(text, file, "frames");
    const Json& root = parsed.root;
    if (!root.is_object()) reader.fail("(top level)", "must be an object with \"frames\" and \"meta\", not " + shown(root));
    const Json* frames = Reader::member(root, "frames");
    if (frames == nullptr) reader.fail("frames", "missing");
    // For a value that is neither array nor object, object() raises the error; a real object
    // passes through and is handled as the hash form further down.
    if (!frames->is_array()) reader.object(frames, "frames");
    if (frames->empty()) reader.fail("frames", "holds no frames");
    if (frames->size() > static_cast<std::size_t>(max_json_frames))
        reader.fail("frames", "holds " + std::to_string(frames->size()) + " frames, more than " +
                                  std::to_string(max_json_frames));

    JsonAtlas atlas;
    const Json& meta = reader.object(Reader::member(root, "meta"), "meta");
    const Json* image = Reader::member(meta, "image");
    if (image == nullptr) reader.fail("meta.image", "missing; it names the atlas's PNG");
    if (!image->is_string()) reader.fail("meta.image", "must be a file name, not " + shown(*image));
    atlas.image = image->get<std::string>();
    // An empty answer means the name is accepted. The check belongs before any use of the name,
    // since load_json_atlas joins it to the folder of the JSON file and opens the result.
    if (const auto problem = atlas::format::page_path_problem(atlas.image); !problem.empty())
        reader.fail("meta.image", json_quoted(atlas.image) + " refused: " + std::string(problem));
    if (const Json* size = Reader::member(meta, "size")) {
        reader.object(size, "meta.size");
        atlas.width = reader.whole(Reader::member(*size, "w"), "meta.size.w", 1, max_side);
        atlas.height = reader.whole(Reader::member(*size, "h"), "meta.size.h", 1, max_side);
    }

    atlas.frames.reserve(frames->size());
    atlas.array_form = frames->is_array();
    if (!atlas.array_form) {
        // The parsed object is a std::map and would yield its names sorted. Going through
        // member_keys keeps the order of the file, which decides the order of the groups later.
        for (const std::string& name : parsed.member_keys) atlas.frames.push_back(reader.frame(name, frames->at(name)));
        return atlas;
    }
    std::map<std::string, std::size_t, std::less<>> index_of;
    for (std::size_t i = 0; i < frames->size(); ++i) {
        // Until the name is known, errors point at the entry by its index; after that, frame()
        // names it by its filename.
        const std::string at = "frames[" + std::to_string(i) + "]";
        const Json& item = reader.object(&(*frames)[i], at);
        const Json* name = Reader::member(item, "filename");
        if (name == nullptr) reader.fail(at + ".filename", "missing; it names the frame");
        if (!name->is_string()) reader.fail(at + ".filename", "must be a name, not " + shown(*name));
        // When the name is already there, emplace leaves the map alone and returns the earlier
        // entry, whose index goes into the message. If entries 0 and 3 share a name, the error at
        // frames[3] mentions frames[0].
        const auto [seen, added] = index_of.emplace(name->get<std::string>(), i);
        if (!added)
            reader.fail(at + ".filename", json_quoted(seen->first) + " names frames[" + std::to_string(seen->second) +
                                              "] too");
        atlas.frames.push_back(reader.frame(seen->first, item));
    }
    return atlas;
}

// Splits a frame name at its last "/" or "_" when digits alone follow: "walk_01.PNG" gives group
// "walk" and number "01", "run/3.png" gives "run" and "3". The number is kept as text. "hero2.png"
// has no separator and becomes group "hero2" with no number.
FrameKey frame_key(std::string_view name) {
    std::string_view stem = name;
    if (stem.size() > 4) {
        std::string ext(stem.substr(stem.size() - 4));
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ext == ".png") stem.remove_suffix(4);
    }
    const std::size_t cut = stem.find_last_of("/_");
    // A separator at the very start is not a split point, because the group name would be empty:
    // "_5" remains a whole name. So does "walk_", where no digits follow.
    if (cut != std::string_view::npos && cut > 0 && all_digits(stem.substr(cut + 1)))
        return {std::string(stem.substr(0, cut)), std::string(stem.substr(cut + 1))};
    return {std::string(stem), {}};
}

// Carries over what the JSON says besides the pixels. The source placement is set for trimmed
// frames alone.
atlas::format::Fields frame_fields(const JsonFrame& frame) {
    atlas::format::Fields fields;
    if (frame.trimmed())
        fields.src = atlas::format::Source{frame.offset_x, frame.offset_y, frame.source_width, frame.source_height};
    fields.pivot = frame.pivot;
    fields.ms = frame.ms;
    fields.nine = frame.nine;
    return fields;
}

namespace {

// The whole source picture of `f`: its texels of `image` at its offset, transparent
// black around them. Nothing visible: a blank picture, a size alone, however large.
gfx::Pixmap source_picture(const JsonFrame& f, const gfx::Pixmap& image) {
    gfx::Pixmap picture;
    picture.width = f.source_width;
    picture.height = f.source_height;
    picture.has_alpha = true;
    bool visible = false;
    // Looks at the alpha bytes and stops at the first one that is not 0. A frame of zero width or
    // height has nothing to scan and counts as blank, so the copy below never indexes with it.
    for (int y = 0; !visible && y < f.frame.h; ++y)
        for (int x = 0; !visible && x < f.frame.w; ++x)
            visible = image.rgba[(static_cast<std::size_t>(f.frame.y + y) * static_cast<std::size_t>(image.width) +
                                  static_cast<std::size_t>(f.frame.x + x)) * 4 + 3] != 0;
    if (!visible) return picture;
    picture.rgba.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4, 0);
    for (int y = 0; y < f.frame.h; ++y) {
        // Rows are located by texel index times 4 bytes, widened to size_t before multiplying. In
        // an image 100 wide, a frame at 10,20 starts at (20 * 100 + 10) * 4 = 8040. The rectangle
        // must lie inside the image, which import_json_frames checks beforehand.
        const std::size_t from = (static_cast<std::size_t>(f.frame.y + y) * static_cast<std::size_t>(image.width) +
                                  static_cast<std::size_t>(f.frame.x)) * 4;
        const std::size_t to = (static_cast<std::size_t>(f.offset_y + y) * static_cast<std::size_t>(picture.width) +
                                static_cast<std::size_t>(f.offset_x)) * 4;
        std::copy_n(&image.rgba[from], static_cast<std::size_t>(f.frame.w) * 4, &picture.rgba[to]);
    }
    // In an atlas, texels of alpha 0 hold the packer's bleed colours, not the art's.
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
        if (picture.rgba[i + 3] == 0) picture.rgba[i] = picture.rgba[i + 1] = picture.rgba[i + 2] = 0;
    return picture;
}

}  // namespace

// Works in two passes: the first checks each frame and sorts it into its group, the second orders
// each group and builds the pictures. Groups come in the order of their first frame. The `from`
// pointers in the result refer to atlas.frames, so the atlas must stay alive and unchanged while
// they are used.
std::vector<ImportedGroup> import_json_frames(const JsonAtlas& atlas, const gfx::Pixmap& image,
                                              const std::string& file, std::int64_t max_pixels) {
    const Reader reader(file);
    // Each side is compared where it is given; value_or fills in the image's own side for the
    // message when one is absent.
    if ((atlas.width && *atlas.width != image.width) || (atlas.height && *atlas.height != image.height))
        reader.fail("meta.size", "says " + size_text(atlas.width.value_or(image.width), atlas.height.value_or(image.height)) +
                                     ", but " + printable(atlas.image, longest_quoted_name) + " is " + size_text(image.width, image.height));

    // Every check before the first picture is made.
    struct Placed {
        const JsonFrame* frame;
        std::string number;
    };
    std::vector<std::pair<std::string, std::vector<Placed>>> groups;
    std::map<std::string, std::size_t> group_index;
    std::int64_t pixels = 0;
    for (const JsonFrame& f : atlas.frames) {
        const std::string path = frame_path(f.name);
        if (f.frame.x + f.frame.w > image.width || f.frame.y + f.frame.h > image.height)
            reader.fail(path + ".frame", "the " + size_text(f.frame.w, f.frame.h) + " rectangle at " +
                                             std::to_string(f.frame.x) + "," + std::to_string(f.frame.y) +
                                             " is not inside the " + size_text(image.width, image.height) +
                                             " picture " + printable(atlas.image, longest_quoted_name));
        // Counts full source sizes, not the trimmed rectangles, since the pictures are rebuilt at
        // that size. One factor is widened first so the product is computed in 64 bits. Frames
        // that turn out blank count as well.
        pixels += std::int64_t{f.source_width} * f.source_height;
        if (pixels > max_pixels)
            reader.fail(path, "the pictures up to this frame have " + std::to_string(pixels) +
                                  " pixels, more than the atlas can hold (" + std::to_string(max_pixels) +
                                  "); raise --max-size or split the atlas");
        FrameKey key = frame_key(f.name);
        if (const auto problem = name_problem(key.group))
            reader.fail(path, "the group name " + json_quoted(key.group) + " " + *problem);
        // The map holds positions in `groups`, not pointers, because push_back may move the
        // vector's elements.
        const auto [at, added] = group_index.emplace(key.group, groups.size());
        if (added) groups.push_back({key.group, {}});
        // A name without a number counts as frame 0, so "walk.png" comes before "walk_1.png" in
        // group "walk", and clashes with "walk_0.png".
        groups[at->second].second.push_back({&f, key.number.empty() ? "0" : key.number});
    }

    std::vector<ImportedGroup> out;
    out.reserve(groups.size());
    for (auto& [name, frames] : groups) {
        // Stable, so frames with equal numbers stay in file order and the message below reports
        // the later one as the repeat.
        std::stable_sort(frames.begin(), frames.end(),
                         [](const Placed& a, const Placed& b) { return number_less(a.number, b.number); });
        // After sorting, equal numbers are neighbours, so comparing adjacent pairs finds every
        // repeat; "1" and "01" count as equal. Gaps are fine: 1, 2, 5 becomes three consecutive
        // frames.
        for (std::size_t i = 1; i < frames.size(); ++i)
            if (!number_less(frames[i - 1].number, frames[i].number))
                reader.fail(frame_path(frames[i].frame->name),
                            "is frame " + std::string(without_leading_zeros(frames[i].number)) + " of group " +
                                json_quoted(name) + ", as " + frame_path(frames[i - 1].frame->name) + " is");
        ImportedGroup group;
        group.name = name;
        for (const Placed& placed : frames) {
            const JsonFrame& f = *placed.frame;
            ImportedFrame made;
            made.from = &f;
            made.char_width = f.char_width.value_or(f.source_width);
            made.picture = source_picture(f, image);
            group.frames.push_back(std::move(made));
        }
        out.push_back(std::move(group));
    }
    return out;
}

// Decides by the extension alone, in any letter case, without opening the file.
bool is_json_atlas(std::string_view path) {
    if (path.size() < 5) return false;
    std::string ext(path.substr(path.size() - 5));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".json";
}

// Loads the JSON file and the PNG it names and hands back groups in the packer's own form. A cell
// size or a group name on the input is refused, since the frames already define both.
std::vector<Group> load_json_atlas(const SheetInput& input, std::int64_t max_pixels) {
    const std::string& file = input.path;
    if (input.cell_width > 0)
        throw ToolError(file + ": a JSON atlas is cut by its frames; leave out the cell size");
    if (!input.name.empty())
        throw ToolError(file + ": a JSON atlas names its groups by its frame names; leave out =" + input.name);
    gfx::Error why;
    const auto stream = gfx::open_stream(file, &why);
    if (!stream) throw ToolError(why.message());
    // The size is tested before read_all, so an oversized file is turned away without being read
    // into memory.
    if (stream->size() > static_cast<std::int64_t>(max_json_bytes))
        throw ToolError(file + ": " + std::to_string(stream->size()) + " bytes, more than the " +
                        std::to_string(max_json_bytes) + " a JSON atlas may have");
    const std::vector<unsigned char> bytes = stream->read_all();
    const JsonAtlas atlas =
        read_json_atlas(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file);

    const auto slash = file.find_last_of('/');
    // meta.image is relative to the folder of the JSON file, not to the working directory:
    // "art/hero.json" naming "hero.png" opens "art/hero.png". Without a slash in the path the name
    // is used as it stands.
    const std::string image_path = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + atlas.image;
    gfx::Pixmap image = gfx::load_png(image_path, &why);
    if (image.empty()) throw ToolError(file + ": meta.image: " + why.message());
    gfx::apply_mask(image, 0, 0, 0);
    image.has_alpha = true;

    std::vector<Group> groups;
    for (ImportedGroup& imported : import_json_frames(atlas, image, file, max_pixels)) {
        Group group;
        group.name = std::move(imported.name);
        group.source = file;
        for (ImportedFrame& made : imported.frames) {
            Frame frame;
            frame.pixels = std::move(made.picture);
            frame.char_width = made.char_width;
            frame.source = file + ": " + frame_path(made.from->name);
            // The picture is whole again: the packer trims it anew and writes its own src.
            frame.fields = frame_fields(*made.from);
            // Pivot and insets can stay as they are, because they are measured on the full source
            // picture and not on the trimmed rectangle.
            frame.fields.src.reset();
            group.frames.push_back(std::move(frame));
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

}  // namespace atlastool
