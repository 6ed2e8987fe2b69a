#include "bench/frame_rate.h"

#include "bench_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

using bench::FRR;
using bench_test::fake_now;

class FrameRateTest : public ::testing::Test {
protected:
    void SetUp() override { bench_test::reset_frr(); }
    void TearDown() override { bench_test::reset_frr(/*fake_clock=*/false); }
};

// Calls CountFrame at each time and returns what each call returned.
std::vector<std::int32_t> frames_at(std::initializer_list<std::int32_t> times) {
    std::vector<std::int32_t> results;
    for (const std::int32_t t : times) {
        fake_now = t;
        results.push_back(FRR::CountFrame());
    }
    return results;
}

TEST_F(FrameRateTest, FrameWindowClosesFromMoreThan1001Milliseconds) {
    constexpr std::int32_t T = 50000;
    EXPECT_EQ(frames_at({T, T + 500, T + 1001}), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(FRR::frameCount, 3);
    EXPECT_EQ(frames_at({T + 1002}), (std::vector<std::int32_t>{4}));
    EXPECT_EQ(FRR::frameCount, 0);
    EXPECT_EQ(FRR::frameWindowStart, T + 1002);

    bench_test::reset_frr();
    EXPECT_EQ(frames_at({T, T + 500, T + 1002}), (std::vector<std::int32_t>{0, 0, 3}));
    // The next window begins with the closing call and counts from the call after it.
    EXPECT_EQ(frames_at({T + 1500, T + 1600, T + 2003}), (std::vector<std::int32_t>{3, 3, 3}));
    EXPECT_EQ(frames_at({T + 2004}), (std::vector<std::int32_t>{4}));
}

// Near the wrap of the signed 32-bit timer the window still closes after 1002 ms.
TEST_F(FrameRateTest, FrameWindowClosesAcrossTheTimerWrap) {
    const struct {
        const char* label;
        std::int32_t start;
    } cases[] = {
        {"start just below INT32_MAX", INT32_MAX - 500},
        {"start + 1001 exactly INT32_MAX", INT32_MAX - 1001},
        {"start just below 0", -500},
    };
    for (const auto& c : cases) {
        bench_test::reset_frr();
        const auto at = [&](std::int64_t offset) {
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(c.start) + static_cast<std::uint32_t>(offset));
        };
        EXPECT_EQ(frames_at({c.start, at(1001)}), (std::vector<std::int32_t>{0, 0})) << c.label;
        EXPECT_EQ(frames_at({at(1002)}), (std::vector<std::int32_t>{3})) << c.label;
    }
}

TEST_F(FrameRateTest, TickWindowIsIndependentOfTheFrameWindow) {
    constexpr std::int32_t T = 7000;
    fake_now = T;
    FRR::CountFrame();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(FRR::CountTick(), 0);
    fake_now = T + 1002;
    EXPECT_EQ(FRR::CountTick(), 6);
    EXPECT_EQ(FRR::ticksPerSecond, 6);
    EXPECT_EQ(FRR::framesPerSecond, 0);
    EXPECT_EQ(FRR::frameCount, 1);
    EXPECT_EQ(FRR::TicksThisFrame(), 6);
}

TEST_F(FrameRateTest, TickSamplesRingAndAverage) {
    fake_now = 100;
    // Frame k (from 0) has k ticks: the ring holds 0..9, then frame 10 overwrites slot 0.
    for (int frame = 0; frame < 10; ++frame) {
        EXPECT_EQ(FRR::sampleIndex, frame);
        for (int t = 0; t < frame; ++t) FRR::CountTick();
        FRR::CountFrame();
        EXPECT_EQ(FRR::TicksThisFrame(), 0);
    }
    EXPECT_EQ(FRR::sampleIndex, 0);
    EXPECT_EQ(FRR::tickSamples, (std::array<std::int32_t, 10>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(FRR::AverageTicks(), 4);  // 45 / 10
    for (int t = 0; t < 11; ++t) FRR::CountTick();
    FRR::CountFrame();
    EXPECT_EQ(FRR::tickSamples[0], 11);
    EXPECT_EQ(FRR::sampleIndex, 1);

    // Averages always divide by ten.
    const struct {
        std::array<std::int32_t, 10> samples;
        std::int32_t average;
    } cases[] = {
        {{5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {{3, 3, 3, 3, 3, 2, 2, 2, 2, 2}, 2},
        {{10, 10, 10, 10, 10, 10, 10, 10, 10, 19}, 10},
    };
    for (const auto& c : cases) {
        FRR::tickSamples = c.samples;
        EXPECT_EQ(FRR::AverageTicks(), c.average);
    }
}

// A clock that gives these readings one after the other, and then the last one.
std::vector<std::int32_t> readings;
std::size_t reads = 0;
std::int32_t scripted_timer() {
    const std::int32_t value = readings[std::min(reads, readings.size() - 1)];
    ++reads;
    return value;
}

TEST_F(FrameRateTest, TimeStepInFiftyMillisecondUnits) {
    const struct {
        std::int32_t ms;
        std::int32_t step;
    } cases[] = {{45, 0}, {50, 1}, {75, 1}, {99, 1}, {100, 2}, {15000, 300}};
    for (const auto& c : cases) {
        fake_now = 1000000;
        FRR::ResetTimeStep();
        fake_now += c.ms;
        FRR::UpdateTimeStep();
        EXPECT_EQ(FRR::TimeStep(), c.step) << c.ms << " ms";
        EXPECT_NEAR(FRR::currentStep, c.ms / 50.0, 1e-9) << c.ms << " ms";
        EXPECT_DOUBLE_EQ(FRR::previousStep, FRR::currentStep);
    }
}

TEST_F(FrameRateTest, ImplausibleStepsYieldThePreviousStep) {
    fake_now = 1000000;
    FRR::ResetTimeStep();
    EXPECT_EQ(FRR::previousStep, 1.0);
    EXPECT_EQ(FRR::currentStep, 0.0);

    // A clock going back right after a reset: one unit.
    fake_now -= 5000;
    FRR::UpdateTimeStep();
    EXPECT_DOUBLE_EQ(FRR::currentStep, 1.0);

    fake_now += 150;  // 3 units
    FRR::UpdateTimeStep();
    EXPECT_DOUBLE_EQ(FRR::currentStep, 3.0);

    fake_now += 15050;  // 301 units: a pause, replaced by the step before it
    FRR::UpdateTimeStep();
    EXPECT_DOUBLE_EQ(FRR::currentStep, 3.0);

    fake_now -= 100;  // back again: the previous step
    FRR::UpdateTimeStep();
    EXPECT_DOUBLE_EQ(FRR::currentStep, 3.0);

    // The signed timer passing from INT32_MAX to INT32_MIN counts as going back.
    fake_now = INT32_MAX - 10;
    FRR::ResetTimeStep();
    fake_now = INT32_MIN + 40;
    FRR::UpdateTimeStep();
    EXPECT_DOUBLE_EQ(FRR::currentStep, 1.0);
}

TEST_F(FrameRateTest, UpdateRereadsUntilTheTimerHasAdvanced) {
    readings = {2000, 2000, 2000, 2000, 2010};
    reads = 0;
    FRR::timer = scripted_timer;
    FRR::ResetTimeStep();
    FRR::UpdateTimeStep();
    EXPECT_EQ(reads, 5u);
    EXPECT_NEAR(FRR::currentStep, 0.2, 1e-9);
}

TEST_F(FrameRateTest, WithoutResetALongUptimeGivesZeroUntilTheNextUpdate) {
    fake_now = 20000;  // 400 units since the timer's zero: above the largest step
    FRR::UpdateTimeStep();
    EXPECT_EQ(FRR::TimeStep(), 0);
    fake_now += 100;
    FRR::UpdateTimeStep();
    EXPECT_EQ(FRR::TimeStep(), 2);
}

TEST_F(FrameRateTest, SetRateDoesNotChangeTheUnit) {
    FRR::SetRate(60.0);
    EXPECT_EQ(FRR::GetRate(), 60.0);
    fake_now = 10000;
    FRR::ResetTimeStep();
    fake_now += 100;
    FRR::UpdateTimeStep();
    EXPECT_DOUBLE_EQ(FRR::currentStep, 2.0);
    EXPECT_EQ(FRR::msPerUnit, 50.0);
}

}  // namespace
