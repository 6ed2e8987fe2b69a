// The sweep: sprites per second against sprites per frame, 500 to 200,000 particles at
// scale 0.1, on both back-ends.
#pragma once

#include <string>

namespace bench::measure {

// Prints a line per point and writes the chart to `path`; 0 on success.
int run_sweep(const std::string& path, double seconds_per_point);

}  // namespace bench::measure
