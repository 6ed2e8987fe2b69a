#include "tools/atlastool/font.h"

#include "tools/atlastool/tool_error.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>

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

Group rasterise_font(const std::string& path, int pixel_size, const std::string& group_name) {
    FT_Library raw_library = nullptr;
    if (FT_Init_FreeType(&raw_library) != 0) throw ToolError("cannot start FreeType");
    const std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(raw_library);
    FT_Face raw_face = nullptr;
    if (FT_New_Face(raw_library, path.c_str(), 0, &raw_face) != 0)
        throw ToolError(path + ": not a font file that FreeType can read");
    const std::unique_ptr<FT_FaceRec_, FaceDeleter> face(raw_face);
    if (FT_Set_Pixel_Sizes(raw_face, 0, static_cast<FT_UInt>(pixel_size)) != 0)
        throw ToolError(path + ": the font has no size " + std::to_string(pixel_size) + " pixels");

    std::vector<Glyph> glyphs;
    int ascent = static_cast<int>((raw_face->size->metrics.ascender + 63) >> 6);
    int descent = static_cast<int>((-raw_face->size->metrics.descender + 63) >> 6);
    for (int code = first_glyph_code; code <= last_glyph_code; ++code) {
        glyphs.push_back(render_glyph(raw_face, code, path));
        const Glyph& g = glyphs.back();
        if (g.height > 0) {
            ascent = std::max(ascent, g.top);
            descent = std::max(descent, g.height - g.top);
        }
    }
    const int line_height = std::max(1, ascent + descent);

    Group group;
    group.name = group_name;
    group.source = path;
    for (const Glyph& g : glyphs) {
        const int w = glyph_cell_width(g.width, g.left, g.advance);
        const int ink_x = g.left + (w - g.advance) / 2;
        const int ink_y = ascent - g.top;
        Frame frame;
        frame.char_width = g.advance;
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
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                const std::size_t at =
                    (static_cast<std::size_t>(ink_y + y) * static_cast<std::size_t>(w) + (ink_x + x)) * 4;
                frame.pixels.rgba[at + 3] = g.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + x];
            }
        }
        group.frames.push_back(std::move(frame));
    }
    return group;
}

}  // namespace atlastool
