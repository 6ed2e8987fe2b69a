// dinfo: one saved copy of the whole drawing state, a stack of them, and the status
// lines drawn over the finished scene.
//
// The drawing state has twelve items, saved and restored in this order: alpha, blend
// mode, clear colour, drawing colour, drawing handle, image font, line width, mask
// colour, origin, rotation, scale, viewport. Everything goes through the platform's
// ordinary getters and setters, so a restored value reaches the back-end exactly as
// if it had been set directly.
//
// Status block: DrawLines draws the memory line "m -> peak" at (textX, textY) and the
// queued lines below it, one line height apart, white, at textScale, in the current
// image font, and leaves the drawing state as it found it.
#pragma once

#include "atlimage/platform/image_font.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace bench {

class dinfo {
public:
    float alpha = 0.0f;
    std::int32_t blend = 0;
    std::int32_t clearRed = 0;
    std::int32_t clearGreen = 0;
    std::int32_t clearBlue = 0;
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
    float handleX = 0.0f;
    float handleY = 0.0f;
    std::shared_ptr<gfx::ImageFont> font;  // kept alive while the record exists
    float lineWidth = 0.0f;
    std::int32_t maskRed = 0;
    std::int32_t maskGreen = 0;
    std::int32_t maskBlue = 0;
    float originX = 0.0f;
    float originY = 0.0f;
    float rotation = 0.0f;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    std::int32_t viewportX = 0;
    std::int32_t viewportY = 0;
    std::int32_t viewportWidth = 0;
    std::int32_t viewportHeight = 0;

    // Saved states; the back is the most recent. Empty between frames.
    static std::list<dinfo> stateStack;
    // Lines queued for the next DrawLines, in queuing order.
    static std::list<std::string> infoLines;
    // The largest memory figure DrawLines has seen; never decreases.
    static std::int32_t peakMemory;
    static float textScale;     // 1.0
    static std::int32_t textX;  // 20
    static std::int32_t textY;  // 20

    // Saves the current drawing state at the back of stateStack.
    static void PushState();
    // Restores the state saved last and drops it; does nothing when nothing is saved.
    static void PopState();
    // Queues `line` for the next DrawLines.
    static void AddLine(std::string line);
    // Folds the memory figure into peakMemory, draws "m -> peakMemory" at (20, 20) and
    // the queued lines at 20 + k * h (k from 1, h the height of "O" times textScale,
    // truncated), emptying the queue. Sets only transform and colour for its own
    // text, inside a PushState/PopState pair.
    static void DrawLines();
};

}  // namespace bench
