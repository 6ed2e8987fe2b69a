#include "bench/frame_rate.h"

#include "platform/timer.h"

namespace bench {
namespace {

constexpr std::uint32_t window_ms = 1001;

// True when more than window_ms have passed from `start` to `now`; see the header for
// why the difference is taken in unsigned 32-bit arithmetic.
bool window_due(std::int32_t start, std::int32_t now) {
    return static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(start) > window_ms;
}

double clock_reading() { return static_cast<double>(FRR::timer()) / FRR::msPerUnit; }

// Counts one call in the window begun at `start` (0: none yet); when the window is due,
// its count becomes `per_second` and the next window begins.
void count_in_window(std::int32_t& count, std::int32_t& start, std::int32_t& per_second) {
    ++count;
    if (start == 0) start = FRR::timer();
    if (window_due(start, FRR::timer())) {
        per_second = count;
        count = 0;
        start = FRR::timer();
    }
}

}  // namespace

// Defined in declaration order: msPerUnit is computed from the two before it.
FRR::Timer FRR::timer = gfx::millisecs;
std::int32_t FRR::frameCount = 0;
std::int32_t FRR::frameWindowStart = 0;
std::int32_t FRR::framesPerSecond = 0;
std::int32_t FRR::tickCount = 0;
std::int32_t FRR::tickWindowStart = 0;
std::int32_t FRR::ticksPerSecond = 0;
std::int32_t FRR::ticksThisFrame = 0;
std::array<std::int32_t, 10> FRR::tickSamples{};
std::int32_t FRR::sampleIndex = 0;
double FRR::rate = 20.0;
const double FRR::msPerSecond = 1000.0;
const double FRR::msPerUnit = FRR::msPerSecond / FRR::rate;
double FRR::lastTime = 0.0;
double FRR::currentStep = 0.0;
double FRR::previousStep = 0.0;

std::int32_t FRR::TicksThisFrame() { return ticksThisFrame; }

std::int32_t FRR::AverageTicks() {
    std::int64_t sum = 0;
    for (const std::int32_t sample : tickSamples) sum += sample;
    return static_cast<std::int32_t>(sum / 10);
}

void FRR::SetRate(double value) { rate = value; }

double FRR::GetRate() { return rate; }

std::int32_t FRR::TimeStep() { return static_cast<std::int32_t>(currentStep); }

void FRR::UpdateTimeStep() {
    double t = 0.0;
    do {
        t = clock_reading();
        if (t < lastTime) lastTime = t - previousStep;  // the clock went back
        currentStep = t - lastTime;
    } while (!(currentStep > 0.0));
    lastTime = t;
    if (currentStep > maxStep) currentStep = previousStep;
    previousStep = currentStep;
}

void FRR::ResetTimeStep() {
    lastTime = clock_reading();
    currentStep = 0.0;
    previousStep = 1.0;
}

std::int32_t FRR::CountFrame() {
    count_in_window(frameCount, frameWindowStart, framesPerSecond);
    tickSamples[static_cast<std::size_t>(sampleIndex)] = ticksThisFrame;
    ++sampleIndex;
    if (sampleIndex > 9) sampleIndex = 0;
    ticksThisFrame = 0;
    return framesPerSecond;
}

std::int32_t FRR::CountTick() {
    count_in_window(tickCount, tickWindowStart, ticksPerSecond);
    ++ticksThisFrame;
    return ticksPerSecond;
}

}  // namespace bench
