// What the two SDL-based back-ends share: the target they draw on (a window of their
// own, made and placed by sdl_window.h, or the caller's), the QuadBatch that polygons
// and the state changes that split a batch go into, and the frame counters. A back-end
// derived from this fills in its context or renderer, textures, clear, present and
// read-back, and draws the runs the batch hands to draw_run().
#pragma once

#include "atlimage/platform/backend.h"
#include "platform/quad_batch.h"
#include "platform/sdl_window.h"

#include <vector>

namespace gfx {

class BatchingBackend : public Backend, protected QuadSink {
public:
    BatchingBackend(const BatchingBackend&) = delete;
    BatchingBackend& operator=(const BatchingBackend&) = delete;

    bool attached() const final { return attached_; }
    int width() const final { return width_; }
    int height() const final { return height_; }
    bool is_full_screen() const final { return is_open() && screen_ != detail::ScreenMode::window; }

    void set_blend(BlendMode mode) final { batch_.set_blend(mode); }
    void set_viewport(int x, int y, int width, int height) final { batch_.set_viewport({x, y, width, height}); }
    // Polygons that sample texel centres of a filtered texture go into runs of nearest
    // sampling (quad_batch.h, ON EXACT DRAWS): the same pixels, cheaper.
    void draw_polygon(TextureHandle texture, const Vertex* vertices, int count) final {
        if (texture == 0 || !is_open()) return;
        bool nearest = false;
        if (exact_draws_) {
            if (texture != grid_.texture) find_grid(texture);
            nearest = grid_.filtered && samples_texel_centres(vertices, count, grid_.width, grid_.height);
        }
        if (count == 4 && unmirror_quads_ && mirrored(vertices)) {
            const Vertex upright[4] = {unmirror(vertices, 0), unmirror(vertices, 1), unmirror(vertices, 2),
                                       unmirror(vertices, 3)};
            batch_.add(texture, upright, nearest);
            return;
        }
        batch_.add(texture, vertices, count, nearest);
    }
    void draw_quads(TextureHandle texture, const Vertex* vertices, int quads) final {
        for (int i = 0; i < quads; ++i) draw_polygon(texture, vertices + 4 * i, 4);
    }
    bool nearest_for_exact_draws() const { return nearest_for_exact_draws_; }
    // Whether quads whose corners run the mirrored way round (a flipped sprite: positions
    // mirrored) go to the batch as the same rectangle with its corners in the upright
    // order and its texture coordinates mirrored. SDL's software renderer draws only the
    // second exactly; the pixels meant are the same.
    void set_unmirror_quads(bool on) { unmirror_quads_ = on; }
    // On by default: exact draws on filtered textures sample the nearest texel. Off, every
    // draw on a filtered texture samples linearly; for comparisons.
    void set_nearest_for_exact_draws(bool on) {
        nearest_for_exact_draws_ = on;
        exact_draws_ = on && output_is_display_;
    }
    // On a caller's target, which the caller presents, a flush ends the counted frame:
    // last_frame_stats() then tells what it sent.
    void flush() final {
        batch_.flush(FlushReason::requested);
        hand_back_target();
        if (attached_) end_frame();
    }

    FrameStats current_stats() const final {
        FrameStats stats = current_;
        stats.quads += batch_.pending_quads();
        stats.triangles += batch_.pending_triangles();
        return stats;
    }
    FrameStats last_frame_stats() const final { return last_; }

protected:
    BatchingBackend() : batch_(*this) {}
    ~BatchingBackend() override = default;

    // Makes the window of an open(): checks the size, starts SDL video and creates the
    // window with `extra_flags`; false, with `error` filled, when any step fails.
    bool make_window(const DisplayMode& mode, std::uint32_t extra_flags, std::string_view what, Error* error);
    // Destroys the window made by make_window (never a caller's) and forgets the target.
    void release_window();
    // Records the caller's window as the target, `width` by `height` pixels, unscaled.
    void take_callers_window(SDL_Window* window, int width, int height);
    // Where the display lands in an output of `output_width` by `output_height` pixels.
    void place_in_output(int output_width, int output_height) {
        placement_ = detail::place_display(width_, height_, output_width, output_height);
    }
    // Top-down RGBA rows of the output rectangle `rect` read back, turned into the
    // display rectangle of `width` by `height` pixels they show.
    std::vector<std::uint8_t> to_display_pixels(std::vector<std::uint8_t> output, const detail::OutputRect& rect,
                                                int width, int height) const {
        if (placement_.scale == 1.0f) return output;
        return detail::sample_display_rect(output, rect, placement_, width, height);
    }

    // A new display starts with an empty batch in the default state, and counts afresh.
    // Exact draws are told apart only where a display pixel is an output pixel.
    void start_display() {
        output_is_display_ = placement_.scale == 1.0f;
        exact_draws_ = nearest_for_exact_draws_ && output_is_display_;
        batch_.discard();
        batch_.set_blend(BlendMode::alpha);
        batch_.set_viewport({0, 0, width_, height_});
        current_ = {};
        last_ = {};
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

    // The texture sizes exact draws are judged by: a back-end records each texture it
    // makes and forgets each one it destroys (or all, when its target goes).
    void record_texture(TextureHandle texture, int width, int height, bool filtered) {
        forget_texture(texture);
        grids_.push_back({texture, static_cast<float>(width), static_cast<float>(height), filtered});
    }
    void forget_texture(TextureHandle texture) {
        std::erase_if(grids_, [texture](const TexelGrid& g) { return g.texture == texture; });
        grid_ = {};
    }
    void forget_textures() {
        grids_.clear();
        grid_ = {};
    }
    QuadBatch batch_;
    FrameStats current_;  // the frame being drawn; draw_run() counts into it
    FrameStats last_;

    SDL_Window* window_ = nullptr;  // ours, or the caller's when attached_
    bool attached_ = false;
    detail::ScreenMode screen_ = detail::ScreenMode::window;
    int width_ = 0;  // of the display, in display pixels
    int height_ = 0;
    detail::Placement placement_;  // of the display in the window's output
    // Whether a display pixel is an output pixel; a back-end clears it after
    // start_display() for a reason the placement does not show (a caller's renderer with
    // a scale of its own), and calls set_nearest_for_exact_draws() to apply it.
    bool output_is_display_ = true;

private:
    // A quad of corners top-left, top-right, bottom-right, bottom-left turns clockwise on
    // screen (y down); a mirrored one the other way.
    static bool mirrored(const Vertex* q) {
        return (q[1].x - q[0].x) * (q[3].y - q[0].y) - (q[1].y - q[0].y) * (q[3].x - q[0].x) < 0.0f;
    }
    // Corner k of the mirrored quad `q` in upright order: the corners taken the other way
    // round, from the neighbour of corner 0 that lies nearer the top-left (corner 1 for a
    // mirror left to right, corner 3 for one top to bottom).
    static Vertex unmirror(const Vertex* q, int k) {
        const int start = q[1].x + q[1].y <= q[3].x + q[3].y ? 1 : 3;
        return q[(start - k + 4) % 4];
    }
    bool unmirror_quads_ = false;
    struct TexelGrid {
        TextureHandle texture = 0;
        float width = 1.0f, height = 1.0f;
        bool filtered = false;
    };
    void find_grid(TextureHandle texture) {
        grid_ = {};
        grid_.texture = texture;
        for (const TexelGrid& g : grids_)
            if (g.texture == texture) grid_ = g;
    }
    bool nearest_for_exact_draws_ = true;
    bool exact_draws_ = true;  // both of the above
    std::vector<TexelGrid> grids_;
    TexelGrid grid_;  // the last texture drawn with, or one not recorded (never filtered)
};

}  // namespace gfx
