/*
 * Turns a font file into the glyph cells, codes and kerning of one atlas group. parse_code_ranges
 * reads the wanted codes; rasterise_font opens the face at its pixel size, renders the glyphs on a
 * shared baseline, sizes a cell for each and collects kerning. pack_font then packs that group and
 * renumbers its entries by character code, and format_font_description appends the kerning rows to
 * the atlas description. Throughout, the code list, the glyph list and the group's frames run in
 * parallel: index k means the same character in each.
 */
#include "tools/atlastool/font.h"

#include "tools/atlastool/did_you_mean.h"
#include "tools/atlastool/tool_error.h"

#include "tools/atlastool/description.h"

#include "atlimage/atl_format.h"

#include "platform/truetype_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace atlastool {
namespace {

// A rendered glyph with its advance in whole pixels (halves rounded up, never below 0).
struct Glyph {
    gfx::RasterGlyph ink;
    int advance = 0;
};

Glyph render_glyph(gfx::TrueTypeFace& face, int code) {
    Glyph glyph;
    gfx::Error why;
    if (!face.render(static_cast<char32_t>(code), glyph.ink, &why)) throw ToolError(why.message());
    // Adding 32, half of a pixel's 64 units, before the shift rounds to nearest: 608 (9.5 pixels)
    // becomes 640 >> 6 = 10.
    glyph.advance = std::max(0, static_cast<int>((glyph.ink.advance_26_6 + 32) >> 6));
    return glyph;
}

// 26.6 fixed point to whole pixels, halves away from zero.
int whole_pixels(long value_26_6) { return static_cast<int>(std::lround(static_cast<double>(value_26_6) / 64.0)); }

// HarfBuzz objects are reference counted; these deleters let unique_ptr give up the reference on
// each way out, exceptions included.
struct HbFontDeleter {
    void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};
struct HbBufferDeleter {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

// The kerning of every ordered pair of `codes` (all in the font), in whole pixels at
// the face's size; pairs of 0 or beyond the format's bound are left out.
std::vector<KerningPair> kerning_pairs(FT_Face face, const std::vector<int>& codes) {
    const std::size_t n = codes.size();
    std::vector<FT_UInt> index(n);
    for (std::size_t i = 0; i < n; ++i) index[i] = FT_Get_Char_Index(face, static_cast<FT_ULong>(codes[i]));

    // HarfBuzz on the same face and size: positions in 26.6 pixels. Ligatures and
    // contextual forms are turned off, so a pair shapes as its two glyphs and the
    // difference of their advances is the pair positioning alone.
    const std::unique_ptr<hb_font_t, HbFontDeleter> hb_font(hb_ft_font_create_referenced(face));
    const bool has_gpos = hb_ot_layout_has_positioning(hb_font_get_face(hb_font.get())) != 0;
    const std::unique_ptr<hb_buffer_t, HbBufferDeleter> buffer(hb_buffer_create());
    std::vector<hb_feature_t> features;
    // Pair kerning ("kern") is left out of this list, so it keeps its default of on. A string that
    // does not parse is skipped.
    for (const char* off : {"liga=0", "clig=0", "dlig=0", "calt=0", "rlig=0", "ccmp=0"}) {
        hb_feature_t feature;
        if (hb_feature_from_string(off, -1, &feature) != 0) features.push_back(feature);
    }
    // Each glyph's advance when it stands alone, from the same hb_font that shapes the pairs, so
    // that subtracting it leaves nothing but the pair's adjustment.
    std::vector<hb_position_t> advance(n);
    for (std::size_t i = 0; i < n; ++i) advance[i] = hb_font_get_glyph_h_advance(hb_font.get(), index[i]);
    // Shapes codes a and b together and returns, in 26.6 units, how much their joint advance
    // differs from the two separate ones. The one buffer is cleared and reused, since this runs
    // for n * n pairs.
    const auto gpos_adjust = [&](std::size_t a, std::size_t b) -> long {
        hb_buffer_clear_contents(buffer.get());
        const hb_codepoint_t pair[2] = {static_cast<hb_codepoint_t>(codes[a]), static_cast<hb_codepoint_t>(codes[b])};
        hb_buffer_add_codepoints(buffer.get(), pair, 2, 0, 2);
        // Clearing the buffer also drops its direction, so it is set again each time. It comes
        // before the guess, which fills in only what is still unset; the pair therefore runs left
        // to right whatever its script.
        hb_buffer_set_direction(buffer.get(), HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer.get());
        hb_shape(hb_font.get(), buffer.get(), features.data(), static_cast<unsigned>(features.size()));
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), &count);
        // If shaping still merged or replaced a glyph, the advances no longer belong to a and b
        // and their difference would not be kerning, so the pair counts as unadjusted.
        if (count != 2 || info[0].codepoint != index[a] || info[1].codepoint != index[b]) return 0;
        // With lone advances 640 and 576 and shaped advances 576 and 576, this gives 1152 - 1216 =
        // -64, one pixel closer.
        return static_cast<long>(pos[0].x_advance) + pos[1].x_advance - advance[a] - advance[b];
    };

    const bool has_kern = FT_HAS_KERNING(face);
    std::vector<KerningPair> pairs;
    if (!has_gpos && !has_kern) return pairs;
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b < n; ++b) {
            int adjust = has_gpos ? whole_pixels(gpos_adjust(a, b)) : 0;
            // The kern table is asked when GPOS is absent or its adjustment rounds to 0. Unfitted
            // values are scaled but not snapped to the pixel grid, so whole_pixels does the only
            // rounding. A failed lookup leaves 0, which drops the pair below.
            if (adjust == 0 && has_kern) {
                FT_Vector kern{};
                if (FT_Get_Kerning(face, index[a], index[b], FT_KERNING_UNFITTED, &kern) == 0)
                    adjust = whole_pixels(kern.x);
            }
            if (adjust == 0 || std::abs(adjust) > atlas::format::max_kerning) continue;
            pairs.push_back({static_cast<char32_t>(codes[a]), static_cast<char32_t>(codes[b]), adjust});
        }
    }
    return pairs;
}

}  // namespace

// The narrowest cell that holds the whole ink when the advance is centred in it. The shift here
// must stay the same expression as in glyph_cell, which writes the ink at that offset without
// checking bounds.
int glyph_cell_width(int ink_width, int bearing, int advance) {
    // w = advance + 2s with s = max(0, -bearing, bearing + ink_width - advance) always
    // fits, so the search ends there at the latest.
    const int s = std::max({0, -bearing, bearing + ink_width - advance});
    const int widest = advance + 2 * s + 1;
    for (int w = std::max(1, ink_width); w <= widest; ++w) {
        const int shift = (w - advance) / 2;
        // Ink 5 wide with bearing -1 and advance 4: w = 5 gives shift 0 and the ink starts at -1;
        // w = 6 gives shift 1, the ink covers 0 to 4, and 6 is returned.
        if (bearing + shift >= 0 && bearing + shift + ink_width <= w) return w;
    }
    return widest;
}

// One width for all cells, for fonts whose frames must be equally wide. An empty list gives 1.
int uniform_cell_width(const std::vector<GlyphInk>& glyphs) {
    // Each glyph's own narrowest width is a lower bound; widening by one moves the
    // shift by half a pixel at most, so some width up to twice the largest own width
    // plus the largest advance holds them all.
    int low = 1;
    int high = 1;
    for (const auto& g : glyphs) {
        const int own = glyph_cell_width(g.ink_width, g.bearing, g.advance);
        low = std::max(low, own);
        high = std::max(high, 2 * own + g.advance + 2);
    }
    for (int w = low; w <= high; ++w) {
        // The same test as in glyph_cell_width, with the shift worked out anew for each glyph
        // because advances differ.
        const bool fits = std::all_of(glyphs.begin(), glyphs.end(), [w](const GlyphInk& g) {
            const int shift = (w - g.advance) / 2;
            return g.bearing + shift >= 0 && g.bearing + shift + g.ink_width <= w;
        });
        if (fits) return w;
    }
    return high;
}

std::vector<CodeRange> parse_code_ranges(std::string_view text) {
    // Reads one code, decimal or hexadecimal. from_chars does not accept a "0x" prefix, so it is
    // cut off first and the base switched. The whole part must be used up: "12z" stops early and
    // is refused, as are a bare "0x" and a number too large for int.
    const auto code = [text](std::string_view part) {
        int value = 0;
        int base = 10;
        std::string_view digits = part;
        if (digits.starts_with("0x") || digits.starts_with("0X")) {
            base = 16;
            digits.remove_prefix(2);
        }
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
            throw ToolError("option --chars: \"" + std::string(part) + "\" is not a character code (in \"" +
                            std::string(text) + "\"; write codes as 160 or 0xA0)");
        if (value < first_glyph_code || value > highest_glyph_code)
            throw ToolError("option --chars: code " + std::string(part) + " is outside 32 to 0xFFFFF (codes below 32 "
                            "have no frame; code 10 breaks lines)");
        return value;
    };
    std::vector<CodeRange> ranges;
    std::size_t start = 0;
    // "32-126,160" yields "32-126", then "160" with start 11, past the size of 10. The test is <=
    // so that a trailing comma, or an empty text, still gets a round and is refused as an empty
    // item.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        if (item.empty()) throw ToolError("option --chars: empty item in \"" + std::string(text) + "\"");
        // Splits at the first dash; in "1-2-3" the rest, "2-3", then fails in code(). Ranges are
        // kept as written, and may overlap or be out of order.
        const std::size_t dash = item.find('-');
        CodeRange range;
        if (dash == std::string_view::npos) {
            range.first = range.last = code(item);
        } else {
            range.first = code(item.substr(0, dash));
            range.last = code(item.substr(dash + 1));
            if (range.last < range.first)
                throw ToolError("option --chars: the range \"" + std::string(item) + "\" runs backwards");
        }
        ranges.push_back(range);
        start = comma + 1;
    }
    return ranges;
}

namespace {

std::unique_ptr<gfx::TrueTypeFace> open_face(const std::string& path, int pixel_size) {
    std::error_code fs_error;
    // Folders are tested first because exists() is true for them too. The error_code overloads
    // keep filesystem failures from throwing their own exception type.
    if (std::filesystem::is_directory(path, fs_error)) throw ToolError(path + ": is a folder, not a font file");
    if (!std::filesystem::exists(path, fs_error)) throw ToolError(path + ": no such file" + did_you_mean_file(path));
    auto face = gfx::TrueTypeFace::from_file(path);
    if (!face) throw ToolError(path + ": not a font file that FreeType can read");
    if (!face->set_pixel_size(pixel_size))
        throw ToolError(path + ": the font has no size " + std::to_string(pixel_size) + " pixels");
    return face;
}

// The glyphs the font has of the codes asked for, in code order, and the line they share.
struct RenderedGlyphs {
    std::vector<int> codes;
    std::vector<Glyph> glyphs;
    FontSummary made;
    // Pixels from the top of every cell down to the baseline.
    int ascent = 0;
};

// Code 32 always comes first, blank when the font lacks the space or it was not asked
// for, since the line height is frame 0's.
RenderedGlyphs render_asked(gfx::TrueTypeFace& face, const FontOptions& options, const std::string& path) {
    RenderedGlyphs r;
    FontSummary& made = r.made;
    made.highest_code = first_glyph_code;
    for (const auto& range : options.codes) made.highest_code = std::max(made.highest_code, range.last);
    // One flag per code: overlapping ranges render and count a code once, and the scan below runs
    // in ascending order however the ranges were given.
    std::vector<bool> asked(static_cast<std::size_t>(made.highest_code) + 1, false);
    for (const auto& range : options.codes)
        for (int c = range.first; c <= range.last; ++c) asked[static_cast<std::size_t>(c)] = true;
    std::int64_t ink_pixels = 0;
    // Both distances are rounded up so that no partial row is lost: 700 units (10.94 pixels) give
    // 763 >> 6 = 11. The descender is negative below the baseline, hence the sign change.
    r.ascent = static_cast<int>((face.ascender_26_6() + 63) >> 6);
    int descent = static_cast<int>((-face.descender_26_6() + 63) >> 6);
    for (int code = first_glyph_code; code <= made.highest_code; ++code) {
        if (!asked[static_cast<std::size_t>(code)]) continue;
        ++made.asked;
        if (!face.has(static_cast<char32_t>(code))) {
            ++made.missing;
            continue;
        }
        ++made.glyphs;
        r.codes.push_back(code);
        r.glyphs.push_back(render_glyph(face, code));
        const gfx::RasterGlyph& g = r.glyphs.back().ink;
        ink_pixels += std::int64_t{g.width} * g.rows;
        // Checked after each glyph, so an oversized request stops early instead of rendering the
        // remaining codes.
        if (ink_pixels > options.max_pixels) throw TooManyPixels(path + ": the glyphs need more pixels than the atlas can hold");
        // Ink may reach beyond the font's stated ascender and descender. Growing both here
        // guarantees that each glyph's rows lie within the line height, which glyph_cell relies
        // on.
        if (g.rows > 0) {
            r.ascent = std::max(r.ascent, g.top);
            descent = std::max(descent, g.rows - g.top);
        }
    }
    if (r.codes.empty() || r.codes.front() != first_glyph_code) {
        r.codes.insert(r.codes.begin(), first_glyph_code);
        r.glyphs.insert(r.glyphs.begin(), Glyph{});
    }
    made.line_height = std::max(1, r.ascent + descent);
    return r;
}

// A glyph's cell, `width` by the line height: white everywhere, so that filtering next
// to the ink blends towards white, not towards black; the coverage is the alpha.
gfx::Pixmap glyph_cell(const Glyph& glyph, int width, int line_height, int ascent) {
    const gfx::RasterGlyph& g = glyph.ink;
    gfx::Pixmap cell{width, line_height, true, {}};
    // resize fills with zeros, so alpha starts transparent and only the inked box is written
    // afterwards.
    cell.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(line_height) * 4);
    for (std::size_t i = 0; i < cell.rgba.size(); i += 4) cell.rgba[i] = cell.rgba[i + 1] = cell.rgba[i + 2] = 255;
    const int ink_x = g.left + (width - glyph.advance) / 2;
    const int ink_y = ascent - g.top;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
            cell.rgba[(static_cast<std::size_t>(ink_y + y) * static_cast<std::size_t>(width) + (ink_x + x)) * 4 + 3] =
                g.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + x];
    return cell;
}

// A glyph may have a box and still show nothing, so its coverage is examined as well as its size.
bool blank(const gfx::RasterGlyph& g) {
    return g.width == 0 || g.rows == 0 ||
           std::all_of(g.coverage.begin(), g.coverage.end(), [](std::uint8_t v) { return v == 0; });
}

}  // namespace

FontGlyphs rasterise_font(const std::string& path, const FontOptions& options) {
    const auto face = open_face(path, options.pixel_size);
    RenderedGlyphs r = render_asked(*face, options, path);
    const int line_height = r.made.line_height;
    // 0 means a width per glyph; uniform_cell_width returns at least 1, so the two cannot be
    // confused.
    int uniform = 0;
    if (options.uniform_cells) {
        std::vector<GlyphInk> inks;
        for (const auto& g : r.glyphs) inks.push_back({g.ink.width, g.ink.left, g.advance});
        uniform = uniform_cell_width(inks);
        r.made.cell_width = uniform;
    }

    FontGlyphs font;
    Group& group = font.group;
    group.name = options.group_name;
    group.source = path;
    int first_blank = -1;  // the frame whose rectangle every glyph without ink shares
    std::int64_t cell_pixels = 0;
    for (const Glyph& glyph : r.glyphs) {
        Frame frame;
        frame.char_width = glyph.advance;
        const bool empty = blank(glyph.ink);
        // Later blanks point to the first one's frame and carry no pixels, but keep their own
        // advance in char_width.
        if (empty && first_blank >= 0) {
            frame.same_as = first_blank;
            group.frames.push_back(std::move(frame));
            continue;
        }
        if (empty) first_blank = static_cast<int>(group.frames.size());
        const int w = uniform > 0 ? uniform : glyph_cell_width(glyph.ink.width, glyph.ink.left, glyph.advance);
        // Counts whole cells, padding included, which can pass the limit even when the ink counted
        // in render_asked did not.
        cell_pixels += std::int64_t{w} * line_height;
        if (cell_pixels > options.max_pixels) throw TooManyPixels(path + ": the glyphs need more pixels than the atlas can hold");
        frame.pixels = glyph_cell(empty ? Glyph{} : glyph, w, line_height, r.ascent);
        group.frames.push_back(std::move(frame));
    }
    if (options.kerning) {
        // Only between the font's own glyphs: the blank frame 0 stand-in has none.
        std::vector<int> kerned;
        for (const int code : r.codes)
            if (face->has(static_cast<char32_t>(code))) kerned.push_back(code);
        font.kerning = kerning_pairs(face->native(), kerned);
    }
    // Moved out only now, since the kerning step above still reads the codes.
    font.codes = std::move(r.codes);
    font.summary = r.made;
    return font;
}

PackedAtlas pack_font(const FontGlyphs& font, const PackOptions& options) {
    PackedAtlas atlas = pack_groups({font.group}, options);
    // pack_groups writes the group's frames in order, from 0 up.
    for (std::size_t k = 0; k < atlas.entries.size(); ++k) {
        PackedEntry& e = atlas.entries[k];
        // Frame numbers count from code 32: "A", code 65, becomes frame 33. Codes the font lacks
        // leave gaps in the numbers.
        e.frame = font.codes[k] - first_glyph_code;
        e.name = font.group.name + "_" + std::to_string(e.frame);
    }
    // The "empty" entry goes to the front only after the renumbering; earlier, it would shift
    // every entry away from its code.
    PackedEntry empty;
    empty.name = "empty";
    empty.group = font.group.name;
    empty.frame = -1;
    atlas.entries.insert(atlas.entries.begin(), std::move(empty));
    return atlas;
}

std::string format_font_description(const PackedAtlas& atlas, const FontGlyphs& font, std::string_view file_name) {
    std::string text = format_description(atlas, file_name);
    for (const auto& pair : font.kerning)
        atlas::format::write_kerning(font.group.name, pair.first, pair.second, pair.adjust, text);
    return text;
}

}  // namespace atlastool
