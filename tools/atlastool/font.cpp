#include "tools/atlastool/font.h"

#include "tools/atlastool/tool_error.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <optional>

namespace atlastool {
namespace {

struct Glyph {
    int left = 0;     // ink's left edge right of the pen
    int top = 0;      // ink's top edge above the baseline
    int width = 0;    // ink size
    int height = 0;
    int advance = 0;  // whole pixels
    std::vector<std::uint8_t> coverage;  // width * height
};

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

Glyph render_glyph(FT_Face face, int code, const std::string& path) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER) != 0)
        throw ToolError(path + ": FreeType cannot render character " + std::to_string(code));
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    Glyph glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.advance = std::max(0, static_cast<int>((slot->advance.x + 32) >> 6));
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height));
    for (int y = 0; y < glyph.height; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < glyph.width; ++x) {
            std::uint8_t value = 0;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                const int levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
                value = static_cast<std::uint8_t>(row[x] * 255 / levels);
            } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                value = (row[x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0;
            } else {
                throw ToolError(path + ": character " + std::to_string(code) +
                                " comes in a pixel format other than grey or mono");
            }
            glyph.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(glyph.width) + x] = value;
        }
    }
    return glyph;
}

}  // namespace

int glyph_cell_width(int ink_width, int bearing, int advance) {
    // w = advance + 2s with s = max(0, -bearing, bearing + ink_width - advance) always
    // fits, so the search ends there at the latest.
    const int s = std::max({0, -bearing, bearing + ink_width - advance});
    const int widest = advance + 2 * s + 1;
    for (int w = std::max(1, ink_width); w <= widest; ++w) {
        const int shift = (w - advance) / 2;
        if (bearing + shift >= 0 && bearing + shift + ink_width <= w) return w;
    }
    return widest;
}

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
        const bool fits = std::all_of(glyphs.begin(), glyphs.end(), [w](const GlyphInk& g) {
            const int shift = (w - g.advance) / 2;
            return g.bearing + shift >= 0 && g.bearing + shift + g.ink_width <= w;
        });
        if (fits) return w;
    }
    return high;
}

std::vector<CodeRange> parse_code_ranges(std::string_view text) {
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
            throw ToolError("option --chars: code " + std::string(part) + " is outside 32 to 0xFFFF (codes below 32 "
                            "have no frame; code 10 breaks lines)");
        return value;
    };
    std::vector<CodeRange> ranges;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        if (item.empty()) throw ToolError("option --chars: empty item in \"" + std::string(text) + "\"");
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

Group rasterise_font(const std::string& path, const FontOptions& options, FontSummary* summary) {
    std::error_code fs_error;
    if (std::filesystem::is_directory(path, fs_error)) throw ToolError(path + ": is a folder, not a font file");
    if (!std::filesystem::exists(path, fs_error)) throw ToolError(path + ": no such file");
    FT_Library raw_library = nullptr;
    if (FT_Init_FreeType(&raw_library) != 0) throw ToolError("cannot start FreeType");
    const std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(raw_library);
    FT_Face raw_face = nullptr;
    if (FT_New_Face(raw_library, path.c_str(), 0, &raw_face) != 0)
        throw ToolError(path + ": not a font file that FreeType can read");
    const std::unique_ptr<FT_FaceRec_, FaceDeleter> face(raw_face);
    if (FT_Set_Pixel_Sizes(raw_face, 0, static_cast<FT_UInt>(options.pixel_size)) != 0)
        throw ToolError(path + ": the font has no size " + std::to_string(options.pixel_size) + " pixels");

    int highest = first_glyph_code;
    for (const auto& r : options.codes) highest = std::max(highest, r.last);
    std::vector<bool> asked(static_cast<std::size_t>(highest) + 1, false);
    for (const auto& r : options.codes)
        for (int c = r.first; c <= r.last; ++c) asked[static_cast<std::size_t>(c)] = true;

    // The advance of every empty glyph: the space's, or a quarter em for a font
    // without a space.
    int space_advance = std::max(1, options.pixel_size / 4);
    if (FT_Get_Char_Index(raw_face, ' ') != 0) space_advance = render_glyph(raw_face, ' ', path).advance;

    // std::nullopt: an empty glyph (not asked for, or not in the font).
    std::vector<std::optional<Glyph>> glyphs;
    FontSummary made;
    made.highest_code = highest;
    std::int64_t ink_pixels = 0;
    int ascent = static_cast<int>((raw_face->size->metrics.ascender + 63) >> 6);
    int descent = static_cast<int>((-raw_face->size->metrics.descender + 63) >> 6);
    for (int code = first_glyph_code; code <= highest; ++code) {
        if (!asked[static_cast<std::size_t>(code)]) {
            glyphs.emplace_back();
            continue;
        }
        if (FT_Get_Char_Index(raw_face, static_cast<FT_ULong>(code)) == 0) {
            ++made.missing;
            glyphs.emplace_back();
            continue;
        }
        ++made.glyphs;
        glyphs.emplace_back(render_glyph(raw_face, code, path));
        const Glyph& g = *glyphs.back();
        ink_pixels += std::int64_t{g.width} * g.height;
        if (ink_pixels > options.max_pixels) throw TooManyPixels(path + ": the glyphs need more pixels than the atlas can hold");
        if (g.height > 0) {
            ascent = std::max(ascent, g.top);
            descent = std::max(descent, g.height - g.top);
        }
    }
    const int line_height = std::max(1, ascent + descent);
    made.line_height = line_height;

    const auto ink_of = [space_advance](const std::optional<Glyph>& g) {
        return g ? GlyphInk{g->width, g->left, g->advance} : GlyphInk{0, 0, space_advance};
    };
    int uniform = 0;
    if (options.uniform_cells) {
        std::vector<GlyphInk> inks;
        for (const auto& g : glyphs) inks.push_back(ink_of(g));
        uniform = uniform_cell_width(inks);
        made.cell_width = uniform;
    }

    Group group;
    group.name = options.group_name;
    group.source = path;
    int first_blank = -1;
    std::int64_t cell_pixels = 0;  // the frame whose rectangle every picture without ink shares
    for (const auto& g : glyphs) {
        const GlyphInk ink = ink_of(g);
        const int w = uniform > 0 ? uniform : glyph_cell_width(ink.ink_width, ink.bearing, ink.advance);
        Frame frame;
        frame.char_width = ink.advance;
        const bool blank = !g || g->width == 0 || g->height == 0 ||
                           std::all_of(g->coverage.begin(), g->coverage.end(), [](std::uint8_t v) { return v == 0; });
        if (blank && first_blank >= 0) {
            frame.same_as = first_blank;
            group.frames.push_back(std::move(frame));
            continue;
        }
        if (blank) first_blank = static_cast<int>(group.frames.size());
        cell_pixels += std::int64_t{w} * line_height;
        if (cell_pixels > options.max_pixels) throw TooManyPixels(path + ": the glyphs need more pixels than the atlas can hold");
        frame.pixels.width = w;
        frame.pixels.height = line_height;
        frame.pixels.has_alpha = true;
        // White everywhere, so that filtering next to the ink blends towards white, not
        // towards black; the coverage is the alpha.
        frame.pixels.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(line_height) * 4);
        for (std::size_t i = 0; i < frame.pixels.rgba.size(); i += 4) {
            frame.pixels.rgba[i] = frame.pixels.rgba[i + 1] = frame.pixels.rgba[i + 2] = 255;
            frame.pixels.rgba[i + 3] = 0;
        }
        if (!blank) {
            const int ink_x = g->left + (w - g->advance) / 2;
            const int ink_y = ascent - g->top;
            for (int y = 0; y < g->height; ++y) {
                for (int x = 0; x < g->width; ++x) {
                    const std::size_t at =
                        (static_cast<std::size_t>(ink_y + y) * static_cast<std::size_t>(w) + (ink_x + x)) * 4;
                    frame.pixels.rgba[at + 3] =
                        g->coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(g->width) + x];
                }
            }
        }
        group.frames.push_back(std::move(frame));
    }
    if (summary != nullptr) *summary = made;
    return group;
}

}  // namespace atlastool
