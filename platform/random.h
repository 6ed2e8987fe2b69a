// The one random source of the program. It is never seeded by the program, so every
// run draws the same sequence; tests may reseed it to make a run repeatable.
#pragma once

#include <cstdint>

namespace gfx {

// A uniform value from `low` up to but not including `high`.
double rnd(double low, double high);
// A uniform integer from `low` to `high`, both included (the bounds may come in either order).
int rand_int(int low, int high);
// Restarts the sequence from `seed`.
void seed_random(std::uint32_t seed);

}  // namespace gfx
