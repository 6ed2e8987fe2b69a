// `atlastool pack`: PNG pictures into OUT.atl and OUT.png. Also what pack and font
// share: the readers of their output options and the writing of an atlas.
#include "tools/atlastool/commands.h"

#include "tools/atlastool/description.h"
#include "tools/atlastool/field_precedence.h"
#include "tools/atlastool/output.h"
#include "tools/atlastool/png_writer.h"
#include "tools/atlastool/repack_request.h"
#include "tools/atlastool/inputs.h"
#include "tools/atlastool/tool_error.h"
#include "tools/atlastool/watch.h"
#include "tools/atlastool/watched_page.h"

#include "atlimage/platform/png_loader.h"

#include "atlimage/atl_pages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <set>
#include <ostream>
#include <sstream>

namespace atlastool {

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "12px" ends early and is refused, as are "", " 12" and "+12". A number too large for int comes
// back as an error and not as a wrapped value. Both limits are allowed values.
int whole_number(std::string_view option, const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw ToolError("option " + std::string(option) + " needs a whole number from " + std::to_string(low) +
                        " to " + std::to_string(high) + ", not \"" + text + "\"");
    return value;
}

// Returns the text unchanged once it is known to name something; the readers that need a file name
// inside a folder test that themselves.
std::string output_value(std::string_view option, const std::string& text) {
    if (text.empty()) throw ToolError("option " + std::string(option) + " needs a file name, not \"\"");
    if (text == "-")
        throw ToolError("option " + std::string(option) +
                        ": \"-\" would write to standard output, which atlastool does not support; name a file");
    return text;
}

std::string atlas_output(std::string_view option, const std::string& text) {
    // Called only for its checks on "" and "-"; its result is the same text.
    output_value(option, text);
    const std::string base = output_base(text);
    if (file_name_of(base).empty())
        throw ToolError(std::string(option) + " " + text + ": names a folder; give a file name in it, such as " + base +
                        "atlas");
    // The text is kept as given, not as its base: write_atlas works out the base again, and
    // messages can quote what the user typed.
    return text;
}

int max_atlas_side() { return static_cast<int>(gfx::max_png_side); }

namespace {

// Keeps the order of both lists, first before second. write_atlas relies on this to have its
// pictures written before the descriptions. The contents are moved, so callers must not use their
// lists afterwards.
std::vector<OutputFile> concatenate(std::vector<OutputFile> first, std::vector<OutputFile> second) {
    for (auto& file : second) first.push_back(std::move(file));
    return first;
}

}  // namespace

namespace {

std::string percent_of(std::int64_t part, std::int64_t whole) {
    // A stream of its own, so that the fixed notation and precision do not stay set on the
    // caller's output. The product is taken in double, where a large pixel count cannot overflow,
    // and a whole of 0 gives 0.0% in place of a division by zero: 1 of 3 gives 33.3%.
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << (whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0)
         << "%";
    return text.str();
}

// The line that says what trimming and sharing saved, in pixels of the pictures.
void write_savings(std::ostream& out, const PackStats& s, const PackOptions& options) {
    // Every percentage is of the same number, the pixels of the pictures as read, so the steps can
    // be compared directly. Each part is printed only when its option is on.
    out << "pictures " << s.pictures << " pixels";
    if (options.trim)
        out << ", trimmed to the visible pixels " << s.visible << " (" << percent_of(s.visible, s.pictures)
            << "), with the 1-pixel margin " << s.cropped << " (" << percent_of(s.cropped, s.pictures) << ")";
    if (options.dedup)
        out << ", identical pictures stored once " << s.stored << " (" << percent_of(s.stored, s.pictures) << ")";
    out << "\n";
}

// A --max-size that power-of-two pages cannot reach, said once.
void note_rounded_max_size(const PackOptions& options, std::ostream& out) {
    // Widened to 64 bits before multiplying, because the square of a large side does not fit an
    // int. Nothing is printed when the largest page has the full area of --max-size.
    if (options.size_mode != SizeMode::pow2 ||
        largest_atlas_area(options) >= std::int64_t{options.max_size} * options.max_size)
        return;
    // The largest power-of-two page is taken to be square, so its side is the root of its area:
    // 2048 for an area of 4194304, as when --max-size 3000 cannot be reached.
    const auto side = static_cast<int>(std::sqrt(static_cast<double>(largest_atlas_area(options))));
    out << "note: --max-size " << options.max_size << " is not a power of two; power-of-two pages are at most "
        << side << "x" << side << " (--size tight takes up to " << options.max_size << ")\n";
}

// The PNG of page `i`: as packed (premultiplied when asked), or drawn by the watched
// page of its index.
std::vector<std::uint8_t> page_png(PackedAtlas& page, std::size_t i, const std::vector<Group>& groups,
                                   const PackOptions& options, WatchedPages* watched) {
    if (watched == nullptr) {
        // Changes the page's own image, so this must run just once for each page; write_atlas
        // encodes each page a single time. Only the colours change, so the size and fill printed
        // later still hold.
        if (options.premultiply) premultiply(page.image);
        return encode_tool_png(page.image);
    }
    while (watched->size() <= i) watched->push_back(std::make_unique<WatchedPage>());
    // The loop above has made sure that page i exists. A watched page is kept between packs and is
    // given the placement and the groups, because the packer was told not to draw.
    return (*watched)[i]->draw(page, groups, options);
}

}  // namespace

// Packs the groups, prepares every output in memory, then writes them in one call, as one atlas or
// as numbered pages with an index. `watched` is null for a single pack; with --watch it holds the
// pages kept between packs. The layout returned is what the caller offers to the next pack through
// options.keep.
StableLayout write_atlas(const std::vector<Group>& groups, const PackOptions& options, const std::string& output,
                 std::ostream& out, const std::string& too_big, WatchedPages* watched) {
    const std::string base = output_base(output);
    note_rounded_max_size(options, out);
    PackedSet set;
    try {
        // A copy, because only the placing differs: the caller's options are still used for
        // encoding and for the description.
        PackOptions placing = options;
        placing.draw = watched == nullptr;  // the watched page draws itself
        set = pack_pages(groups, placing);
    } catch (const DoesNotFit& error) {
        // A caller may pass its own advice in `too_big`; when it is empty, the packer's
        // explanation is used.
        throw ToolError(base + ".atl: " + (too_big.empty() ? std::string(error.what()) : too_big));
    }
    std::size_t entries = 0;
    for (const auto& page : set.pages) entries += page.entries.size();
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + (n == 1 ? one : many);
    };
    const auto used = [](const PackedAtlas& page) {
        std::ostringstream text;
        text << page.image.width << "x" << page.image.height << ", " << std::fixed << std::setprecision(1)
             << packing_efficiency(page) * 100.0 << "% of the texture used";
        return text.str();
    };

    // Drops the kept pages that this pack no longer has. The min matters: a plain resize to a
    // larger count would add null pointers, which page_png would then take for existing pages. It
    // adds the missing ones itself.
    if (watched != nullptr) watched->resize(std::min(watched->size(), set.pages.size()));
    const auto encoded = [&](std::size_t i) { return page_png(set.pages[i], i, groups, options, watched); };

    // Pictures first, descriptions after, the index last: what a program opens changes
    // last.
    std::vector<OutputFile> pictures;
    std::vector<OutputFile> descriptions;
    if (set.pages.size() == 1) {
        const std::string atl_path = base + ".atl";
        const std::string png_path = base + ".png";
        // Encoded before the description is made, because format_description takes the finished
        // PNG bytes.
        pictures.push_back({png_path, encoded(0)});
        const std::string text =
            format_description(set.pages[0], file_name_of(atl_path), pictures.back().bytes, options.premultiply,
                               options.nearest_filter);
        descriptions.push_back({atl_path, {text.begin(), text.end()}});
        // Both lists are moved away here, so the messages below use the paths and the set, not the
        // lists.
        write_files(concatenate(std::move(pictures), std::move(descriptions)));
        out << "wrote " << atl_path << " and " << png_path << ": " << count(entries, " entry in ", " entries in ")
            << count(groups.size(), " group, ", " groups, ") << used(set.pages[0]) << "\n";
        if (set.kept_layout) out << "the pictures kept their places\n";
        if (options.trim || options.dedup) write_savings(out, set.stats, options);
        // The layout is a member of a local, which a plain return would copy, so the move is
        // spelled out.
        return std::move(set.layout);
    }

    // All page names are checked in a loop of their own before any page is encoded, so a name that
    // the index cannot hold is refused before that work is done and before anything is written.
    std::vector<std::string> page_names;
    for (std::size_t i = 0; i < set.pages.size(); ++i) {
        // Pages are numbered from 0 without padding: base "out/units" gives out/units-0,
        // out/units-1 and so on. refuse_output_onto_inputs recognises this same pattern, so the
        // two must change together.
        const std::string page_base = base + "-" + std::to_string(i);
        const std::string atl_name = file_name_of(page_base + ".atl");
        if (const auto problem = atlas::format::page_path_problem(atl_name); !problem.empty())
            throw ToolError("-o " + output + ": the page name \"" + atl_name + "\" cannot be listed in an index (" +
                            std::string(problem) + ")");
        page_names.push_back(atl_name);
    }
    for (std::size_t i = 0; i < set.pages.size(); ++i) {
        pictures.push_back({base + "-" + std::to_string(i) + ".png", encoded(i)});
        // Uses the name checked above, so the description and the index agree on what the page is
        // called.
        const std::string text =
            format_description(set.pages[i], page_names[i], pictures.back().bytes, options.premultiply,
                               options.nearest_filter);
        descriptions.push_back({base + "-" + std::to_string(i) + ".atl", {text.begin(), text.end()}});
    }
    std::string index;
    // The index holds file names without folders, so it has to stay in the same folder as its
    // pages.
    atlas::format::write_page_index(page_names, index);
    const std::string index_path = base + std::string(atlas::format::page_index_extension);
    // Added after every page's description so that it ends up last in the joined list.
    descriptions.push_back({index_path, {index.begin(), index.end()}});
    write_files(concatenate(std::move(pictures), std::move(descriptions)));
    out << "wrote " << index_path << " and " << set.pages.size() << " pages: " << count(entries, " entry in ", " entries in ")
        << count(groups.size(), " group\n", " groups\n");
    for (std::size_t i = 0; i < set.pages.size(); ++i)
        out << "  " << base << "-" << i << ".atl/.png: " << count(set.pages[i].entries.size(), " entry, ", " entries, ")
            << used(set.pages[i]) << "\n";
    if (options.trim || options.dedup) write_savings(out, set.stats, options);
    // An atlas of several pages hands back an empty layout, so the next pack of --watch has no
    // earlier places to keep. Only the single-page branch returns one.
    return {};
}

namespace {

// Fills the size part of the options from one value: a mode word, or an exact size such as
// "64x32". It throws ToolError for anything else.
void read_atlas_size(PackOptions& options, std::string_view option, const std::string& text) {
    if (text == "pow2") {
        options.size_mode = SizeMode::pow2;
        return;
    }
    if (text == "tight") {
        options.size_mode = SizeMode::tight;
        return;
    }
    // Split at the first x, and each side must then be a whole number by itself. "x32" fails on
    // its empty left side and "64x32x2" on its right side "32x2".
    const auto x = text.find('x');
    if (x == std::string::npos)
        throw ToolError("option " + std::string(option) + " needs pow2, tight or WxH, not \"" + text + "\"");
    options.size_mode = SizeMode::fixed;
    options.fixed_width = whole_number(option, text.substr(0, x), 1, max_atlas_side());
    options.fixed_height = whole_number(option, text.substr(x + 1), 1, max_atlas_side());
}

// The rows shared with font come first, then those of pack alone. A row's function only records
// its value in the request; no file is opened and no group is looked up, because the groups are
// not known until the inputs are loaded.
const OptionTable<PackRequest>& pack_options() {
    static const OptionTable<PackRequest> table = [] {
        OptionTable<PackRequest> rows = atlas_output_options<PackRequest>();
        rows.push_back({{"--size", 0,
                         {{"pow2", "smallest power-of-two width and height that fit (default)"},
                          {"tight", "the smallest picture of any width and height within --max-size: the "
                                    "smallest file (the texture in memory is still a power of two)"},
                          {"WxH", "exactly W x H pixels"}}},
                        [](PackRequest& r, std::string_view o, const std::string& v) {
                            read_atlas_size(r.options, o, v);
                        }});
        rows.push_back({{"--no-trim", 0,
                         {{"", "store whole pictures; by default each is cropped to its visible pixels plus a "
                               "1-pixel margin, and its row says where the crop stood (src=)"}}},
                        [](PackRequest& r, std::string_view, const std::string&) { r.options.trim = false; }});
        // Like --ms and --nine, collected in `fields` and applied later by resolve_fields, when
        // the loaded groups can be matched with the names given here.
        rows.push_back({{"--pivot", 0,
                         {{"GROUP=X,Y", "the pivot of the group's frames, in pixels of the whole picture"},
                          {"X,Y", "the pivot of every group's frames, as fractions of each picture's size (0.5,1: "
                                  "the middle of the bottom edge)"}}},
                        [](PackRequest& r, std::string_view o, const std::string& v) {
                            read_pivot_option(r.fields, o, v);
                        }});
        rows.push_back({{"--ms", 0, {{"[GROUP=]N", "frame time in milliseconds, of one group or of all"}}},
                        [](PackRequest& r, std::string_view o, const std::string& v) {
                            read_ms_option(r.fields, o, v);
                        }});
        rows.push_back({{"--nine", 0,
                         {{"[GROUP=]L,T,R,B", "nine-slice insets in pixels, of one group or of all"}}},
                        [](PackRequest& r, std::string_view o, const std::string& v) {
                            read_nine_option(r.fields, o, v);
                        }});
        rows.push_back({{"--premultiply", 0,
                         {{"", "write colours multiplied by their alpha and mark the description so (the library "
                               "then blends to match: no bleeding needed, no dark fringes)"}}},
                        [](PackRequest& r, std::string_view, const std::string&) { r.options.premultiply = true; }});
        // Both words are accepted so that the default can be written out; anything else is refused
        // rather than taken as linear.
        rows.push_back({{"--filter", 0,
                         {{"linear", "the atlas is drawn with linear filtering (default)"},
                          {"nearest", "mark the description so that the library draws it sampled nearest: "
                                      "pixel art stays sharp when scaled"}}},
                        [](PackRequest& r, std::string_view o, const std::string& v) {
                            if (v != "linear" && v != "nearest")
                                throw ToolError("option " + std::string(o) + " needs linear or nearest, not \"" + v +
                                                "\"");
                            r.options.nearest_filter = v == "nearest";
                        }});
        rows.push_back({{"--watch", 0,
                         {{"", "after packing, pack again whenever an input picture, folder or atlas.json changes, "
                               "until interrupted. Pictures keep their places while they fit; press Enter (or send "
                               "SIGUSR1) to read every picture again and place all anew"}}},
                        [](PackRequest& r, std::string_view, const std::string&) { r.watch = true; }});
        // Starts at 1 because 0 in watch_seconds means no time limit. run_pack reads the value
        // only when --watch is given.
        rows.push_back({{"--watch-for", 0, {{"SECONDS", "with --watch, stop watching after SECONDS (for scripts)"}}},
                        [](PackRequest& r, std::string_view o, const std::string& v) {
                            r.watch_seconds = whole_number(o, v, 1, 86400);
                        }});
        rows.push_back({{"--flat-names", 0,
                         {{"", "name the groups of a walked folder without their folder path (\"archer-attack\", "
                               "not \"elves/archer-attack\")"}}},
                        [](PackRequest& r, std::string_view, const std::string&) { r.flat_names = true; }});
        rows.push_back({{"--packer", 0,
                         {{"maxrects", "every MaxRects rule and the skyline, keeping the placement that spans the least "
                                       "(default)"},
                          {"skyline", "the skyline placement alone"}}},
                        [](PackRequest& r, std::string_view o, const std::string& v) {
                            if (v == "maxrects")
                                r.options.packer = PackerKind::maxrects;
                            else if (v == "skyline")
                                r.options.packer = PackerKind::skyline;
                            else
                                throw ToolError("option " + std::string(o) + " needs maxrects or skyline, not \"" +
                                                v + "\"");
                        }});
        return rows;
    }();
    return table;
}

// Refuses an output that would overwrite an input or land inside an input folder (the
// next pack, or --watch at once, would read it back as a picture).
void refuse_output_onto_inputs(const PackRequest& request) {
    namespace fs = std::filesystem;
    // Gives paths that can be compared. The output usually does not exist yet, so weakly_canonical
    // is used: it resolves links in the part that exists and tidies the rest. If that fails, the
    // path is only tidied as text.
    const auto real = [](const fs::path& path) {
        std::error_code error;
        const fs::path r = fs::weakly_canonical(path, error);
        return error ? path.lexically_normal() : r;
    };
    const fs::path base = real(output_base(request.output));
    const fs::path folder = base.parent_path();
    for (const SheetInput& input : request.sheets) {
        const fs::path in = real(input.path);
        std::error_code error;
        if (fs::is_directory(in, error)) {
            // Compares whole path components, not characters: the input folder art/units contains
            // an output in art/units/out but not one in art/units2. When every component of the
            // input has matched, the output's folder is the input folder or lies below it.
            const auto [end, _] = std::mismatch(in.begin(), in.end(), folder.begin(), folder.end());
            if (end == in.end())
                throw ToolError("pack: -o " + request.output + " lies inside the input folder " + input.path +
                                ", which would then hold the atlas's own pictures; write it elsewhere");
            continue;
        }
        // From here on the input is a single file, which clashes only if it lies in the output's
        // folder and has a name this pack might write.
        const std::string name = base.filename().string();
        const std::string file = in.filename().string();
        const auto page_file = [&] {  // NAME-<digits>.png or .atl
            // The 6 is a hyphen, at least one digit and a four-character extension. For the name
            // hero, "hero-0.png" has exactly 4 + 6 characters and its number is "0";
            // "hero-big.png" is long enough but has no digits there. The length test also keeps
            // the subtraction below from going under zero.
            if (!file.starts_with(name + "-") || file.size() < name.size() + 6) return false;
            const std::string number = file.substr(name.size() + 1, file.size() - name.size() - 5);
            const std::string extension = file.substr(file.size() - 4);
            return !number.empty() && number.find_first_not_of("0123456789") == std::string::npos &&
                   (extension == ".png" || extension == ".atl");
        };
        // How many pages there will be is not known before packing, so an input named like any
        // numbered page is refused, even if the pack would turn out to fit one page.
        if (in.parent_path() == folder && (file == name + ".png" || file == name + ".atl" || page_file()))
            throw ToolError("pack: -o " + request.output + " would overwrite the input " + input.path +
                            "; write it elsewhere");
    }
}

// The pixels the pictures read for a pack may hold in all, counted from their headers
// (a JSON atlas's frames at their source size, however few pixels they show) and
// refused while reading, before they are decoded. The pack holds every picture whole
// and then makes its pages beside them, one of the largest at least: pictures and that
// page together stay within what every page there may be can hold, and within 2^30
// pixels (4 GiB).
std::int64_t picture_budget(const PackOptions& options) {
    const std::int64_t page = largest_atlas_area(options);
    // The multiplication is done in 64 bits. Where the 2^30 limit decides, a largest page of
    // 8192x8192 (67108864 pixels) leaves 1006632960 for the pictures.
    return std::min<std::int64_t>(page * atlas::format::max_pages, std::int64_t{1} << 30) - page;
}

// Usage errors and an output that clashes with an input are found before any picture is read. The
// packing itself is a local function, run once or handed to watch_inputs to be run again.
int run_pack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const PackRequest request = parse_pack_arguments(args);
    if (request.help) {
        write_command_help(out, pack_command().help);
        return 0;
    }
    const std::int64_t budget = picture_budget(request.options);
    refuse_output_onto_inputs(request);
    // Kept between the packs of --watch: the decoded pictures and where they stood.
    PictureCache cache;
    // What one pack returns and the next one starts from. It lives outside `pack`, as the cache
    // and the watched pages do, because that function is called many times.
    StableLayout layout;
    WatchedPages pages;
    std::set<std::string> noted;  // each override once, not again at every pack of --watch
    const auto pack = [&] {
        // Emptying the cache makes load_inputs read every picture again, and emptying the layout
        // leaves write_atlas no places to keep. Doing only one of the two would give half of what
        // was asked for.
        if (take_repack_request()) {
            out << "reading every picture again and placing all anew, as asked\n";
            cache = PictureCache{};
            layout = {};
        }
        // Declared before the guard below, so it is destroyed after it: the guard's destructor
        // still finds the groups alive, also when loading or writing throws.
        std::vector<Group> groups;
        // The cache's pixels go back to it however the pack ends.
        struct GiveBack {
            PictureCache& cache;
            std::vector<Group>& groups;
            ~GiveBack() { cache.give_back(groups); }
        } give_back{cache, groups};
        // The cache is offered only when watching; a single pack reads everything straight from
        // the files. The result is assigned to the variable that the guard refers to, so the guard
        // sees the loaded groups.
        groups = load_inputs(request.sheets, budget, request.flat_names, request.watch ? &cache : nullptr);
        // Must follow loading, which creates the groups and their names, and come before
        // write_atlas, which writes the fields into the rows. The lines returned go to `err`, so
        // the results on `out` stay separate.
        for (const std::string& line : resolve_fields(groups, request.fields))
            if (noted.insert(line).second) err << "note: " << line << "\n";
        PackOptions options = request.options;
        // The packer reads the old layout through this pointer while write_atlas runs. The new one
        // is assigned only after it has returned, so a pack that throws leaves the last good
        // layout in place.
        if (request.watch) options.keep = &layout;
        layout = write_atlas(groups, options, request.output, out, "", request.watch ? &pages : nullptr);
    };
    if (!request.watch) {
        // An error here ends the command, because there is no later pack that could put it right.
        pack();
        return 0;
    }
    // Set up before watching starts, so that a request is noticed from the first pack on. No pack
    // has run at this point: with --watch the first one is left to watch_inputs too.
    listen_for_repack_requests(out);
    watch_inputs(request.sheets, request.watch_seconds, out, pack);
    return 0;
}

}  // namespace

PackRequest parse_pack_arguments(const std::vector<std::string>& args) {
    PackRequest request;
    // Trimming and sharing are switched on for pack here, not in the table, since font uses the
    // same options type and does not ask for them. This must come before parse_options, or it
    // would undo --no-trim.
    request.options.trim = true;
    request.options.dedup = true;
    // The argument files are expanded first, so options as well as inputs may stand in them, and
    // their lines take the place of the @FILE that named them.
    const ParsedArguments parsed = parse_options("pack", pack_options(), expand_argument_files(args), request);
    request.help = parsed.help;
    if (request.help) return request;
    if (parsed.operands.empty()) throw ToolError("pack: no inputs given");
    request.inputs = parsed.operands;
    // One sheet for each input, in the same order. The order matters, as inputs with the same
    // group name add their frames in the order given. A malformed input is refused here, before
    // any pack starts.
    for (const auto& input : request.inputs) request.sheets.push_back(parse_sheet_input(input));
    return request;
}

// Built on the first call, with the option list taken from pack_options, so a new row there shows
// up in the help without a change here. The long text above it describes the inputs and naming
// rules, which no table holds, and has to be kept in step by hand.
const Command& pack_command() {
    static const Command command{
        {"pack", "INPUT...",
         R"(Packs PNG pictures into OUT.atl and OUT.png, or into pages OUT-0.atl and
OUT-0.png, OUT-1.atl, ... listed in OUT.pages when they do not fit one
--max-size texture (each group whole in one page). An INPUT is:
  PATH           a PNG file: the whole picture is one frame
  FOLDER         walked, sub-folders included; see "Group names" below
  FILE.json      an atlas in the JSON hash or array form (as export writes
                 it) with its PNG: its frames as their original pictures,
                 walk_0, walk_1 or walk/0.png, walk/1.png as group walk
  ...:WxH        each picture cut into W x H cells, left to right, then
                 top to bottom: one frame per cell
  ...=NAME       the group's name. Inputs with the same NAME make one group,
                 their frames in the order given: walk/=walk, or
                 walk_0.png=walk walk_1.png=walk
  @FILE          the lines of FILE, one argument a line (# starts a comment)
Group names: a file is a group of its own named by its file name without
extension (art/ships.png: ships). In a walked folder, files whose names end
in a number, two or more of them (archer-attack-1.png, archer-attack-2.png;
walk_01.png; bird3.png), form one group without the number, frames in
number order, a file named like the group (archer-attack.png) first; files
named by a number alone (walk/0.png) form the group of
their folder. Names carry the path below the input folder: units/ holding
elves/archer-attack-1.png gives elves/archer-attack (--flat-names:
archer-attack). FOLDER=NAME makes the whole folder one group. Two groups
with one name are refused.
Entries are named GROUP_0, GROUP_1, ... Pictures without
alpha get black made transparent, as the library's image loader does.
Identical pictures (after trimming) are stored once. Repeat --pivot, --ms
and --nine for several groups; a folder's atlas.json gives them too, per
folder, group or picture ({"ms": 100, "groups": {"walk": {"pivot": [16,
30]}}, "frames": {"walk_3.png": {"ms": 250}}}). The most specific value
wins: a GROUP= option, then the file's picture, group and folder values,
then an option for every group. Each value that lost is noted on stderr,
one line per group and field.)",
         option_infos(pack_options()),
         {"pack -o art/sprites --extrude 1 ships.png:32x16 boss.png ui/ok.png=button",
          "pack -o art/hero hero/walk/=walk hero/jump_0.png=jump hero/jump_1.png=jump",
          "pack -o out/units --size tight units/ @more-inputs.txt",
          "pack -o art/hero --pivot 0.5,1 --pivot jump=16,30 --ms walk=100 --nine button=4,4,4,4 hero/walk/=walk "
          "hero/jump/=jump ui/ok.png=button"}},
        run_pack};
    return command;
}

}  // namespace atlastool
