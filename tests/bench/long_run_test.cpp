// The long run (label "long": scripts/test --long runs it, the default suite does not;
// it takes minutes): 100,000 benchmark frames through the real frame loop on each
// back-end, headless under Xvfb, with 500 live particles, half of them on each drawing
// path. The memory figure is read every frame; from frame 1,000 on its peak stays
// less than 1 MB above its value at frame 1,000. Prints its figures for the record.
#include "bench/frame_loop.h"

#include "bench/display.h"
#include "bench_test_support.h"
#include "atlimage/platform/memory_stat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using bench::TPart;

constexpr std::int64_t mib = 1 << 20;

bool no_keys(int) { return false; }

class LongRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bench::StartUp(switches); }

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
    constexpr std::int64_t settled = 1000;
    for (const std::int32_t directX : {0, 1}) {
        SCOPED_TRACE(directX == 1 ? "sdl_renderer" : "opengl");
        bench_test::reset_program_state();
        bench_test::reset_frr(/*fake_clock=*/false);
        switches = bench::DisplaySwitches{0, directX, 0};
        bench::SelectDriver(directX, 0);
        ASSERT_EQ(gfx::current_backend()->kind(), directX == 1 ? gfx::BackendKind::sdl_renderer : gfx::BackendKind::opengl);
        TPart::singleSurface = 1;

        std::int64_t steady = 0, peak = 0, lowest = 0, wrong_count = 0;
        bench::LoopOptions options;
        options.keyHit = no_keys;
        options.frameLimit = frames;
        options.onFrame = [&](std::int64_t n, const bench::StatusLines&) {
            if (n == frames / 2) TPart::singleSurface = 0;
            if (n < settled) return;
            if (TPart::particleCount != 500) ++wrong_count;
            const std::int64_t memory = gfx::allocated_bytes();
            if (n == settled) steady = peak = lowest = memory;
            peak = std::max(peak, memory);
            lowest = std::min(lowest, memory);
        };
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(bench::RunFrameLoop(switches, options), frames);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%s: %lld frames in %.1f s (%.0f per second); memory at frame %lld: %lld bytes, then peak %+lld, "
                    "lowest %+lld; particles %d\n",
                    directX == 1 ? "sdl_renderer" : "opengl", static_cast<long long>(frames), seconds,
                    static_cast<double>(frames) / seconds, static_cast<long long>(settled),
                    static_cast<long long>(steady), static_cast<long long>(peak - steady),
                    static_cast<long long>(lowest - steady), TPart::particleCount);
        EXPECT_EQ(wrong_count, 0) << "frames after the first 1,000 without 500 particles";
        EXPECT_LT(peak - steady, mib) << "memory grew by 1 MB or more after the first 1,000 frames";
    }
}

}  // namespace
