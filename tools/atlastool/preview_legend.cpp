// The legend's plan: what each line says and where it goes, measured before the canvas
// is made (preview_layout.h).
#include "tools/atlastool/preview_layout.h"

#include "atlimage/glyph_layout.h"

#include <algorithm>
#include <cmath>

namespace atlastool::preview_detail {
namespace {

constexpr int legend_wrap = 520;  // legend text wider than this is wrapped
constexpr int legend_column_gap = 18;
constexpr std::size_t most_findings_listed = 300;
const std::u32string sample_text = U"AVATAR To Ty. Wave, LT \u0410\u0412\u0413\u043e \u0422\u044b";

int swatch_side() { return std::max(6, line_height() - 4); }

// Text wrapped at blanks into lines no wider than `width`; later lines indented.
std::vector<std::string> wrap(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string current;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t blank = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, blank - at);
        const std::string tried = current.empty() ? word : current + " " + word;
        if (!current.empty() && current != "  " && text_width(tried) > width) {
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

// One row per group: its colour, frame count (glyphs and kerning pairs for a font) and
// up to 16 frames it lacks.
void add_group_rows(Legend& legend, const Groups& groups) {
    for (const auto& name : groups.order) {
        const GroupInfo& info = groups.info.at(name);
        PreviewLegendRow row;
        row.group = name;
        row.frames = *info.frames.rbegin() + 1;
        row.colour = group_colour(info.order);
        row.font = info.font;
        std::string text = (name.empty() ? "\"\"" : name) + ": ";
        if (info.font) {
            text += "font, " + std::to_string(info.frames.size()) + " glyphs, codes 32 to " +
                    std::to_string(row.frames + 31);
            if (const auto k = groups.kerning.find(name); k != groups.kerning.end())
                text += ", " + std::to_string(k->second.pairs.size()) + " kerning pairs";
        } else {
            text += std::to_string(row.frames) + (row.frames == 1 ? " frame" : " frames");
        }
        std::string lacking;
        if (!(info.font && groups.empty_entry_0)) {
            for (std::int32_t f = 0; f < row.frames && row.missing.size() < 16; ++f) {
                if (info.frames.count(f) != 0) continue;
                row.missing.push_back(f);
                lacking += (lacking.empty() ? "" : ", ") + std::to_string(f);
            }
            if (!lacking.empty())
                lacking = "  no frame " + lacking + (groups.empty_entry_0 ? " (draws nothing)" : " (draws entry 0)");
        }
        legend.row_widths.push_back(swatch_side() + 6 + text_width(text) + text_width(lacking));
        legend.rows.push_back(std::move(row));
        legend.texts.push_back(std::move(text));
        legend.lacking.push_back(std::move(lacking));
    }
}

// The sample line of a font group from its own glyphs, laid out without and with its
// kerning; nothing when the group has none of the sample's characters.
std::optional<Sample> font_sample(const std::string& name, const atlas::Description& d, const PairKerning& kerning,
                                  int scale) {
    const auto list = d.groups.find(name);
    if (list == d.groups.end()) return std::nullopt;
    Sample s;
    s.group = name;
    int end = 0, kerned_end = 0;
    const auto lay = [&](const PairKerning* pairs, std::vector<gfx::PlacedGlyph>& out, int& pen_end) {
        const atlas::DescriptionGlyphs<PairKerning> glyphs(d, list->second, pairs);
        gfx::layout_text(glyphs, gfx::Utf32Codes(sample_text), 0.0f, 0.0f, {}, [&](const gfx::PlacedGlyph& g) {
            out.push_back(g);
            pen_end = static_cast<int>(g.x) + (g.width - g.advance) / 2 + g.advance;
            s.height = std::max(s.height, g.height);
            s.kerned = s.kerned || g.kern != 0;
        });
    };
    lay(nullptr, s.plain, end);
    lay(&kerning, s.kerned_glyphs, kerned_end);
    if (s.plain.empty()) return std::nullopt;
    s.width = (end + 8) * scale;
    s.kerned_width = (kerned_end + 8) * scale;
    s.height *= scale;
    return s;
}

void add_findings(Legend& legend, const atlas::CheckReport& report) {
    const std::size_t listed = std::min(report.findings.size(), most_findings_listed);
    for (std::size_t i = 0; i < listed; ++i) {
        const auto& f = report.findings[i];
        PreviewFinding row;
        row.line = f.line;
        row.text = "line " + std::to_string(f.line) + ": " + f.message;
        legend.finding_lines.push_back(wrap(row.text, legend_wrap));
        legend.findings.push_back(std::move(row));
    }
    const std::size_t count = report.findings.size();
    legend.findings_text = count == 0 ? "no findings"
                                      : std::to_string(count) + (count == 1 ? " finding" : " findings") +
                                            ", marked in red:";
    if (listed < count)
        legend.unlisted = "... and " + std::to_string(count - listed) + " more (atlastool check lists all)";
}

// The group rows in as many columns as keep them within the art's height (at least
// least_legend_height), and in no more columns than make the block of rows about as
// wide as it is tall: a set of hundreds of groups gets a legend beside the art, neither
// a strip many times its height nor one many times its width.
void arrange_columns(Legend& legend, int rows_height) {
    const int line = line_height();
    const int count = static_cast<int>(legend.rows.size());
    std::int64_t total_width = 0;
    for (const int w : legend.row_widths) total_width += w + legend_column_gap;
    const int square = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(total_width) / line)));
    legend.rows_per_column = std::max({1, rows_height / line, square});
    if (legend.rows_per_column >= count) legend.rows_per_column = std::max(1, count);
    int x = 0;
    for (int first = 0; first < count; first += legend.rows_per_column) {
        legend.column_x.push_back(x);
        const int last = std::min(count, first + legend.rows_per_column);
        x += *std::max_element(legend.row_widths.begin() + first, legend.row_widths.begin() + last) +
             legend_column_gap;
    }
    legend.width = std::max(legend.width, x - (count > 0 ? legend_column_gap : 0));
}

}  // namespace

Legend plan_legend(const atlas::CheckReport& report, const Groups& groups, const PreviewExtras& extras,
                   const std::string& title, const Area& area) {
    Legend legend;
    const int line = line_height();
    legend.heading = title + ": " + std::to_string(area.image_w) + "x" + std::to_string(area.image_h) + ", " +
                     std::to_string(report.data_rows) + (report.data_rows == 1 ? " entry" : " entries");
    legend.width = text_width(legend.heading);
    add_group_rows(legend, groups);
    if (extras.description != nullptr && area.image != nullptr) {
        for (const auto& name : groups.order) {
            if (!groups.info.at(name).font) continue;
            const auto k = groups.kerning.find(name);
            auto s = font_sample(name, *extras.description, k == groups.kerning.end() ? PairKerning{} : k->second,
                                 area.scale);
            if (!s) continue;
            legend.width = std::max(legend.width, text_width("kerned: ") + std::max(s->width, s->kerned_width));
            legend.samples.push_back(std::move(*s));
        }
    }
    add_findings(legend, report);
    for (const auto& lines : legend.finding_lines)
        for (const auto& l : lines) legend.width = std::max(legend.width, text_width(l));
    legend.width = std::max({legend.width, text_width(legend.findings_text), text_width(legend.unlisted)});

    int rest = line * 3;  // heading, its gap, the findings line and the gap before it
    for (const auto& s : legend.samples) rest += line / 2 + (s.height + 4) * (s.kerned ? 2 : 1);
    for (const auto& l : legend.finding_lines) rest += line * static_cast<int>(l.size());
    if (!legend.unlisted.empty()) rest += line;
    const auto room = std::max<std::int64_t>(area.art_h, least_legend_height) - margin * 2 - rest;
    arrange_columns(legend, static_cast<int>(std::max<std::int64_t>(room, least_legend_height / 2)));
    legend.height = rest + line * std::min(legend.rows_per_column, static_cast<int>(legend.rows.size()));
    return legend;
}

void note_dropped_labels(Legend& legend, int dropped) {
    if (dropped <= 0) return;
    legend.dropped_text = std::to_string(dropped) + " labels found no place (try --scale 3)";
    legend.width = std::max(legend.width, text_width(legend.dropped_text));
    legend.height += line_height();
}

}  // namespace atlastool::preview_detail
