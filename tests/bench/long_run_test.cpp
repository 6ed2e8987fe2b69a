// The long run (label "long": scripts/test --long runs it, the default suite does not;
// it takes about half an hour): 100,000 benchmark frames on each back-end, headless
// under Xvfb, with 500 live particles, on both drawing paths.
//
// The first 1,000 frames warm up: the atlas path while the particles come to 500, then
// a quarter of them on the separate images (whose textures, and the driver's memory for
// hundreds of draw calls, are made on first use), then the atlas again. After that the
// path changes every 10,000 frames, as a user pressing S now and then would.
//
// Two memory figures are watched from frame 1,000 on:
//   - The program's own heap: what C++ code holds through operator new (the library,
//     the benchmark, the standard library), counted by tests/support/heap_counter.cpp. Its peak stays less
//     than 1 MB above its reading at frame 1,000.
//   - The process's figure (gfx::allocated_bytes, which the benchmark shows), which
//     also holds the software GL driver's memory. The driver keeps each frame's binned
//     geometry in 64 KiB blocks whose number rises and falls by up to 2 MB on the
//     separate path with where the particles happen to be (measured: between +0.13
//     and +1.77 MB over 7,000 frames, up and down), so single readings are not
//     steady. Memory that is kept stays in every later reading, though, so each path's
//     lowest reading in the second half of the run stays less than 1 MB above its
//     lowest reading in the first half (after the warm-up). Its peaks are printed.
// Anything kept per frame, even 20 bytes, passes 1 MB over the run. The particle
// count must stay 500 throughout. Prints its figures every 10,000 frames.
#include "bench/frame_loop.h"

#include "bench/allocator_tuning.h"
#include "bench/display.h"
#include "bench_test_support.h"
#include "platform/memory_stat.h"
#include "tests/support/heap_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace {

using bench::TPart;

constexpr std::int64_t mib = 1 << 20;
constexpr std::int64_t frames = 100000;
constexpr std::int64_t report_every = 10000;
constexpr std::int64_t warm_up = 1000;

enum Path : std::int32_t { separate_images = 0, atlas_path = 1 };
const char* path_name(Path path) { return path == atlas_path ? "atlas" : "separate"; }

// The drawing path (TPart::singleSurface) of frame `n`, counted from 1.
Path path_of_frame(std::int64_t n) {
    if (n <= warm_up) return n > warm_up / 2 && n <= warm_up * 3 / 4 ? separate_images : atlas_path;
    return ((n - warm_up - 1) / report_every) % 2 == 0 ? atlas_path : separate_images;
}

// The process's memory figure on one drawing path, after the warm-up.
struct PathMemory {
    std::int64_t first_half_low = INT64_MAX, second_half_low = INT64_MAX, high = 0;

    void read(std::int64_t n, std::int64_t memory) {
        std::int64_t& low = n <= frames / 2 ? first_half_low : second_half_low;
        low = std::min(low, memory);
        high = std::max(high, memory);
    }
    // 0 unless the path has drawn in both halves.
    std::int64_t floor_growth() const {
        return first_half_low == INT64_MAX || second_half_low == INT64_MAX ? 0 : second_half_low - first_half_low;
    }
};

bool no_keys(int) { return false; }

class LongRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // As the benchmark's main does: without it, llvmpipe's per-frame blocks are
        // mapped and unmapped every frame, which made frames five times slower here.
        bench::TuneAllocator();
        bench::StartUp(switches);
    }

    void SetUp() override {
        if (!gfx::display_is_open()) GTEST_SKIP() << "no window can be opened here (run under xvfb-run -a)";
    }
    void TearDown() override { bench_test::release_program_state(); }

    static bench::DisplaySwitches switches;
};

bench::DisplaySwitches LongRun::switches;

TEST_F(LongRun, HundredThousandFramesKeepMemoryFlatOnBothBackEnds) {
    for (const std::int32_t directX : {0, 1}) {
        const char* const name = directX == 1 ? "sdl_renderer" : "opengl";
        SCOPED_TRACE(name);
        bench_test::reset_program_state();
        bench_test::reset_frr(/*fake_clock=*/false);
        switches = bench::DisplaySwitches{0, directX, 0};
        bench::SelectDriver(directX, 0);
        ASSERT_EQ(gfx::current_backend()->capabilities().kind, directX == 1 ? gfx::BackendKind::sdl_renderer : gfx::BackendKind::opengl);

        PathMemory paths[2];
        std::int64_t heap_steady = 0, heap_peak = 0, wrong_count = 0;
        bench::StatusLines lines;
        const auto started = std::chrono::steady_clock::now();
        // The frame loop's two steps, with the path set before each frame and the
        // memory figures read after it is presented.
        for (std::int64_t n = 1; n <= frames; ++n) {
            const Path path = path_of_frame(n);
            TPart::singleSurface = path;
            ASSERT_TRUE(bench::DrawBenchmarkFrame(switches, no_keys, lines));
            bench::PresentFrame(switches);
            if (n > warm_up / 2 && TPart::particleCount != 500) ++wrong_count;
            if (n < warm_up) continue;
            const auto heap = static_cast<std::int64_t>(testing_support::heap_bytes_held());
            if (n == warm_up) heap_steady = heap;
            heap_peak = std::max(heap_peak, heap);
            const std::int64_t memory = gfx::allocated_bytes();
            if (n > warm_up) paths[path].read(n, memory);
            if (n % report_every == 0) {
                std::printf("%s: frame %lld: program heap %lld bytes (peak %+lld over frame 1,000), process %lld bytes\n",
                            name, static_cast<long long>(n), static_cast<long long>(heap),
                            static_cast<long long>(heap_peak - heap_steady), static_cast<long long>(memory));
                std::fflush(stdout);
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%s: %lld frames in %.1f s (%.0f per second); particles %d; program heap at frame 1,000 %lld "
                    "bytes, peak after it %+lld\n",
                    name, static_cast<long long>(frames), seconds, static_cast<double>(frames) / seconds,
                    TPart::particleCount, static_cast<long long>(heap_steady),
                    static_cast<long long>(heap_peak - heap_steady));
        for (const Path path : {atlas_path, separate_images}) {
            const PathMemory& m = paths[path];
            std::printf("  process on the %s path: lowest %lld bytes in the first half, %lld in the second (%+lld); "
                        "highest %lld\n",
                        path_name(path), static_cast<long long>(m.first_half_low),
                        static_cast<long long>(m.second_half_low), static_cast<long long>(m.floor_growth()),
                        static_cast<long long>(m.high));
        }
        std::fflush(stdout);
        EXPECT_EQ(wrong_count, 0) << "frames after the first 500 without 500 particles";
        EXPECT_LT(heap_peak - heap_steady, mib) << "the program's heap grew by 1 MB or more after frame 1,000";
        for (const Path path : {atlas_path, separate_images})
            EXPECT_LT(paths[path].floor_growth(), mib)
                << path_name(path) << " path: the process kept 1 MB or more in the second half of the run";
    }
}

}  // namespace
