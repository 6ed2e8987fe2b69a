// The measured figures of one configuration, and the timed slice that adds to them.
//
// A configuration is measured in slices (see ON INTERLEAVING in measure.cpp); each
// slice adds its milliseconds per frame to `slice_ms`. The figures printed come from
// the slices alone: the median over them, and the fastest and slowest. With no slice
// every figure is 0 (never a division by zero).
//
// add_slice is the timed loop itself; it is a template so that the frame it calls is
// inlined into it as it was written, with nothing between two frames but the clock.
#pragma once

#include "bench/particles.h"
#include "atlimage/platform/backend.h"

#include <valgrind/callgrind.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace bench::measure {

using Clock = std::chrono::steady_clock;

struct Result {
    std::int64_t frames = 0;
    double seconds = 0.0;
    gfx::FrameStats stats;
    std::int64_t sprites = 0;  // particles drawn, summed over the measured frames
    std::int32_t particles = 0;

    std::vector<double> slice_ms;  // milliseconds per frame of each slice
    // Milliseconds of the process's CPU time (every thread: the rasteriser's too) per
    // frame of each slice. Background load on a shared machine stretches wall time far
    // more than it stretches this.
    std::vector<double> slice_cpu_ms;

    // The median over the slices: a burst of background load spoils a slice or two,
    // not the figure. The mean of the middle two for an even count.
    double ms_per_frame() const;
    // The median of slice_cpu_ms.
    double cpu_ms_per_frame() const;
    // 1000 / ms_per_frame(); 0 without slices.
    double fps() const;
    // The fastest and the slowest slice.
    double ms_min() const;
    double ms_max() const;
};

// CPU time the process (all its threads) has used, in milliseconds; 0 when unknown.
double process_cpu_ms();

// The drawing statistics of the last presented frame; all -1 without a back-end.
gfx::FrameStats last_stats();

// Adds one timed slice to `result`: `settle` untimed frames (a path switch, new
// textures), then frames until `seconds` have passed (at least one). Each timed frame
// counts `sprites` sprites (TPart::particleCount when negative); afterwards `stats` and
// `particles` describe the last frame.
//
// With counted_frames above 0, a slice runs exactly that many frames instead, and only
// they run with callgrind's instrumentation on (valgrind --tool=callgrind
// --instr-atstart=no counts the instructions of the measured frames alone, the same in
// every run, whatever else the machine does).
inline std::int64_t counted_frames = 0;

template <typename Frame>
void add_slice(Result& result, double seconds, int settle, Frame&& frame, std::int32_t sprites = -1) {
    for (int i = 0; i < settle; ++i) frame();
    const double cpu_start = process_cpu_ms();
    const auto start = Clock::now();
    const auto limit = std::chrono::duration<double>(seconds);
    std::int64_t frames = 0;
    if (counted_frames > 0) CALLGRIND_START_INSTRUMENTATION;
    do {
        frame();
        ++frames;
        result.sprites += sprites < 0 ? TPart::particleCount : sprites;
    } while (counted_frames > 0 ? frames < counted_frames : Clock::now() - start < limit);
    if (counted_frames > 0) CALLGRIND_STOP_INSTRUMENTATION;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    result.slice_cpu_ms.push_back((process_cpu_ms() - cpu_start) / static_cast<double>(frames));
    result.frames += frames;
    result.seconds += elapsed;
    result.slice_ms.push_back(elapsed * 1000.0 / static_cast<double>(frames));
    result.stats = last_stats();
    result.particles = sprites < 0 ? TPart::particleCount : sprites;
}

}  // namespace bench::measure
