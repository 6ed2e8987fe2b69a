// TAtlImage: one group of an atlas, drawn as a multi-frame image or used as a glyph font.
//
// Frame k is the entry the group lists as frame k. As a font, code c is frame c - 32
// and code 10 breaks lines. Every frame and glyph is drawn by the atlas's DrawEntry, so
// all atlas images of one atlas draw from the one atlas texture.
#pragma once

#include "atlimage/atl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace atlas {

// One group of an atlas as a multi-frame image or a glyph font (see the head of this
// file). Made by Create; draws nothing, and measures 0, when the group is missing.
class TAtlImage {
public:
    virtual ~TAtlImage() = default;

    // The atlas the frames are entries of.
    std::shared_ptr<TAtl> atlas;
    // Entry index of each frame: the atlas's own list for the group.
    std::shared_ptr<const FrameList> frames = std::make_shared<const FrameList>();
    // The highest frame number: frames - 1 at Create; -1 without the group.
    std::int32_t lastFrame = 0;
    // Non-zero: a frame's centre lands on the drawing point; 0: its top-left corner.
    std::int32_t midHandle = 1;
    // The group's kerning pairs (TAtl::KerningOf), applied by every text call; null when
    // the description has none for the group.
    std::shared_ptr<const KerningTable> kerning;
    // When true, a frame whose entry has a pivot (atl_fields.h) is drawn with the pivot
    // as its handle: the point that stands on (x, y), and that rotation and scale turn
    // about. Frames without a pivot keep the midHandle rule.
    bool usePivot = false;

    // The image of group `name` of `atlas`, sharing the atlas's own frame list (never a
    // copy); frames empty and lastFrame -1 when the atlas holds no such group (or is
    // null), with `atlas` still set. midHandle stays 1.
    static std::shared_ptr<TAtlImage> Create(std::shared_ptr<TAtl> atlas, const std::string& name);
    // The same, and when the atlas has no such group `error` (bad_argument) says so and
    // which names come closest (TAtl::FindGroup); cleared when it has.
    static std::shared_ptr<TAtlImage> Create(std::shared_ptr<TAtl> atlas, const std::string& name, gfx::Error* error);

    // The drawing and measuring operations below allocate nothing and never read outside
    // `frames` or the atlas's arrays. Frame k is drawn with the handle (w / 2, h / 2) of
    // its entry, halved as integers, when midHandle is non-zero, else (0, 0).
    // Out of range, they draw and count nothing:
    //   - a frame number outside 0..frames->size() - 1;
    //   - a code unit other than 10 whose frame c - 32 is no frame (below 32, carriage
    //     return included, or above 32 + lastFrame): skipped alike by DrawText and
    //     TextWidth, with no advance and no gap;
    //   - an entry in `frames` outside the atlas's arrays: skipped the same way;
    //   - an image without atlas or without frames: draws nothing, measures 0 wide, and
    //     its line height (that of frame 0) is 0, so TextHeight gives 0.

    // Draws frame `frame` at (x, y).
    virtual void Draw(float x, float y, std::int32_t frame);
    // The same on `renderer` (renderer.h), under its drawing state; changes nothing of
    // the atlas or its image (TAtl::DrawEntry's renderer form).
    void Draw(gfx::Renderer& renderer, float x, float y, std::int32_t frame) const;
    // Draws frame `frame` placed, turned, flipped and coloured by `transform` alone, about
    // the pivot it chooses (TAtl::DrawEntry's form with a Transform): no drawing state is
    // read or changed, and midHandle and usePivot do not apply. The first form draws on
    // the default renderer (graphics.h).
    void Draw(std::int32_t frame, const gfx::Transform& transform) const;
    // The same on `renderer`.
    void Draw(gfx::Renderer& renderer, std::int32_t frame, const gfx::Transform& transform) const;
    // Draws `text` with glyph c - 32 for code c, from (x, y), laid out by for_each_glyph
    // (glyph_layout.h); code 10 returns to x one line height lower. The pen is kept in 32-bit floats and moves by the cell width
    // (fixed != 0) or the glyph's charWidth (fixed == 0), plus `gap`, after each glyph;
    // proportional glyphs are shifted left by (cell width - charWidth) / 2.
    virtual void DrawText(std::u16string_view text, float x, float y, float gap, std::int32_t fixed);
    // Width of the widest line: advance plus gap per glyph, summed in double precision
    // and truncated toward zero at every glyph (saturating at the int range); never
    // below 0.
    virtual std::int32_t TextWidth(std::u16string_view text, float gap, std::int32_t fixed);
    // Number of lines (1 + the count of code 10) times the height of frame 0.
    virtual std::int32_t TextHeight(std::u16string_view text);

    // ---- UTF-8 text ----------------------------------------------------------------------
    // The same as the UTF-16 forms for text in UTF-8: every code point is one glyph, codes
    // above U+FFFF included; malformed sequences draw the replacement glyph (U+FFFD, or
    // "?" when the font has none). With `wrapWidth` above 0, lines are broken at blanks
    // so that none passes x + wrapWidth where words allow (glyph_layout.h).
    void DrawText(std::string_view utf8, float x, float y, float gap, std::int32_t fixed, float wrapWidth = 0);
    // Width of the widest line of UTF-8 text, after wrapping.
    std::int32_t TextWidth(std::string_view utf8, float gap, std::int32_t fixed, float wrapWidth = 0);
    // Lines (after wrapping) times the height of frame 0.
    std::int32_t TextHeight(std::string_view utf8, float gap = 0, std::int32_t fixed = 0, float wrapWidth = 0);
    // The UTF-8 DrawText on `renderer` (renderer.h): the same glyphs at the same places,
    // under that renderer's drawing state (colour, alpha, transform, origin), for a game
    // that draws on its own window or SDL renderer. Like TAtl::DrawEntry's renderer
    // form, it changes nothing of the atlas or its image.
    void DrawText(gfx::Renderer& renderer, std::string_view utf8, float x, float y, float gap = 0,
                  std::int32_t fixed = 0, float wrapWidth = 0) const;

    // How long frame `frame` shows, in milliseconds, as its row says; `fallback` for a
    // frame whose row does not say (or no such frame).
    std::int32_t FrameMs(std::int32_t frame, std::int32_t fallback = 100) const;
    // The frame that shows `elapsed` milliseconds into the animation, looping: frames
    // follow each other for FrameMs(frame, fallback) each. 0 for an image without
    // frames or a negative time. Linear in the number of frames.
    std::int32_t FrameAt(std::int64_t elapsed, std::int32_t fallback = 100) const;
};

}  // namespace atlas
