// The long run (label "long": scripts/test --long runs it, the default suite does not;
// it takes about half an hour): 100,000 benchmark frames on each back-end, headless
// under Xvfb, with 500 live particles, on both drawing paths.
//
// The first 1,000 frames warm up: the atlas path while the particles come to 500, then
// a quarter of them on the separate images (whose textures, and the driver's memory for
// hundreds of draw calls, are made on first use), then the atlas again. After that the
// path changes every 10,000 frames, as a user pressing S now and then would.
//
// What "flat" means here. The software GL driver keeps each frame's binned geometry in
// 64 KiB blocks, whose number rises and falls by up to 2 MB on the separate path with
// where the particles happen to be (measured: between +0.13 and +1.77 MB over 7,000
// frames, up and down), so the figure of single frames is not steady on any time
// scale. Memory that is kept, though, stays in every later reading. So each
// 1,000-frame stretch counts with its lowest reading, its settled figure, and from frame
// 1,000 on the highest settled figure of each path stays less than 1 MB above that
// path's lowest reading in the warm-up. Anything kept per frame, even 10 bytes, passes
// 1 MB over the run. The plain high-water marks are printed beside it for the record.
// The particle count must stay 500 throughout. Prints its figures as it goes, every
// 10,000 frames.
#include "bench/frame_loop.h"

#include "bench/allocator_tuning.h"
#include "bench/display.h"
#include "bench_test_support.h"
#include "atlimage/platform/memory_stat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>

namespace {

using bench::TPart;

constexpr std::int64_t mib = 1 << 20;
constexpr std::int64_t report_every = 10000;
constexpr std::int64_t warm_up = 1000;

enum Path : std::int32_t { separate_images = 0, atlas_path = 1 };

// The drawing path (TPart::singleSurface) of frame `n`, counted from 1.
Path path_of_frame(std::int64_t n) {
    if (n <= warm_up) return n > warm_up / 2 && n <= warm_up * 3 / 4 ? separate_images : atlas_path;
    return ((n - warm_up - 1) / report_every) % 2 == 0 ? atlas_path : separate_images;
}

constexpr std::int64_t stretch = 1000;  // frames that count with their lowest reading

// The memory figures of one drawing path.
struct PathMemory {
    std::int64_t warm_up_low = INT64_MAX, warm_up_high = 0;  // readings in the warm-up
    std::int64_t stretch_low = INT64_MAX;                    // of the stretch under way
    std::int64_t settled_high = 0;  // highest settled figure after the warm-up
    std::int64_t high = 0;          // highest reading after the warm-up

    void read(std::int64_t n, std::int64_t memory) {
        if (n <= warm_up) {
            warm_up_low = std::min(warm_up_low, memory);
            warm_up_high = std::max(warm_up_high, memory);
            return;
        }
        high = std::max(high, memory);
        stretch_low = std::min(stretch_low, memory);
        if (n % stretch == 0) {
            settled_high = std::max(settled_high, stretch_low);
            stretch_low = INT64_MAX;
        }
    }
    // Both 0 until the path has finished a stretch after the warm-up.
    std::int64_t settled_growth() const { return settled_high == 0 ? 0 : settled_high - warm_up_low; }
    std::int64_t high_water_growth() const { return high == 0 ? 0 : high - warm_up_high; }
};

bool no_keys(int) { return false; }

class LongRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // As the benchmark's main does: without it, llvmpipe's per-frame blocks are
        // mapped and unmapped every frame, which made frames five times slower here and
        // the memory figure swing by more than 1 MB between frames.
        bench::TuneAllocator();
        bench::StartUp(switches);
    }

    void SetUp() override {
        if (!gfx::display_is_open()) GTEST_SKIP() << "no window can be opened here (run under xvfb-run -a)";
        if (gfx::make_sdl_renderer_backend() == nullptr) GTEST_SKIP() << "the SDL-renderer back-end is not available";
    }
    void TearDown() override { bench_test::release_program_state(); }

    static bench::DisplaySwitches switches;
};

bench::DisplaySwitches LongRun::switches;

TEST_F(LongRun, HundredThousandFramesKeepMemoryFlatOnBothBackEnds) {
    constexpr std::int64_t frames = 100000;
    for (const std::int32_t directX : {0, 1}) {
        const char* const name = directX == 1 ? "sdl_renderer" : "opengl";
        SCOPED_TRACE(name);
        bench_test::reset_program_state();
        bench_test::reset_frr(/*fake_clock=*/false);
        switches = bench::DisplaySwitches{0, directX, 0};
        bench::SelectDriver(directX, 0);
        ASSERT_EQ(gfx::current_backend()->kind(), directX == 1 ? gfx::BackendKind::sdl_renderer : gfx::BackendKind::opengl);

        PathMemory paths[2];
        std::int64_t wrong_count = 0;
        bench::StatusLines lines;
        const auto started = std::chrono::steady_clock::now();
        // The frame loop's two steps, with the path set before each frame and the
        // memory figure read after it is presented.
        for (std::int64_t n = 1; n <= frames; ++n) {
            const Path path = path_of_frame(n);
            TPart::singleSurface = path;
            ASSERT_TRUE(bench::DrawBenchmarkFrame(switches, no_keys, lines));
            bench::PresentFrame(switches);
            // Until then the particles are still coming to 500, and the separate images
            // have not drawn yet.
            if (n <= warm_up / 2) continue;
            if (TPart::particleCount != 500) ++wrong_count;
            const std::int64_t memory = gfx::allocated_bytes();
            paths[path].read(n, memory);
            if (n % report_every == 0) {
                std::printf("%s: frame %lld, memory %lld bytes; growth settled (high-water): atlas %+lld (%+lld), "
                            "separate %+lld (%+lld)\n",
                            name, static_cast<long long>(n), static_cast<long long>(memory),
                            static_cast<long long>(paths[atlas_path].settled_growth()),
                            static_cast<long long>(paths[atlas_path].high_water_growth()),
                            static_cast<long long>(paths[separate_images].settled_growth()),
                            static_cast<long long>(paths[separate_images].high_water_growth()));
                std::fflush(stdout);
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%s: %lld frames in %.1f s (%.0f per second); particles %d\n", name, static_cast<long long>(frames),
                    seconds, static_cast<double>(frames) / seconds, TPart::particleCount);
        for (const Path path : {atlas_path, separate_images}) {
            const PathMemory& m = paths[path];
            std::printf("  %s path: warm-up %lld to %lld bytes; after it settled at most %lld (%+lld), highest "
                        "reading %lld (%+lld over the warm-up's)\n",
                        path == atlas_path ? "atlas" : "separate", static_cast<long long>(m.warm_up_low),
                        static_cast<long long>(m.warm_up_high), static_cast<long long>(m.settled_high),
                        static_cast<long long>(m.settled_growth()), static_cast<long long>(m.high),
                        static_cast<long long>(m.high_water_growth()));
        }
        std::fflush(stdout);
        EXPECT_EQ(wrong_count, 0) << "frames after the first 500 without 500 particles";
        for (const Path path : {atlas_path, separate_images})
            EXPECT_LT(paths[path].settled_growth(), mib) << (path == atlas_path ? "atlas" : "separate")
                                                         << " path: memory grew by 1 MB or more after the warm-up";
    }
}

}  // namespace
