// TAtlImage: frames and glyph text drawn through TAtl::DrawEntry.
//
// Every lookup goes through glyph_entry(), which checks a frame number against
// `frames` and the entry it names against the atlas's arrays, so that nothing here
// reads outside them whatever the caller passes or the description held. Nothing
// here allocates: the drawing loops only index shared arrays and call DrawEntry.
#include "atlimage/atl_image.h"

#include "atlimage/text_convert.h"

#include <algorithm>

namespace atlas {
namespace {

constexpr char16_t line_break = 10;
constexpr std::int32_t first_glyph_code = 32;

// Entry index of frame `frame` of `image`, or -1 when the image cannot draw it: no
// atlas, no such frame, or an entry outside the atlas's size and advance arrays.
std::int32_t glyph_entry(const TAtlImage& image, std::int64_t frame) {
    if (!image.atlas || !image.frames || frame < 0 || frame >= static_cast<std::int64_t>(image.frames->size()))
        return -1;
    const std::int32_t entry = (*image.frames)[static_cast<std::size_t>(frame)];
    const TAtl& atl = *image.atlas;
    if (entry < 0) return -1;
    const auto e = static_cast<std::size_t>(entry);
    if (e >= atl.widths.size() || e >= atl.heights.size() || e >= atl.charWidths.size()) return -1;
    return entry;
}

// Height of frame 0, the line height; 0 for an image without frames.
std::int32_t line_height(const TAtlImage& image) {
    const std::int32_t entry = glyph_entry(image, 0);
    return entry < 0 ? 0 : image.atlas->heights[static_cast<std::size_t>(entry)];
}

}  // namespace

std::shared_ptr<TAtlImage> TAtlImage::Create(std::shared_ptr<TAtl> atlas, const std::string& name) {
    auto image = std::make_shared<TAtlImage>();
    image->atlas = std::move(atlas);
    if (image->atlas) image->frames = image->atlas->FramesOf(name);
    image->lastFrame = static_cast<std::int32_t>(image->frames->size()) - 1;
    return image;
}

void TAtlImage::Draw(float x, float y, std::int32_t frame) {
    const std::int32_t entry = glyph_entry(*this, frame);
    if (entry < 0) return;
    float hx = 0.0f;
    float hy = 0.0f;
    if (midHandle != 0) {
        // Halved as integers first: an odd size loses its half pixel.
        hx = static_cast<float>(atlas->widths[static_cast<std::size_t>(entry)] / 2);
        hy = static_cast<float>(atlas->heights[static_cast<std::size_t>(entry)] / 2);
    }
    atlas->DrawEntry(x, y, entry, hx, hy);
}

void TAtlImage::DrawText(std::u16string_view text, float x, float y, float gap, std::int32_t fixed) {
    const float advance_y = static_cast<float>(line_height(*this));
    float pen_x = x;
    float pen_y = y;
    for (const char16_t c : text) {
        if (c == line_break) {
            pen_x = x;
            pen_y += advance_y;
            continue;
        }
        const std::int32_t entry = glyph_entry(*this, static_cast<std::int64_t>(c) - first_glyph_code);
        if (entry < 0) continue;
        const auto e = static_cast<std::size_t>(entry);
        const std::int32_t width = atlas->widths[e];
        const std::int32_t char_width = atlas->charWidths[e];
        float hx = 0.0f;
        float hy = 0.0f;
        if (midHandle != 0) {
            hx = static_cast<float>(width / 2);
            hy = static_cast<float>(atlas->heights[e] / 2);
        }
        // The cell sits so that its middle charW pixels start at the pen; the difference
        // is taken in 64 bits so that crafted sizes cannot overflow.
        const float shift =
            fixed != 0 ? 0.0f : static_cast<float>((static_cast<std::int64_t>(width) - char_width) / 2);
        atlas->DrawEntry(pen_x - shift, pen_y, entry, hx, hy);
        pen_x = pen_x + (static_cast<float>(fixed != 0 ? width : char_width) + gap);
    }
}

std::int32_t TAtlImage::TextWidth(std::u16string_view text, float gap, std::int32_t fixed) {
    std::int32_t line = 0;
    std::int32_t widest = 0;
    for (const char16_t c : text) {
        if (c == line_break) {
            widest = std::max(widest, line);
            line = 0;
            continue;
        }
        const std::int32_t entry = glyph_entry(*this, static_cast<std::int64_t>(c) - first_glyph_code);
        if (entry < 0) continue;
        const auto e = static_cast<std::size_t>(entry);
        const std::int32_t advance = fixed != 0 ? atlas->widths[e] : atlas->charWidths[e];
        // Truncated toward zero at every glyph, so a fractional gap loses its fraction
        // glyph by glyph.
        line = detail::trunc_to_int(static_cast<double>(line) + (static_cast<double>(advance) + gap));
    }
    return std::max(widest, line);
}

std::int32_t TAtlImage::TextHeight(std::u16string_view text) {
    const auto lines = static_cast<std::uint32_t>(1 + std::count(text.begin(), text.end(), line_break));
    // A 32-bit product that wraps rather than overflowing.
    return static_cast<std::int32_t>(lines * static_cast<std::uint32_t>(line_height(*this)));
}

}  // namespace atlas
