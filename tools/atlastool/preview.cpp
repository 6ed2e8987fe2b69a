#include "tools/atlastool/preview.h"

#include "tools/atlastool/tool_error.h"

#include "atlimage/platform/image_font.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace atlastool {
namespace {

constexpr int margin = 12;
constexpr int checker = 8;  // side of a checkerboard square, in preview pixels
constexpr std::uint32_t background = 0x303030;
constexpr std::uint32_t checker_light = 0xffffff;
constexpr std::uint32_t checker_dark = 0xcccccc;
constexpr std::uint32_t legend_text = 0xf0f0f0;
constexpr std::uint32_t shadow = 0x000000;

// An opaque RGBA picture with the few drawing operations a preview needs; everything
// is clipped to the picture.
class Canvas {
public:
    Canvas(int width, int height, std::uint32_t colour) {
        pixmap_.width = width;
        pixmap_.height = height;
        pixmap_.has_alpha = true;
        pixmap_.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        fill(0, 0, width, height, colour);
    }

    // Mixes `colour` into pixel (x, y) with coverage `alpha` (0 to 255).
    void blend(int x, int y, std::uint32_t colour, int alpha) {
        if (x < 0 || y < 0 || x >= pixmap_.width || y >= pixmap_.height || alpha <= 0) return;
        std::uint8_t* p = &pixmap_.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(pixmap_.width) + x) * 4];
        const int channels[3] = {static_cast<int>(colour >> 16 & 0xff), static_cast<int>(colour >> 8 & 0xff),
                                 static_cast<int>(colour & 0xff)};
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((channels[c] * alpha + p[c] * (255 - alpha) + 127) / 255);
        p[3] = 255;
    }
    void set(int x, int y, std::uint32_t colour) { blend(x, y, colour, 255); }

    void fill(int x, int y, int w, int h, std::uint32_t colour, int alpha = 255) {
        const int x0 = std::max(0, x);
        const int y0 = std::max(0, y);
        const int x1 = std::min(pixmap_.width, x + w);
        const int y1 = std::min(pixmap_.height, y + h);
        for (int py = y0; py < y1; ++py)
            for (int px = x0; px < x1; ++px) blend(px, py, colour, alpha);
    }

    // The border pixels of the box, `thickness` deep, inside it.
    void outline(const PreviewBox& b, std::uint32_t colour, int thickness) {
        const int t = std::min({thickness, (b.width + 1) / 2, (b.height + 1) / 2});
        if (t <= 0) return;
        fill(b.x, b.y, b.width, t, colour);
        fill(b.x, b.y + b.height - t, b.width, t, colour);
        fill(b.x, b.y, t, b.height, colour);
        fill(b.x + b.width - t, b.y, t, b.height, colour);
    }

    // Writes `text` with the built-in font, its cell's top-left at (x, y), over a
    // one-pixel shadow so that it reads on any picture. Returns the advance.
    int text(int x, int y, std::string_view text, std::uint32_t colour) {
        for (const auto& [dx, c] : {std::pair{1, shadow}, std::pair{0, colour}})
            draw_glyphs(x + dx, y + dx, text, c);
        return text_width(text);
    }

    static int text_width(std::string_view text) {
        const auto& font = *gfx::builtin_font();
        int width = 0;
        for (const char ch : text) width += font.advance(glyph_code(ch));
        return width;
    }
    static int line_height() { return gfx::builtin_font()->line_height(); }

    gfx::Pixmap take() { return std::move(pixmap_); }

private:
    // Codes the font lacks show as "?".
    static int glyph_code(char ch) {
        const int c = static_cast<unsigned char>(ch);
        return gfx::builtin_font()->has_glyph(c) ? c : '?';
    }

    void draw_glyphs(int x, int y, std::string_view text, std::uint32_t colour) {
        const auto& font = *gfx::builtin_font();
        const gfx::TImage& glyphs = font.glyphs();
        const gfx::Pixmap& sheet = glyphs.picture();
        for (const char ch : text) {
            const int code = glyph_code(ch);
            const auto cell = glyphs.cell(code - font.first_char());
            for (int gy = 0; gy < glyphs.height(); ++gy)
                for (int gx = 0; gx < glyphs.width(); ++gx) {
                    const std::size_t at = (static_cast<std::size_t>(cell.y + gy) * static_cast<std::size_t>(sheet.width) +
                                            static_cast<std::size_t>(cell.x + gx)) * 4;
                    blend(x + gx, y + gy, colour, sheet.rgba[at + 3]);
                }
            x += font.advance(code);
        }
    }

    gfx::Pixmap pixmap_;
};

// Distinct, bright colours for groups, away from the red of findings: hues spread by
// the golden ratio over the part of the circle between orange and violet.
std::uint32_t group_colour(std::size_t index) {
    const double hue = 0.07 + std::fmod(static_cast<double>(index) * 0.6180339887, 1.0) * 0.78;
    const double s = 0.8;
    const double v = 0.95;
    const double h6 = hue * 6.0;
    const int sector = static_cast<int>(h6) % 6;
    const double f = h6 - std::floor(h6);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r = v, g = t, b = p;
    switch (sector) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
    }
    const auto byte = [](double c) { return static_cast<std::uint32_t>(std::lround(c * 255.0)); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

bool drawable(const atlas::CheckedRow& row) {
    return row.complete && std::isfinite(row.x) && std::isfinite(row.y) && std::isfinite(row.w) &&
           std::isfinite(row.h);
}

}  // namespace

Preview draw_preview(const atlas::CheckReport& report, const gfx::Pixmap& atlas_image, const std::string& title,
                     int scale) {
    const int image_w = report.image_width;
    const int image_h = report.image_height;

    // The area shown, in image pixels: the image, grown to the entries that reach out
    // of it, but not beyond `reach` on any side.
    const double reach_x = std::max(64, image_w);
    const double reach_y = std::max(64, image_h);
    double left = 0, top = 0, right = image_w, bottom = image_h;
    for (const auto& row : report.rows) {
        if (!drawable(row)) continue;
        left = std::min(left, std::max(-reach_x, row.x));
        top = std::min(top, std::max(-reach_y, row.y));
        right = std::max(right, std::min(image_w + reach_x, row.x + std::max(0.0, row.w)));
        bottom = std::max(bottom, std::min(image_h + reach_y, row.y + std::max(0.0, row.h)));
    }
    const int shown_left = static_cast<int>(std::floor(left));
    const int shown_top = static_cast<int>(std::floor(top));
    const int shown_w = static_cast<int>(std::ceil(right)) - shown_left;
    const int shown_h = static_cast<int>(std::ceil(bottom)) - shown_top;

    // The groups, in the order of their first row, with the frames their rows fill.
    struct GroupInfo {
        std::size_t order = 0;
        std::set<std::int32_t> frames;
    };
    std::map<std::string, GroupInfo> groups;
    std::vector<std::string> group_order;
    for (const auto& row : report.rows) {
        if (!row.read || !row.complete || row.frame < 0) continue;
        auto [it, inserted] = groups.try_emplace(row.group);
        if (inserted) {
            it->second.order = group_order.size();
            group_order.push_back(row.group);
        }
        it->second.frames.insert(row.frame);
    }

    // The legend's lines, measured before the canvas is made.
    const int line = Canvas::line_height();
    const int swatch = std::max(6, line - 4);
    std::vector<PreviewLegendRow> legend;
    std::vector<std::string> legend_texts;
    std::vector<std::string> lacking_texts;
    const std::string heading = title + ": " + std::to_string(image_w) + "x" + std::to_string(image_h) + ", " +
                                std::to_string(report.data_rows) + (report.data_rows == 1 ? " entry" : " entries");
    int legend_w = Canvas::text_width(heading);
    for (const auto& name : group_order) {
        const auto& info = groups[name];
        PreviewLegendRow row;
        row.group = name;
        row.frames = *info.frames.rbegin() + 1;
        row.colour = group_colour(info.order);
        std::string lacking;
        for (std::int32_t f = 0; f < row.frames && row.missing.size() < 16; ++f) {
            if (info.frames.count(f) != 0) continue;
            row.missing.push_back(f);
            lacking += (lacking.empty() ? "" : ", ") + std::to_string(f);
        }
        const std::string text = (name.empty() ? "\"\"" : name) + ": " + std::to_string(row.frames) +
                                 (row.frames == 1 ? " frame" : " frames");
        if (!lacking.empty()) lacking = "  no frame " + lacking + " (draws entry 0)";
        legend_w = std::max(legend_w, swatch + 6 + Canvas::text_width(text) + Canvas::text_width(lacking));
        legend.push_back(std::move(row));
        legend_texts.push_back(text);
        lacking_texts.push_back(lacking);
    }
    const std::string findings_text =
        report.findings.empty() ? "no findings"
                                : std::to_string(report.findings.size()) +
                                      (report.findings.size() == 1 ? " finding" : " findings") + ", marked in red";
    legend_w = std::max(legend_w, Canvas::text_width(findings_text));
    const int legend_h = line * (static_cast<int>(legend.size()) + 3);

    const std::int64_t area_w = std::int64_t{shown_w} * scale;
    const std::int64_t area_h = std::int64_t{shown_h} * scale;
    const std::int64_t canvas_w = margin * 3 + area_w + legend_w;
    const std::int64_t canvas_h = std::max<std::int64_t>(margin * 2 + area_h + line, margin * 2 + legend_h);
    if (canvas_w > gfx::max_png_side || canvas_h > gfx::max_png_side ||
        static_cast<std::uint64_t>(canvas_w) * static_cast<std::uint64_t>(canvas_h) > gfx::max_png_pixels)
        throw ToolError("the preview would be " + std::to_string(canvas_w) + "x" + std::to_string(canvas_h) +
                        " pixels, more than a PNG may have here" + (scale > 1 ? "; lower --scale" : ""));

    Preview preview;
    Canvas canvas(static_cast<int>(canvas_w), static_cast<int>(canvas_h), background);
    const int origin_x = margin - shown_left * scale;  // image pixel 0 on the canvas
    const int origin_y = margin - shown_top * scale;
    preview.image = {origin_x, origin_y, image_w * scale, image_h * scale};
    // Rectangles are cut to the area shown (plus a pixel, so that a cut edge draws no
    // border), which also keeps crafted coordinates within the range of int.
    const auto to_canvas = [&](double x, double y, double w, double h) {
        const auto cx = [&](double v) { return std::clamp(v, left - 1.0, right + 1.0) * scale; };
        const auto cy = [&](double v) { return std::clamp(v, top - 1.0, bottom + 1.0) * scale; };
        const int x0 = origin_x + static_cast<int>(std::floor(cx(x)));
        const int y0 = origin_y + static_cast<int>(std::floor(cy(y)));
        const int x1 = origin_x + static_cast<int>(std::ceil(cx(x + w)));
        const int y1 = origin_y + static_cast<int>(std::ceil(cy(y + h)));
        return PreviewBox{x0, y0, x1 - x0, y1 - y0};
    };

    // The image over a checkerboard, nearest neighbour.
    for (int y = 0; y < preview.image.height; ++y) {
        for (int x = 0; x < preview.image.width; ++x) {
            const int cx = origin_x + x;
            const int cy = origin_y + y;
            canvas.set(cx, cy, ((x / checker + y / checker) % 2 == 0) ? checker_light : checker_dark);
            if (atlas_image.width != image_w || atlas_image.height != image_h) continue;
            const std::size_t at = (static_cast<std::size_t>(y / scale) * static_cast<std::size_t>(image_w) +
                                    static_cast<std::size_t>(x / scale)) * 4;
            const std::uint32_t colour = std::uint32_t{atlas_image.rgba[at]} << 16 |
                                         std::uint32_t{atlas_image.rgba[at + 1]} << 8 | atlas_image.rgba[at + 2];
            canvas.blend(cx, cy, colour, atlas_image.rgba[at + 3]);
        }
    }

    // Outlines and labels of the entries the library reads.
    std::map<int, const atlas::CheckedRow*> row_of_line;
    for (const auto& row : report.rows) {
        row_of_line[row.line] = &row;
        if (!row.read || !drawable(row) || row.frame < 0 || !(row.w > 0) || !(row.h > 0)) continue;
        PreviewOutline outline;
        outline.line = row.line;
        outline.group = row.group;
        outline.frame = row.frame;
        outline.box = to_canvas(row.x, row.y, row.w, row.h);
        outline.colour = group_colour(groups[row.group].order);
        canvas.outline(outline.box, outline.colour, 1);
        for (const std::string& label : {row.group + " " + std::to_string(row.frame), std::to_string(row.frame)}) {
            if (Canvas::text_width(label) + 4 <= outline.box.width && line + 3 <= outline.box.height) {
                canvas.text(outline.box.x + 2, outline.box.y + 2, label, outline.colour);
                outline.label = label;
                break;
            }
        }
        preview.outlines.push_back(std::move(outline));
    }

    // What the checks found, where it is.
    for (const auto& finding : report.findings) {
        using atlas::FindingKind;
        if (finding.kind == FindingKind::text || finding.kind == FindingKind::group) continue;
        const auto found = row_of_line.find(finding.line);
        if (found == row_of_line.end() || !drawable(*found->second)) continue;
        const atlas::CheckedRow& row = *found->second;
        PreviewMark mark;
        mark.line = finding.line;
        mark.kind = finding.kind;
        if (finding.kind == FindingKind::empty_rect) {
            const PreviewBox at = to_canvas(row.x, row.y, 0, 0);
            mark.box = {at.x - 4, at.y - 4, 9, 9};
            for (int k = 0; k < 9; ++k) {
                canvas.fill(mark.box.x + k, mark.box.y + k, 1, 1, finding_red);
                canvas.fill(mark.box.x + 8 - k, mark.box.y + k, 1, 1, finding_red);
            }
        } else {
            mark.box = to_canvas(row.x, row.y, std::max(0.0, row.w), std::max(0.0, row.h));
            if (finding.kind == FindingKind::overlap) {
                const auto other = row_of_line.find(finding.other_line);
                if (other != row_of_line.end() && drawable(*other->second)) {
                    const auto& o = *other->second;
                    const double x0 = std::max(row.x, o.x), y0 = std::max(row.y, o.y);
                    const double x1 = std::min(row.x + row.w, o.x + o.w), y1 = std::min(row.y + row.h, o.y + o.h);
                    if (x1 > x0 && y1 > y0) {
                        const PreviewBox shared = to_canvas(x0, y0, x1 - x0, y1 - y0);
                        canvas.fill(shared.x, shared.y, shared.width, shared.height, finding_red, 110);
                    }
                }
            }
            canvas.outline(mark.box, finding_red, 2);
        }
        // The line number below the mark; beside the cross of an empty entry, which is
        // small and may stand among other marks.
        const std::string where = "line " + std::to_string(finding.line);
        if (finding.kind == FindingKind::empty_rect)
            canvas.text(mark.box.x + mark.box.width + 2, mark.box.y + mark.box.height / 2 - line / 2, where, finding_red);
        else
            canvas.text(mark.box.x, mark.box.y + mark.box.height + 1, where, finding_red);
        preview.marks.push_back(mark);
    }

    // The legend.
    const int legend_x = margin * 2 + static_cast<int>(area_w);
    int y = margin;
    canvas.text(legend_x, y, heading, legend_text);
    y += line + line / 2;
    for (std::size_t i = 0; i < legend.size(); ++i) {
        PreviewLegendRow& row = legend[i];
        row.swatch = {legend_x, y + (line - swatch) / 2, swatch, swatch};
        canvas.fill(row.swatch.x, row.swatch.y, row.swatch.width, row.swatch.height, row.colour);
        const int text_x = legend_x + swatch + 6;
        const int advance = canvas.text(text_x, y, legend_texts[i], legend_text);
        if (!lacking_texts[i].empty()) canvas.text(text_x + advance, y, lacking_texts[i], finding_red);
        row.row = {legend_x, y, swatch + 6 + advance + Canvas::text_width(lacking_texts[i]), line};
        y += line;
    }
    y += line / 2;
    canvas.text(legend_x, y, findings_text, report.findings.empty() ? legend_text : finding_red);

    preview.legend = std::move(legend);
    preview.picture = canvas.take();
    return preview;
}

}  // namespace atlastool
