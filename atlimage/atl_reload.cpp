// Hot reload: the files read whole, checked to belong together, loaded into a new atlas
// beside the old one, and only then moved into the old object, frame lists in place.
//
// A torn atlas (a new description over an old picture, a picture cut off mid-write) is
// kept out by three checks on the bytes read, each answering "waiting" so that the game
// simply polls again:
//   - the files' times and sizes are the same after reading as before;
//   - an "#image: SIZE CRC" marker, when the description has one, names exactly the
//     picture read (its size in bytes and the CRC-32 of its bytes);
//   - the description has a header and as many rows as it counts, and its last row has
//     all eight columns (and, in a marked description, ends in a line end).
#include "atl_loading.h"

#include "atlimage/text_convert.h"

#include "atlimage/atl_format.h"
#include "atlimage/platform/image.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <new>

namespace atlas {
namespace {

namespace fs = std::filesystem;
using Status = TAtl::ReloadStatus;

// The largest file a reload reads whole; the PNG loader's own limits come after.
constexpr std::uintmax_t max_reload_bytes = std::uintmax_t{1} << 30;
// The largest description a poll reloads: reading and reading again a larger one would
// hold up the game's frame for seconds. Reload() still takes it.
constexpr std::int64_t max_polled_description_bytes = std::int64_t{32} << 20;

TAtl::FileStamp stamp_of(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) return {};
    const auto modified = fs::last_write_time(path, error);
    if (error) return {};
    return {static_cast<std::int64_t>(size),
            std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count()};
}

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool read_whole(const std::string& path, std::vector<unsigned char>& bytes) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error || size > max_reload_bytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<std::size_t>(in.gcount()) == bytes.size() && in.peek() == std::char_traits<char>::eof();
}

Status wait(gfx::Error* error, const std::string& where, std::string why) {
    gfx::fail(error, gfx::ErrorCode::unreadable, where, why);
    return Status::waiting;
}

// Why the description in `stream` looks unfinished, or empty when it does not: the
// marker names another picture, fewer rows than the header counts, or a last row cut
// short.
std::string unfinished(gfx::Stream& stream, std::span<const unsigned char> picture, bool ends_in_line_end) {
    format::DescriptionReader reader(stream);
    const std::int32_t count = reader.read_header_count();
    if (count < 0) return "the description has no header yet (still being written?)";
    bool marked_picture = false;
    std::int64_t rows = 0;
    int last_columns = format::column_count;
    format::Line line;
    while (reader.next_line(line)) {
        if (line.kind == format::LineKind::row) {
            ++rows;
            last_columns = format::read_row(line.text).columns;
            continue;
        }
        if (line.kind != format::LineKind::comment || !line.text.starts_with(format::image_marker)) continue;
        const auto marked = format::read_image_marker(line.text);
        if (!marked) continue;
        marked_picture = true;
        if (*marked != format::image_marker_of(picture))
            return "the description names another picture than the PNG holds (one of them is still being written)";
    }
    if (count > 0 && rows < count)
        return "the description has " + std::to_string(rows) + " of its " + std::to_string(count) +
               " rows (still being written?)";
    if (last_columns < format::column_count) return "the description's last row is cut short (still being written?)";
    // atlastool, which writes the marker, ends every line: a marked description that
    // does not end in a line end is cut in its last row.
    if (marked_picture && !ends_in_line_end) return "the description's last row is cut short (still being written?)";
    return {};
}

// Moves `fresh` into `atl`, refilling the frame lists `atl`'s images hold.
void adopt(TAtl& atl, TAtl& fresh) {
    for (auto& [name, list] : atl.groups)
        if (list && fresh.groups.count(name) == 0) list->clear();
    for (auto& [name, list] : fresh.groups) {
        const auto old = atl.groups.find(name);
        if (old == atl.groups.end() || !old->second) continue;
        *old->second = std::move(*list);
        list = old->second;
    }
    atl.groups = std::move(fresh.groups);
    // Kerning tables likewise: images hold them.
    for (auto& [name, table] : atl.kerning)
        if (table && fresh.kerning.count(name) == 0) *table = KerningTable{};
    for (auto& [name, table] : fresh.kerning) {
        const auto old = atl.kerning.find(name);
        if (old == atl.kerning.end() || !old->second) continue;
        *old->second = std::move(*table);
        table = old->second;
    }
    atl.kerning = std::move(fresh.kerning);
    atl.image = std::move(fresh.image);
    atl.u0 = std::move(fresh.u0);
    atl.v0 = std::move(fresh.v0);
    atl.u1 = std::move(fresh.u1);
    atl.v1 = std::move(fresh.v1);
    atl.widths = std::move(fresh.widths);
    atl.heights = std::move(fresh.heights);
    atl.charWidths = std::move(fresh.charWidths);
    atl.shapes = std::move(fresh.shapes);
    atl.extraIndex = std::move(fresh.extraIndex);
    atl.extras = std::move(fresh.extras);
    atl.nameText = std::move(fresh.nameText);
    atl.nameEnds = std::move(fresh.nameEnds);
    atl.imageMismatch.clear();  // reload_now takes only the picture the marker names
}

Status reload_now(TAtl& atl, gfx::Error* error) {
    TAtl::Source& source = atl.source;
    const std::string image_path = detail::companion_image_path(source.url);
    const TAtl::FileStamp description_before = stamp_of(source.url);
    const TAtl::FileStamp image_before = stamp_of(image_path);
    if (description_before.size < 0) return wait(error, source.url, "not there (being replaced?)");
    if (image_before.size < 0) return wait(error, image_path, "not there (being replaced?)");

    std::vector<unsigned char> description_bytes, image_bytes;
    if (!read_whole(source.url, description_bytes) || !read_whole(image_path, image_bytes) ||
        stamp_of(source.url) != description_before || stamp_of(image_path) != image_before)
        return wait(error, source.url, "the files changed while they were read");

    // What was read is looked at once: whatever it says, it is not read again until
    // the files change again (an unfinished write will change them).
    source.description = description_before;
    source.image = image_before;
    const auto stream = gfx::open_memory_stream(description_bytes);
    const bool ends_in_line_end = !description_bytes.empty() && description_bytes.back() == '\n';
    if (const std::string why = unfinished(*stream, image_bytes, ends_in_line_end); !why.empty())
        return wait(error, source.url, why);
    auto image = gfx::load_image_from_png(image_bytes, image_path, source.flags, error);
    if (!image) return Status::failed;
    const auto fresh = detail::read_atlas(*stream, std::move(image));
    adopt(atl, *fresh);
    gfx::succeed(error);
    return Status::reloaded;
}

}  // namespace

void detail::remember_source(TAtl& atl, const std::string& url, std::int32_t flags) {
    atl.source.url = url;
    atl.source.flags = flags;
    atl.source.description = stamp_of(url);
    atl.source.image = stamp_of(companion_image_path(url));
}

TAtl::ReloadStatus TAtl::Reload(gfx::Error* error) {
    if (source.url.empty()) {
        gfx::succeed(error);
        return ReloadStatus::unchanged;
    }
    // The drawing thread reads the arrays, frame lists and image that a reload replaces,
    // with no lock on its per-sprite path: a reload must run on that thread.
    if (image && image->drawn_on_another_thread()) {
        gfx::fail(error, gfx::ErrorCode::bad_argument, source.url,
                  "reloaded on a thread other than the one that draws it; reload on the drawing thread");
        return ReloadStatus::failed;
    }
    try {
        return reload_now(*this, error);
    } catch (const std::bad_alloc&) {
        gfx::fail(error, gfx::ErrorCode::out_of_memory, source.url);
        return ReloadStatus::failed;
    }
}

TAtl::ReloadStatus TAtl::ReloadIfChanged(gfx::Error* error, std::int32_t settle_ms) {
    if (source.url.empty()) {
        gfx::succeed(error);
        return ReloadStatus::unchanged;
    }
    const FileStamp description_now = stamp_of(source.url);
    const FileStamp image_now = stamp_of(detail::companion_image_path(source.url));
    if (description_now == source.description && image_now == source.image) {
        gfx::succeed(error);
        return ReloadStatus::unchanged;
    }
    if (description_now != source.pendingDescription || image_now != source.pendingImage) {
        source.pendingDescription = description_now;
        source.pendingImage = image_now;
        source.pendingSince = now_ms();
    }
    if (now_ms() - source.pendingSince < settle_ms) return wait(error, source.url, "the files are changing");
    if (description_now.size > max_polled_description_bytes) {
        // Looked at once: tried again when the files change again.
        source.description = description_now;
        source.image = image_now;
        gfx::fail(error, gfx::ErrorCode::too_large, source.url,
                  std::to_string(description_now.size) + " bytes, more than the " +
                      std::to_string(max_polled_description_bytes) + " a poll reloads; call Reload() to take it");
        return ReloadStatus::failed;
    }
    return Reload(error);
}

}  // namespace atlas
