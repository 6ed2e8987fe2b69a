// The preview's stages before anything is drawn (preview.h says what the picture shows):
//   1. read_groups: the groups of the checked description, their frames, which are fonts;
//   2. measure_area: the part of the image plane shown and how it maps onto the canvas;
//   3. plan_legend: the legend's rows, font samples and findings, measured and placed
//      in columns when the groups would not fit beside the art in one;
//   4. place_labels: outlines, red marks and every label on the art, or in a column of
//      their own between the art and the legend.
// preview.cpp then draws what these return.
#pragma once

#include "tools/atlastool/preview.h"
#include "tools/atlastool/preview_canvas.h"

#include "atlimage/platform/text_layout.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace atlastool::preview_detail {

inline constexpr int margin = 12;
// The legend's group rows take at least this many pixels of height before they flow
// into a further column.
inline constexpr int least_legend_height = 480;

bool drawable(const atlas::CheckedRow& row);
bool overlaps(const PreviewBox& a, const PreviewBox& b);
std::u32string to_u32(std::string_view text);
std::string to_utf8(std::u32string_view text);

// Boxes bucketed on a coarse grid, so that asking whether a label's place is free costs
// the boxes near it, not all of them.
class BoxIndex {
public:
    void add(const PreviewBox& b);
    bool meets(const PreviewBox& b) const;  // true when `b` meets one of the boxes

private:
    std::vector<PreviewBox> boxes_;
    std::unordered_map<std::int64_t, std::vector<int>> cells_;
};

// ---- 1. groups
struct GroupInfo {
    std::size_t order = 0;
    std::set<std::int32_t> frames;
    bool one_height = true;
    double height = -1;
    bool font = false;
};
// A font group's kerning pairs, as the layout asks for them.
struct PairKerning {
    std::map<std::pair<char32_t, char32_t>, int> pairs;
    std::int32_t adjust(char32_t first, char32_t second) const {
        const auto found = pairs.find({first, second});
        return found == pairs.end() ? 0 : found->second;
    }
};
struct Groups {
    std::map<std::string, GroupInfo> info;
    std::vector<std::string> order;  // by first row
    std::map<std::string, PairKerning> kerning;
    bool empty_entry_0 = false;  // entry 0 an empty glyph in no group: unfilled slots draw nothing
};
Groups read_groups(const atlas::CheckReport& report, const PreviewExtras& extras);

// ---- 2. the area shown
struct Area {
    double left = 0, top = 0, right = 0, bottom = 0;  // in image pixels
    int scale = 1;
    int origin_x = 0, origin_y = 0;  // image pixel 0 on the canvas
    std::int64_t art_w = 0, art_h = 0;  // the art region with its margins and a line for labels
    const gfx::Pixmap* image = nullptr;  // null when the picture does not match the description
    int image_w = 0, image_h = 0;

    // A rectangle of the image plane on the canvas, cut to the area shown (plus a pixel,
    // so that a cut edge draws no border), which keeps crafted coordinates within int.
    PreviewBox to_canvas(double x, double y, double w, double h) const;
    // Coverage of the atlas image under a canvas box: how much ink a label there hides.
    std::int64_t ink_under(const PreviewBox& b) const;
};
Area measure_area(const atlas::CheckReport& report, const gfx::Pixmap& image, int scale);

// ---- 3. the legend
// A font's sample line, laid out as DrawText lays it out, in pixels of the atlas.
struct Sample {
    std::string group;
    std::vector<gfx::PlacedGlyph> plain, kerned_glyphs;  // without and with kerning
    int width = 0, kerned_width = 0, height = 0;        // in preview pixels
    bool kerned = false;
};
struct Legend {
    std::string heading;
    std::vector<PreviewLegendRow> rows;
    std::vector<std::string> texts, lacking;  // per row
    std::vector<int> row_widths;
    int rows_per_column = 1;
    std::vector<int> column_x;  // per column, from the legend's left
    std::vector<Sample> samples;
    std::vector<PreviewFinding> findings;
    std::vector<std::vector<std::string>> finding_lines;
    std::string findings_text, unlisted, dropped_text;
    int width = 0, height = 0;
};
Legend plan_legend(const atlas::CheckReport& report, const Groups& groups, const PreviewExtras& extras,
                   const std::string& title, const Area& area);
// Adds the line that counts labels which found no place.
void note_dropped_labels(Legend& legend, int dropped);

// ---- 4. labels
struct Placed {
    std::u32string text;
    int size = 0;
    PreviewBox box;
    std::uint32_t colour = 0;
    bool in_column = false;
    PreviewBox anchor;
};
struct Labels {
    std::vector<PreviewOutline> outlines;
    std::vector<PreviewMark> marks;
    std::map<int, const atlas::CheckedRow*> row_of_line;
    std::vector<Placed> placed;
    BoxIndex label_boxes;
    std::vector<std::size_t> column_labels;  // indices into `placed`
    int column_x = 0, column_w = 0;
    int dropped = 0;
};
// `bottom` is the lowest canvas row the column of labels may use.
Labels place_labels(const atlas::CheckReport& report, const Groups& groups, const Area& area, LabelFont& font,
                    int bottom);

}  // namespace atlastool::preview_detail
