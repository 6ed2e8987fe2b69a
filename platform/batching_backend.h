// What every batching back-end shares: polygons and the state changes that split a batch
// go into a QuadBatch, which hands finished runs to the back-end's draw_run(); the
// frame counters live here too. A back-end derived from this fills in the display,
// textures, clear, present and read-back, and draws runs.
#pragma once

#include "atlimage/platform/backend.h"
#include "platform/quad_batch.h"

namespace gfx {

class BatchingBackend : public Backend, protected QuadSink {
public:
    BatchingBackend(const BatchingBackend&) = delete;
    BatchingBackend& operator=(const BatchingBackend&) = delete;

    void set_blend(BlendMode mode) final { batch_.set_blend(mode); }
    void set_viewport(int x, int y, int width, int height) final { batch_.set_viewport({x, y, width, height}); }
    void draw_polygon(TextureHandle texture, const Vertex* vertices, int count) final {
        if (texture != 0 && is_open()) batch_.add(texture, vertices, count);
    }
    void flush() final { batch_.flush(FlushReason::requested); }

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

    // A new display starts with an empty batch in the default state, and counts afresh.
    void start_display(int width, int height) {
        batch_.discard();
        batch_.set_blend(BlendMode::alpha);
        batch_.set_viewport({0, 0, width, height});
        current_ = {};
        last_ = {};
    }
    // At present: the frame's counters become the last frame's.
    void end_frame() {
        last_ = current_;
        current_ = {};
    }

    QuadBatch batch_;
    FrameStats current_;  // the frame being drawn; draw_run() counts into it
    FrameStats last_;
};

}  // namespace gfx
