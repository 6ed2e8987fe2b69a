// Packing groups of pictures into atlas images (pages) and their entry tables.
//
// A group is one multi-frame sprite (or one glyph font): its frames become entries
// named "<group>_<frame>", in frame order. The packer places every entry (max_rects.h,
// or the skyline of rect_pack.h) and copies its pixels into one RGBA picture per page,
// then lays out the rows of each page's description: groups in the order given, each
// group's frames from 0 up.
//
// Trimming (PackOptions::trim): each picture is cropped to the bounding box of its
// texels with alpha above 0, grown by one texel on every side (within the picture), so
// that linear filtering at the crop's edge samples exactly the texels the whole picture
// would have there. The entry's rectangle is the crop; its `src` field says where the
// crop stood in the whole picture and how large that was. A crop as large as the picture
// gets no `src`. A picture without any visible texel keeps one transparent texel.
//
// Sharing (PackOptions::dedup): pictures that are identical after trimming (same size,
// same texels) are stored once within a page; their rows get the same rectangle, each
// with its own `src`. Frames with Frame::same_as share regardless.
//
// Pages: pack_pages fills a page with as many groups as fit, in the order given, then
// starts the next; a group never spans two pages, so an animation never changes texture.
// Groups that share a picture move together to the page of the first of them when they
// fit one page together, so the picture is stored once in the set (page_split.h).
//
// Around every entry:
//   - extrusion: `extrude` rings of the entry's own edge pixels (corners take the
//     corner pixel), so that linear filtering at the entry's edge samples its own
//     colours, not a neighbour's or transparent black;
//   - padding: `padding` transparent pixels between the extruded areas of neighbours.
// The gutter between two entries' rectangles is therefore padding + 2 * extrude pixels.
// Bleeding (on by default): afterwards every transparent texel of the picture takes the
// colour of its nearest visible texel, so filtering never pulls black into an edge.
// Entries may touch the edges of the picture: the texture ends there, there is nothing
// to bleed from.
//
// Output size (SizeMode):
//   pow2  - the smallest power-of-two width and height, each at most the largest
//           power of two within max_size, that hold every entry (smallest area first;
//           of equal areas the squarer, then the wider one). The library puts every
//           atlas into a power-of-two texture, so this wastes no texture memory that a
//           tighter picture would save.
//   tight - the smallest picture of any width and height up to max_size that the
//           placements find (placement.h): the smallest PNG file; the texture in
//           memory is still raised to powers of two.
//   fixed - exactly fixed_width by fixed_height; an error when the entries do not fit.
// The result depends only on the groups and the options: same input, same bytes.
#pragma once

#include "atlimage/atl_fields.h"
#include "atlimage/platform/png_loader.h"
#include "tools/atlastool/page_drawing.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace atlastool {

struct FrameSide;  // frame_fields.h

// What the packer read from a frame's pixels: their visible box and the hash of the
// part it stores. A frame keeps it with its pixels, so that pack --watch, which keeps
// the pixels of unchanged files between packs, does not scan them again.
struct PixelScan {
    PixelBox visible{0, 0, -1, 0};  // width -1: not scanned
    PixelBox hashed{0, 0, -1, 0};   // the part `hash` is of; width -1: none yet
    std::uint64_t hash = 0;
};

struct Frame {
    gfx::Pixmap pixels;  // RGBA, has_alpha true once loaded (see sheet.h); or blank (page_drawing.h)
    int char_width = 0;  // advance as a glyph; the picture's width for sprites
    std::string source;  // the file it came from when not the group's, for messages
    // When >= 0: the index of an earlier frame of the same group whose rectangle this
    // frame shows too (its `pixels` are not used and get no place of their own). The
    // empty glyphs of a font share one rectangle this way.
    int same_as = -1;
    // Pivot, frame time and nine-slice insets, in pixels of the whole picture; written as
    // given. `src` is the packer's own and is ignored here.
    atlas::format::Fields fields;
    // The side file of the picture's folder, whose values field_precedence.h weighs
    // against the command line's before they reach `fields`; null without one.
    std::shared_ptr<const FrameSide> side;
    // Filled by the packer on first use; whoever changes `pixels` resets it.
    mutable std::shared_ptr<PixelScan> scan;
};

struct Group {
    std::string name;
    std::string source;  // the file the frames came from, for messages
    std::vector<Frame> frames;
};

enum class SizeMode { pow2, tight, fixed };

// How rectangles are placed (placement.h). maxrects tries several MaxRects rules and
// orders and the skyline, and keeps the placement that spans the least; skyline is
// stb_rect_pack's skyline alone (rect_pack.h), the packer of earlier versions.
enum class PackerKind { maxrects, skyline };

// Where the boxes of a one-page atlas stood, by the name of the first entry each box
// shows, and the page's size: what --watch keeps between packs.
struct StableLayout {
    struct Box {
        int x = 0, y = 0, width = 0, height = 0;  // with padding and extrusion
    };
    std::unordered_map<std::string, Box> boxes;
    int width = 0, height = 0;  // 0: nothing kept
};

struct PackOptions {
    int padding = 1;
    int extrude = 0;
    int max_size = 4096;
    SizeMode size_mode = SizeMode::pow2;
    int fixed_width = 0;
    int fixed_height = 0;
    bool bleed = true;  // see bleed_transparent_texels (page_drawing.h)
    // False: the pages' pictures are left empty (their size set), for a caller that
    // draws them itself, as --watch draws only what changed.
    bool draw = true;
    bool trim = false;   // crop pictures to their visible texels (see above)
    bool dedup = false;  // store identical pictures once per page
    // Write premultiplied pixels (colour times alpha) and mark the descriptions so,
    // for blending that needs no bleeding and has no dark fringes.
    bool premultiply = false;
    // Mark the descriptions for nearest sampling (pixel art); linear otherwise.
    bool nearest_filter = false;
    PackerKind packer = PackerKind::maxrects;
    // A layout to keep: the boxes of a one-page set that are in it, no larger than
    // there, stay where they were and the page keeps its size, so the picture and the
    // description change little; new boxes and boxes that grew go where they fit among
    // them (gap_placement.h). When more than one box in eight would move, or one finds
    // no room, the set is placed anew.
    const StableLayout* keep = nullptr;
};

// One row of the description.
struct PackedEntry {
    std::string name;
    std::string group;
    int frame = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int char_width = 0;
    atlas::format::Fields fields;  // the frame's fields, and `src` when it was trimmed
};

struct PackedAtlas {
    gfx::Pixmap image;                 // RGBA
    std::vector<PackedEntry> entries;  // in row order
};

// Areas in texels, summed over the pictures that take room of their own (not same_as):
struct PackStats {
    std::int64_t pictures = 0;  // the whole pictures
    std::int64_t visible = 0;   // cropped exactly to their texels with alpha above 0
    std::int64_t cropped = 0;   // the rectangles after trimming (with its margin), or whole
    std::int64_t stored = 0;    // the rectangles in the pages, shared ones counted once
};

struct PackedSet {
    std::vector<PackedAtlas> pages;  // at least one
    PackStats stats;
    StableLayout layout;  // of a one-page set; empty otherwise
    bool kept_layout = false;  // the boxes stayed where `keep` had them
};

// Packs `groups` into one page. Throws ToolError when an entry is too large on its own
// (naming its input file) or group names repeat, and DoesNotFit when all entries
// together do not fit.
PackedAtlas pack_groups(const std::vector<Group>& groups, const PackOptions& options);

// Packs `groups` into as few pages as filling them in order gives. Throws ToolError
// for what pack_groups refuses, except that the entries are spread over pages instead;
// DoesNotFit (naming the group and its size) when one group alone does not fit a page,
// or the pages would be more than atlas::format::max_pages.
PackedSet pack_pages(const std::vector<Group>& groups, const PackOptions& options);

// The most texels one page made with `options` can have.
std::int64_t largest_atlas_area(const PackOptions& options);

// Multiplies every texel's colour by its alpha (rounded to the nearest level), the form
// premultiplied blending expects; transparent texels become 0, 0, 0, 0.
void premultiply(gfx::Pixmap& image);

// Sum of the areas of the entries' distinct rectangles over the area of the power-of-two texture the library
// makes for `atlas.image` (0 for an empty picture).
double packing_efficiency(const PackedAtlas& atlas);

}  // namespace atlastool
