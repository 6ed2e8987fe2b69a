#include "platform/random.h"

#include <random>
#include <utility>

namespace gfx {
namespace {

std::mt19937& engine() {
    static std::mt19937 generator;  // default seed: the same sequence on every run
    return generator;
}

// 53 random bits as a double in [0, 1). Written out rather than taken from
// std::uniform_real_distribution, whose rounding may return its upper bound.
double unit() {
    const std::uint64_t high = engine()() >> 5;  // 27 bits
    const std::uint64_t low = engine()() >> 6;   // 26 bits
    return static_cast<double>((high << 26) | low) * 0x1.0p-53;
}

}  // namespace

double rnd(double low, double high) {
    const double value = low + (high - low) * unit();
    return value < high || high <= low ? value : low;  // rounding must not reach `high`
}

int rand_int(int low, int high) {
    if (low > high) std::swap(low, high);
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1;
    return static_cast<int>(low + static_cast<std::int64_t>(unit() * static_cast<double>(span)));
}

void seed_random(std::uint32_t seed) { engine().seed(seed); }

}  // namespace gfx
