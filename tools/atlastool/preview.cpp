#include "tools/atlastool/preview.h"

#include "tools/atlastool/tool_error.h"

#include "atlimage/platform/embedded_files.h"
#include "atlimage/platform/image_font.h"

#include "platform/truetype_face.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdio>
#include <optional>
#include <set>
#include <unordered_map>

namespace atlastool {
namespace {

constexpr int margin = 12;
constexpr int checker = 8;  // side of a checkerboard square, in preview pixels
constexpr std::uint32_t background = 0x303030;
// The checkerboard behind the art: light squares for dark or coloured art, dark ones
// for light art.
constexpr std::uint32_t light_squares[2] = {0xffffff, 0xcccccc};
constexpr std::uint32_t dark_squares[2] = {0x141414, 0x2a2a2a};
// Label sizes in pixels, largest first; 8 is the smallest that stays legible.
constexpr int label_sizes[] = {13, 11, 9, 8};
constexpr int outside_label_size = 11;
constexpr int legend_wrap = 520;  // legend text wider than this is wrapped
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

    // A one-pixel line from (x0, y0) to (x1, y1), leaving out the pixels `skip` says.
    template <class Skip>
    void line(int x0, int y0, int x1, int y1, std::uint32_t colour, int alpha, Skip skip) {
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            if (!skip(x0, y0)) blend(x0, y0, colour, alpha);
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * error;
            if (e2 >= dy) error += dy, x0 += sx;
            if (e2 <= dx) error += dx, y0 += sy;
        }
    }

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


// Labels: DejaVu Sans Mono, the drawing layer's own built-in font file, rasterised by
// FreeType at any size and for any code it has (Latin, Greek, Cyrillic and more).
class LabelFont {
public:
    struct Glyph {
        int left = 0, top = 0, width = 0, rows = 0, advance = 0;
        std::vector<std::uint8_t> alpha;
    };

    LabelFont() {
        gfx::builtin_font();  // registers the embedded font file
        face_ = gfx::TrueTypeFace::from_memory(gfx::find_embedded_file("atlimage/DejaVuSansMono.ttf"));
        if (!face_) throw ToolError("preview: cannot open the label font");
    }

    bool has(char32_t code) const { return face_->has(code); }

    const Glyph& glyph(char32_t code, int px) {
        const std::uint64_t key = std::uint64_t{code} << 8 | static_cast<std::uint64_t>(px);
        const auto found = cache_.find(key);
        if (found != cache_.end()) return found->second;
        Glyph g;
        gfx::RasterGlyph ink;
        if (face_->set_pixel_size(px) && face_->render(has(code) ? code : U'?', ink)) {
            g = {ink.left, ink.top, ink.width, ink.rows, static_cast<int>((ink.advance_26_6 + 32) >> 6),
                 std::move(ink.coverage)};
        }
        return cache_.emplace(key, std::move(g)).first->second;
    }
    // A line of text at `px`: ascent above the baseline, the whole height with descent.
    static int ascent(int px) { return (px * 4 + 4) / 5; }
    static int height(int px) { return px + px / 4 + 1; }
    int width(std::u32string_view text, int px) {
        int w = 0;
        for (const char32_t c : text) w += glyph(c, px).advance;
        return w;
    }
    // Writes `text` with its top-left at (x, y), over a one-pixel shadow.
    void write(Canvas& canvas, int x, int y, std::u32string_view text, int px, std::uint32_t colour) {
        for (const auto& [d, c] : {std::pair{1, shadow}, std::pair{0, colour}}) {
            int pen = x + d;
            for (const char32_t code : text) {
                const Glyph& g = glyph(code, px);
                for (int gy = 0; gy < g.rows; ++gy)
                    for (int gx = 0; gx < g.width; ++gx)
                        canvas.blend(pen + g.left + gx, y + d + ascent(px) - g.top + gy, c,
                                     g.alpha[static_cast<std::size_t>(gy * g.width + gx)]);
                pen += g.advance;
            }
        }
    }

private:
    std::unique_ptr<gfx::TrueTypeFace> face_;
    std::unordered_map<std::uint64_t, Glyph> cache_;
};

std::u32string to_u32(std::string_view text) { return {text.begin(), text.end()}; }

std::string to_utf8(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// "U+00A0"
std::u32string code_name(char32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return to_u32(text);
}

bool overlaps(const PreviewBox& a, const PreviewBox& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
bool contains(const PreviewBox& outer, const PreviewBox& b) {
    return b.x >= outer.x && b.y >= outer.y && b.x + b.width <= outer.x + outer.width &&
           b.y + b.height <= outer.y + outer.height;
}

// Boxes bucketed on a coarse grid, so that asking whether a label's place is free costs
// the boxes near it, not all of them.
class BoxIndex {
public:
    void add(const PreviewBox& b) {
        const int id = static_cast<int>(boxes_.size());
        boxes_.push_back(b);
        for_cells(b, [&](std::int64_t cell) { cells_[cell].push_back(id); });
    }
    // True when `b` meets one of the boxes.
    bool meets(const PreviewBox& b) const {
        bool met = false;
        for_cells(b, [&](std::int64_t cell) {
            if (met) return;
            const auto found = cells_.find(cell);
            if (found == cells_.end()) return;
            for (const int id : found->second)
                if (overlaps(boxes_[static_cast<std::size_t>(id)], b)) met = true;
        });
        return met;
    }

private:
    static constexpr int cell_side = 64;
    template <class F>
    static void for_cells(const PreviewBox& b, F&& f) {
        const auto cell_of = [](int v) { return static_cast<std::int64_t>(std::floor(v / double{cell_side})); };
        for (std::int64_t cy = cell_of(b.y); cy <= cell_of(b.y + std::max(0, b.height - 1)); ++cy)
            for (std::int64_t cx = cell_of(b.x); cx <= cell_of(b.x + std::max(0, b.width - 1)); ++cx)
                f(cy * 1000003 + cx);
    }
    std::vector<PreviewBox> boxes_;
    std::unordered_map<std::int64_t, std::vector<int>> cells_;
};

// Text wrapped at blanks into lines no wider than `width`; later lines indented.
template <class Measure>
std::vector<std::string> wrap(const std::string& text, int width, Measure measure) {
    std::vector<std::string> lines;
    std::string current;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t blank = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, blank - at);
        const std::string tried = current.empty() ? word : current + " " + word;
        if (!current.empty() && current != "  " && measure(tried) > width) {
            lines.push_back(current);
            current = "   " + word;
        } else {
            current = tried;
        }
        at = blank + 1;
    }
    if (!current.empty() || lines.empty()) lines.push_back(current);
    return lines;
}

}  // namespace

Preview draw_preview(const atlas::CheckReport& report, const gfx::Pixmap& atlas_image, const std::string& title,
                     int scale, const PreviewExtras& extras) {
    using atlas::FindingKind;
    const int image_w = report.image_width;
    const int image_h = report.image_height;
    const bool have_image = atlas_image.width == image_w && atlas_image.height == image_h && !atlas_image.empty();
    LabelFont label_font;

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

    // Entry 0 an empty glyph in no group: the slots no row fills draw nothing.
    const bool empty_entry_0 = !report.rows.empty() && report.rows[0].read && report.rows[0].complete &&
                               report.rows[0].w == 0 && report.rows[0].h == 0 && report.rows[0].frame < 0;

    // The groups, in the order of their first row, with the frames their rows fill.
    struct GroupInfo {
        std::size_t order = 0;
        std::set<std::int32_t> frames;
        bool one_height = true;
        double height = -1;
        bool font = false;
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
        if (it->second.height >= 0 && row.h != it->second.height) it->second.one_height = false;
        it->second.height = row.h;
    }
    std::map<std::string, std::map<std::pair<char32_t, char32_t>, int>> kerning;
    for (const auto& k : extras.kerning) kerning[k.group][{k.first, k.second}] = k.adjust;
    for (auto& [name, info] : groups)
        info.font = (empty_entry_0 && report.rows[0].group == name) || kerning.count(name) != 0 ||
                    (info.frames.size() >= 95 && info.one_height);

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
        row.font = info.font;
        std::string lacking;
        std::string text = (name.empty() ? "\"\"" : name) + ": ";
        if (info.font) {
            text += "font, " + std::to_string(info.frames.size()) + " glyphs, codes 32 to " +
                    std::to_string(row.frames + 31);
            if (kerning.count(name) != 0) text += ", " + std::to_string(kerning[name].size()) + " kerning pairs";
        } else {
            text += std::to_string(row.frames) + (row.frames == 1 ? " frame" : " frames");
        }
        if (!(info.font && empty_entry_0)) {
            for (std::int32_t f = 0; f < row.frames && row.missing.size() < 16; ++f) {
                if (info.frames.count(f) != 0) continue;
                row.missing.push_back(f);
                lacking += (lacking.empty() ? "" : ", ") + std::to_string(f);
            }
            if (!lacking.empty())
                lacking = "  no frame " + lacking + (empty_entry_0 ? " (draws nothing)" : " (draws entry 0)");
        }
        legend_w = std::max(legend_w, swatch + 6 + Canvas::text_width(text) + Canvas::text_width(lacking));
        legend.push_back(std::move(row));
        legend_texts.push_back(text);
        lacking_texts.push_back(lacking);
    }

    // Sample text for each font group, from its own glyphs: the characters of the
    // sample it has, in pixels of the atlas (at `scale`).
    struct Sample {
        std::string group;
        std::vector<int> entries;  // per character
        std::vector<int> pens;     // pen x before each, without and with kerning
        std::vector<int> kerned_pens;
        int width = 0, kerned_width = 0, height = 0;
        bool kerned = false;
    };
    std::vector<Sample> samples;
    const std::u32string sample_text = U"AVATAR To Ty. Wave, LT \u0410\u0412\u0413\u043e \u0422\u044b";
    if (extras.description != nullptr && have_image) {
        const auto& d = *extras.description;
        for (const auto& name : group_order) {
            if (!groups[name].font) continue;
            const auto list = d.groups.find(name);
            if (list == d.groups.end()) continue;
            Sample s;
            s.group = name;
            const auto& k = kerning[name];
            int pen = 0, kerned_pen = 0;
            char32_t previous = 0;
            for (const char32_t c : sample_text) {
                if (c < 32 || c - 32 >= list->second.size()) continue;
                const int e = list->second[c - 32];
                if (e <= 0 || static_cast<std::size_t>(e) >= d.entries.size()) continue;
                if (previous != 0) {
                    const auto found = k.find({previous, c});
                    if (found != k.end()) {
                        kerned_pen += found->second;
                        s.kerned = true;
                    }
                }
                s.entries.push_back(e);
                s.pens.push_back(pen);
                s.kerned_pens.push_back(kerned_pen);
                pen += d.entries[static_cast<std::size_t>(e)].charW;
                kerned_pen += d.entries[static_cast<std::size_t>(e)].charW;
                s.height = std::max(s.height, static_cast<int>(d.entries[static_cast<std::size_t>(e)].h));
                previous = c;
            }
            s.width = (pen + 8) * scale;
            s.kerned_width = (kerned_pen + 8) * scale;
            s.height *= scale;
            if (s.entries.empty()) continue;
            legend_w = std::max(legend_w, Canvas::text_width("kerned: ") + std::max(s.width, s.kerned_width));
            samples.push_back(std::move(s));
        }
    }

    // Every finding's message, wrapped.
    std::vector<PreviewFinding> finding_rows;
    std::vector<std::vector<std::string>> finding_lines;
    const std::size_t listed = std::min<std::size_t>(report.findings.size(), 300);
    for (std::size_t i = 0; i < listed; ++i) {
        const auto& f = report.findings[i];
        PreviewFinding row;
        row.line = f.line;
        row.text = "line " + std::to_string(f.line) + ": " + f.message;
        auto lines = wrap(row.text, legend_wrap, [](std::string_view t) { return Canvas::text_width(t); });
        for (const auto& l : lines) legend_w = std::max(legend_w, Canvas::text_width(l));
        finding_lines.push_back(std::move(lines));
        finding_rows.push_back(std::move(row));
    }
    const std::string findings_text =
        report.findings.empty() ? "no findings"
                                : std::to_string(report.findings.size()) +
                                      (report.findings.size() == 1 ? " finding" : " findings") + ", marked in red:";
    const std::string unlisted =
        listed < report.findings.size()
            ? "... and " + std::to_string(report.findings.size() - listed) + " more (atlastool check lists all)"
            : "";
    legend_w = std::max({legend_w, Canvas::text_width(findings_text), Canvas::text_width(unlisted)});
    int legend_h = line * (static_cast<int>(legend.size()) + 3);
    for (const auto& s : samples) legend_h += line / 2 + (s.height + 4) * (s.kerned ? 2 : 1);
    for (const auto& l : finding_lines) legend_h += line * static_cast<int>(l.size());
    if (!unlisted.empty()) legend_h += line;

    const std::int64_t area_w = std::int64_t{shown_w} * scale;
    const std::int64_t area_h = std::int64_t{shown_h} * scale;
    const auto too_large = [&](std::int64_t w, std::int64_t h) {
        return w > gfx::max_png_side || h > gfx::max_png_side ||
               static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > gfx::max_png_pixels;
    };
    const auto refuse = [&](std::int64_t w, std::int64_t h) {
        throw ToolError("the preview would be " + std::to_string(w) + "x" + std::to_string(h) +
                        " pixels, more than a PNG may have here" + (scale > 1 ? "; lower --scale" : ""));
    };
    // The art region: the image area with its margins and a line below for labels.
    const std::int64_t art_w = margin * 2 + area_w;
    const std::int64_t art_h = margin * 2 + area_h + line;
    if (too_large(art_w + margin + legend_w, std::max<std::int64_t>(art_h, margin * 2 + legend_h)))
        refuse(art_w + margin + legend_w, std::max<std::int64_t>(art_h, margin * 2 + legend_h));

    const int origin_x = margin - shown_left * scale;  // image pixel 0 on the canvas
    const int origin_y = margin - shown_top * scale;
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
    // Coverage of the atlas image under a canvas box: how much ink a label there hides.
    const auto ink_under = [&](const PreviewBox& b) {
        if (!have_image) return std::int64_t{0};
        std::int64_t ink = 0;
        for (int y = b.y; y < b.y + b.height; ++y)
            for (int x = b.x; x < b.x + b.width; ++x) {
                const int ix = (x - origin_x) / scale, iy = (y - origin_y) / scale;
                if (x < origin_x || y < origin_y || ix >= image_w || iy >= image_h) continue;
                ink += atlas_image.rgba[(static_cast<std::size_t>(iy) * static_cast<std::size_t>(image_w) +
                                         static_cast<std::size_t>(ix)) * 4 + 3];
            }
        return ink;
    };

    // ---- what the art shows: outlines, marks, and their labels, placed before drawing
    // so that labels that find no place near their entry can go into a column of their
    // own between the image and the legend.
    struct Outline {
        const atlas::CheckedRow* row;
        PreviewOutline outline;
    };
    std::vector<Outline> outlines;
    BoxIndex entry_boxes;
    std::map<int, const atlas::CheckedRow*> row_of_line;
    for (const auto& row : report.rows) {
        row_of_line[row.line] = &row;
        if (!row.read || !drawable(row) || row.frame < 0 || !(row.w > 0) || !(row.h > 0)) continue;
        PreviewOutline o;
        o.line = row.line;
        o.group = row.group;
        o.frame = row.frame;
        o.box = to_canvas(row.x, row.y, row.w, row.h);
        o.colour = group_colour(groups[row.group].order);
        o.glyph = groups[row.group].font;
        entry_boxes.add(o.box);
        outlines.push_back({&row, std::move(o)});
    }
    std::vector<PreviewMark> marks;
    for (const auto& finding : report.findings) {
        if (finding.kind == FindingKind::text || finding.kind == FindingKind::group ||
            finding.kind == FindingKind::field)
            continue;
        const auto found = row_of_line.find(finding.line);
        if (found == row_of_line.end() || !drawable(*found->second)) continue;
        const atlas::CheckedRow& row = *found->second;
        PreviewMark mark;
        mark.line = finding.line;
        mark.kind = finding.kind;
        if (finding.kind == FindingKind::empty_rect) {
            const PreviewBox at = to_canvas(row.x, row.y, 0, 0);
            mark.box = {at.x - 4, at.y - 4, 9, 9};
        } else {
            mark.box = to_canvas(row.x, row.y, std::max(0.0, row.w), std::max(0.0, row.h));
        }
        if (finding.kind == FindingKind::overlap) {
            const auto other = row_of_line.find(finding.other_line);
            if (other != row_of_line.end() && drawable(*other->second)) {
                const auto& o = *other->second;
                mark.other_line = finding.other_line;
                mark.other = to_canvas(o.x, o.y, std::max(0.0, o.w), std::max(0.0, o.h));
            }
        }
        marks.push_back(mark);
    }

    struct Placed {
        std::u32string text;
        int size = 0;
        PreviewBox box;
        std::uint32_t colour = 0;
        bool in_column = false;
        PreviewBox anchor;
    };
    std::vector<Placed> placed;
    BoxIndex label_boxes;
    const PreviewBox art_region{0, 0, static_cast<int>(art_w), static_cast<int>(art_h)};
    const auto label_box = [&](int x, int y, std::u32string_view text, int px) {
        return PreviewBox{x, y, label_font.width(text, px) + 1, label_font.height(px) + 1};
    };
    const auto free_inside = [&](const PreviewBox& b) { return !label_boxes.meets(b); };
    const auto free_outside = [&](const PreviewBox& b) {
        return contains(art_region, b) && !label_boxes.meets(b) && !entry_boxes.meets(b);
    };
    const auto take = [&](std::u32string text, int px, const PreviewBox& b, std::uint32_t colour,
                          const PreviewBox& anchor, bool in_column) {
        label_boxes.add(b);
        placed.push_back({std::move(text), px, b, colour, in_column, anchor});
        return b;
    };
    // Beside the anchor: below, right, above, left, on free ground.
    const auto beside = [&](const PreviewBox& a, std::u32string_view text, int px) -> std::optional<PreviewBox> {
        const PreviewBox size = label_box(0, 0, text, px);
        const PreviewBox tries[] = {
            {a.x, a.y + a.height + 1, size.width, size.height},
            {a.x + a.width + 2, a.y + (a.height - size.height) / 2, size.width, size.height},
            {a.x, a.y - size.height - 1, size.width, size.height},
            {a.x - size.width - 2, a.y + (a.height - size.height) / 2, size.width, size.height},
            {a.x + a.width + 2, a.y, size.width, size.height},
            {a.x + a.width + 2, a.y + a.height - size.height, size.width, size.height},
        };
        for (const auto& b : tries)
            if (free_outside(b)) return b;
        return std::nullopt;
    };
    std::vector<std::size_t> column_labels;  // indices into `placed`, given a place later
    const auto to_column = [&](std::u32string text, int px, std::uint32_t colour, const PreviewBox& anchor) {
        column_labels.push_back(placed.size());
        const PreviewBox box = label_box(0, 0, text, px);
        placed.push_back({std::move(text), px, box, colour, true, anchor});
    };

    // Findings first: they matter most.
    for (auto& mark : marks) {
        const std::u32string text = to_u32("line " + std::to_string(mark.line));
        if (const auto b = beside(mark.box, text, outside_label_size))
            mark.label_box = take(text, outside_label_size, *b, finding_red, mark.box, false);
        else
            to_column(text, outside_label_size, finding_red, mark.box);
    }
    // Glyphs of fonts: their character, inside where the ink leaves room.
    const std::map<std::string, const atlas::FrameList*> frame_lists = [&] {
        std::map<std::string, const atlas::FrameList*> lists;
        if (extras.description != nullptr)
            for (const auto& [name, list] : extras.description->groups) lists[name] = &list;
        return lists;
    }();
    for (auto& [row, o] : outlines) {
        if (!o.glyph) continue;
        const char32_t code = static_cast<char32_t>(o.frame) + 32;
        const bool blank = have_image && ink_under(o.box) == 0;
        const bool showable = !blank && code > 32 && code != 0xA0 && code != 0xAD && label_font.has(code);
        const std::u32string text = showable ? std::u32string(1, code) : code_name(code);
        std::optional<PreviewBox> inside;
        int size = 0;
        for (const int px : label_sizes) {
            const PreviewBox b = label_box(0, 0, text, px);
            if (b.width + 2 > o.box.width || b.height + 2 > o.box.height) continue;
            const PreviewBox corners[] = {
                {o.box.x + o.box.width - b.width - 1, o.box.y + o.box.height - b.height - 1, b.width, b.height},
                {o.box.x + 1, o.box.y + o.box.height - b.height - 1, b.width, b.height},
                {o.box.x + o.box.width - b.width - 1, o.box.y + 1, b.width, b.height},
                {o.box.x + 1, o.box.y + 1, b.width, b.height},
            };
            // A corner where the label hides next to no ink (an eighth of its area at
            // most), so that the glyph stays readable.
            std::int64_t least = std::int64_t{b.width} * b.height * 255 / 8 + 1;
            for (const auto& c : corners) {
                if (!free_inside(c)) continue;
                const std::int64_t ink = ink_under(c);
                if (ink < least) least = ink, inside = c;
            }
            if (inside) {
                size = px;
                break;
            }
        }
        if (inside) {
            o.label_box = take(text, size, *inside, o.colour, o.box, false);
        } else if (const auto b = beside(o.box, text, outside_label_size)) {
            o.label_box = take(text, outside_label_size, *b, o.colour, o.box, false);
        } else {
            to_column(text, outside_label_size, o.colour, o.box);
        }
        o.label = to_utf8(text);
    }
    // Sprites: "group frame" or the frame number inside the top-left corner, or nothing.
    for (auto& [row, o] : outlines) {
        if (o.glyph) continue;
        for (const std::string& label : {o.group + " " + std::to_string(o.frame), std::to_string(o.frame)}) {
            const std::u32string text = to_u32(label);
            bool done = false;
            for (const int px : {label_sizes[0], label_sizes[1]}) {
                const PreviewBox b = label_box(o.box.x + 2, o.box.y + 2, text, px);
                if (b.width + 3 > o.box.width || b.height + 3 > o.box.height || !free_inside(b)) continue;
                o.label_box = take(text, px, b, o.colour, o.box, false);
                o.label = label;
                done = true;
                break;
            }
            if (done) break;
        }
    }

    // The column: each label as near its anchor's height as the column allows, one
    // below another without overlap, in up to three sub-columns side by side; labels
    // that fit nowhere are left out and counted in the legend.
    constexpr int sub_columns = 3;
    int label_w = 0;
    for (const std::size_t i : column_labels) label_w = std::max(label_w, placed[i].box.width);
    const int column_x = static_cast<int>(art_w) + margin * 2;  // room for the leader lines
    int used_columns = 0;
    int dropped = 0;
    {
        std::vector<std::size_t> order = column_labels;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return placed[a].anchor.y + placed[a].anchor.height / 2 < placed[b].anchor.y + placed[b].anchor.height / 2;
        });
        int next_free[sub_columns] = {0, 0, 0};
        const int bottom_limit = static_cast<int>(std::max<std::int64_t>(art_h, margin * 2 + legend_h));
        for (const std::size_t i : order) {
            Placed& p = placed[i];
            const int want = std::max(0, p.anchor.y + p.anchor.height / 2 - p.box.height / 2);
            int best = -1;
            int best_y = 0;
            for (int k = 0; k < sub_columns; ++k) {
                const int y = std::max(next_free[k], want);
                if (y + p.box.height > bottom_limit) continue;
                if (best < 0 || y - want < best_y - want) best = k, best_y = y;
            }
            if (best < 0) {
                p.box = {};
                ++dropped;
                continue;
            }
            p.box = {column_x + best * (label_w + 6), best_y, p.box.width, p.box.height};
            next_free[best] = best_y + p.box.height;
            used_columns = std::max(used_columns, best + 1);
        }
    }
    const int column_w = used_columns * (label_w + 6);
    const int legend_x = column_labels.empty() ? static_cast<int>(art_w) : column_x + column_w + margin;
    const std::string dropped_text =
        dropped > 0 ? std::to_string(dropped) + " labels found no place (try --scale 3)" : "";
    if (dropped > 0) {
        legend_w = std::max(legend_w, Canvas::text_width(dropped_text));
        legend_h += line;
    }
    const std::int64_t canvas_w = legend_x + legend_w + margin;
    const std::int64_t canvas_h = std::max<std::int64_t>(art_h, margin * 2 + legend_h);
    if (too_large(canvas_w, canvas_h)) refuse(canvas_w, canvas_h);

    // ---- drawing
    Preview preview;
    Canvas canvas(static_cast<int>(canvas_w), static_cast<int>(canvas_h), background);
    preview.image = {origin_x, origin_y, image_w * scale, image_h * scale};

    // The background: dark squares when the visible pixels are mostly light.
    if (have_image) {
        double weight = 0, light = 0;
        for (std::size_t i = 0; i + 3 < atlas_image.rgba.size(); i += 4) {
            const double a = atlas_image.rgba[i + 3];
            weight += a;
            light += a * (0.2126 * atlas_image.rgba[i] + 0.7152 * atlas_image.rgba[i + 1] +
                          0.0722 * atlas_image.rgba[i + 2]);
        }
        preview.dark_background = weight > 0 && light / weight > 150.0;
    }
    const std::uint32_t* squares = preview.dark_background ? dark_squares : light_squares;

    // The image over a checkerboard, nearest neighbour.
    for (int y = 0; y < preview.image.height; ++y) {
        for (int x = 0; x < preview.image.width; ++x) {
            const int cx = origin_x + x;
            const int cy = origin_y + y;
            canvas.set(cx, cy, squares[(x / checker + y / checker) % 2]);
            if (!have_image) continue;
            const std::size_t at = (static_cast<std::size_t>(y / scale) * static_cast<std::size_t>(image_w) +
                                    static_cast<std::size_t>(x / scale)) * 4;
            const std::uint32_t colour = std::uint32_t{atlas_image.rgba[at]} << 16 |
                                         std::uint32_t{atlas_image.rgba[at + 1]} << 8 | atlas_image.rgba[at + 2];
            canvas.blend(cx, cy, colour, atlas_image.rgba[at + 3]);
        }
    }

    for (const auto& [row, o] : outlines) canvas.outline(o.box, o.colour, 1);
    for (auto& mark : marks) {
        if (mark.kind == FindingKind::empty_rect) {
            for (int k = 0; k < 9; ++k) {
                canvas.fill(mark.box.x + k, mark.box.y + k, 1, 1, finding_red);
                canvas.fill(mark.box.x + 8 - k, mark.box.y + k, 1, 1, finding_red);
            }
            continue;
        }
        if (mark.kind == FindingKind::overlap && mark.other_line != 0) {
            const auto& row = *row_of_line[mark.line];
            const auto& o = *row_of_line[mark.other_line];
            const double x0 = std::max(row.x, o.x), y0 = std::max(row.y, o.y);
            const double x1 = std::min(row.x + row.w, o.x + o.w), y1 = std::min(row.y + row.h, o.y + o.h);
            if (x1 > x0 && y1 > y0) {
                const PreviewBox shared = to_canvas(x0, y0, x1 - x0, y1 - y0);
                canvas.fill(shared.x, shared.y, shared.width, shared.height, finding_red, 110);
            }
            canvas.outline(mark.other, finding_red, 2);
        }
        canvas.outline(mark.box, finding_red, 2);
    }
    // Labels last, over everything on the art; leader lines first, broken where they
    // pass another label.
    for (const auto& p : placed) {
        if (!p.in_column || p.box.width == 0) continue;
        const auto under_label = [&](int x, int y) {
            const PreviewBox pixel{x - 1, y - 1, 3, 3};
            return label_boxes.meets(pixel) ||
                   std::any_of(column_labels.begin(), column_labels.end(), [&](std::size_t i) {
                       return &placed[i] != &p && overlaps(placed[i].box, pixel);
                   });
        };
        canvas.line(p.anchor.x + p.anchor.width, p.anchor.y + p.anchor.height / 2, p.box.x - 2,
                    p.box.y + p.box.height / 2, p.colour, 170, under_label);
    }
    for (const auto& p : placed) {
        if (p.box.width == 0) continue;
        label_font.write(canvas, p.box.x, p.box.y, p.text, p.size, p.colour);
        preview.labels.push_back({to_utf8(p.text), p.box, p.in_column});
    }
    for (auto& [row, o] : outlines) {
        for (const auto& p : placed)
            if (p.in_column && p.anchor.x == o.box.x && p.anchor.y == o.box.y && p.colour == o.colour)
                o.label_box = p.box;
        preview.outlines.push_back(o);
    }
    for (auto& mark : marks) {
        for (const auto& p : placed)
            if (p.in_column && p.colour == finding_red && p.anchor.x == mark.box.x && p.anchor.y == mark.box.y)
                mark.label_box = p.box;
        preview.marks.push_back(mark);
    }

    // The legend.
    int y = margin;
    canvas.text(legend_x, y, heading, legend_text);
    y += line + line / 2;
    for (std::size_t i = 0; i < legend.size(); ++i) {
        PreviewLegendRow& row = legend[i];
        row.swatch = {legend_x, y + (line - swatch) / 2, swatch, swatch};
        canvas.fill(row.swatch.x, row.swatch.y, row.swatch.width, row.swatch.height, row.colour);
        const int text_x = legend_x + swatch + 6;
        const int advance = canvas.text(text_x, y, legend_texts[i], legend_text);
        if (!lacking_texts[i].empty())
            canvas.text(text_x + advance, y, lacking_texts[i], empty_entry_0 ? legend_text : finding_red);
        row.row = {legend_x, y, swatch + 6 + advance + Canvas::text_width(lacking_texts[i]), line};
        y += line;
    }
    // Sample lines: the glyphs' cells copied from the image, placed as DrawText places
    // them (the cell (w - charW) / 2 left of the pen).
    for (const auto& s : samples) {
        y += line / 2;
        const auto& d = *extras.description;
        for (const bool kerned : {false, true}) {
            if (kerned && !s.kerned) break;
            const int sample_label_w = canvas.text(legend_x, y + (s.height - line) / 2, kerned ? "kerned:" : "sample:",
                                            legend_text);
            const int x0 = legend_x + std::max(sample_label_w, Canvas::text_width("kerned: ")) + 4 * scale;
            for (std::size_t k = 0; k < s.entries.size(); ++k) {
                const auto& e = d.entries[static_cast<std::size_t>(s.entries[k])];
                const int pen = kerned ? s.kerned_pens[k] : s.pens[k];
                const int cell_x = pen - (static_cast<int>(e.w) - e.charW) / 2;
                for (int gy = 0; gy < static_cast<int>(e.h) * scale; ++gy)
                    for (int gx = 0; gx < static_cast<int>(e.w) * scale; ++gx) {
                        const int ix = static_cast<int>(e.x) + gx / scale, iy = static_cast<int>(e.y) + gy / scale;
                        if (ix < 0 || iy < 0 || ix >= image_w || iy >= image_h) continue;
                        const std::size_t at = (static_cast<std::size_t>(iy) * static_cast<std::size_t>(image_w) +
                                                static_cast<std::size_t>(ix)) * 4;
                        const std::uint32_t colour = std::uint32_t{atlas_image.rgba[at]} << 16 |
                                                     std::uint32_t{atlas_image.rgba[at + 1]} << 8 |
                                                     atlas_image.rgba[at + 2];
                        canvas.blend(x0 + cell_x * scale + gx, y + gy, colour, atlas_image.rgba[at + 3]);
                    }
            }
            y += s.height + 4;
        }
    }
    y += line / 2;
    canvas.text(legend_x, y, findings_text, report.findings.empty() ? legend_text : finding_red);
    y += line;
    for (std::size_t i = 0; i < finding_rows.size(); ++i) {
        for (const auto& text : finding_lines[i]) {
            canvas.text(legend_x, y, text, finding_red);
            finding_rows[i].rows.push_back({legend_x, y, Canvas::text_width(text), line});
            y += line;
        }
    }
    if (!unlisted.empty()) {
        canvas.text(legend_x, y, unlisted, finding_red);
        y += line;
    }
    if (dropped > 0) canvas.text(legend_x, y, dropped_text, finding_red);
    preview.legend_area = {legend_x, margin, static_cast<int>(canvas_w) - legend_x, static_cast<int>(canvas_h) - margin};

    preview.legend = std::move(legend);
    preview.findings = std::move(finding_rows);
    preview.picture = canvas.take();
    return preview;
}

}  // namespace atlastool
