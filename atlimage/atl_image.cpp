// TAtlImage: frames and glyph text drawn through TAtl::DrawEntry.
//
// Every lookup goes through frame_entry() (glyph_layout.h), which checks a frame number
// against `frames` and the entry it names against the atlas's arrays, so that nothing
// here reads outside them whatever the caller passes or the description held. Text is
// laid out by for_each_glyph, the one glyph layout. Nothing here allocates: the drawing
// loops only index shared arrays and call DrawEntry.
#include "atlimage/atl_image.h"

#include "atlimage/glyph_layout.h"
#include "atlimage/platform/graphics.h"
#include "atlimage/text_convert.h"

#include <algorithm>

namespace atlas {
namespace {

bool can_draw(const TAtlImage& image) { return image.atlas && image.frames; }

// The handle without a pivot: the middle of an entry of size (width, height), halved as
// integers (an odd size loses its half pixel), or its top-left corner.
std::pair<float, float> plain_handle(const TAtlImage& image, std::int32_t width, std::int32_t height) {
    if (image.midHandle == 0) return {0.0f, 0.0f};
    return {static_cast<float>(width / 2), static_cast<float>(height / 2)};
}

// The handle of an image that uses pivots: the entry's pivot when it has one. Out of
// line, so that the usual draw needs no registers saved for the call.
[[gnu::noinline]] std::pair<float, float> pivot_handle(const TAtlImage& image, std::int32_t entry, std::int32_t width,
                                                       std::int32_t height) {
    if (const auto pivot = image.atlas->EntryPivot(entry)) return {pivot->x, pivot->y};
    return plain_handle(image, width, height);
}

// The handle entry `entry` of size (width, height) is drawn with: its pivot when the
// image uses pivots and the entry has one; else plain_handle. Inline: every frame draw
// asks.
[[gnu::always_inline]] inline std::pair<float, float> handle_of(const TAtlImage& image, std::int32_t entry,
                                                                std::int32_t width, std::int32_t height) {
    if (image.usePivot) [[unlikely]]
        return pivot_handle(image, entry, width, height);
    return plain_handle(image, width, height);
}

}  // namespace

std::shared_ptr<TAtlImage> TAtlImage::Create(std::shared_ptr<TAtl> atlas, const std::string& name) {
    auto image = std::make_shared<TAtlImage>();
    image->atlas = std::move(atlas);
    if (image->atlas) image->frames = image->atlas->FramesOf(name);
    image->lastFrame = static_cast<std::int32_t>(image->frames->size()) - 1;
    if (image->atlas) image->kerning = image->atlas->KerningOf(name);
    return image;
}

std::shared_ptr<TAtlImage> TAtlImage::Create(std::shared_ptr<TAtl> atlas, const std::string& name, gfx::Error* error) {
    if (!atlas)
        gfx::fail(error, gfx::ErrorCode::bad_argument, name, "no atlas");
    else
        atlas->FindGroup(name, error);
    return Create(std::move(atlas), name);
}

void TAtlImage::Draw(float x, float y, std::int32_t frame) {
    if (!can_draw(*this)) return;
    const std::int32_t entry = frame_entry(*atlas, *frames, frame);
    if (entry < 0) return;
    const auto e = static_cast<std::size_t>(entry);
    const auto [hx, hy] = handle_of(*this, entry, atlas->widths[e], atlas->heights[e]);
    atlas->DrawEntry(x, y, entry, hx, hy);
}

void TAtlImage::Draw(gfx::Renderer& renderer, float x, float y, std::int32_t frame) const {
    if (!can_draw(*this)) return;
    const std::int32_t entry = frame_entry(*atlas, *frames, frame);
    if (entry < 0) return;
    const auto e = static_cast<std::size_t>(entry);
    const auto [hx, hy] = handle_of(*this, entry, atlas->widths[e], atlas->heights[e]);
    atlas->DrawEntry(renderer, x, y, entry, hx, hy);
}

void TAtlImage::Draw(std::int32_t frame, const gfx::Transform& transform) const {
    Draw(gfx::default_renderer(), frame, transform);
}

void TAtlImage::Draw(gfx::Renderer& renderer, std::int32_t frame, const gfx::Transform& transform) const {
    if (!can_draw(*this)) return;
    const std::int32_t entry = frame_entry(*atlas, *frames, frame);
    if (entry >= 0) atlas->DrawEntry(renderer, entry, transform);
}

namespace {

// Lays `codes` out and hands each glyph to draw(x, y, entry, handle_x, handle_y): one of
// the atlas's DrawEntry forms.
template <class Codes, class DrawEntry>
void draw_codes(const TAtlImage& image, Codes codes, float x, float y, const TextStyle& style, DrawEntry&& draw) {
    layout_glyphs(*image.atlas, *image.frames, codes, x, y, style, [&](const PlacedGlyph& glyph) {
        const auto [hx, hy] = handle_of(image, glyph.entry, glyph.width, glyph.height);
        draw(glyph.x, glyph.y, glyph.entry, hx, hy);
    });
}

// The default renderer's way: through the atlas's overridable DrawEntry.
auto default_draw(TAtl& atlas) {
    return [&atlas](float x, float y, std::int32_t entry, float hx, float hy) { atlas.DrawEntry(x, y, entry, hx, hy); };
}

// The widest line's width: advance plus gap (and kerning) per glyph, summed in double
// precision and truncated toward zero at every glyph, so that a fractional gap loses
// its fraction glyph by glyph. Also counts the lines.
template <class Codes>
std::int32_t measure_codes(const TAtlImage& image, Codes codes, const TextStyle& style, std::size_t* lines = nullptr) {
    std::size_t line = 0;
    std::int32_t width = 0;
    std::int32_t widest = 0;
    layout_glyphs(*image.atlas, *image.frames, codes, 0.0f, 0.0f, style, [&](const PlacedGlyph& glyph) {
        if (glyph.line != line) {
            widest = std::max(widest, width);
            width = 0;
            line = glyph.line;
        }
        width = detail::trunc_to_int(static_cast<double>(width) + glyph.kern +
                                     (static_cast<double>(glyph.advance) + style.gap));
    });
    if (lines != nullptr) *lines = line + 1;
    return std::max(widest, width);
}

TextStyle style_of(const TAtlImage& image, float gap, std::int32_t fixed, float wrap_width = 0.0f) {
    return TextStyle{gap, fixed, image.kerning.get(), wrap_width};
}

}  // namespace

void TAtlImage::DrawText(std::u16string_view text, float x, float y, float gap, std::int32_t fixed) {
    if (!can_draw(*this)) return;
    draw_codes(*this, Utf16Units(text), x, y, style_of(*this, gap, fixed), default_draw(*atlas));
}

std::int32_t TAtlImage::TextWidth(std::u16string_view text, float gap, std::int32_t fixed) {
    if (!can_draw(*this)) return 0;
    return measure_codes(*this, Utf16Units(text), style_of(*this, gap, fixed));
}

void TAtlImage::DrawText(std::string_view utf8, float x, float y, float gap, std::int32_t fixed, float wrapWidth) {
    if (!can_draw(*this)) return;
    draw_codes(*this, Utf8Codes(utf8, replacement_for(*atlas, *frames)), x, y, style_of(*this, gap, fixed, wrapWidth),
               default_draw(*atlas));
}

void TAtlImage::DrawText(gfx::Renderer& renderer, std::string_view utf8, float x, float y, float gap,
                         std::int32_t fixed, float wrapWidth) const {
    if (!can_draw(*this)) return;
    const TAtl& atl = *atlas;
    draw_codes(*this, Utf8Codes(utf8, replacement_for(atl, *frames)), x, y, style_of(*this, gap, fixed, wrapWidth),
               [&](float gx, float gy, std::int32_t entry, float hx, float hy) {
                   atl.DrawEntry(renderer, gx, gy, entry, hx, hy);
               });
}

std::int32_t TAtlImage::TextWidth(std::string_view utf8, float gap, std::int32_t fixed, float wrapWidth) {
    if (!can_draw(*this)) return 0;
    return measure_codes(*this, Utf8Codes(utf8, replacement_for(*atlas, *frames)), style_of(*this, gap, fixed, wrapWidth));
}

std::int32_t TAtlImage::TextHeight(std::string_view utf8, float gap, std::int32_t fixed, float wrapWidth) {
    if (!can_draw(*this)) return 0;
    // Lines as laid out: the breaks of the text and of wrapping, trailing ones included.
    std::size_t lines = 1;
    if (wrapWidth > 0.0f) {
        measure_codes(*this, Utf8Codes(utf8, replacement_for(*atlas, *frames)), style_of(*this, gap, fixed, wrapWidth),
                      &lines);
        // A text that ends in line breaks has them after its last glyph.
        std::size_t trailing = 0;
        for (auto c = utf8.rbegin(); c != utf8.rend() && *c == '\n'; ++c) ++trailing;
        lines += trailing;
    } else {
        lines += static_cast<std::size_t>(std::count(utf8.begin(), utf8.end(), '\n'));
    }
    const auto line_height = static_cast<std::uint32_t>(glyph_line_height(*atlas, *frames));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(lines) * line_height);
}


std::int32_t TAtlImage::TextHeight(std::u16string_view text) {
    const auto lines = static_cast<std::uint32_t>(1 + std::count(text.begin(), text.end(), glyph_line_break));
    const std::int32_t line_height = can_draw(*this) ? glyph_line_height(*atlas, *frames) : 0;
    // A 32-bit product that wraps rather than overflowing.
    return static_cast<std::int32_t>(lines * static_cast<std::uint32_t>(line_height));
}

std::int32_t TAtlImage::FrameMs(std::int32_t frame, std::int32_t fallback) const {
    if (!can_draw(*this)) return fallback;
    const std::int32_t entry = frame_entry(*atlas, *frames, frame);
    const std::int32_t ms = entry < 0 ? 0 : atlas->EntryMs(entry);
    return ms > 0 ? ms : fallback;
}

std::int32_t TAtlImage::FrameAt(std::int64_t elapsed, std::int32_t fallback) const {
    if (!can_draw(*this) || frames->empty() || elapsed < 0) return 0;
    const auto count = static_cast<std::int32_t>(frames->size());
    std::int64_t loop = 0;
    for (std::int32_t f = 0; f < count; ++f) loop += std::max(FrameMs(f, fallback), 1);
    std::int64_t t = elapsed % loop;
    for (std::int32_t f = 0; f < count; ++f) {
        t -= std::max(FrameMs(f, fallback), 1);
        if (t < 0) return f;
    }
    return count - 1;
}

}  // namespace atlas
