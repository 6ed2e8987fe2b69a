// FRR: frame and tick rates, and a time-step clock. Static state only; never made.
//
// Three independent facilities:
//   - frames per second: CountFrame, once per frame, returns the frame count of the
//     last closed window of just over one second (0 until the first window closes);
//   - ticks per second: CountTick, in a window of its own, also tallying the ticks
//     between two frames into a ring of the last ten frames (TicksThisFrame,
//     AverageTicks);
//   - a time-step clock in units of 50 ms (ResetTimeStep, UpdateTimeStep, TimeStep)
//     that never yields a step of zero and replaces implausible steps by the previous
//     one; SetRate/GetRate store a rate that does not change the unit.
// The benchmark uses only CountFrame.
//
// TIMER AND WRAP-AROUND. All readings come from `timer` (gfx::millisecs unless a test
// installs a fake), a signed 32-bit millisecond count that wraps around. A window is
// due when the unsigned 32-bit difference (now - start) exceeds 1001, that is from
// 1002 ms on. The difference is exact across the wrap from INT32_MAX to INT32_MIN (and
// from -1 to 0) and cannot overflow, where "start + 1001 < now" would. A reading from
// before the start (a clock that went back) gives a huge difference and closes the
// window at once, so windows keep closing whatever the clock does. A start of 0 means
// "no window yet": a window that happens to begin at reading 0 is begun again at the
// next call, which costs at most that one window's accuracy.
#pragma once

#include <array>
#include <cstdint>

namespace bench {

class FRR {
public:
    FRR() = delete;

    using Timer = std::int32_t (*)();
    // Where every timer reading comes from.
    static Timer timer;

    static std::int32_t frameCount;        // CountFrame calls in the current frame window
    static std::int32_t frameWindowStart;  // reading at which it began; 0: none yet
    static std::int32_t framesPerSecond;   // frameCount of the last closed frame window
    static std::int32_t tickCount;         // as frameCount, for the tick window
    static std::int32_t tickWindowStart;
    static std::int32_t ticksPerSecond;
    static std::int32_t ticksThisFrame;    // CountTick calls since the last CountFrame
    static std::array<std::int32_t, 10> tickSamples;  // ticksThisFrame at the last ten frames
    static std::int32_t sampleIndex;       // slot the next CountFrame writes, 0 to 9
    static double rate;                    // clock units per second (SetRate/GetRate)
    static const double msPerSecond;       // 1000
    static const double msPerUnit;         // msPerSecond / initial rate = 50, fixed
    static double lastTime;                // clock reading of the last update
    static double currentStep;             // last step, in clock units
    static double previousStep;            // stands in for implausible steps
    static constexpr double maxStep = 300.0;  // 15 s: the largest step accepted

    static std::int32_t TicksThisFrame();
    // Sum of the ten samples divided by 10 (truncating), also before ten frames.
    static std::int32_t AverageTicks();
    static void SetRate(double value);
    static double GetRate();
    // currentStep truncated toward zero.
    static std::int32_t TimeStep();
    // Measures the time since the last update in clock units into currentStep; spins
    // until the timer has advanced; a clock that went back or a step above maxStep
    // yields previousStep instead.
    static void UpdateTimeStep();
    // Restarts the clock now with a previous step of one unit.
    static void ResetTimeStep();
    // Counts a frame, closes the frame window when due, files the frame's tick tally;
    // returns framesPerSecond.
    static std::int32_t CountFrame();
    // Counts a tick, closes the tick window when due; returns ticksPerSecond.
    static std::int32_t CountTick();
};

}  // namespace bench
