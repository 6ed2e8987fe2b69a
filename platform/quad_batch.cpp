#include "platform/quad_batch.h"

#include <algorithm>

namespace gfx {

QuadBatch::QuadBatch(QuadSink& sink, int capacity)
    : sink_(sink),
      capacity_(std::clamp(capacity, 1, max_capacity)),
      vertices_(std::make_unique<Vertex[]>(static_cast<std::size_t>(capacity_) * 4)),
      indices_(std::make_unique<std::uint16_t[]>(static_cast<std::size_t>(capacity_) * 6)) {
    for (int q = 0; q < capacity_; ++q) {
        const auto first = static_cast<std::uint16_t>(q * 4);
        std::uint16_t* i = indices_.get() + static_cast<std::size_t>(q) * 6;
        i[0] = first;
        i[1] = static_cast<std::uint16_t>(first + 1);
        i[2] = static_cast<std::uint16_t>(first + 2);
        i[3] = first;
        i[4] = static_cast<std::uint16_t>(first + 2);
        i[5] = static_cast<std::uint16_t>(first + 3);
    }
}

void QuadBatch::flush(FlushReason reason) {
    if (quads_ == 0) return;
    const QuadRun run{texture_, blend_, viewport_, vertices_.get(), indices_.get(), quads_, reason};
    quads_ = 0;
    sink_.draw_run(run);
}

void QuadBatch::start_run(TextureHandle texture) {
    if (quads_ != 0) flush(texture != texture_ ? FlushReason::texture_change : FlushReason::buffer_full);
    texture_ = texture;
}

}  // namespace gfx
