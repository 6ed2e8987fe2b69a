// TAtl: reading atlas descriptions, and drawing entries from the one atlas texture.
//
// READING A DESCRIPTION
//   Load reads the stream twice: a first pass stops at the first "#frames: " header to
//   learn the entry count N, so that every per-entry array is allocated once at its
//   final length; the second pass reads the data rows. Each row is cut into its eight
//   columns on views of one reused line buffer, so a row costs no allocation unless it
//   opens a new group or lengthens a frame list.
//
// BOUNDED MEMORY FOR CRAFTED DESCRIPTIONS
//   A description is data from outside, and two of its numbers would otherwise size
//   allocations directly: the count N and the frame numbers. Both are bounded.
//     - The per-entry arrays get min(N, max(S + 1, 65536)) elements for a description
//       of S bytes: it holds at most S + 1 data rows, and the floor keeps every count up
//       to 65536 exact however short the file. A larger N is read as if the surplus
//       entries, which no row can reach, were the all-zero entries they are.
//     - The frame lists of all groups together hold at most
//       frame_slot_allowance + frame_slots_per_byte * S slots of memory (capacity, not
//       length, so the bound is on what is held). A row whose frame would take them past
//       that is left out of its group; its entry is still read.
//   The frame lists are built by detail::FrameListBuilder (frame_list_builder.h), the
//   same code read_description uses, so both make the same lists.
//
// Rows are read by format::DescriptionReader and format::read_row (atl_format.h), the
// one reader of the format; each row becomes an EntryRecord, the entry as the arrays
// hold it, stored at its index.
#include "atlimage/atl.h"

#include "atl_loading.h"
#include "description_checker.h"
#include "frame_list_builder.h"

#include "atlimage/atl_format.h"
#include "atlimage/atl_shapes.h"
#include "atlimage/text_convert.h"
#include "atlimage/platform/graphics.h"
#include "atlimage/platform/stream.h"

#include <algorithm>
#include <new>

namespace atlas {
namespace {

constexpr std::int64_t min_entry_capacity = 65536;

// One entry as the per-entry arrays hold it.
struct EntryRecord {
    float u0, v0, u1, v1;
    std::int32_t width, height, char_width;
};

// The entry of `row` in a texture of the given size. The sums x + w and y + h are formed
// in double, not narrowed before the division. Its size is the whole picture's: the
// row's rectangle in whole pixels, or the src size of a trimmed row.
EntryRecord entry_record(const format::Row& row, const format::Fields& fields, double texture_width,
                         double texture_height) {
    const format::PictureSize picture = format::picture_size(row, fields);
    return {detail::narrow_to_float(static_cast<double>(row.x) / texture_width),
            detail::narrow_to_float(static_cast<double>(row.y) / texture_height),
            detail::narrow_to_float((static_cast<double>(row.x) + row.w) / texture_width),
            detail::narrow_to_float((static_cast<double>(row.y) + row.h) / texture_height),
            picture.width,
            picture.height,
            row.charW};
}

// Keeps the fields of entry `i`'s row, when it has any that passed their bounds.
void store_fields(TAtl& atl, std::size_t entries, std::size_t i, const format::Row& row,
                  const format::Fields& fields) {
    if (fields.empty()) return;
    if (atl.extraIndex.empty()) atl.extraIndex.assign(entries, -1);
    TAtl::EntryExtras extra{fields};
    if (fields.src) {
        extra.placedX = static_cast<float>(fields.src->x);
        extra.placedY = static_cast<float>(fields.src->y);
        extra.placedW = static_cast<float>(detail::trunc_to_int(row.w));
        extra.placedH = static_cast<float>(detail::trunc_to_int(row.h));
    }
    atl.extraIndex[i] = static_cast<std::int32_t>(atl.extras.size());
    atl.extras.push_back(extra);
}

// Sizes the seven arrays for `entries` entries, all zero.
void allocate_entries(TAtl& atl, std::size_t entries) {
    atl.u0.assign(entries, 0.0f);
    atl.v0.assign(entries, 0.0f);
    atl.u1.assign(entries, 0.0f);
    atl.v1.assign(entries, 0.0f);
    atl.widths.assign(entries, 0);
    atl.heights.assign(entries, 0);
    atl.charWidths.assign(entries, 0);
}

void store_entry(TAtl& atl, std::size_t i, const EntryRecord& entry) {
    atl.u0[i] = entry.u0;
    atl.v0[i] = entry.v0;
    atl.u1[i] = entry.u1;
    atl.v1[i] = entry.v1;
    atl.widths[i] = entry.width;
    atl.heights[i] = entry.height;
    atl.charWidths[i] = entry.char_width;
}

const std::shared_ptr<const FrameList>& empty_frame_list() {
    static const auto empty = std::make_shared<const FrameList>();
    return empty;
}

// A kerning line as read, before the groups it names are complete.
struct PendingKerning {
    std::string group;
    std::uint64_t key;
    std::int32_t adjust;
};

std::uint64_t kerning_key(char32_t first, char32_t second) {
    return (static_cast<std::uint64_t>(first) << 21) | static_cast<std::uint64_t>(second);
}

void keep_kerning(std::string_view line, std::vector<PendingKerning>& pairs) {
    if (const auto kerning = format::read_kerning(line))
        pairs.push_back({std::string(kerning->group), kerning_key(kerning->first, kerning->second), kerning->adjust});
}

// True when code `c` has a frame in `frames`.
bool has_code(const FrameList& frames, char32_t c) {
    return c >= 32 && static_cast<std::size_t>(c - 32) < frames.size();
}

// The kerning tables of the groups, from pairs whose codes both have frames.
void build_kerning(TAtl& atl, std::vector<PendingKerning>& pairs) {
    // Stable, so that of a pair given twice the first line comes first and counts.
    std::stable_sort(pairs.begin(), pairs.end(), [](const PendingKerning& a, const PendingKerning& b) {
        return a.group != b.group ? a.group < b.group : a.key < b.key;
    });
    for (const PendingKerning& pair : pairs) {
        const auto group = atl.groups.find(pair.group);
        if (group == atl.groups.end() || !group->second) continue;
        const auto first = static_cast<char32_t>(pair.key >> 21);
        const auto second = static_cast<char32_t>(pair.key & 0x1FFFFF);
        if (!has_code(*group->second, first) || !has_code(*group->second, second)) continue;
        auto& table = atl.kerning[pair.group];
        if (!table) table = std::make_shared<KerningTable>();
        if (!table->keys.empty() && table->keys.back() == pair.key) continue;
        table->keys.push_back(pair.key);
        table->adjustments.push_back(pair.adjust);
    }
}

// The first pass: the entry count, from the first header only (none without a
// header), bounded by what the description can hold; the arrays sized for it.
std::size_t size_entries(TAtl& atl, format::DescriptionReader& reader, const gfx::Stream& stream,
                         std::int32_t* header_count = nullptr) {
    const std::int32_t count = reader.read_header_count();
    if (header_count) *header_count = count;
    const std::int64_t entry_capacity = std::max<std::int64_t>(stream.size() + 1, min_entry_capacity);
    const auto entries = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, entry_capacity));
    allocate_entries(atl, entries);
    return entries;
}

// The second pass: the rows, into `atl` whose image is loaded. Rows beyond the entry
// count have no slot and are left out. With a `checker`, every line goes to it too,
// rows beyond the count included, as check_description sees them. Gives the first
// "#image" marker, when a line holds one.
std::optional<format::ImageMarker> read_rows(TAtl& atl, format::DescriptionReader& reader, const gfx::Stream& stream, std::size_t entries,
               detail::DescriptionChecker* checker = nullptr) {
    const double texture_width = TAtl::NextPow2(atl.image->width());
    const double texture_height = TAtl::NextPow2(atl.image->height());
    detail::FrameListBuilder groups(atl.groups, detail::frame_slot_budget(stream.size()));
    format::Row row;
    format::Fields fields;
    std::vector<format::FieldProblem> problems;
    // Names together take less than the description's own size: one allocation.
    atl.nameEnds.reserve(std::min<std::size_t>(entries, static_cast<std::size_t>(stream.size()) + 1));
    if (entries > 0) atl.nameText.reserve(static_cast<std::size_t>(stream.size()));
    std::vector<PendingKerning> pairs;
    std::optional<format::ImageMarker> marker;
    std::size_t i = 0;
    format::Line line;
    while (reader.next_line(line)) {
        const auto number = static_cast<int>(line.number);
        if (line.kind == format::LineKind::comment) {
            if (line.text.starts_with(format::kern_marker)) keep_kerning(line.text, pairs);
            if (line.text == format::premultiplied_marker) atl.image->set_premultiplied(true);
            if (line.text == format::nearest_filter_marker) atl.image->set_filtered(false);
            if (!marker && line.text.starts_with(format::image_marker)) marker = format::read_image_marker(line.text);
            if (checker) checker->comment(number, line.text);
            continue;
        }
        if (line.kind == format::LineKind::header) {
            if (checker) checker->header(number, line.text);
            continue;
        }
        if (i >= entries && !checker) continue;
        if (checker)
            format::read_row_noting_numbers(line.text, row);
        else
            format::read_row(line.text, row);
        problems.clear();
        if (row.has_extra)
            format::read_fields(row, fields, checker ? &problems : nullptr);
        else
            fields = {};
        if (checker) {
            checker->row(number, line.text, row, fields, problems);
            if (i >= entries) continue;  // checked, never read
        }
        store_entry(atl, i, entry_record(row, fields, texture_width, texture_height));
        store_fields(atl, entries, i, row, fields);
        atl.nameText += row.name;
        atl.nameEnds.push_back(static_cast<std::uint32_t>(atl.nameText.size()));
        groups.insert(row.group, row.frame, static_cast<std::int32_t>(i));
        ++i;
    }
    atl.shapes = entry_shapes(atl, i);
    build_kerning(atl, pairs);
    return marker;
}

// Notes in `atl` when the picture at `image_path` is not the one `marked` names. The
// picture is read once more for it, only for a marked description.
void compare_image_marker(TAtl& atl, const std::string& url, const std::string& image_path,
                          const format::ImageMarker& marked) {
    const auto png = gfx::open_stream(image_path);
    if (!png) return;  // gone since it was loaded: the next load or reload says so
    const format::ImageMarker found = format::image_marker_of(png->read_all());
    if (found != marked) atl.imageMismatch = format::image_mismatch_text(url, image_path, marked, found);
}

// What a load with LoadOptions asks for beyond the atlas.
struct Diagnosis {
    std::vector<CheckFinding>* findings = nullptr;
    bool strict = false;
    bool rectangle_pairs = false;
    bool wanted() const { return findings != nullptr || strict; }
};

// Refuses, in `error`, a description whose findings hold an error: the first one, and
// how many more there are.
bool refuse_errors(const std::string& url, const std::vector<CheckFinding>& findings, gfx::Error& error) {
    const auto is_error = [](const CheckFinding& f) { return f.severity == Severity::error; };
    const auto first = std::find_if(findings.begin(), findings.end(), is_error);
    if (first == findings.end()) return false;
    const auto more = std::count_if(first + 1, findings.end(), is_error);
    std::string detail = "line " + std::to_string(first->line) + ": " + first->message;
    if (more > 0) detail += " (and " + std::to_string(more) + (more == 1 ? " more error)" : " more errors)");
    gfx::fail(&error, gfx::ErrorCode::bad_format, url, detail);
    return true;
}

// Reads the description at `url`; its image is `given`, or when that is null its
// companion PNG loaded with `flags`.
std::shared_ptr<TAtl> load_atlas(const std::string& url, std::int32_t flags, std::shared_ptr<gfx::TImage> given,
                                 gfx::Error& error, const Diagnosis& diagnosis = {}) {
    const auto stream = gfx::open_stream(url, &error);
    if (!stream) return nullptr;
    auto atl = std::make_shared<TAtl>();
    format::DescriptionReader reader(*stream);
    std::int32_t count = -1;
    const std::size_t entries = size_entries(*atl, reader, *stream, &count);

    const bool from_files = !given && !url.starts_with(gfx::embedded_url_prefix);
    if (from_files) detail::remember_source(*atl, url, flags);
    atl->image = given ? std::move(given) : gfx::load_image(detail::companion_image_path(url), flags, &error);
    if (!atl->image) return nullptr;
    if (!diagnosis.wanted()) {
        const auto marker = read_rows(*atl, reader, *stream, entries);
        stream->close();
        if (from_files && marker) compare_image_marker(*atl, url, detail::companion_image_path(url), *marker);
        return atl;
    }
    const gfx::Pixmap& picture = atl->image->picture();
    detail::DescriptionChecker checker(picture.width, picture.height, reader.header_line(),
                                       count, stream->size(),
                                       {.rectangle_pairs = diagnosis.rectangle_pairs, .keep_rows = false});
    read_rows(*atl, reader, *stream, entries, &checker);
    stream->close();
    if (from_files && checker.has_image_marker()) {
        // The picture is read once more, only for a marked description asked to be checked.
        const std::string image_path = detail::companion_image_path(url);
        if (const auto png = gfx::open_stream(image_path)) checker.compare_image(url, image_path, png->read_all());
    }
    CheckReport report = checker.finish();
    for (const CheckFinding& finding : report.findings)
        if (finding.kind == FindingKind::other_image) atl->imageMismatch = finding.message;
    const bool refused = diagnosis.strict && refuse_errors(url, report.findings, error);
    if (diagnosis.findings) *diagnosis.findings = std::move(report.findings);
    return refused ? nullptr : atl;
}

}  // namespace

std::shared_ptr<TAtl> detail::read_atlas(gfx::Stream& description, std::shared_ptr<gfx::TImage> image) {
    auto atl = std::make_shared<TAtl>();
    format::DescriptionReader reader(description);
    const std::size_t entries = size_entries(*atl, reader, description);
    atl->image = std::move(image);
    read_rows(*atl, reader, description, entries);
    return atl;
}

namespace {

std::shared_ptr<TAtl> load_or_say_why(const std::string& url, std::int32_t flags, std::shared_ptr<gfx::TImage> given,
                                      gfx::Error& error, const Diagnosis& diagnosis = {}) {
    if (diagnosis.findings) diagnosis.findings->clear();
    try {
        return load_atlas(url, flags, std::move(given), error, diagnosis);
    } catch (const std::bad_alloc&) {
        if (diagnosis.findings) diagnosis.findings->clear();
        gfx::fail(&error, gfx::ErrorCode::out_of_memory, url);
        return nullptr;
    }
}

}  // namespace

std::shared_ptr<TAtl> TAtl::Load(const std::string& url, std::int32_t flags, gfx::Error* error) {
    gfx::Error ignored;
    return load_or_say_why(url, flags, nullptr, error != nullptr ? *error : ignored);
}

std::shared_ptr<TAtl> TAtl::Load(const std::string& url, const LoadOptions& options, gfx::Error* error) {
    gfx::Error ignored;
    return load_or_say_why(url, options.flags, options.image, error != nullptr ? *error : ignored,
                           {options.findings, options.strict, options.rectangle_pairs});
}

std::shared_ptr<TAtl> TAtl::Load(const std::string& url, std::shared_ptr<gfx::TImage> image, gfx::Error* error) {
    if (!image) {
        gfx::fail(error, gfx::ErrorCode::not_found, url, "no image given for the description");
        return nullptr;
    }
    gfx::Error ignored;
    return load_or_say_why(url, -1, std::move(image), error != nullptr ? *error : ignored);
}

float TAtl::NextPow2(std::int32_t n) { return static_cast<float>(gfx::next_pow2(n)); }

void TAtl::ReleaseImage() { image.reset(); }

TAtl::Rect TAtl::EntryRect(std::int32_t entry) const {
    if (!image || !HasEntry(entry)) return {};
    const auto e = static_cast<std::size_t>(entry);
    // The coordinates were divided by powers of two, so multiplying gives the row's
    // numbers back exactly.
    const float texture_width = NextPow2(image->picture().width);
    const float texture_height = NextPow2(image->picture().height);
    return {u0[e] * texture_width, v0[e] * texture_height, (u1[e] - u0[e]) * texture_width,
            (v1[e] - v0[e]) * texture_height};
}

std::string_view TAtl::EntryName(std::int32_t entry) const {
    if (entry < 0 || static_cast<std::size_t>(entry) >= nameEnds.size()) return {};
    const auto e = static_cast<std::size_t>(entry);
    const std::size_t begin = e == 0 ? 0 : nameEnds[e - 1];
    const std::size_t end = std::min<std::size_t>(nameEnds[e], nameText.size());
    return begin <= end ? std::string_view(nameText).substr(begin, end - begin) : std::string_view();
}

std::int32_t TAtl::FindEntry(std::string_view name) const {
    for (std::size_t e = 0; e < nameEnds.size(); ++e)
        if (EntryName(static_cast<std::int32_t>(e)) == name) return static_cast<std::int32_t>(e);
    return -1;
}

std::optional<format::Pivot> TAtl::EntryPivot(std::int32_t entry) const {
    const format::Fields* fields = EntryFields(entry);
    return fields != nullptr ? fields->pivot : std::nullopt;
}

std::int32_t TAtl::EntryMs(std::int32_t entry) const {
    const format::Fields* fields = EntryFields(entry);
    return fields != nullptr && fields->ms ? *fields->ms : 0;
}

std::optional<format::Insets> TAtl::EntryNine(std::int32_t entry) const {
    const format::Fields* fields = EntryFields(entry);
    return fields != nullptr ? fields->nine : std::nullopt;
}

const gfx::Pixmap* TAtl::Pixels() const { return image ? &image->picture() : nullptr; }

std::int32_t TAtl::EntryOf(const std::string& name) const {
    const auto found = groups.find(name);
    if (found == groups.end() || !found->second || found->second->empty()) return 0;
    return found->second->front();
}

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Edit distance with case ignored, doubled, plus 1 when the texts differ in case only
// somewhere: so "Walk" (1) comes before "wall" (2).
std::size_t name_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diagonal = up;
        }
    }
    return 2 * row[b.size()] + (a != b ? 1 : 0);
}

}  // namespace

std::vector<std::string> closest_names(std::string_view name, const std::vector<std::string_view>& names,
                                       std::size_t count) {
    std::vector<std::pair<std::size_t, std::string_view>> near;
    for (const std::string_view candidate : names) {
        // Names far longer or shorter cannot be near; skipping them bounds the work.
        const std::size_t longer = std::max(candidate.size(), name.size());
        const std::size_t allowed = std::max<std::size_t>(2, longer / 3);
        const std::size_t length_gap =
            candidate.size() > name.size() ? candidate.size() - name.size() : name.size() - candidate.size();
        if (length_gap > allowed) continue;
        const std::size_t distance = name_distance(name, candidate);
        if (distance <= 2 * allowed + 1) near.emplace_back(distance, candidate);
    }
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> closest;
    for (std::size_t i = 0; i < near.size() && i < count; ++i) closest.emplace_back(near[i].second);
    return closest;
}

std::vector<std::string> TAtl::ClosestGroups(std::string_view name, std::size_t count) const {
    std::vector<std::string_view> names;
    names.reserve(groups.size());
    for (const auto& entry : groups) names.push_back(entry.first);
    return closest_names(name, names, count);
}

std::shared_ptr<const FrameList> TAtl::FindGroup(const std::string& name, gfx::Error* error) const {
    const auto found = groups.find(name);
    if (found != groups.end() && found->second) {
        gfx::succeed(error);
        return found->second;
    }
    if (error != nullptr) gfx::fail(error, gfx::ErrorCode::bad_argument, source.url, no_such_group(name, ClosestGroups(name)));
    return nullptr;
}

std::string no_such_group(const std::string& name, const std::vector<std::string>& closest) {
    std::string why = "no such group \"" + name + "\"";
    for (std::size_t i = 0; i < closest.size(); ++i) why += (i == 0 ? "; closest: \"" : ", \"") + closest[i] + "\"";
    return why;
}

std::int32_t KerningTable::adjust(char32_t first, char32_t second) const {
    const std::uint64_t key = kerning_key(first, second);
    const auto at = std::lower_bound(keys.begin(), keys.end(), key);
    if (at == keys.end() || *at != key) return 0;
    return adjustments[static_cast<std::size_t>(at - keys.begin())];
}

std::shared_ptr<const KerningTable> TAtl::KerningOf(const std::string& group) const {
    const auto found = kerning.find(group);
    return found == kerning.end() ? nullptr : found->second;
}

std::shared_ptr<const FrameList> TAtl::FramesOf(const std::string& name) const {
    const auto found = groups.find(name);
    if (found == groups.end() || !found->second) return empty_frame_list();
    return found->second;
}

std::string TAtl::CutField(std::string& line, const std::string& separator) {
    const auto position = line.find(separator);
    if (position == std::string::npos) {
        std::string field = std::move(line);
        line.clear();
        return field;
    }
    std::string field = line.substr(0, position);
    line.erase(0, position + separator.size());
    return field;
}

}  // namespace atlas
