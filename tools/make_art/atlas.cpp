/*
 * Builds the atlas picture and its text listing from the same table, kAtlasEntries, so that both
 * give the same places. For the picture, each entry's cell is cut out of its group's sheet and
 * pasted at the entry's position; a missing sheet, a wrong cell size or a frame below the sheet's
 * end throws std::logic_error.
 */
#include "atlas.h"

#include <stdexcept>

namespace art {
namespace {

// Where the description says it came from; kept at a fixed length so the
// file's size never changes.
constexpr std::string_view kSourcePath = "/home/dev/projects/spritebench/assets/graphics/src/nGFX/atlone.atl";
// The path's 66 characters, the leading # and the CR LF make 69.
static_assert(kSourcePath.size() == 66, "the comment line must stay 69 bytes long");

const SpriteSheet& sheet_for(const std::vector<SpriteSheet>& sheets, std::string_view parent) {
    for (const SpriteSheet& s : sheets)
        if (s.parent == parent) return s;
    throw std::logic_error("no sprite sheet for group " + std::string(parent));
}

}  // namespace

Canvas compose_atlas(const std::vector<SpriteSheet>& sheets) {
    Canvas atlas(kAtlasSize, kAtlasSize);
    for (const AtlasEntry& e : kAtlasEntries) {
        const SpriteSheet& s = sheet_for(sheets, e.parent);
        if (s.cell_w != e.w || s.cell_h != e.h)
            throw std::logic_error("cell size of " + std::string(e.parent) + " does not match " + std::string(e.name));
        const int columns = s.pixels->width() / s.cell_w;
        // Frames count along the rows of cells: with 64x64 cells in 4 columns, frame 7 is column 3
        // of row 1, at (192, 64).
        const int cx = (e.frame % columns) * s.cell_w, cy = (e.frame / columns) * s.cell_h;
        // The remainder keeps the column in range, so the row alone needs a check.
        if (cy + s.cell_h > s.pixels->height()) throw std::logic_error("frame out of range: " + std::string(e.name));
        atlas.paste(s.pixels->crop(cx, cy, s.cell_w, s.cell_h), e.x, e.y);
    }
    return atlas;
}

std::string atlas_description() {
    std::string out = "#" + std::string(kSourcePath) + "\r\n";
    out += "#frames: " + std::to_string(kAtlasEntries.size()) + "\r\n";
    out += "#name, x, y, w, h, charW, parent, frame\r\n";
    for (const AtlasEntry& e : kAtlasEntries) {
        out += std::string(e.name);
        for (int v : {e.x, e.y, e.w, e.h, e.char_w}) out += ", " + std::to_string(v);
        out += ", " + std::string(e.parent) + ", " + std::to_string(e.frame) + "\r\n";
    }
    return out;
}

}  // namespace art
