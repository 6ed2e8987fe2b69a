/*
 * Works out what the preview shows and where, before anything is drawn. One pass over the checked
 * rows gathers groups and decides which are fonts; another fixes the visible part of the image
 * plane. The resulting origin and scale then serve both directions, from entry rectangles to
 * canvas boxes and from canvas boxes back to the atlas pixels beneath them. A grid of boxes
 * answers whether a place is already taken.
 */
#include "tools/atlastool/preview_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace atlastool::preview_detail {
namespace {

constexpr int box_cell_side = 64;

// Calls f with the key of each grid cell the box touches; an empty side counts as one pixel. A box
// at x 60, 10 wide, ends at pixel 69 and so touches columns 0 and 1. Two distant cells may share a
// key, which only adds candidates, since meets compares the boxes themselves.
template <class F>
void for_cells(const PreviewBox& b, F&& f) {
    // Rounds down, not toward zero, so that -1 lands in cell -1 and not in cell 0.
    const auto cell_of = [](int v) { return static_cast<std::int64_t>(std::floor(v / double{box_cell_side})); };
    for (std::int64_t cy = cell_of(b.y); cy <= cell_of(b.y + std::max(0, b.height - 1)); ++cy)
        for (std::int64_t cx = cell_of(b.x); cx <= cell_of(b.x + std::max(0, b.width - 1)); ++cx) f(cy * 1000003 + cx);
}

}  // namespace

// Infinite or NaN coordinates must be kept out here, because the area code converts them to int,
// which is undefined for such values.
bool drawable(const atlas::CheckedRow& row) {
    return row.complete && std::isfinite(row.x) && std::isfinite(row.y) && std::isfinite(row.w) &&
           std::isfinite(row.h);
}

bool overlaps(const PreviewBox& a, const PreviewBox& b) {
    // Strict comparisons let boxes touch: one at x 0, 10 wide, does not overlap one starting at x
    // 10.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::u32string to_u32(std::string_view text) { return {text.begin(), text.end()}; }

std::string to_utf8(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Shifts bind tighter than the bitwise or: U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 |
            // 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void BoxIndex::add(const PreviewBox& b) {
    const int id = static_cast<int>(boxes_.size());
    boxes_.push_back(b);
    for_cells(b, [&](std::int64_t cell) { cells_[cell].push_back(id); });
}

bool BoxIndex::meets(const PreviewBox& b) const {
    bool met = false;
    for_cells(b, [&](std::int64_t cell) {
        // The cell walk cannot be stopped early, so once a hit is found the remaining cells return
        // at once.
        if (met) return;
        const auto found = cells_.find(cell);
        if (found == cells_.end()) return;
        for (const int id : found->second)
            if (overlaps(boxes_[static_cast<std::size_t>(id)], b)) met = true;
    });
    return met;
}

// ---- 1. groups

// A group is a font when entry 0 is an empty glyph of its name in no group, when
// kerning lines name it, or when it has at least 95 frames all of one height.
Groups read_groups(const atlas::CheckReport& report, const PreviewExtras& extras) {
    Groups groups;
    const auto& rows = report.rows;
    groups.empty_entry_0 = !rows.empty() && rows[0].read && rows[0].complete && rows[0].w == 0 && rows[0].h == 0 &&
                           rows[0].frame < 0;
    for (const auto& row : rows) {
        if (!row.read || !row.complete || row.frame < 0) continue;
        auto [it, inserted] = groups.info.try_emplace(row.group);
        if (inserted) {
            it->second.order = groups.order.size();
            groups.order.push_back(row.group);
        }
        // A set, so repeated frame numbers count once toward the 95 a font needs.
        it->second.frames.insert(row.frame);
        // Comparing with the previous row is enough, as the flag is never set back: heights 12,
        // 12, 14 clear it at the third. The initial -1 means no height seen yet.
        if (it->second.height >= 0 && row.h != it->second.height) it->second.one_height = false;
        it->second.height = row.h;
    }
    // A later line for the same pair replaces the earlier one. Naming a group here is what makes
    // it count as a font below.
    for (const auto& k : extras.kerning) groups.kerning[k.group].pairs[{k.first, k.second}] = k.adjust;
    for (auto& [name, info] : groups.info)
        info.font = (groups.empty_entry_0 && rows[0].group == name) || groups.kerning.count(name) != 0 ||
                    (info.frames.size() >= 95 && info.one_height);
    return groups;
}

// ---- 2. the area shown

// The image, grown to the entries that reach out of it, but not beyond an image size
// (or 64 pixels) on any side.
Area measure_area(const atlas::CheckReport& report, const gfx::Pixmap& image, int scale) {
    Area a;
    a.scale = scale;
    a.image_w = report.image_width;
    a.image_h = report.image_height;
    // The picture is kept only when its size equals the described one, since ink_under indexes it
    // with the described width.
    if (image.width == a.image_w && image.height == a.image_h && !image.empty()) a.image = &image;
    const double reach_x = std::max(64, a.image_w);
    const double reach_y = std::max(64, a.image_h);
    a.right = a.image_w;
    a.bottom = a.image_h;
    for (const auto& row : report.rows) {
        if (!drawable(row)) continue;
        // With an image 16 wide the reach is 64, so an entry at x -1000 moves the left edge only
        // to -64.
        a.left = std::min(a.left, std::max(-reach_x, row.x));
        a.top = std::min(a.top, std::max(-reach_y, row.y));
        a.right = std::max(a.right, std::min(a.image_w + reach_x, row.x + std::max(0.0, row.w)));
        a.bottom = std::max(a.bottom, std::min(a.image_h + reach_y, row.y + std::max(0.0, row.h)));
    }
    const int shown_left = static_cast<int>(std::floor(a.left));
    const int shown_top = static_cast<int>(std::floor(a.top));
    // Puts the leftmost shown pixel at the margin: with left -3 and scale 4 the origin is 12 + 12
    // = 24, and pixel -3 lands at 12.
    a.origin_x = margin - shown_left * scale;
    a.origin_y = margin - shown_top * scale;
    // Widened to 64 bits before multiplying, so that a large image and scale do not overflow int.
    a.art_w = margin * 2 + std::int64_t{static_cast<int>(std::ceil(a.right)) - shown_left} * scale;
    a.art_h = margin * 2 + std::int64_t{static_cast<int>(std::ceil(a.bottom)) - shown_top} * scale +
              line_height();
    return a;
}

PreviewBox Area::to_canvas(double x, double y, double w, double h) const {
    const auto cx = [&](double v) { return std::clamp(v, left - 1.0, right + 1.0) * scale; };
    const auto cy = [&](double v) { return std::clamp(v, top - 1.0, bottom + 1.0) * scale; };
    // Near edges round down and far edges up, so a fractional entry is wholly covered: at scale 1
    // and origin 12, x 2.5 with width 3 spans 14 to 18.
    const int x0 = origin_x + static_cast<int>(std::floor(cx(x)));
    const int y0 = origin_y + static_cast<int>(std::floor(cy(y)));
    const int x1 = origin_x + static_cast<int>(std::ceil(cx(x + w)));
    const int y1 = origin_y + static_cast<int>(std::ceil(cy(y + h)));
    return PreviewBox{x0, y0, x1 - x0, y1 - y0};
}

// Sums alpha per canvas pixel, so an atlas pixel counts once for each enlarged pixel covered; an
// opaque 3 by 3 patch gives 9 * 255 = 2295. Without a usable image the answer is 0.
std::int64_t Area::ink_under(const PreviewBox& b) const {
    if (image == nullptr) return 0;
    std::int64_t ink = 0;
    for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x) {
            const int ix = (x - origin_x) / scale, iy = (y - origin_y) / scale;
            // Pixels left of or above the image need their own test, because division truncates
            // toward zero: an offset of -1 at scale 4 would pass as column 0.
            if (x < origin_x || y < origin_y || ix >= image_w || iy >= image_h) continue;
            ink += image->rgba[(static_cast<std::size_t>(iy) * static_cast<std::size_t>(image_w) +
                                static_cast<std::size_t>(ix)) * 4 + 3];
        }
    return ink;
}

}  // namespace atlastool::preview_detail
