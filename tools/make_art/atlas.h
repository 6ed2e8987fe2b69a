// The packed atlas: where every animation frame sits in atlone.png, and the
// text description written beside it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"

namespace art {

struct AtlasEntry {
    std::string_view name;
    int x, y, w, h;
    int char_w;
    std::string_view parent;  // name of the group's frame 0
    int frame;                // index of the frame within its group
};

inline constexpr int kAtlasSize = 512;

inline constexpr std::array<AtlasEntry, 21> kAtlasEntries{{
    {"mother.helmet_4", 0, 0, 98, 78, 0, "mother.helmet_2", 2},
    {"mother.helmet_3", 99, 0, 98, 78, 0, "mother.helmet_2", 1},
    {"mother.helmet_2", 198, 0, 98, 78, 0, "mother.helmet_2", 0},
    {"part_9", 297, 0, 64, 64, 0, "part_2", 7},
    {"part_8", 362, 0, 64, 64, 0, "part_2", 6},
    {"part_7", 427, 0, 64, 64, 0, "part_2", 5},
    {"part_6", 297, 65, 64, 64, 0, "part_2", 4},
    {"part_5", 362, 65, 64, 64, 0, "part_2", 3},
    {"part_4", 427, 65, 64, 64, 0, "part_2", 2},
    {"part_3", 0, 79, 64, 64, 0, "part_2", 1},
    {"part_2", 65, 79, 64, 64, 0, "part_2", 0},
    {"testa", 130, 79, 64, 64, 0, "testa", 0},
    {"aliensc1.5_4", 195, 79, 32, 16, 0, "aliensc1.5_2", 2},
    {"aliensc1.5_3", 228, 79, 32, 16, 0, "aliensc1.5_2", 1},
    {"aliensc1.5_2", 261, 79, 32, 16, 0, "aliensc1.5_2", 0},
    {"saucer.5", 195, 96, 32, 14, 0, "saucer.5", 0},
    {"alienshots.5_5", 492, 0, 16, 8, 0, "alienshots.5_2", 3},
    {"alienshots.5_4", 492, 9, 16, 8, 0, "alienshots.5_2", 2},
    {"alienshots.5_3", 492, 18, 16, 8, 0, "alienshots.5_2", 1},
    {"alienshots.5_2", 492, 27, 16, 8, 0, "alienshots.5_2", 0},
    {"alienMGUN.5", 492, 36, 4, 12, 0, "alienMGUN.5", 0},
}};

// One separate sprite image, as the loader sees it (RGBA, mask applied).
struct SpriteSheet {
    std::string_view parent;  // the group whose frames it holds
    const Canvas* pixels;
    int cell_w, cell_h;       // cells run left to right, then top to bottom
};

// Copies frame `frame` of each entry's sheet to the entry's rectangle; the rest
// of the atlas stays (0,0,0,0). Throws if a group has no sheet or a cell does
// not fit the entry.
Canvas compose_atlas(const std::vector<SpriteSheet>& sheets);

// The description file: a comment naming the file, the frame count, the
// column header and one row per entry, every line ending in CR LF.
std::string atlas_description();

}  // namespace art
