/*
 * Draws placed atlas entries into a picture and, on repeated calls, redraws and encodes again just
 * what differs from the last one. Both ways of drawing first reduce the entries to sorted,
 * distinct boxes. draw_page paints these into the atlas's own picture and keeps no state.
 * WatchedPage::draw compares them with the unbled picture and the box list left by the previous
 * call, patches that picture, carries the patches into the finished page and names the touched
 * rows to the PNG encoder.
 */
#include "tools/atlastool/watched_page.h"

#include "tools/atlastool/png_writer.h"
#include "tools/atlastool/tool_error.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace atlastool {
namespace {

bool row_order(const PixelBox& a, const PixelBox& b) {
    // Compares all four fields, so two boxes rank equal only when they are identical; the binary
    // searches in draw() thus find exact matches of place and size.
    return std::tie(a.y, a.x, a.width, a.height) < std::tie(b.y, b.x, b.width, b.height);
}

std::size_t texel(const gfx::Pixmap& p, int x, int y) {
    // Byte offset at four bytes a texel, widened before multiplying so that a large page does not
    // overflow int: (3, 2) in a page 512 wide is (2 * 512 + 3) * 4 = 4108.
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4;
}

void clear(gfx::Pixmap& p, const PixelBox& box) {
    for (int y = box.y; y < box.y + box.height; ++y)
        std::fill_n(&p.rgba[texel(p, box.x, y)], static_cast<std::size_t>(box.width) * 4, std::uint8_t{0});
}

void copy(const gfx::Pixmap& from, gfx::Pixmap& to, const PixelBox& box) {
    for (int y = box.y; y < box.y + box.height; ++y)
        std::memcpy(&to.rgba[texel(to, box.x, y)], &from.rgba[texel(from, box.x, y)],
                    static_cast<std::size_t>(box.width) * 4);
}

void premultiply_box(gfx::Pixmap& p, const PixelBox& box) {
    // premultiply() works on a whole picture, so each row of the box passes through a picture one
    // row high and the rest of the page stays as it is.
    gfx::Pixmap part{box.width, 1, true, std::vector<std::uint8_t>(static_cast<std::size_t>(box.width) * 4)};
    for (int y = box.y; y < box.y + box.height; ++y) {
        std::uint8_t* row = &p.rgba[texel(p, box.x, y)];
        std::memcpy(part.rgba.data(), row, part.rgba.size());
        premultiply(part);
        std::memcpy(row, part.rgba.data(), part.rgba.size());
    }
}

struct SourceBox {
    PixelBox area;  // with extrusion
    const gfx::Pixmap* pixels = nullptr;
    PixelBox crop;
};

// The boxes of `atlas`, one per rectangle (entries that share one show the same
// texels), in row order.
std::vector<SourceBox> boxes_of(const PackedAtlas& atlas, const std::vector<Group>& groups, int extrude) {
    std::unordered_map<std::string_view, const Group*> by_name;
    for (const Group& group : groups) by_name.emplace(group.name, &group);
    std::vector<SourceBox> boxes;
    for (const PackedEntry& e : atlas.entries) {
        const auto found = by_name.find(e.group);
        if (found == by_name.end() || e.frame < 0 || static_cast<std::size_t>(e.frame) >= found->second->frames.size())
            throw ToolError("group \"" + e.group + "\": no frame " + std::to_string(e.frame) + " to draw");
        const Frame& frame = found->second->frames[static_cast<std::size_t>(e.frame)];
        if (frame.same_as >= 0) continue;  // drawn by the frame it shows
        PixelBox crop{0, 0, e.width, e.height};
        if (e.fields.src) crop = {e.fields.src->x, e.fields.src->y, e.width, e.height};
        // An entry's x and y are where the picture itself goes, and the area grows around it:
        // 64x64 at (10, 20) with extrude 2 gives 68x68 at (8, 18).
        boxes.push_back({{e.x - extrude, e.y - extrude, e.width + 2 * extrude, e.height + 2 * extrude}, &frame.pixels, crop});
    }
    // Sorting brings equal areas side by side for unique() and gives draw() the order its binary
    // searches need.
    std::sort(boxes.begin(), boxes.end(), [](const SourceBox& a, const SourceBox& b) { return row_order(a.area, b.area); });
    boxes.erase(std::unique(boxes.begin(), boxes.end(), [](const SourceBox& a, const SourceBox& b) { return a.area == b.area; }),
                boxes.end());
    return boxes;
}

bool bleeds(const PackOptions& options) { return options.bleed && !options.premultiply; }

void draw_box(const SourceBox& box, gfx::Pixmap& target, int extrude) {
    copy_with_extrusion(*box.pixels, box.crop, target, box.area.x + extrude, box.area.y + extrude, extrude);
}

}  // namespace

void draw_page(PackedAtlas& atlas, const std::vector<Group>& groups, const PackOptions& options) {
    gfx::Pixmap& image = atlas.image;
    image.rgba.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4, 0);
    for (const SourceBox& box : boxes_of(atlas, groups, options.extrude)) draw_box(box, image, options.extrude);
    if (options.bleed) bleed_transparent_texels(image);
}

WatchedPage::WatchedPage() : png_(watch_png, watch_png_band_rows) {}

WatchedPage::~WatchedPage() = default;

std::vector<std::uint8_t> WatchedPage::draw(const PackedAtlas& atlas, const std::vector<Group>& groups,
                                            const PackOptions& options) {
    const int ext = options.extrude;
    const std::vector<SourceBox> boxes = boxes_of(atlas, groups, ext);
    std::vector<PixelBox> areas;
    for (const SourceBox& box : boxes) areas.push_back(box.area);
    // Patching depends on drawn_ and page_ having this size and these options; another extrude,
    // for instance, would shift the crop inside its area.
    const bool same_kind = drawn_.width == atlas.image.width && drawn_.height == atlas.image.height &&
                           bleed_ == options.bleed && premultiply_ == options.premultiply && extrude_ == ext;
    if (!same_kind) {
        drawn_ = {atlas.image.width, atlas.image.height, true,
                  std::vector<std::uint8_t>(static_cast<std::size_t>(atlas.image.width) *
                                            static_cast<std::size_t>(atlas.image.height) * 4)};
        for (const SourceBox& box : boxes) draw_box(box, drawn_, ext);
        // Bleeding goes into page_ alone; drawn_ stays unbled because later calls compare with it
        // and redraw in it.
        if (bleeds(options))
            bled_.bleed_all(drawn_, page_);
        else
            page_ = drawn_;
        if (options.premultiply) premultiply(page_);
        bleed_ = options.bleed;
        premultiply_ = options.premultiply;
        extrude_ = ext;
        bytes_ = png_.encode(page_);
    } else {
        // A box is unchanged when it stands where a box stood and its crop's texels are
        // those drawn there (the extrusion follows from them).
        std::vector<PixelBox> changed;
        std::vector<const SourceBox*> redraw;
        for (const SourceBox& box : boxes) {
            // A box that moved or changed size is not found here and counts as new, without a look
            // at its texels.
            const bool stood = std::binary_search(areas_.begin(), areas_.end(), box.area, row_order);
            bool same = stood;
            for (int y = 0; same && y < box.crop.height; ++y)
                same = std::memcmp(&drawn_.rgba[texel(drawn_, box.area.x + ext, box.area.y + ext + y)],
                                   row_from(*box.pixels, box.crop.x, box.crop.y + y),
                                   static_cast<std::size_t>(box.crop.width) * 4) == 0;
            if (same) continue;
            changed.push_back(box.area);
            redraw.push_back(&box);
        }
        // Boxes that stood before and have no equal now must be wiped, or their pictures would
        // remain on the page.
        for (const PixelBox& old : areas_)
            if (!std::binary_search(areas.begin(), areas.end(), old, row_order)) changed.push_back(old);
        if (changed.empty()) {
            areas_ = std::move(areas);
            return bytes_;
        }
        // All clearing comes before any drawing, since a removed box may overlap a new one: wiping
        // an old 64x64 box at (0, 0) after drawing one at (32, 0) would erase the new one's left
        // half.
        for (const PixelBox& box : changed) clear(drawn_, box);
        for (const SourceBox* box : redraw) draw_box(*box, drawn_, ext);
        // Premultiplying leaves no colour in a transparent texel, so what bleeding put
        // there is lost: premultiplied pages are the drawn boxes, premultiplied.
        std::vector<PixelBox> written = changed;
        // Bleeding can reach beyond the changed boxes, so the rows to encode come from what
        // rebleed() returns.
        if (bleeds(options))
            written = bled_.rebleed(drawn_, page_, changed);
        else
            for (const PixelBox& box : changed) {
                copy(drawn_, page_, box);
                if (options.premultiply) premultiply_box(page_, box);
            }
        std::vector<gfx::PngBandEncoder::Rows> rows;
        for (const PixelBox& box : written) rows.push_back({box.y, box.y + box.height});
        bytes_ = png_.encode(page_, rows);
    }
    // The areas alone are kept, not the SourceBoxes, whose pointers lead into the caller's groups.
    areas_ = std::move(areas);
    if (bytes_.empty())
        throw ToolError("libpng cannot encode a " + std::to_string(page_.width) + "x" + std::to_string(page_.height) +
                        " picture");
    return bytes_;
}

}  // namespace atlastool
