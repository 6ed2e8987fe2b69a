#include "platform/quad_batch.h"

#include <algorithm>

namespace gfx {

QuadBatch::QuadBatch(QuadSink& sink, int capacity)
    : sink_(sink),
      capacity_(std::clamp(capacity, 1, max_capacity)),
      vertex_capacity_(capacity_ * 4),
      // Polygons of m vertices need 3 (m - 2) indices for m vertices: at most 18 for 8.
      index_capacity_(vertex_capacity_ / max_polygon_vertices * 3 * (max_polygon_vertices - 2) + 18),
      vertices_(std::make_unique<Vertex[]>(static_cast<std::size_t>(vertex_capacity_))),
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

void QuadBatch::start_run(TextureHandle texture) {
    if (quads_ != 0) flush(texture != texture_ ? FlushReason::texture_change : FlushReason::buffer_full);
    texture_ = texture;
}

}  // namespace gfx
