/*
 * Reduces the per-slice times gathered by add_slice to summary figures, and reads the CPU clock
 * and frame statistics that add_slice records.
 */
#include "bench/measure_stats.h"

#include "atlimage/platform/graphics.h"

#include <algorithm>
#include <ctime>

namespace bench::measure {

namespace {

// Takes a copy, so sorting leaves the caller's slices in measured order. For 4, 1, 3, 2 the middle
// pair is 2 and 3, giving 2.5.
double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

double Result::ms_per_frame() const { return median(slice_ms); }

double Result::cpu_ms_per_frame() const { return median(slice_cpu_ms); }

double process_cpu_ms() {
    timespec t{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0.0;
    // Seconds and nanoseconds are both scaled to milliseconds: 2 s and 500,000,000 ns give 2500.
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double Result::fps() const { return ms_per_frame() > 0.0 ? 1000.0 / ms_per_frame() : 0.0; }

double Result::ms_min() const { return slice_ms.empty() ? 0.0 : *std::min_element(slice_ms.begin(), slice_ms.end()); }

double Result::ms_max() const { return slice_ms.empty() ? 0.0 : *std::max_element(slice_ms.begin(), slice_ms.end()); }

gfx::FrameStats last_stats() {
    const gfx::Backend* backend = gfx::current_backend();
    // -1 cannot be mistaken for a frame that drew nothing.
    return backend != nullptr ? backend->last_frame_stats() : gfx::FrameStats{-1, -1, -1, -1};
}

}  // namespace bench::measure
