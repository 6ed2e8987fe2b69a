// The one FreeType rasteriser: a TrueType (or other FreeType) face at a pixel size,
// giving each character's coverage as FreeType hints and renders it.
//
// The drawing layer's image fonts, atlastool's font command and its preview labels all
// rasterise through here, so a glyph is drawn the same way wherever it appears. What
// each caller does with the result (cells, rounding of the advance) stays its own.
// Not thread-safe: one face belongs to one thread at a time.
#pragma once

#include "atlimage/platform/error.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct FT_FaceRec_;

namespace gfx {

// A rendered glyph, relative to the pen on the baseline.
struct RasterGlyph {
    int left = 0;           // ink's left edge right of the pen
    int top = 0;            // ink's top edge above the baseline
    int width = 0;          // ink size in pixels
    int rows = 0;
    long advance_26_6 = 0;  // how far the pen moves, in 1/64 pixels
    std::vector<std::uint8_t> coverage;  // rows of `width` bytes, 0 (none) to 255 (full)
};

class TrueTypeFace {
public:
    // A face from a font file in memory, which must outlive it (errors name it `name`,
    // by default by its size); or from a file on disk. Null, with `error` saying why
    // (font_failed and FreeType's reason), when FreeType cannot read it.
    static std::unique_ptr<TrueTypeFace> from_memory(std::span<const unsigned char> font_file, Error* error = nullptr,
                                                     std::string name = {});
    static std::unique_ptr<TrueTypeFace> from_file(const std::string& path, Error* error = nullptr);
    ~TrueTypeFace();
    TrueTypeFace(const TrueTypeFace&) = delete;
    TrueTypeFace& operator=(const TrueTypeFace&) = delete;

    // Sets the em height in pixels; false, with `error`, when the font has no such size.
    bool set_pixel_size(int pixels, Error* error = nullptr);
    int pixel_size() const { return pixel_size_; }
    // The size's metrics in 1/64 pixels: ascender above the baseline, descender below
    // it (negative), and the line height.
    long ascender_26_6() const;
    long descender_26_6() const;
    long line_height_26_6() const;

    // True when the font maps `code` to a glyph.
    bool has(char32_t code) const;
    // Renders `code` at the current size (the font's missing-glyph box when it has none);
    // false, with `error`, when FreeType cannot, or gives a bitmap other than grey or
    // one-bit.
    bool render(char32_t code, RasterGlyph& glyph, Error* error = nullptr);

    // FreeType's own face, for what only FreeType and HarfBuzz offer (kerning tables,
    // shaping). The size set above applies.
    FT_FaceRec_* native() const { return face_; }

private:
    TrueTypeFace() = default;
    static std::unique_ptr<TrueTypeFace> open(const std::string& where, const std::string& path,
                                              std::span<const unsigned char> bytes, Error* error);

    void* library_ = nullptr;  // FT_Library
    FT_FaceRec_* face_ = nullptr;
    std::string where_;
    int pixel_size_ = 0;
};

}  // namespace gfx
