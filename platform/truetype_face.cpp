/*
 * Opens a font from memory or from a path and turns characters into 8-bit coverage through
 * FreeType. Both public factories go through open, which gives the object its own FT_Library and
 * face; the destructor releases them. A caller sets a pixel size first, then reads metrics or
 * renders, because FreeType scales both by the size held in the face. Failures carry where_, so
 * the message names the font.
 */
#include "platform/truetype_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace gfx {
namespace {

bool freetype_failed(Error* error, const std::string& where, const std::string& why, FT_Error code) {
    return fail(error, ErrorCode::font_failed, where, why + " (FreeType error " + std::to_string(code) + ")");
}

}  // namespace

// A non-empty path selects the file and bytes is ignored; otherwise FreeType reads bytes in place,
// without a copy. The object is built first so that its destructor frees the library on an early
// return.
std::unique_ptr<TrueTypeFace> TrueTypeFace::open(const std::string& where, const std::string& path,
                                                 std::span<const unsigned char> bytes, Error* error) {
    std::unique_ptr<TrueTypeFace> face(new TrueTypeFace);
    face->where_ = where;
    FT_Library library = nullptr;
    if (const FT_Error e = FT_Init_FreeType(&library); e != 0) {
        freetype_failed(error, where, "cannot start FreeType", e);
        return nullptr;
    }
    face->library_ = library;
    const FT_Error e = path.empty() ? FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0,
                                                         &face->face_)
                                    : FT_New_Face(library, path.c_str(), 0, &face->face_);
    if (e != 0) {
        face->face_ = nullptr;
        freetype_failed(error, where, "not a font FreeType can read", e);
        return nullptr;
    }
    succeed(error);
    return face;
}

std::unique_ptr<TrueTypeFace> TrueTypeFace::from_memory(std::span<const unsigned char> font_file, Error* error,
                                                        std::string name) {
    if (name.empty()) name = "TrueType font of " + std::to_string(font_file.size()) + " bytes";
    return open(name, {}, font_file, error);
}

std::unique_ptr<TrueTypeFace> TrueTypeFace::from_file(const std::string& path, Error* error) {
    return open(path, path, {}, error);
}

TrueTypeFace::~TrueTypeFace() {
    // The face goes first: FT_Done_FreeType also destroys the library's faces, and a later
    // FT_Done_Face would free it twice.
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool TrueTypeFace::set_pixel_size(int pixels, Error* error) {
    if (pixels == pixel_size_) {
        succeed(error);
        return true;
    }
    if (const FT_Error e = FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels)); e != 0)
        return freetype_failed(error, where_, "cannot be set to " + std::to_string(pixels) + " px", e);
    // Stored after FreeType has accepted the size, so a refused one is tried again on the next
    // call.
    pixel_size_ = pixels;
    succeed(error);
    return true;
}

long TrueTypeFace::ascender_26_6() const { return face_->size->metrics.ascender; }
long TrueTypeFace::descender_26_6() const { return face_->size->metrics.descender; }
long TrueTypeFace::line_height_26_6() const { return face_->size->metrics.height; }

// FreeType gives index 0 to a code the font does not map.
bool TrueTypeFace::has(char32_t code) const { return FT_Get_Char_Index(face_, code) != 0; }

bool TrueTypeFace::render(char32_t code, RasterGlyph& glyph, Error* error) {
    const std::string what = "character " + std::to_string(code);
    if (const FT_Error e = FT_Load_Char(face_, code, FT_LOAD_RENDER); e != 0)
        return freetype_failed(error, where_, "cannot draw " + what, e);
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return fail(error, ErrorCode::font_failed, where_, what + " comes in a pixel format other than grey or mono");
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.advance_26_6 = slot->advance.x;
    glyph.coverage.assign(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.rows), 0);
    // 256 grey levels give 255 here, leaving bytes unchanged; fewer levels are stretched to
    // 0..255.
    const int levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
    for (int y = 0; y < glyph.rows; ++y) {
        // pitch is the byte distance between rows and may include padding, so it cannot be
        // replaced by the width.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        std::uint8_t* out = glyph.coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(glyph.width);
        // In a one-bit row the leftmost pixel is the top bit: x = 10 reads byte 1 with mask 0x20.
        for (int x = 0; x < glyph.width; ++x)
            out[x] = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY ? static_cast<std::uint8_t>(row[x] * 255 / levels)
                                                             : ((row[x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0);
    }
    succeed(error);
    return true;
}

}  // namespace gfx
