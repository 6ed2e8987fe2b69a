// Outlines, red marks and the labels on the art (preview_layout.h): findings are placed
// first (they matter most), then the glyphs of fonts, then sprites; a label that finds
// no place near its entry goes into a column beside the art, with a leader line.
#include "tools/atlastool/preview_layout.h"

#include <algorithm>
#include <cstdio>

namespace atlastool::preview_detail {
namespace {

using atlas::FindingKind;

// Label sizes in pixels, largest first; 8 is the smallest that stays legible.
constexpr int label_sizes[] = {13, 11, 9, 8};
constexpr int outside_label_size = 11;
constexpr int sub_columns = 3;

bool contains(const PreviewBox& outer, const PreviewBox& b) {
    return b.x >= outer.x && b.y >= outer.y && b.x + b.width <= outer.x + outer.width &&
           b.y + b.height <= outer.y + outer.height;
}

// "U+00A0"
std::u32string code_name(char32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return to_u32(text);
}

// Where labels may go: the labels taken so far, the entries' boxes and the art region.
class Placer {
public:
    Placer(Labels& labels, const BoxIndex& entries, const Area& area, LabelFont& font)
        : labels_(labels), entries_(entries), font_(font),
          art_{0, 0, static_cast<int>(area.art_w), static_cast<int>(area.art_h)} {}

    PreviewBox box(int x, int y, std::u32string_view text, int px) {
        return {x, y, font_.width(text, px) + 1, LabelFont::height(px) + 1};
    }
    bool free_inside(const PreviewBox& b) const { return !labels_.label_boxes.meets(b); }
    bool free_outside(const PreviewBox& b) const {
        return contains(art_, b) && !labels_.label_boxes.meets(b) && !entries_.meets(b);
    }
    PreviewBox take(std::u32string text, int px, const PreviewBox& b, std::uint32_t colour, const PreviewBox& anchor) {
        labels_.label_boxes.add(b);
        labels_.placed.push_back({std::move(text), px, b, colour, false, anchor});
        return b;
    }
    // Beside the anchor: below, right, above, left, on free ground.
    std::optional<PreviewBox> beside(const PreviewBox& a, std::u32string_view text, int px) {
        const PreviewBox size = box(0, 0, text, px);
        const int w = size.width, h = size.height;
        const PreviewBox tries[] = {
            {a.x, a.y + a.height + 1, w, h},          {a.x + a.width + 2, a.y + (a.height - h) / 2, w, h},
            {a.x, a.y - h - 1, w, h},                 {a.x - w - 2, a.y + (a.height - h) / 2, w, h},
            {a.x + a.width + 2, a.y, w, h},           {a.x + a.width + 2, a.y + a.height - h, w, h},
        };
        for (const auto& b : tries)
            if (free_outside(b)) return b;
        return std::nullopt;
    }
    // Beside the anchor, else in the column; the box, or empty until the column is laid.
    PreviewBox near(std::u32string text, int px, std::uint32_t colour, const PreviewBox& anchor) {
        if (const auto b = beside(anchor, text, px)) return take(std::move(text), px, *b, colour, anchor);
        labels_.column_labels.push_back(labels_.placed.size());
        const PreviewBox size = box(0, 0, text, px);
        labels_.placed.push_back({std::move(text), px, size, colour, true, anchor});
        return {};
    }

private:
    Labels& labels_;
    const BoxIndex& entries_;
    LabelFont& font_;
    PreviewBox art_;
};

void collect_outlines(const atlas::CheckReport& report, const Groups& groups, const Area& area, Labels& labels,
                      BoxIndex& entries) {
    for (const auto& row : report.rows) {
        labels.row_of_line[row.line] = &row;
        if (!row.read || !drawable(row) || row.frame < 0 || !(row.w > 0) || !(row.h > 0)) continue;
        PreviewOutline o;
        o.line = row.line;
        o.group = row.group;
        o.frame = row.frame;
        o.box = area.to_canvas(row.x, row.y, row.w, row.h);
        o.colour = group_colour(groups.info.at(row.group).order);
        o.glyph = groups.info.at(row.group).font;
        entries.add(o.box);
        labels.outlines.push_back(std::move(o));
    }
}

PreviewBox row_box(const Area& area, const atlas::CheckedRow& row) {
    return area.to_canvas(row.x, row.y, std::max(0.0, row.w), std::max(0.0, row.h));
}

void collect_marks(const atlas::CheckReport& report, const Area& area, Labels& labels) {
    for (const auto& finding : report.findings) {
        if (finding.kind == FindingKind::text || finding.kind == FindingKind::group ||
            finding.kind == FindingKind::field)
            continue;
        const auto found = labels.row_of_line.find(finding.line);
        if (found == labels.row_of_line.end() || !drawable(*found->second)) continue;
        const atlas::CheckedRow& row = *found->second;
        PreviewMark mark;
        mark.line = finding.line;
        mark.kind = finding.kind;
        if (finding.kind == FindingKind::empty_rect) {
            const PreviewBox at = area.to_canvas(row.x, row.y, 0, 0);
            mark.box = {at.x - 4, at.y - 4, 9, 9};
        } else {
            mark.box = row_box(area, row);
        }
        if (finding.kind == FindingKind::overlap) {
            const auto other = labels.row_of_line.find(finding.other_line);
            if (other != labels.row_of_line.end() && drawable(*other->second)) {
                mark.other_line = finding.other_line;
                mark.other = row_box(area, *other->second);
            }
        }
        labels.marks.push_back(mark);
    }
}

// A glyph's character, inside the cell at the corner where it hides next to no ink (an
// eighth of its area at most), so that the glyph stays readable; else beside the cell.
void place_glyph_label(PreviewOutline& o, Placer& placer, const Area& area, LabelFont& font) {
    const char32_t code = static_cast<char32_t>(o.frame) + 32;
    const bool blank = area.image != nullptr && area.ink_under(o.box) == 0;
    const bool showable = !blank && code > 32 && code != 0xA0 && code != 0xAD && font.has(code);
    const std::u32string text = showable ? std::u32string(1, code) : code_name(code);
    o.label = to_utf8(text);
    for (const int px : label_sizes) {
        const PreviewBox b = placer.box(0, 0, text, px);
        if (b.width + 2 > o.box.width || b.height + 2 > o.box.height) continue;
        const int right = o.box.x + o.box.width - b.width - 1, bottom = o.box.y + o.box.height - b.height - 1;
        const PreviewBox corners[] = {
            {right, bottom, b.width, b.height},
            {o.box.x + 1, bottom, b.width, b.height},
            {right, o.box.y + 1, b.width, b.height},
            {o.box.x + 1, o.box.y + 1, b.width, b.height},
        };
        std::optional<PreviewBox> inside;
        std::int64_t least = std::int64_t{b.width} * b.height * 255 / 8 + 1;
        for (const auto& c : corners) {
            if (!placer.free_inside(c)) continue;
            const std::int64_t ink = area.ink_under(c);
            if (ink < least) least = ink, inside = c;
        }
        if (inside) {
            o.label_box = placer.take(text, px, *inside, o.colour, o.box);
            return;
        }
    }
    o.label_box = placer.near(text, outside_label_size, o.colour, o.box);
}

// A sprite's "group frame", or its frame number, inside its top-left corner, or nothing.
void place_sprite_label(PreviewOutline& o, Placer& placer) {
    for (const std::string& label : {o.group + " " + std::to_string(o.frame), std::to_string(o.frame)}) {
        const std::u32string text = to_u32(label);
        for (const int px : {label_sizes[0], label_sizes[1]}) {
            const PreviewBox b = placer.box(o.box.x + 2, o.box.y + 2, text, px);
            if (b.width + 3 > o.box.width || b.height + 3 > o.box.height || !placer.free_inside(b)) continue;
            o.label_box = placer.take(text, px, b, o.colour, o.box);
            o.label = label;
            return;
        }
    }
}

// The column: each label as near its anchor's height as the column allows, one below
// another without overlap, in up to three sub-columns side by side; labels that fit
// nowhere are left out and counted.
void arrange_column(Labels& labels, int bottom) {
    int label_w = 0;
    for (const std::size_t i : labels.column_labels) label_w = std::max(label_w, labels.placed[i].box.width);
    std::vector<std::size_t> order = labels.column_labels;
    const auto middle = [&](std::size_t i) { return labels.placed[i].anchor.y + labels.placed[i].anchor.height / 2; };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return middle(a) < middle(b); });
    int next_free[sub_columns] = {0, 0, 0};
    int used_columns = 0;
    for (const std::size_t i : order) {
        Placed& p = labels.placed[i];
        const int want = std::max(0, middle(i) - p.box.height / 2);
        int best = -1;
        int best_y = 0;
        for (int k = 0; k < sub_columns; ++k) {
            const int y = std::max(next_free[k], want);
            if (y + p.box.height > bottom) continue;
            if (best < 0 || y - want < best_y - want) best = k, best_y = y;
        }
        if (best < 0) {
            p.box = {};
            ++labels.dropped;
            continue;
        }
        p.box = {labels.column_x + best * (label_w + 6), best_y, p.box.width, p.box.height};
        next_free[best] = best_y + p.box.height;
        used_columns = std::max(used_columns, best + 1);
    }
    labels.column_w = used_columns * (label_w + 6);
}

// The column's boxes back into the outlines and marks they belong to.
void report_column_boxes(Labels& labels) {
    for (auto& o : labels.outlines)
        for (const auto& p : labels.placed)
            if (p.in_column && p.anchor.x == o.box.x && p.anchor.y == o.box.y && p.colour == o.colour)
                o.label_box = p.box;
    for (auto& mark : labels.marks)
        for (const auto& p : labels.placed)
            if (p.in_column && p.colour == finding_red && p.anchor.x == mark.box.x && p.anchor.y == mark.box.y)
                mark.label_box = p.box;
}

}  // namespace

Labels place_labels(const atlas::CheckReport& report, const Groups& groups, const Area& area, LabelFont& font,
                    int bottom) {
    Labels labels;
    BoxIndex entries;
    collect_outlines(report, groups, area, labels, entries);
    collect_marks(report, area, labels);
    Placer placer(labels, entries, area, font);
    for (auto& mark : labels.marks)
        mark.label_box = placer.near(to_u32("line " + std::to_string(mark.line)), outside_label_size, finding_red,
                                     mark.box);
    for (auto& o : labels.outlines)
        if (o.glyph) place_glyph_label(o, placer, area, font);
    for (auto& o : labels.outlines)
        if (!o.glyph) place_sprite_label(o, placer);
    labels.column_x = static_cast<int>(area.art_w) + margin * 2;  // room for the leader lines
    arrange_column(labels, bottom);
    report_column_boxes(labels);
    return labels;
}

}  // namespace atlastool::preview_detail
