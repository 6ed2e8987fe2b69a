#include "platform/quad_batch.h"

#include <algorithm>

namespace gfx {

QuadBatch::QuadBatch(QuadSink& sink, int capacity)
    : sink_(sink),
      capacity_(std::clamp(capacity, 1, max_capacity)),
      vertex_capacity_(capacity_ * 4),
      // Polygons of m vertices need 3 (m - 2) indices for m vertices: at most 18 for 8.
      index_capacity_(vertex_capacity_ / max_polygon_vertices * 3 * (max_polygon_vertices - 2) + 18),
      // next_slot() has room for one polygon past the last vertex a run may hold.
      vertices_(std::make_unique<Vertex[]>(static_cast<std::size_t>(vertex_capacity_ + max_polygon_vertices))),
      indices_(std::make_unique<BatchIndex[]>(static_cast<std::size_t>(index_capacity_))) {}

void QuadBatch::flush(FlushReason reason) {
    if (quads_ == 0) return;
    const QuadRun run{.texture = texture_,
                      .blend = blend_,
                      .viewport = viewport_,
                      .vertices = vertices_.get(),
                      .indices = indices_.get(),
                      .quads = quads_,
                      .reason = reason,
                      .vertex_count = vertex_count_,
                      .index_count = index_count_,
                      .nearest = exact_,
                      .untinted = untinted_};
    quads_ = 0;
    vertex_count_ = 0;
    index_count_ = 0;
    untinted_ = true;
    exact_ = true;
    sink_.draw_run(run);
}

// The polygon at next_slot() when it is not one more quad of the run: it may start a run
// of its own texture or after a full one, and then moves to the start of the arrays.
void QuadBatch::commit_other(TextureHandle texture, int count, bool exact) {
    if (count < 3 || count > max_polygon_vertices) return;
    if (texture != texture_ || !fits(count)) {
        const Vertex* written = next_slot();
        start_run(texture);
        if (written != next_slot()) std::memmove(next_slot(), written, sizeof(Vertex) * static_cast<std::size_t>(count));
    }
    const auto first = static_cast<BatchIndex>(vertex_count_);
    BatchIndex* i = indices_.get() + index_count_;
    for (int k = 1; k + 1 < count; ++k, i += 3) {
        i[0] = first;
        i[1] = static_cast<BatchIndex>(first + k);
        i[2] = static_cast<BatchIndex>(first + k + 1);
    }
    untinted_ = untinted_ && untinted(next_slot(), count);
    exact_ = exact_ && exact;
    vertex_count_ += count;
    index_count_ += 3 * (count - 2);
    ++quads_;
}

void QuadBatch::start_run(TextureHandle texture) {
    if (quads_ != 0) flush(texture != texture_ ? FlushReason::texture_change : FlushReason::buffer_full);
    texture_ = texture;
}

}  // namespace gfx
