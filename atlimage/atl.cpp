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
//   The fixed allowance is sixteen full 16-bit code ranges: up to sixteen groups whose
//   frame numbers stay below 65536 load exactly however sparse their rows (a glyph font
//   that reaches U+FF01 has a frame list of 65218 slots from one row). Beyond that the
//   lists grow with the description's size, so that many groups each naming a far frame
//   cannot add up to S * S slots. Lists grow by doubling while the budget allows and to
//   their exact length once it does not, so a list read in ascending frame order stays
//   amortised linear and a budget that fits the exact lengths is never refused.
#include "atlimage/atl.h"

#include "atlimage/atl_shapes.h"
#include "atlimage/text_convert.h"
#include "atlimage/platform/graphics.h"
#include "atlimage/platform/stream.h"

#include <algorithm>
#include <new>

namespace atlas {
namespace {

constexpr std::string_view header_prefix = "#frames: ";
constexpr std::string_view column_separator = ", ";
constexpr std::int64_t min_entry_capacity = 65536;

struct Row {
    float x, y, w, h;
    std::int32_t charW;
    std::string_view parent;  // into the line it was cut from
    std::int32_t frame;
};

Row cut_row(std::string_view line) {
    Row row{};
    detail::cut_field(line, column_separator);  // the entry's own name plays no part
    row.x = detail::text_to_float(detail::cut_field(line, column_separator));
    row.y = detail::text_to_float(detail::cut_field(line, column_separator));
    row.w = detail::text_to_float(detail::cut_field(line, column_separator));
    row.h = detail::text_to_float(detail::cut_field(line, column_separator));
    row.charW = detail::text_to_int(detail::cut_field(line, column_separator));
    row.parent = detail::cut_field(line, column_separator);
    row.frame = detail::text_to_int(detail::cut_field(line, column_separator));
    return row;
}

// Puts entries into their groups' frame lists, within a budget of slots for all lists.
class GroupInserter {
public:
    using Groups = decltype(TAtl::groups);

    GroupInserter(Groups& groups, std::int64_t slot_budget) : groups_(groups), budget_(slot_budget) {}

    void insert(std::string_view parent, std::int32_t frame, std::int32_t entry) {
        if (frame < 0) return;  // no slot to put it in: the row stays out of every group
        const auto needed = static_cast<std::size_t>(frame) + 1;
        auto found = find(parent);
        if (found == groups_.end()) {
            if (static_cast<std::int64_t>(needed) > budget_) return;
            budget_ -= static_cast<std::int64_t>(needed);
            found = last_ = groups_.emplace(std::string(parent), std::make_shared<FrameList>(needed, 0)).first;
        } else if (!grow(*found->second, needed)) {
            return;
        }
        (*found->second)[static_cast<std::size_t>(frame)] = entry;
    }

private:
    // Lengthens `list` to at least `needed` slots, charging new capacity to the budget.
    // Nobody else holds the list while the atlas loads, so lengthening it in place is the
    // same as replacing it by a longer copy.
    bool grow(FrameList& list, std::size_t needed) {
        if (needed <= list.size()) return true;
        if (needed > list.capacity()) {
            const auto held = static_cast<std::int64_t>(list.capacity());
            auto wanted = std::max<std::int64_t>(static_cast<std::int64_t>(needed), 2 * held);
            if (wanted - held > budget_) wanted = static_cast<std::int64_t>(needed);
            if (wanted - held > budget_) return false;
            list.reserve(static_cast<std::size_t>(wanted));
            budget_ -= static_cast<std::int64_t>(list.capacity()) - held;
        }
        list.resize(needed, 0);
        return true;
    }

    // The rows of a group usually stand together, so the last group is tried first; the
    // key buffer is reused, so a lookup allocates nothing once it has grown.
    Groups::iterator find(std::string_view parent) {
        if (last_ != groups_.end() && last_->first == parent) return last_;
        key_.assign(parent);
        const auto found = groups_.find(key_);
        if (found != groups_.end()) last_ = found;
        return found;
    }

    Groups& groups_;
    std::int64_t budget_;
    std::string key_;
    Groups::iterator last_ = groups_.end();
};

const std::shared_ptr<const FrameList>& empty_frame_list() {
    static const auto empty = std::make_shared<const FrameList>();
    return empty;
}

// Reads the description at `url`; its image is `given`, or when that is null its
// companion PNG loaded with `flags`.
std::shared_ptr<TAtl> load_atlas(const std::string& url, std::int32_t flags, std::shared_ptr<gfx::TImage> given,
                                 gfx::Error& error) {
    const auto stream = gfx::open_stream(url, &error);
    if (!stream) return nullptr;
    auto atl = std::make_shared<TAtl>();

    // First pass: the entry count, from the first header only. No header leaves -1.
    std::string line;
    std::int32_t count = -1;
    while (!stream->eof()) {
        stream->read_line(line);
        if (line.starts_with(header_prefix)) {
            std::string_view rest = line;
            detail::cut_field(rest, header_prefix);
            count = detail::text_to_int(rest);
            break;
        }
    }

    const std::int64_t entry_capacity = std::max<std::int64_t>(stream->size() + 1, min_entry_capacity);
    const auto entries = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, entry_capacity));
    atl->u0.assign(entries, 0.0f);
    atl->v0.assign(entries, 0.0f);
    atl->u1.assign(entries, 0.0f);
    atl->v1.assign(entries, 0.0f);
    atl->widths.assign(entries, 0);
    atl->heights.assign(entries, 0);
    atl->charWidths.assign(entries, 0);

    atl->image = given ? std::move(given) : gfx::load_image(detail::companion_image_path(url), flags, &error);
    if (!atl->image) return nullptr;
    const double texture_width = TAtl::NextPow2(atl->image->width());
    const double texture_height = TAtl::NextPow2(atl->image->height());

    // Second pass: the rows. Rows beyond the entry count have no slot and are left out.
    stream->seek(0);
    GroupInserter groups(atl->groups, frame_slot_allowance + frame_slots_per_byte * stream->size());
    std::size_t i = 0;
    while (!stream->eof() && i < entries) {
        stream->read_line(line);
        if (line.starts_with('#')) continue;
        const Row row = cut_row(line);
        // The sums are formed in double, not narrowed before the division.
        atl->u0[i] = detail::narrow_to_float(static_cast<double>(row.x) / texture_width);
        atl->v0[i] = detail::narrow_to_float(static_cast<double>(row.y) / texture_height);
        atl->u1[i] = detail::narrow_to_float((static_cast<double>(row.x) + row.w) / texture_width);
        atl->v1[i] = detail::narrow_to_float((static_cast<double>(row.y) + row.h) / texture_height);
        atl->widths[i] = detail::trunc_to_int(row.w);
        atl->heights[i] = detail::trunc_to_int(row.h);
        atl->charWidths[i] = row.charW;
        groups.insert(row.parent, row.frame, static_cast<std::int32_t>(i));
        ++i;
    }
    stream->close();
    atl->shapes = EntryShapes(*atl, i);
    return atl;
}

}  // namespace

namespace {

std::shared_ptr<TAtl> load_or_say_why(const std::string& url, std::int32_t flags, std::shared_ptr<gfx::TImage> given,
                                      gfx::Error& error) {
    try {
        return load_atlas(url, flags, std::move(given), error);
    } catch (const std::bad_alloc&) {
        gfx::fail(&error, gfx::ErrorCode::out_of_memory, url);
        return nullptr;
    }
}

}  // namespace

std::shared_ptr<TAtl> TAtl::Load(const std::string& url, std::int32_t flags, gfx::Error* error) {
    gfx::Error ignored;
    return load_or_say_why(url, flags, nullptr, error != nullptr ? *error : ignored);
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
    if (!image || entry < 0) return {};
    const auto e = static_cast<std::size_t>(entry);
    if (e >= u0.size() || e >= v0.size() || e >= u1.size() || e >= v1.size()) return {};
    // The coordinates were divided by powers of two, so multiplying gives the row's
    // numbers back exactly.
    const float texture_width = NextPow2(image->picture().width);
    const float texture_height = NextPow2(image->picture().height);
    return {u0[e] * texture_width, v0[e] * texture_height, (u1[e] - u0[e]) * texture_width,
            (v1[e] - v0[e]) * texture_height};
}

const gfx::Pixmap* TAtl::Pixels() const { return image ? &image->picture() : nullptr; }

std::int32_t TAtl::EntryOf(const std::string& name) const {
    const auto found = groups.find(name);
    if (found == groups.end() || !found->second || found->second->empty()) return 0;
    return found->second->front();
}

std::shared_ptr<const FrameList> TAtl::FramesOf(const std::string& name) const {
    const auto found = groups.find(name);
    if (found == groups.end() || !found->second) return empty_frame_list();
    return found->second;
}

void TAtl::DrawEntry(float x, float y, std::int32_t entry, float handleX, float handleY) {
    if (!image || entry < 0) return;
    const auto e = static_cast<std::size_t>(entry);
    if (e >= u0.size() || e >= v0.size() || e >= u1.size() || e >= v1.size() || e >= widths.size() ||
        e >= heights.size())
        return;

    image->set_handle(handleX, handleY);
    gfx::TImageFrame* frame = image->frame(0);
    if (frame == nullptr) return;
    switch (frame->kind()) {
    case gfx::FrameKind::opengl: {
        auto& gl = static_cast<gfx::TGLImageFrame&>(*frame);
        gl.left = u0[e];
        gl.top = v0[e];
        gl.right = u1[e];
        gl.bottom = v1[e];
        break;
    }
    case gfx::FrameKind::sdl_renderer:
        static_cast<gfx::TSdlImageFrame&>(*frame).SetTexCoords(u0[e], v0[e], u1[e], v1[e]);
        break;
    default:
        return;
    }
    frame->set_shape(e < shapes.size() ? &shapes[e] : nullptr);
    gfx::draw_image_rect(*image, x, y, static_cast<float>(widths[e]), static_cast<float>(heights[e]), 0);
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
