// A configuration's figures from its slices, and what one timed slice adds to them.
#include "bench/measure_stats.h"

#include "bench/particles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using bench::measure::Result;

TEST(MeasureStatsTest, FiguresFromTheSlices) {
    const struct {
        std::vector<double> slice_ms;
        double median, fastest, slowest;
    } cases[] = {
        {{}, 0.0, 0.0, 0.0},
        {{5.0}, 5.0, 5.0, 5.0},
        {{3.0, 1.0, 2.0}, 2.0, 1.0, 3.0},
        {{4.0, 1.0, 3.0, 2.0}, 2.5, 1.0, 4.0},  // even count: the mean of the middle two
        {{10.0, 9.0, 250.0, 11.0, 10.5}, 10.5, 9.0, 250.0},  // one stalled slice leaves the median
        {{8.0, 8.0, 8.0, 1.0}, 8.0, 1.0, 8.0},
    };
    // Each row runs on a fresh Result holding nothing but slices, so these figures depend on
    // slice_ms alone and not on frames or seconds.
    for (const auto& c : cases) {
        Result r;
        r.slice_ms = c.slice_ms;
        SCOPED_TRACE(::testing::PrintToString(c.slice_ms));
        EXPECT_DOUBLE_EQ(r.ms_per_frame(), c.median);
        EXPECT_DOUBLE_EQ(r.ms_min(), c.fastest);
        EXPECT_DOUBLE_EQ(r.ms_max(), c.slowest);
        // The rate comes from the median: 2.5 ms gives 400 frames a second. With no slices the
        // median is 0 and the rate is 0 too, not a division by zero.
        EXPECT_DOUBLE_EQ(r.fps(), c.median > 0.0 ? 1000.0 / c.median : 0.0);
        EXPECT_EQ(r.slice_ms, c.slice_ms) << "the figures leave the slices as they came";
    }
}

TEST(MeasureStatsTest, SliceSettlesUntimedThenTimesAtLeastItsLength) {
    const std::int32_t saved_count = bench::TPart::particleCount;
    bench::TPart::particleCount = 7;
    Result r;
    int calls = 0;
    // Sleeping at least 2 ms a frame means the 0.02 s slice below is filled by about ten frames or
    // fewer.
    const auto frame = [&] {
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };

    bench::measure::add_slice(r, 0.02, 3, frame);
    EXPECT_EQ(calls, 3 + r.frames) << "settling frames are run but not counted";
    EXPECT_GE(r.frames, 1);
    EXPECT_GE(r.seconds, 0.02);
    ASSERT_EQ(r.slice_ms.size(), 1u);
    EXPECT_NEAR(r.slice_ms[0], r.seconds * 1000.0 / static_cast<double>(r.frames), 1e-9);
    // Sprites add up the particle count over the timed frames; the three settling frames add none.
    EXPECT_EQ(r.sprites, 7 * r.frames);
    EXPECT_EQ(r.particles, 7);

    // A second slice adds to the first; a zero length still times one frame.
    const std::int64_t frames_before = r.frames;
    const double seconds_before = r.seconds;
    calls = 0;
    bench::TPart::particleCount = 2;
    bench::measure::add_slice(r, 0.0, 0, frame);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r.frames, frames_before + 1);
    EXPECT_GT(r.seconds, seconds_before);
    EXPECT_EQ(r.slice_ms.size(), 2u);
    // The totals carry on from the first slice: ten frames of 7 and then one of 2 would make 72.
    EXPECT_EQ(r.sprites, 7 * frames_before + 2);
    // The particle count is replaced by the latest slice's, not summed.
    EXPECT_EQ(r.particles, 2);

    // The count is static state that other tests read, so it goes back to what it was.
    bench::TPart::particleCount = saved_count;
}

}  // namespace
