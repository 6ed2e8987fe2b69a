/*
 * Draws queued text lines beneath a memory readout, saving the graphics settings first and putting
 * them back afterwards. The queue, the saved settings and the peak are static, so all callers
 * share them. Saved settings form a stack, so pushes may nest, and each needs its own pop.
 */
#include "bench/dinfo.h"

#include "atlimage/platform/graphics.h"
#include "platform/memory_stat.h"

#include <utility>

namespace bench {

std::list<dinfo> dinfo::stateStack;
std::list<std::string> dinfo::infoLines;
std::int32_t dinfo::peakMemory = 0;
float dinfo::textScale = 1.0f;
std::int32_t dinfo::textX = 20;
std::int32_t dinfo::textY = 20;

void dinfo::PushState() {
    dinfo& s = stateStack.emplace_back();
    s.alpha = gfx::get_alpha();
    s.blend = gfx::get_blend();
    gfx::get_clear_colour(s.clearRed, s.clearGreen, s.clearBlue);
    gfx::get_colour(s.red, s.green, s.blue);
    gfx::get_handle(s.handleX, s.handleY);
    s.font = gfx::get_image_font();
    s.lineWidth = gfx::get_line_width();
    gfx::get_mask_colour(s.maskRed, s.maskGreen, s.maskBlue);
    gfx::get_origin(s.originX, s.originY);
    s.rotation = gfx::get_rotation();
    gfx::get_scale(s.scaleX, s.scaleY);
    gfx::get_viewport(s.viewportX, s.viewportY, s.viewportWidth, s.viewportHeight);
}

void dinfo::PopState() {
    // A pop without a matching push leaves the settings as they are.
    if (stateStack.empty()) return;
    const dinfo s = std::move(stateStack.back());
    stateStack.pop_back();
    gfx::set_alpha(s.alpha);
    gfx::set_blend(s.blend);
    gfx::set_clear_colour(s.clearRed, s.clearGreen, s.clearBlue);
    gfx::set_colour(s.red, s.green, s.blue);
    gfx::set_handle(s.handleX, s.handleY);
    gfx::set_image_font(s.font);
    gfx::set_line_width(s.lineWidth);
    gfx::set_mask_colour(s.maskRed, s.maskGreen, s.maskBlue);
    gfx::set_origin(s.originX, s.originY);
    gfx::set_rotation(s.rotation);
    gfx::set_scale(s.scaleX, s.scaleY);
    gfx::set_viewport(s.viewportX, s.viewportY, s.viewportWidth, s.viewportHeight);
}

void dinfo::AddLine(std::string line) { infoLines.push_back(std::move(line)); }

void dinfo::DrawLines() {
    PushState();
    const std::int32_t memory = gfx::allocated_bytes();
    // The peak is sampled only here, so a rise and fall between two calls goes unseen.
    if (memory > peakMemory) peakMemory = memory;
    // Only the transform and colour are replaced; origin, viewport, alpha and blend stay the
    // caller's and still affect the text.
    gfx::set_transform(0.0f, textScale, textScale);
    gfx::set_colour(255, 255, 255);
    // The cast drops the fraction: height 13 at scale 1.5 gives 19.
    const auto lineHeight = static_cast<std::int32_t>(static_cast<float>(gfx::text_height("O")) * textScale);
    std::int32_t y = textY;
    const std::string memoryLine = std::to_string(memory) + " -> " + std::to_string(peakMemory);
    gfx::draw_text(memoryLine, static_cast<float>(textX), static_cast<float>(y));
    // Drawing empties the queue, so a line shows once and must be added again for the next frame.
    while (!infoLines.empty()) {
        // Advancing first keeps the memory line's row free: with textY 20 and lineHeight 16,
        // queued lines start at 36, then 52.
        y += lineHeight;
        const std::string line = std::move(infoLines.front());
        infoLines.pop_front();
        gfx::draw_text(line, static_cast<float>(textX), static_cast<float>(y));
    }
    PopState();
}

}  // namespace bench
