#include "bench/measure_stats.h"

#include "atlimage/platform/graphics.h"

#include <algorithm>

namespace bench::measure {

double Result::ms_per_frame() const {
    if (slice_ms.empty()) return 0.0;
    std::vector<double> sorted = slice_ms;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
}

double Result::fps() const { return ms_per_frame() > 0.0 ? 1000.0 / ms_per_frame() : 0.0; }

double Result::ms_min() const { return slice_ms.empty() ? 0.0 : *std::min_element(slice_ms.begin(), slice_ms.end()); }

double Result::ms_max() const { return slice_ms.empty() ? 0.0 : *std::max_element(slice_ms.begin(), slice_ms.end()); }

gfx::FrameStats last_stats() {
    const gfx::Backend* backend = gfx::current_backend();
    return backend != nullptr ? backend->last_frame_stats() : gfx::FrameStats{-1, -1, -1, -1};
}

}  // namespace bench::measure
