// The preview in three steps: read and lay out (preview_layout.h), then draw here: the
// art over its checkerboard, outlines and red marks, labels with their leader lines,
// and the legend.
#include "tools/atlastool/preview.h"

#include "tools/atlastool/preview_canvas.h"
#include "tools/atlastool/preview_layout.h"
#include "tools/atlastool/tool_error.h"

#include <algorithm>

namespace atlastool {
namespace {

using namespace preview_detail;

constexpr int checker = 8;  // side of a checkerboard square, in preview pixels
constexpr std::uint32_t background = 0x303030;
// The checkerboard behind the art: light squares for dark or coloured art, dark ones
// for light art.
constexpr std::uint32_t light_squares[2] = {0xffffff, 0xcccccc};
constexpr std::uint32_t dark_squares[2] = {0x141414, 0x2a2a2a};
constexpr std::uint32_t legend_text = 0xf0f0f0;

// Both sides are tested before they are multiplied, so the product is taken only of sides within
// max_png_side. The hint about --scale is added only above 1, where lowering it can still help.
void refuse_when_too_large(std::int64_t w, std::int64_t h, int scale) {
    if (w <= gfx::max_png_side && h <= gfx::max_png_side &&
        static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) <= gfx::max_png_pixels)
        return;
    throw ToolError("the preview would be " + std::to_string(w) + "x" + std::to_string(h) +
                    " pixels, more than a PNG may have here" + (scale > 1 ? "; lower --scale" : ""));
}

// The colour as 0xRRGGBB, alpha left out. Nothing checks the index: x and y must lie inside the
// picture and its texels must be stored. In a picture 10 wide, (3, 2) is texel 23, so its red is
// byte 92.
std::uint32_t rgb_at(const gfx::Pixmap& image, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + x) * 4;
    return std::uint32_t{image.rgba[at]} << 16 | std::uint32_t{image.rgba[at + 1]} << 8 | image.rgba[at + 2];
}
int alpha_at(const gfx::Pixmap& image, int x, int y) {
    return image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + x) * 4 + 3];
}

// True when the visible pixels are mostly light: the checkerboard is then dark.
bool mostly_light(const gfx::Pixmap& image) {
    // The mean brightness, 0 to 255, weighted by alpha so that faint texels count little and
    // transparent ones not at all. One opaque white texel and one black of alpha 128 give 255 *
    // 255 / 383, about 170, which is light. With nothing visible the weight is 0, the division is
    // skipped and the answer is false.
    double weight = 0, light = 0;
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        const double a = image.rgba[i + 3];
        weight += a;
        light += a * (0.2126 * image.rgba[i] + 0.7152 * image.rgba[i + 1] + 0.0722 * image.rgba[i + 2]);
    }
    return weight > 0 && light / weight > 150.0;
}

// The image over a checkerboard, enlarged by nearest neighbour.
void draw_art(Canvas& canvas, const Area& area, const PreviewBox& at, bool dark) {
    const std::uint32_t* squares = dark ? dark_squares : light_squares;
    for (int y = 0; y < at.height; ++y)
        for (int x = 0; x < at.width; ++x) {
            // Squares are counted in preview pixels, so they keep their size at every scale. They
            // are drawn even without an image.
            canvas.set(at.x + x, at.y + y, squares[(x / checker + y / checker) % 2]);
            if (area.image == nullptr) continue;
            // Whole division repeats each texel scale times: at scale 3, x of 0 to 2 reads column
            // 0 and 3 reads column 1. The box is the image's size times scale, so the last pixel
            // still falls on the last texel.
            const int ix = x / area.scale, iy = y / area.scale;
            canvas.blend(at.x + x, at.y + y, rgb_at(*area.image, ix, iy), alpha_at(*area.image, ix, iy));
        }
}

// The ordinary outlines go first, so the red marks cover them where both follow the same edge.
void draw_marks(Canvas& canvas, const Labels& labels, const Area& area) {
    for (const auto& o : labels.outlines) outline(canvas, o.box, o.colour, 1);
    for (const auto& mark : labels.marks) {
        if (mark.kind == atlas::FindingKind::empty_rect) {
            // Two crossing diagonals, 9 pixels each way from the box's top-left corner, so the
            // mark has the same size however small the box is.
            for (int k = 0; k < 9; ++k) {
                canvas.fill(mark.box.x + k, mark.box.y + k, 1, 1, finding_red);
                canvas.fill(mark.box.x + 8 - k, mark.box.y + k, 1, 1, finding_red);
            }
            continue;
        }
        if (mark.kind == atlas::FindingKind::overlap && mark.other_line != 0) {
            const auto& row = *labels.row_of_line.at(mark.line);
            const auto& o = *labels.row_of_line.at(mark.other_line);
            // The shared part runs from the larger of the near edges to the smaller of the far
            // ones: 0 to 10 and 6 to 20 share 6 to 10. Boxes that only touch give no extent and no
            // fill. It is worked out in the rows' own units and only then taken to the canvas.
            const double x0 = std::max(row.x, o.x), y0 = std::max(row.y, o.y);
            const double x1 = std::min(row.x + row.w, o.x + o.w), y1 = std::min(row.y + row.h, o.y + o.h);
            if (x1 > x0 && y1 > y0) {
                const PreviewBox shared = area.to_canvas(x0, y0, x1 - x0, y1 - y0);
                canvas.fill(shared.x, shared.y, shared.width, shared.height, finding_red, 110);
            }
            outline(canvas, mark.other, finding_red, 2);
        }
        outline(canvas, mark.box, finding_red, 2);
    }
}

// Labels last, over everything on the art; leader lines first, broken where they pass
// another label.
void draw_labels(Canvas& canvas, const Labels& labels, LabelFont& font, Preview& preview) {
    for (const auto& p : labels.placed) {
        if (!p.in_column || p.box.width == 0) continue;
        const auto under_label = [&](int x, int y) {
            // The pixel is grown by one on each side, which leaves a gap between a broken line and
            // the label it passes.
            const PreviewBox pixel{x - 1, y - 1, 3, 3};
            return labels.label_boxes.meets(pixel) ||
                   std::any_of(labels.column_labels.begin(), labels.column_labels.end(), [&](std::size_t i) {
                       // A line must not be broken by its own label, which is told apart by
                       // address; the loop therefore has to take p by reference, as a copy would
                       // match no element.
                       return &labels.placed[i] != &p && overlaps(labels.placed[i].box, pixel);
                   });
        };
        canvas.line(p.anchor.x + p.anchor.width, p.anchor.y + p.anchor.height / 2, p.box.x - 2,
                    p.box.y + p.box.height / 2, p.colour, 170, under_label);
    }
    for (const auto& p : labels.placed) {
        if (p.box.width == 0) continue;
        font.write(canvas, p.box.x, p.box.y, p.text, p.size, p.colour);
        preview.labels.push_back({to_utf8(p.text), p.box, p.in_column});
    }
}

// A font's sample line: the glyphs' cells copied from the image, placed as DrawText
// places them (the cell (w - charW) / 2 left of the pen). Returns the line's height.
int draw_sample(Canvas& canvas, const Sample& s, bool kerned, int x, int y, const atlas::Description& d,
                const Area& area) {
    const int line = line_height();
    const int label_w = write_text(canvas, x, y + (s.height - line) / 2, kerned ? "kerned:" : "sample:", legend_text);
    // Both lines leave room for the wider of their own label and "kerned: ", so the glyphs of the
    // plain and the kerned line start at the same column and can be compared.
    const int x0 = x + std::max(label_w, text_width("kerned: ")) + 4 * area.scale;
    for (const gfx::PlacedGlyph& g : kerned ? s.kerned_glyphs : s.plain) {
        const auto& e = d.entries[static_cast<std::size_t>(g.entry)];
        // The fraction is dropped before enlarging, which keeps glyphs on the texel grid: 5.7 at
        // scale 3 starts 15 pixels in, not 17.
        const int cell_x = static_cast<int>(g.x);
        for (int gy = 0; gy < static_cast<int>(e.h) * area.scale; ++gy)
            for (int gx = 0; gx < static_cast<int>(e.w) * area.scale; ++gx) {
                const int ix = static_cast<int>(e.x) + gx / area.scale, iy = static_cast<int>(e.y) + gy / area.scale;
                if (ix < 0 || iy < 0 || ix >= area.image_w || iy >= area.image_h) continue;
                canvas.blend(x0 + cell_x * area.scale + gx, y + gy, rgb_at(*area.image, ix, iy),
                             alpha_at(*area.image, ix, iy));
            }
    }
    return s.height + 4;
}

// Writes from the top down with y as the cursor, and records in the legend where each row, swatch
// and finding line landed. The canvas was sized from legend.height beforehand, so a change to any
// vertical step here needs the same change in plan_legend.
void draw_legend(Canvas& canvas, Legend& legend, int x, const PreviewExtras& extras, const Area& area,
                 bool empty_entry_0) {
    const int line = line_height();
    const int swatch = std::max(6, line - 4);
    int y = margin;
    write_text(canvas, x, y, legend.heading, legend_text);
    y += line + line / 2;
    for (std::size_t i = 0; i < legend.rows.size(); ++i) {
        PreviewLegendRow& row = legend.rows[i];
        // Rows fill one column downwards before the next begins: with 10 rows per column, row 23
        // stands in column 2 at position 3.
        const int column = static_cast<int>(i) / legend.rows_per_column;
        const int row_x = x + legend.column_x[static_cast<std::size_t>(column)];
        const int row_y = y + (static_cast<int>(i) % legend.rows_per_column) * line;
        row.swatch = {row_x, row_y + (line - swatch) / 2, swatch, swatch};
        canvas.fill(row.swatch.x, row.swatch.y, row.swatch.width, row.swatch.height, row.colour);
        const int advance = write_text(canvas, row_x + swatch + 6, row_y, legend.texts[i], legend_text);
        if (!legend.lacking[i].empty())
            write_text(canvas, row_x + swatch + 6 + advance, row_y, legend.lacking[i], empty_entry_0 ? legend_text : finding_red);
        row.row = {row_x, row_y, legend.row_widths[i], line};
    }
    // The first column is the longest, so its length decides where the samples start.
    y += line * std::min(legend.rows_per_column, static_cast<int>(legend.rows.size()));
    for (const auto& s : legend.samples) {
        y += line / 2;
        y += draw_sample(canvas, s, false, x, y, *extras.description, area);
        if (s.kerned) y += draw_sample(canvas, s, true, x, y, *extras.description, area);
    }
    y += line / 2;
    write_text(canvas, x, y, legend.findings_text, legend.findings.empty() ? legend_text : finding_red);
    y += line;
    for (std::size_t i = 0; i < legend.findings.size(); ++i)
        for (const auto& text : legend.finding_lines[i]) {
            write_text(canvas, x, y, text, finding_red);
            // A finding wrapped over several lines gets one box for each line.
            legend.findings[i].rows.push_back({x, y, text_width(text), line});
            y += line;
        }
    for (const std::string* last : {&legend.unlisted, &legend.dropped_text}) {
        if (last->empty()) continue;
        write_text(canvas, x, y, *last, finding_red);
        y += line;
    }
}

}  // namespace

// Everything is measured and placed before the canvas exists, since its size depends on the legend
// and the label column. The drawing steps then run from the bottom layer up.
Preview draw_preview(const atlas::CheckReport& report, const gfx::Pixmap& atlas_image, const std::string& title,
                     int scale, const PreviewExtras& extras) {
    LabelFont label_font;
    const Groups groups = read_groups(report, extras);
    const Area area = measure_area(report, atlas_image, scale);
    Legend legend = plan_legend(report, groups, extras, title, area);
    // A first test without the label column, whose width is not known yet. It has to come before
    // the sizes are narrowed to int below and before labels are placed.
    refuse_when_too_large(area.art_w + margin + legend.width,
                          std::max<std::int64_t>(area.art_h, margin * 2 + legend.height), scale);
    const int bottom = static_cast<int>(std::max<std::int64_t>(area.art_h, margin * 2 + legend.height));
    Labels labels = place_labels(report, groups, area, label_font, bottom);
    note_dropped_labels(legend, labels.dropped);
    const int legend_x = labels.column_labels.empty() ? static_cast<int>(area.art_w)
                                                      : labels.column_x + labels.column_w + margin;
    // The sizes are taken from the legend after the note on dropped labels was added to it, and
    // tested again because a label column may have widened the picture.
    const std::int64_t canvas_w = legend_x + legend.width + margin;
    const std::int64_t canvas_h = std::max<std::int64_t>(area.art_h, margin * 2 + legend.height);
    refuse_when_too_large(canvas_w, canvas_h, scale);

    Preview preview;
    Canvas canvas(static_cast<int>(canvas_w), static_cast<int>(canvas_h), ::canvas::rgb(background));
    preview.image = {area.origin_x, area.origin_y, area.image_w * scale, area.image_h * scale};
    preview.dark_background = area.image != nullptr && mostly_light(atlas_image);
    draw_art(canvas, area, preview.image, preview.dark_background);
    draw_marks(canvas, labels, area);
    draw_labels(canvas, labels, label_font, preview);
    draw_legend(canvas, legend, legend_x, extras, area, groups.empty_entry_0);
    // Handed over only after drawing: the marks are read from these lists, and draw_legend fills
    // in the boxes of the rows and findings.
    preview.outlines = std::move(labels.outlines);
    preview.marks = std::move(labels.marks);
    preview.legend = std::move(legend.rows);
    preview.findings = std::move(legend.findings);
    preview.legend_area = {legend_x, margin, static_cast<int>(canvas_w) - legend_x, static_cast<int>(canvas_h) - margin};
    preview.picture = canvas.to_pixmap();
    return preview;
}

}  // namespace atlastool
