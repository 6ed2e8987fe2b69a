// QuadBatch: the CPU-side vertex array that both real back-ends fill with quads.
//
// ON RUNS AND FLUSHES
// A run is a sequence of quads that can go to the screen in one draw call: same
// texture, same blend mode, same viewport. The batch keeps the state of the run being
// built and sends the run to its sink (one draw call) at exactly these moments:
//   - texture change  : add() with another texture than the run's;
//   - blend change    : set_blend() with another mode than the run's;
//   - viewport change : set_viewport() with another rectangle than the run's;
//   - buffer full     : add() when the array holds `capacity` quads;
//   - present         : the owner calls flush(FlushReason::present);
//   - requested       : the owner calls flush(FlushReason::requested) before it needs
//                       the screen up to date (clear, read-back, texture release).
// Colour, alpha and geometry live in the vertices and never end a run. Setting the
// blend mode or viewport to the value it already has does nothing, so callers need not
// check first. An empty batch never calls its sink.
//
// ON MEMORY
// Vertex and index arrays are allocated once, by the constructor, and never grow,
// shrink or move: the data pointers a sink sees are the same at every flush, and add()
// is a compare and a copy of 80 bytes. The batch keeps a quad count (an offset), never a
// write pointer. The index array holds two triangles per quad, (0,1,2) and (0,2,3) of
// each quad's corners, built once; 16-bit indices limit a batch to max_capacity quads.
//
// The batch knows no graphics API: a sink that only counts is enough to drive it.
#pragma once

#include "atlimage/platform/backend.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace gfx {

// Clip rectangle in display pixels, y down. Drawing coordinates do not depend on it.
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Viewport&, const Viewport&) = default;
};

enum class FlushReason : std::uint8_t { texture_change, blend_change, viewport_change, buffer_full, present, requested };

// One run, as handed to a sink. The pointers are valid during the sink's call only.
struct QuadRun {
    TextureHandle texture;
    BlendMode blend;
    Viewport viewport;
    const Vertex* vertices;        // quads * 4 vertices, starting at the array's start
    const std::uint16_t* indices;  // quads * 6 indices into `vertices`
    int quads;
    FlushReason reason;
};

class QuadSink {
public:
    virtual void draw_run(const QuadRun& run) = 0;

protected:
    ~QuadSink() = default;
};

class QuadBatch {
public:
    static constexpr int max_capacity = 16384;  // 65536 vertices: the reach of a 16-bit index
    static constexpr int default_capacity = 8192;

    // A batch of `capacity` quads (clamped to 1..max_capacity) that flushes into `sink`.
    // The sink must outlive the batch.
    explicit QuadBatch(QuadSink& sink, int capacity = default_capacity);
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    // Appends a quad, ending the current run first if the texture differs or the array
    // is full. Never allocates.
    void add(TextureHandle texture, const Vertex (&corners)[4]) {
        if (texture != texture_ || quads_ == capacity_) [[unlikely]]
            start_run(texture);
        std::memcpy(vertices_.get() + static_cast<std::size_t>(quads_) * 4, corners, sizeof(Vertex) * 4);
        ++quads_;
    }

    void set_blend(BlendMode mode) {
        if (mode == blend_) return;
        flush(FlushReason::blend_change);
        blend_ = mode;
    }
    void set_viewport(const Viewport& viewport) {
        if (viewport == viewport_) return;
        flush(FlushReason::viewport_change);
        viewport_ = viewport;
    }

    // Sends the pending run, if any, to the sink.
    void flush(FlushReason reason);

    // Drops pending quads without drawing them and forgets the run's texture; blend mode
    // and viewport are kept. For a display that closes.
    void discard() {
        quads_ = 0;
        texture_ = 0;
    }

    int pending_quads() const { return quads_; }
    int capacity() const { return capacity_; }
    TextureHandle texture() const { return texture_; }
    BlendMode blend() const { return blend_; }
    const Viewport& viewport() const { return viewport_; }

private:
    void start_run(TextureHandle texture);

    QuadSink& sink_;
    int capacity_;
    int quads_ = 0;
    TextureHandle texture_ = 0;
    BlendMode blend_ = BlendMode::alpha;
    Viewport viewport_;
    std::unique_ptr<Vertex[]> vertices_;
    std::unique_ptr<std::uint16_t[]> indices_;
};

}  // namespace gfx
