/*
 * Packs groups of frames into atlas pictures and the entries that describe them. Packer's
 * constructor checks the groups and prepares every frame: its crop, its hash, or a link to an
 * earlier frame. For a chosen set of groups, make_boxes reduces the prepared frames to distinct
 * rectangles, and page places those, writes one entry per frame and draws the picture. pack_groups
 * insists on a single page, while pack_pages tries the kept layout first and otherwise splits the
 * groups over pages. Prepared frames point into the caller's groups, which must outlive the
 * packer; statistics and layout are complete only after page has run.
 */
#include "tools/atlastool/packer.h"

#include "tools/atlastool/gap_placement.h"
#include "tools/atlastool/page_drawing.h"
#include "tools/atlastool/page_split.h"
#include "tools/atlastool/placement.h"
#include "tools/atlastool/tool_error.h"
#include "atlimage/atl_pages.h"
#include "atlimage/platform/image.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace atlastool {
namespace {

// Comparing with limit / 2 keeps `r` from overflowing near the top of int. For 1000: 256 <= 500
// doubles to 512, 512 <= 500 fails, result 512. A limit below 2 gives 1.
int largest_pow2_within(int limit) {
    int r = 1;
    while (r <= limit / 2) r *= 2;
    return r;
}

// The largest page side: --max-size itself for a tight picture, else the largest power
// of two within it.
int page_side(const PackOptions& options) {
    // Both callers deal with the fixed mode themselves, so it does not get here.
    return options.size_mode == SizeMode::tight ? options.max_size : largest_pow2_within(options.max_size);
}

// The part of a frame's picture that is stored: all of it, or its trimmed crop.
using Crop = PixelBox;

// The bounding box of the texels with alpha above 0; width 0 when there are none.
Crop visible_box(const gfx::Pixmap& p) {
    if (is_blank(p)) return {};
    int left = p.width, right = -1, top = p.height, bottom = -1;
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* row = &p.rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) * 4];
        int first = 0;
        while (first < p.width && row[first * 4 + 3] == 0) ++first;
        // Skipping a wholly transparent row also guarantees that the backward scan below meets a
        // visible texel and stops inside the row.
        if (first == p.width) continue;
        int last = p.width - 1;
        while (row[last * 4 + 3] == 0) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0) return {};
    // `right` and `bottom` are inclusive, hence the + 1: columns 3 to 5 give a width of 3.
    return {left, top, right - left + 1, bottom - top + 1};
}

// The trimmed crop: the visible box grown by one texel on every side, within the
// picture; one transparent texel when nothing is visible.
Crop trimmed_crop(const Crop& visible, const gfx::Pixmap& p) {
    // Even an invisible frame keeps a crop of one texel, so it gets a box and an entry like the
    // others.
    if (visible.width == 0) return {0, 0, 1, 1};
    const int left = std::max(visible.x - 1, 0);
    const int top = std::max(visible.y - 1, 0);
    // `right` and `bottom` are exclusive here. A visible box at x 3 of width 3 in a picture 10
    // wide gives left 2 and right 7, so width 5; at the picture's edge the clamp leaves the margin
    // out.
    const int right = std::min(visible.x + visible.width + 1, p.width);
    const int bottom = std::min(visible.y + visible.height + 1, p.height);
    return {left, top, right - left, bottom - top};
}

// Mixes eight bytes at a time where FNV-1a takes one, so the values differ from a bytewise FNV-1a
// and depend on the machine's byte order. Equal hashes only nominate candidates; same_texels
// decides.
std::uint64_t crop_hash(const gfx::Pixmap& p, const Crop& c) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    // With the size mixed in, a 1x4 and a 4x1 crop of the same texels start from different states.
    mix(static_cast<std::uint64_t>(c.width));
    mix(static_cast<std::uint64_t>(c.height));
    for (int y = 0; y < c.height; ++y) {
        const std::uint8_t* row = row_from(p, c.x, c.y + y);
        for (int i = 0; i < c.width * 4; i += 8) {
            // Cleared for each chunk because the last one may be short: a row of 3 texels is 12
            // bytes, read as 8 and then 4, with the remaining bytes zero.
            std::uint64_t v = 0;
            std::memcpy(&v, row + i, static_cast<std::size_t>(std::min(8, c.width * 4 - i)));
            mix(v);
        }
    }
    return h;
}

// Goes row by row because the crops may lie in pictures of different widths. All four channels
// count, so transparent texels with different hidden colours make two crops different.
bool same_texels(const gfx::Pixmap& a, const Crop& ca, const gfx::Pixmap& b, const Crop& cb) {
    if (ca.width != cb.width || ca.height != cb.height) return false;
    const std::size_t bytes = static_cast<std::size_t>(ca.width) * 4;
    for (int y = 0; y < ca.height; ++y) {
        if (std::memcmp(row_from(a, ca.x, ca.y + y), row_from(b, cb.x, cb.y + y), bytes) != 0) return false;
    }
    return true;
}

// A frame ready to be placed: what of which picture is stored.
struct PreparedFrame {
    // Null when same_as is set; crop and hash then keep their defaults too, and the frame that
    // same_as names has to be used instead.
    const gfx::Pixmap* pixels = nullptr;
    Crop crop;
    bool trimmed = false;  // the crop is smaller than the picture
    // Stays 0 when dedup is off.
    std::uint64_t hash = 0;
    int same_as = -1;  // as Frame::same_as, checked
};

// `frames` runs parallel to group->frames, index for index; page and box_names rely on that.
struct PreparedGroup {
    const Group* group = nullptr;
    std::vector<PreparedFrame> frames;
};

// One page's boxes: the rectangles that take room, and which box each entry shows.
struct Boxes {
    std::vector<RectSize> sizes;  // with extrusion and padding
    // These point into Packer::groups_, which stops growing once the constructor is done.
    std::vector<const PreparedFrame*> stored;  // per box: the frame whose texels it holds
    // Entries count through the members in the order given and through each group's frames; every
    // loop that walks entries must keep to this order.
    std::vector<std::size_t> of_entry;         // per entry, groups in order
    // The boxes' areas summed, extrusion and padding included.
    std::int64_t area = 0;
    int widest = 0, tallest = 0;
};

// The constructor does all per-frame work, so trying many sets of groups with fits scans no
// picture for its crop or hash again. page is the method that changes state afterwards: it adds to
// the statistics and replaces the layout.
class Packer {
public:
    Packer(const std::vector<Group>& groups, const PackOptions& options) : options_(options) {
        if (groups.empty()) throw ToolError("nothing to pack: no inputs");
        fixed_ = options.size_mode == SizeMode::fixed;
        limit_w_ = fixed_ ? options.fixed_width : page_side(options);
        limit_h_ = fixed_ ? options.fixed_height : page_side(options);
        // Keeps the group, not just the name, so that the message can give both sources. Names
        // must differ because entry names, and through them the kept layout's keys, are built from
        // them.
        std::map<std::string, const Group*> seen;
        for (const auto& group : groups) {
            const auto [at, inserted] = seen.emplace(group.name, &group);
            if (!inserted)
                throw ToolError("group name \"" + group.name + "\" is used by both " + at->second->source + " and " +
                                group.source + "; give one of them another name with =NAME");
            if (group.frames.empty()) throw ToolError(group.source + ": no frames to pack");
            prepare(group);
        }
    }

    std::size_t group_count() const { return groups_.size(); }
    const PackStats& stats() const { return stats_; }

    // Whether `members` (group indices) fit into one page of the largest size.
    bool fits(const Members& members) const {
        // Boxes are made afresh for each set, since which pictures can share a box depends on the
        // groups that are together.
        return fits_page(make_boxes(members).sizes, limits(), options_.packer);
    }

    // Every group index, in order.
    Members all() const {
        Members members(groups_.size());
        for (std::size_t g = 0; g < members.size(); ++g) members[g] = g;
        return members;
    }

    // Per group, the first group it shares an identical picture with, directly or
    // through others (itself when none): groups of one cluster share their pictures
    // only when they are on one page.
    std::vector<std::size_t> sharing_clusters() const {
        // A union-find over group indices: each group starts as its own root, and groups with an
        // equal picture are joined.
        std::vector<std::size_t> root(groups_.size());
        for (std::size_t g = 0; g < root.size(); ++g) root[g] = g;
        const auto find = [&](std::size_t g) {
            while (root[g] != g) g = root[g] = root[root[g]];
            return g;
        };
        if (!options_.dedup) return root;
        std::unordered_map<std::uint64_t, std::vector<std::pair<std::size_t, const PreparedFrame*>>> by_hash;
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            for (const PreparedFrame& p : groups_[g].frames) {
                // Has no pixels of its own, and the frame it repeats is in the same group, so it
                // cannot link two groups.
                if (p.same_as >= 0) continue;
                auto& seen = by_hash[p.hash];
                const auto same = std::find_if(seen.begin(), seen.end(), [&](const auto& other) {
                    return same_texels(*other.second->pixels, other.second->crop, *p.pixels, p.crop);
                });
                if (same == seen.end()) {
                    seen.emplace_back(g, &p);
                    continue;
                }
                const std::size_t a = find(same->first), b = find(g);
                // If group 0 holds A, group 1 holds B and group 2 holds both, A sets root[2] = 0;
                // then B finds the roots 1 and 0 and sets root[1] = 0, so all three end up in
                // cluster 0.
                root[std::max(a, b)] = std::min(a, b);  // the cluster's first group is its root
            }
        }
        // Flattens the chains, so that callers can compare the results directly.
        for (std::size_t g = 0; g < root.size(); ++g) root[g] = find(g);
        return root;
    }

    // The page of all groups in options_.keep's layout, when they are still in place
    // there (see PackOptions::keep); its layout is in `layout` either way.
    std::optional<PackedAtlas> kept_page() {
        if (options_.keep == nullptr || options_.keep->width == 0) return std::nullopt;
        const Members members = all();
        const Boxes boxes = make_boxes(members);
        const auto& kept = options_.keep->boxes;
        Placement placement{{}, options_.keep->width, options_.keep->height};
        // The name is what ties a box to its old place: after a group is renamed its boxes count
        // as new.
        const auto names = box_names(boxes, members);
        // At most an eighth of the boxes may move, rounded down: 2 of 20, and none at all when
        // there are fewer than 8 boxes.
        std::vector<std::size_t> moving;  // new boxes, and boxes that outgrew their place
        for (std::size_t b = 0; b < boxes.sizes.size(); ++b) {
            const auto found = kept.find(names[b]);
            // A box that shrank stays put in its larger old place.
            const bool fits = found != kept.end() && found->second.width >= boxes.sizes[b].width &&
                              found->second.height >= boxes.sizes[b].height;
            if (!fits) moving.push_back(b);
            // An empty position goes in for a moving box so that positions stay parallel to sizes
            // until place_in_gaps deals with it.
            placement.positions.push_back(fits ? RectPos{found->second.x, found->second.y} : RectPos{});
        }
        // Many moved boxes would leave the page full of holes: a fresh placement then.
        if (moving.size() > boxes.sizes.size() / 8 || !place_in_gaps(boxes.sizes, moving, placement))
            return std::nullopt;
        // page runs only once the layout has proved usable, so a failed attempt adds nothing to
        // the statistics.
        return page(members, std::move(placement));
    }

    // The page of `members`, which fit(), placed anew or as `given`.
    PackedAtlas page(const Members& members, std::optional<Placement> given = std::nullopt) {
        const Boxes boxes = make_boxes(members);
        const int ext = options_.extrude;
        const bool kept = given.has_value();  // a kept page keeps its size
        std::optional<Placement> placement =
            given ? std::move(given) : choose_placement(boxes.sizes, limits(), options_.packer);
        if (!placement) throw DoesNotFit(does_not_fit(boxes.sizes.size()));
        const std::vector<RectPos>& positions = placement->positions;
        int width = placement->width;
        int height = placement->height;

        PackedAtlas atlas;
        // Runs on across groups, in the order in which make_boxes filled of_entry.
        std::size_t entry = 0;
        for (const std::size_t g : members) {
            const PreparedGroup& prepared = groups_[g];
            const Group& group = *prepared.group;
            for (std::size_t f = 0; f < group.frames.size(); ++f, ++entry) {
                const Frame& frame = group.frames[f];
                const PreparedFrame& p = prepared.frames[f];
                // Frames matched by their texels rather than by same_as still use their own crop
                // here. Two pictures with equal crops at different offsets thus share one box
                // while each keeps its own source offset.
                const PreparedFrame& shown =
                    p.same_as >= 0 ? prepared.frames[static_cast<std::size_t>(p.same_as)] : p;
                const RectPos at = positions[boxes.of_entry[entry]];
                PackedEntry e;
                e.name = group.name + "_" + std::to_string(f);
                e.group = group.name;
                e.frame = static_cast<int>(f);
                // A box starts with its extrusion, so the picture itself lies `ext` further in: a
                // box at 10 with extrusion 1 gives x 11. The padding lies to the right and below.
                e.x = at.x + ext;
                e.y = at.y + ext;
                e.width = shown.crop.width;
                e.height = shown.crop.height;
                e.char_width = frame.char_width;
                e.fields = frame.fields;
                // A source taken over from the input would describe another crop; it is set again
                // only for a trimmed picture.
                e.fields.src.reset();
                if (shown.trimmed)
                    e.fields.src = atlas::format::Source{shown.crop.x, shown.crop.y, shown.pixels->width,
                                                         shown.pixels->height};
                atlas.entries.push_back(std::move(e));
            }
        }
        // Shrinks the page to what the entries cover, with the outer extrusion but without the
        // last padding: an entry at x 101, 50 wide, with extrusion 1 needs a width of 152.
        if (options_.size_mode == SizeMode::tight && !kept) {
            width = 0;
            height = 0;
            for (const auto& e : atlas.entries) {
                width = std::max(width, e.x + e.width + ext);
                height = std::max(height, e.y + e.height + ext);
            }
        }
        atlas.image.width = width;
        atlas.image.height = height;
        atlas.image.has_alpha = true;
        // Starts out fully transparent. Without `draw` the picture has its size but no texels.
        if (options_.draw) atlas.image.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
        for (std::size_t b = 0; b < boxes.stored.size(); ++b) {
            const PreparedFrame& p = *boxes.stored[b];
            if (options_.draw)
                copy_with_extrusion(*p.pixels, p.crop, atlas.image, positions[b].x + ext, positions[b].y + ext, ext);
            // Counts each box once, without extrusion or padding, and adds up over all pages made.
            stats_.stored += std::int64_t{p.crop.width} * p.crop.height;
        }
        // Has to wait until every box is drawn, as it works on the whole picture.
        if (options_.draw && options_.bleed) bleed_transparent_texels(atlas.image);
        // Clears out the boxes of the page made before. The sizes stored below include extrusion
        // and padding, just like those kept_page compares them with.
        layout_ = {};
        const auto names = box_names(boxes, members);
        for (std::size_t b = 0; b < boxes.sizes.size(); ++b)
            layout_.boxes[names[b]] = {positions[b].x, positions[b].y, boxes.sizes[b].width, boxes.sizes[b].height};
        layout_.width = width;  // the picture's: a kept page keeps it
        layout_.height = height;
        return atlas;
    }

    // The layout of the page made last.
    const StableLayout& layout() const { return layout_; }

    // The caller decides what counts as a picture: page passes the number of distinct boxes,
    // pack_groups the number of frames.
    std::string does_not_fit(std::size_t pictures) const {
        return std::to_string(pictures) + " pictures do not fit into " + std::to_string(limit_w_) + "x" +
               std::to_string(limit_h_) + " pixels; " +
               (fixed_ ? "choose a larger --size" : "raise --max-size or split the atlas");
    }

    // Why group `g` alone does not fit into a page.
    std::string group_too_large(std::size_t g) const {
        // Boxes of this group alone, so the message counts distinct pictures, and its pixel total
        // includes extrusion as well as padding.
        const Boxes boxes = make_boxes({g});
        const Group& group = *groups_[g].group;
        return "group \"" + group.name + "\" (" + group.source + "): its " + std::to_string(boxes.sizes.size()) +
               (boxes.sizes.size() == 1 ? " picture" : " pictures") + " of " + std::to_string(boxes.area) +
               " pixels with padding do not fit into one " + std::to_string(limit_w_) + "x" +
               std::to_string(limit_h_) + " page; " +
               (fixed_ ? "choose a larger --size" : "raise --max-size") + " or split the group";
    }

private:
    PageLimits limits() const { return {options_.size_mode, limit_w_, limit_h_, options_.padding}; }

    void prepare(const Group& group) {
        PreparedGroup prepared;
        prepared.group = &group;
        const int ext = options_.extrude;
        for (std::size_t f = 0; f < group.frames.size(); ++f) {
            const Frame& frame = group.frames[f];
            PreparedFrame p;
            // A link counts only when it points to an earlier frame, because make_boxes looks up
            // the box already given to that frame. Any other value makes this a picture in its own
            // right.
            if (frame.same_as >= 0 && static_cast<std::size_t>(frame.same_as) < f) {
                p.same_as = frame.same_as;
                // Pushed even without pixels, to keep `frames` parallel to the group's own list.
                // Such repeats are left out of the statistics.
                prepared.frames.push_back(p);
                continue;
            }
            p.pixels = &frame.pixels;
            p.crop = {0, 0, frame.pixels.width, frame.pixels.height};
            const std::int64_t whole = std::int64_t{frame.pixels.width} * frame.pixels.height;
            stats_.pictures += whole;
            PixelScan fresh;
            // A reference, so results found here are stored in the frame's own scan, if it has
            // one, and are found there by a later packing; otherwise they go into the local and
            // are dropped.
            PixelScan& scan = frame.scan ? *frame.scan : fresh;
            if (options_.trim) {
                // A negative width means not scanned yet; 0 is a valid result and means nothing is
                // visible.
                if (scan.visible.width < 0) scan.visible = visible_box(frame.pixels);
                const Crop& visible = scan.visible;
                stats_.visible += std::int64_t{visible.width} * visible.height;
                p.crop = trimmed_crop(visible, frame.pixels);
                // A picture with at most one transparent texel around its visible part keeps its
                // full size and is not marked as trimmed.
                p.trimmed = p.crop.width != frame.pixels.width || p.crop.height != frame.pixels.height;
            } else {
                stats_.visible += whole;
            }
            stats_.cropped += std::int64_t{p.crop.width} * p.crop.height;
            const int w = p.crop.width + 2 * ext;
            const int h = p.crop.height + 2 * ext;
            // Padding is not counted here: a 510 wide crop with extrusion 1 needs 512 and passes a
            // limit of 512.
            if (w > limit_w_ || h > limit_h_)
                throw ToolError((frame.source.empty() ? group.source : frame.source) + ": frame " +
                                std::to_string(f) + " needs " + std::to_string(w) + "x" + std::to_string(h) +
                                " pixels" + (p.trimmed ? " after trimming" : "") + " with extrusion, more than the " +
                                std::to_string(limit_w_) + "x" + std::to_string(limit_h_) + " atlas allows" +
                                (fixed_ ? " (--size)" : " (--max-size)"));
            if (options_.dedup) {
                // The hash belongs to one crop. If the stored one was made for another, for
                // instance with trimming switched, it is computed again.
                if (scan.hashed != p.crop) {
                    scan.hash = crop_hash(frame.pixels, p.crop);
                    scan.hashed = p.crop;
                }
                p.hash = scan.hash;
            }
            prepared.frames.push_back(p);
        }
        groups_.push_back(std::move(prepared));
    }

    // Per box of `members`: the name of the first entry that shows it.
    std::vector<std::string> box_names(const Boxes& boxes, const Members& members) const {
        std::vector<std::string> names(boxes.sizes.size());
        std::vector<bool> named(boxes.sizes.size(), false);
        std::size_t entry = 0;
        for (const std::size_t g : members) {
            const Group& group = *groups_[g].group;
            for (std::size_t f = 0; f < group.frames.size(); ++f, ++entry) {
                const std::size_t b = boxes.of_entry[entry];
                // Only the first entry names a box, so a shared box gets another name when that
                // entry's group goes away or the order changes.
                if (!named[b]) names[b] = group.name + "_" + std::to_string(f);
                named[b] = true;
            }
        }
        return names;
    }

    Boxes make_boxes(const Members& members) const {
        Boxes boxes;
        const int pad = options_.padding;
        const int ext = options_.extrude;
        std::unordered_map<std::uint64_t, std::vector<std::size_t>> by_hash;  // hash -> boxes
        for (const std::size_t g : members) {
            // Turns an index within the group into an entry index: in a group starting at entry 5,
            // a frame with same_as 2 takes the box of entry 7. This sharing works with dedup off,
            // too.
            const std::size_t group_start = boxes.of_entry.size();
            for (const PreparedFrame& p : groups_[g].frames) {
                if (p.same_as >= 0) {
                    boxes.of_entry.push_back(boxes.of_entry[group_start + static_cast<std::size_t>(p.same_as)]);
                    continue;
                }
                if (options_.dedup) {
                    auto& candidates = by_hash[p.hash];
                    const auto same = std::find_if(candidates.begin(), candidates.end(), [&](std::size_t b) {
                        return same_texels(*boxes.stored[b]->pixels, boxes.stored[b]->crop, *p.pixels, p.crop);
                    });
                    if (same != candidates.end()) {
                        boxes.of_entry.push_back(*same);
                        continue;
                    }
                    // Registers the index the new box is about to get, so it has to come before
                    // sizes grows.
                    candidates.push_back(boxes.sizes.size());
                }
                // Extrusion counts on both sides, padding once: a crop 30 wide with extrusion 1
                // and padding 2 makes a box 34 wide.
                const int w = p.crop.width + 2 * ext + pad;
                const int h = p.crop.height + 2 * ext + pad;
                boxes.of_entry.push_back(boxes.sizes.size());
                boxes.sizes.push_back({w, h});
                boxes.stored.push_back(&p);
                boxes.area += std::int64_t{w} * h;
                boxes.widest = std::max(boxes.widest, w);
                boxes.tallest = std::max(boxes.tallest, h);
            }
        }
        return boxes;
    }

    PackOptions options_;
    bool fixed_ = false;
    int limit_w_ = 0, limit_h_ = 0;
    std::vector<PreparedGroup> groups_;
    // Filled in two steps: prepare adds the input's figures, page adds what is stored.
    PackStats stats_;
    StableLayout layout_;
};

}  // namespace

// Widens to 64 bits before multiplying. Outside the fixed and tight modes a maximum of 1000 gives
// 512 * 512 = 262144.
std::int64_t largest_atlas_area(const PackOptions& options) {
    if (options.size_mode == SizeMode::fixed) return std::int64_t{options.fixed_width} * options.fixed_height;
    const std::int64_t side = page_side(options);
    return side * side;
}

// Changes the image in place and must run once per image, since a second run would darken
// translucent texels again. Adding 127 rounds to the nearest value: 200 at alpha 128 is (25600 +
// 127) / 255 = 100.
void premultiply(gfx::Pixmap& image) {
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        const unsigned alpha = image.rgba[i + 3];
        for (std::size_t c = 0; c < 3; ++c)
            image.rgba[i + c] = static_cast<std::uint8_t>((image.rgba[i + c] * alpha + 127) / 255);
    }
}

PackedAtlas pack_groups(const std::vector<Group>& groups, const PackOptions& options) {
    Packer packer(groups, options);
    if (!packer.fits(packer.all())) {
        std::size_t pictures = 0;
        // Counts every frame, repeats included, so the number can exceed that of the boxes tried.
        for (const auto& g : groups) pictures += g.frames.size();
        throw DoesNotFit(packer.does_not_fit(pictures));
    }
    return packer.page(packer.all());
}

PackedSet pack_pages(const std::vector<Group>& groups, const PackOptions& options) {
    Packer packer(groups, options);
    PackedSet set;
    if (auto kept = packer.kept_page()) {
        set.pages.push_back(std::move(*kept));
        set.stats = packer.stats();
        set.layout = packer.layout();
        set.kept_layout = true;
        return set;
    }
    // The clusters tell the splitter which groups save room by staying together; the last callback
    // supplies the message for a group that does not fit a page even alone.
    const auto pages = split_into_pages(
        packer.sharing_clusters(), [&](const Members& members) { return packer.fits(members); },
        [&](std::size_t g) { return packer.group_too_large(g); });
    for (const Members& members : pages) set.pages.push_back(packer.page(members));
    // Read after the loop, because each call of page adds its stored texels.
    set.stats = packer.stats();
    // The packer remembers just the page made last, which describes the whole set only when there
    // is a single page.
    if (set.pages.size() == 1) set.layout = packer.layout();
    return set;
}

double packing_efficiency(const PackedAtlas& atlas) {
    if (atlas.image.empty()) return 0.0;
    // Entries that show one rectangle together count it once.
    std::set<std::tuple<int, int, int, int>> rectangles;
    for (const auto& e : atlas.entries) rectangles.emplace(e.x, e.y, e.width, e.height);
    double used = 0.0;
    for (const auto& [x, y, w, h] : rectangles) used += static_cast<double>(w) * h;
    // Measured against sides passed through next_pow2, not against the picture's own size;
    // extrusion and padding count as unused.
    return used / (static_cast<double>(gfx::next_pow2(atlas.image.width)) * static_cast<double>(gfx::next_pow2(atlas.image.height)));
}

}  // namespace atlastool
