#include "tools/atlastool/packer.h"

#include "tools/atlastool/rect_pack.h"
#include "tools/atlastool/tool_error.h"
#include "atlimage/platform/image.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

namespace atlastool {
namespace {

int largest_pow2_within(int limit) {
    int r = 1;
    while (r <= limit / 2) r *= 2;
    return r;
}

struct Candidate {
    int width, height;
};

// Power-of-two sizes up to `limit` on each side that could hold `sizes` in a bin that
// is `padding` larger on each side, smallest area first; of equal areas the squarer,
// then the wider.
std::vector<Candidate> pow2_candidates(int limit, int padding, int widest, int tallest, std::int64_t area) {
    std::vector<Candidate> out;
    for (int w = 1; w <= limit; w *= 2) {
        for (int h = 1; h <= limit; h *= 2) {
            const std::int64_t bin_area = std::int64_t{w + padding} * (h + padding);
            if (w + padding >= widest && h + padding >= tallest && bin_area >= area) out.push_back({w, h});
            if (h > limit / 2) break;
        }
        if (w > limit / 2) break;
    }
    std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
        const std::int64_t area_a = std::int64_t{a.width} * a.height;
        const std::int64_t area_b = std::int64_t{b.width} * b.height;
        if (area_a != area_b) return area_a < area_b;
        const int skew_a = std::abs(a.width - a.height);
        const int skew_b = std::abs(b.width - b.height);
        if (skew_a != skew_b) return skew_a < skew_b;
        return a.width > b.width;
    });
    return out;
}

// Tries both skyline heuristics of the packer; the bottom-left one first.
bool place_in(std::span<const RectSize> sizes, int bin_width, int bin_height, std::vector<RectPos>& positions) {
    return place_rects(sizes, bin_width, bin_height, PackHeuristic::bottom_left, positions) ||
           place_rects(sizes, bin_width, bin_height, PackHeuristic::best_fit, positions);
}

void copy_with_extrusion(const gfx::Pixmap& source, gfx::Pixmap& target, int left, int top, int extrude) {
    const int w = source.width;
    const int h = source.height;
    for (int ty = -extrude; ty < h + extrude; ++ty) {
        const int sy = std::clamp(ty, 0, h - 1);
        for (int tx = -extrude; tx < w + extrude; ++tx) {
            const int sx = std::clamp(tx, 0, w - 1);
            const std::size_t from = (static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) + sx) * 4;
            const std::size_t to =
                (static_cast<std::size_t>(top + ty) * static_cast<std::size_t>(target.width) + (left + tx)) * 4;
            std::copy_n(&source.rgba[from], 4, &target.rgba[to]);
        }
    }
}

}  // namespace

std::int64_t largest_atlas_area(const PackOptions& options) {
    if (options.size_mode == SizeMode::fixed) return std::int64_t{options.fixed_width} * options.fixed_height;
    const std::int64_t side = largest_pow2_within(options.max_size);
    return side * side;
}

void bleed_transparent_texels(gfx::Pixmap& image) {
    const int w = image.width;
    const int h = image.height;
    if (w <= 0 || h <= 0) return;
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // Breadth-first from every texel with alpha above 0, over the eight neighbours: each
    // transparent texel is reached first from one of its nearest visible texels (in
    // steps, diagonal steps counting 1) and takes that texel's colour. Texels are
    // visited in row order at each distance, so the result depends on the pixels alone.
    std::vector<std::uint32_t> queue;
    queue.reserve(count);
    std::vector<bool> done(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        if (image.rgba[i * 4 + 3] != 0) {
            done[i] = true;
            queue.push_back(static_cast<std::uint32_t>(i));
        }
    }
    if (queue.empty()) return;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::size_t from = queue[head];
        const int x = static_cast<int>(from % static_cast<std::size_t>(w));
        const int y = static_cast<int>(from / static_cast<std::size_t>(w));
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx;
                const int ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const std::size_t to = static_cast<std::size_t>(ny) * static_cast<std::size_t>(w) + static_cast<std::size_t>(nx);
                if (done[to]) continue;
                done[to] = true;
                std::copy_n(&image.rgba[from * 4], 3, &image.rgba[to * 4]);
                queue.push_back(static_cast<std::uint32_t>(to));
            }
        }
    }
}

PackedAtlas pack_groups(const std::vector<Group>& groups, const PackOptions& options) {
    if (groups.empty()) throw ToolError("nothing to pack: no inputs");
    std::map<std::string, const Group*> seen;
    for (const auto& group : groups) {
        const auto [at, inserted] = seen.emplace(group.name, &group);
        if (!inserted)
            throw ToolError("group name \"" + group.name + "\" is used by both " + at->second->source + " and " +
                            group.source + "; give one of them another name with =NAME");
        if (group.frames.empty()) throw ToolError(group.source + ": no frames to pack");
    }

    const int pad = options.padding;
    const int ext = options.extrude;
    const bool fixed = options.size_mode == SizeMode::fixed;
    const int limit_w = fixed ? options.fixed_width : largest_pow2_within(options.max_size);
    const int limit_h = fixed ? options.fixed_height : largest_pow2_within(options.max_size);

    // Every entry's box in the bin: the extruded picture plus padding on its right and
    // bottom. The bin is `pad` larger than the picture, so that the padding of boxes on
    // the picture's right and bottom edges falls outside it.
    std::vector<RectSize> boxes;
    std::vector<PackedEntry> entries;
    std::vector<std::size_t> box_of;  // per entry: its box; frames with same_as share one
    std::vector<const gfx::Pixmap*> pictures;  // per box
    std::int64_t box_area = 0;
    int widest = 0;
    int tallest = 0;
    for (const auto& group : groups) {
        const std::size_t group_start = entries.size();
        for (std::size_t f = 0; f < group.frames.size(); ++f) {
            const Frame& frame = group.frames[f];
            const bool shared = frame.same_as >= 0 && static_cast<std::size_t>(frame.same_as) < f;
            const auto& pixels = shared ? group.frames[static_cast<std::size_t>(frame.same_as)].pixels : frame.pixels;
            PackedEntry entry;
            entry.name = group.name + "_" + std::to_string(f);
            entry.group = group.name;
            entry.frame = static_cast<int>(f);
            entry.width = pixels.width;
            entry.height = pixels.height;
            entry.char_width = frame.char_width;
            entries.push_back(std::move(entry));
            if (shared) {
                box_of.push_back(box_of[group_start + static_cast<std::size_t>(frame.same_as)]);
                continue;
            }
            const int w = pixels.width + 2 * ext;
            const int h = pixels.height + 2 * ext;
            if (w > limit_w || h > limit_h)
                throw ToolError((frame.source.empty() ? group.source : frame.source) + ": frame " + std::to_string(f) +
                                " needs " + std::to_string(w) + "x" + std::to_string(h) +
                                " pixels with extrusion, more than the " + std::to_string(limit_w) + "x" +
                                std::to_string(limit_h) + " atlas allows" + (fixed ? " (--size)" : " (--max-size)"));
            box_of.push_back(boxes.size());
            boxes.push_back({w + pad, h + pad});
            box_area += std::int64_t{w + pad} * (h + pad);
            widest = std::max(widest, w + pad);
            tallest = std::max(tallest, h + pad);
            pictures.push_back(&pixels);
        }
    }

    std::vector<RectPos> positions;
    int width = 0;
    int height = 0;
    if (fixed) {
        if (place_in(boxes, options.fixed_width + pad, options.fixed_height + pad, positions)) {
            width = options.fixed_width;
            height = options.fixed_height;
        }
    } else {
        for (const auto& c : pow2_candidates(limit_w, pad, widest, tallest, box_area)) {
            if (place_in(boxes, c.width + pad, c.height + pad, positions)) {
                width = c.width;
                height = c.height;
                break;
            }
        }
    }
    if (width == 0)
        throw DoesNotFit(std::to_string(boxes.size()) + " pictures do not fit into " + std::to_string(limit_w) + "x" +
                        std::to_string(limit_h) + " pixels; " +
                        (fixed ? "choose a larger --size" : "raise --max-size or split the atlas"));

    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].x = positions[box_of[i]].x + ext;
        entries[i].y = positions[box_of[i]].y + ext;
    }
    if (options.size_mode == SizeMode::tight) {
        width = 0;
        height = 0;
        for (const auto& e : entries) {
            width = std::max(width, e.x + e.width + ext);
            height = std::max(height, e.y + e.height + ext);
        }
    }

    PackedAtlas atlas;
    atlas.image.width = width;
    atlas.image.height = height;
    atlas.image.has_alpha = true;
    atlas.image.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    for (std::size_t b = 0; b < pictures.size(); ++b)
        copy_with_extrusion(*pictures[b], atlas.image, positions[b].x + ext, positions[b].y + ext, ext);
    if (options.bleed) bleed_transparent_texels(atlas.image);
    atlas.entries = std::move(entries);
    return atlas;
}

double packing_efficiency(const PackedAtlas& atlas) {
    if (atlas.image.empty()) return 0.0;
    // Entries that show one rectangle together count it once.
    std::set<std::tuple<int, int, int, int>> rectangles;
    for (const auto& e : atlas.entries) rectangles.emplace(e.x, e.y, e.width, e.height);
    double used = 0.0;
    for (const auto& [x, y, w, h] : rectangles) used += static_cast<double>(w) * h;
    return used / (static_cast<double>(gfx::next_pow2(atlas.image.width)) * static_cast<double>(gfx::next_pow2(atlas.image.height)));
}

}  // namespace atlastool
