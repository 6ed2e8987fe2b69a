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

class TAtlImage {
public:
    virtual ~TAtlImage() = default;

    std::shared_ptr<TAtl> atlas;
    std::shared_ptr<const FrameList> frames = std::make_shared<const FrameList>();
    std::int32_t lastFrame = 0;
    std::int32_t midHandle = 1;

    // The image of group `name` of `atlas`; frames empty and lastFrame -1 when the atlas
    // holds no such group.
    static std::shared_ptr<TAtlImage> Create(std::shared_ptr<TAtl> atlas, const std::string& name);

    virtual void Draw(float x, float y, std::int32_t frame);
    virtual void DrawText(std::u16string_view text, float x, float y, float gap, std::int32_t fixed);
    virtual std::int32_t TextWidth(std::u16string_view text, float gap, std::int32_t fixed);
    virtual std::int32_t TextHeight(std::u16string_view text);
};

}  // namespace atlas
