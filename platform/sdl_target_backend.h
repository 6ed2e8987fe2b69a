// What the two SDL-based back-ends share: the target they draw on (a window of their
// own, made and placed by sdl_window.h, or the caller's), the running of a draw list's
// commands, and the frame counters. A back-end derived from this fills in its context
// or renderer, textures, the drawing of one run (draw_run), clear, present and
// read-back.
#pragma once

#include "atlimage/platform/backend.h"
#include "platform/sdl_window.h"

#include <string_view>
#include <vector>

namespace gfx {

class SdlTargetBackend : public Backend {
public:
    SdlTargetBackend(const SdlTargetBackend&) = delete;
    SdlTargetBackend& operator=(const SdlTargetBackend&) = delete;

    const Capabilities& capabilities() const final { return capabilities_; }
    bool attached() const final { return attached_; }
    int width() const final { return width_; }
    int height() const final { return height_; }
    bool is_full_screen() const final { return screen_ != detail::ScreenMode::window; }

    void submit(const DrawList& list) final {
        for (const DrawCommand& command : list.commands) {
            if (command.kind == DrawCommand::Kind::clear) [[unlikely]]
                clear(command.clear_rgb[0], command.clear_rgb[1], command.clear_rgb[2]);
            else if (command.index_count != 0)
                draw_run(command);
        }
    }
    // On a caller's target, which the caller presents, a flush ends the counted frame:
    // last_frame_stats() then tells what it sent.
    void flush() final {
        hand_back_target();
        if (attached_) end_frame();
    }

    FrameStats current_stats() const final { return current_; }
    FrameStats last_frame_stats() const final { return last_; }

protected:
    SdlTargetBackend() = default;
    ~SdlTargetBackend() override = default;

    // One run of one texture, blend mode, clip rectangle and sampling: one draw call.
    virtual void draw_run(const DrawCommand& run) = 0;
    // Fills the whole target with one colour.
    virtual void clear(std::uint8_t r, std::uint8_t g, std::uint8_t b) = 0;

    // Fills `error` for a target that cannot be had and returns false:
    // `return open_failed(error, "...")`. The back-end's name says where.
    bool open_failed(Error* error, std::string_view reason) const {
        return fail(error, ErrorCode::display_failed, std::string(capabilities_.name) + " back-end", reason);
    }
    // Makes the window of a back-end of its own: checks the size, starts SDL video and
    // creates the window with `extra_flags`; false, with `error` filled, when any step fails.
    bool make_window(const DisplayMode& mode, std::uint32_t extra_flags, std::string_view what, Error* error);
    // Destroys the window made by make_window (never a caller's) and forgets the target.
    void release_window();
    // Records the caller's window as the target, `width` by `height` pixels, unscaled.
    void take_callers_window(SDL_Window* window, int width, int height);
    // Where the display lands in an output of `output_width` by `output_height` pixels.
    // Exact draws are told apart only where a display pixel is an output pixel.
    void place_in_output(int output_width, int output_height) {
        placement_ = detail::place_display(width_, height_, output_width, output_height);
        capabilities_.exact_pixels = placement_.scale == 1.0f;
    }
    // Top-down RGBA rows of the output rectangle `rect` read back, turned into the
    // display rectangle of `width` by `height` pixels they show.
    std::vector<std::uint8_t> to_display_pixels(std::vector<std::uint8_t> output, const detail::OutputRect& rect,
                                                int width, int height) const {
        if (placement_.scale == 1.0f) return output;
        return detail::sample_display_rect(output, rect, placement_, width, height);
    }

    // At present: the frame's counters become the last frame's. On a caller's target a
    // frame that sent nothing since the last flush leaves them as they are.
    void end_frame() {
        if (attached_ && current_.draw_calls == 0 && current_.quads == 0) return;
        last_ = current_;
        current_ = {};
    }
    // On a caller's target: called whenever drawing stops for now (flush, present,
    // read-back), so that a back-end can give the caller its own state back.
    virtual void hand_back_target() {}

    Capabilities capabilities_;  // filled in by the back-end as it starts on its target
    FrameStats current_;  // the frame being drawn; draw_run() counts into it
    FrameStats last_;

    SDL_Window* window_ = nullptr;  // ours, or the caller's when attached_
    bool attached_ = false;
    detail::ScreenMode screen_ = detail::ScreenMode::window;
    int width_ = 0;  // of the display, in display pixels
    int height_ = 0;
    detail::Placement placement_;  // of the display in the window's output
};

}  // namespace gfx
