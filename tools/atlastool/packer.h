// Packing groups of pictures into one atlas image and its entry table.
//
// A group is one multi-frame sprite (or one glyph font): its frames become entries
// named "<group>_<frame>", in frame order. The packer places every entry with
// rect_pack.h and copies its pixels into one RGBA picture, then lays out the rows of
// the description: groups in the order given, each group's frames from 0 up.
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
//   pow2  - the smallest power-of-two width and height, each at most max_size, that
//           hold every entry (smallest area first; of equal areas the squarer, then
//           the wider one). The library puts every atlas into a power-of-two texture,
//           so this wastes no texture memory that a tighter picture would save.
//   tight - packed as pow2, then the picture is cropped to the area the entries use:
//           a smaller PNG file, the same texture size in memory.
//   fixed - exactly fixed_width by fixed_height; an error when the entries do not fit.
// The result depends only on the groups and the options: same input, same bytes.
#pragma once

#include "atlimage/platform/png_loader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace atlastool {

struct Frame {
    gfx::Pixmap pixels;  // RGBA, has_alpha true once loaded (see sheet.h)
    int char_width = 0;  // advance as a glyph; the picture's width for sprites
    std::string source;  // the file it came from when not the group's, for messages
    // When >= 0: the index of an earlier frame of the same group whose rectangle this
    // frame shows too (its `pixels` are not used and get no place of their own). The
    // empty glyphs of a font share one rectangle this way.
    int same_as = -1;
};

struct Group {
    std::string name;
    std::string source;  // the file the frames came from, for messages
    std::vector<Frame> frames;
};

enum class SizeMode { pow2, tight, fixed };

struct PackOptions {
    int padding = 1;
    int extrude = 0;
    int max_size = 4096;
    SizeMode size_mode = SizeMode::pow2;
    int fixed_width = 0;
    int fixed_height = 0;
    bool bleed = true;  // see bleed_transparent_texels
};

// One row of the description.
struct PackedEntry {
    std::string name;
    std::string group;
    int frame = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int char_width = 0;
};

struct PackedAtlas {
    gfx::Pixmap image;                 // RGBA
    std::vector<PackedEntry> entries;  // in row order
};

// Packs `groups`. Throws ToolError when an entry is too large on its own (naming its
// input file) or group names repeat, and DoesNotFit when all entries together do not
// fit.
PackedAtlas pack_groups(const std::vector<Group>& groups, const PackOptions& options);

// The most pixels an atlas made with `options` can have: inputs whose pictures add up
// to more cannot fit, and are refused before more of them are read.
std::int64_t largest_atlas_area(const PackOptions& options);

// Gives every texel of alpha 0 the colour of its nearest texel with alpha above 0
// (nearest in steps to any of the eight neighbours; alpha stays 0), so that linear
// filtering at a sprite's edge blends towards the sprite's own colours, never towards
// black. A picture without any visible texel is left as it is.
void bleed_transparent_texels(gfx::Pixmap& image);

// Sum of the areas of the entries' distinct rectangles over the area of the power-of-two texture the library
// makes for `atlas.image` (0 for an empty picture).
double packing_efficiency(const PackedAtlas& atlas);

}  // namespace atlastool
