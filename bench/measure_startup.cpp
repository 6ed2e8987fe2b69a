#include "bench/measure_startup.h"
#include "bench/measure_scene.h"

#include "atlimage/atl_image.h"
#include "atlimage/atl_shapes.h"
#include "bench/allocator_tuning.h"
#include "bench/display.h"
#include "bench/benchmark_frame.h"
#include "bench/frame_loop.h"
#include "bench/measure_chart.h"
#include "bench/measure_configs.h"
#include "bench/measure_floor.h"
#include "bench/measure_process.h"
#include "bench/measure_reference.h"
#include "bench/measure_stats.h"
#include "bench/particles.h"
#include "atlimage/platform/png_writer.h"
#include "atlimage/platform/graphics.h"
#include "platform/random.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench::measure {

// One start-up of the benchmark, as the child process `--startup-self` runs it: the
// program's StartUp and its first frame, presented. Prints its phases on one line.
int startup_self() {
    const double before_main = ms_since_process_start();
    bench::DisplaySwitches switches;
    bench::StartUp(switches);
    const double started = ms_since_process_start();
    if (!gfx::display_is_open()) {
        std::fprintf(stderr, "atlasbench-measure: cannot open a window: %s (run it under xvfb-run -a)\n",
                     bench::LastOpenError().message().c_str());
        return 1;
    }
    benchmark_frame(switches);
    const double presented = ms_since_process_start();
    std::printf("%.3f %.3f %.3f %.3f %.3f\n", presented, before_main, started - before_main, presented - started,
                process_cpu_ms());
    return 0;
}

// The start-up floor, as the child process `--startup-floor` runs it.
int startup_floor_child() {
    std::string error;
    const double ms = startup_floor(bench::display_width_px, bench::display_height_px, error);
    if (ms < 0.0) {
        std::fprintf(stderr, "atlasbench-measure: start-up floor: %s\n", error.c_str());
        return 1;
    }
    std::printf("%.3f %.3f\n", ms, process_cpu_ms());
    return 0;
}


// Runs this program again with `argument` and reads the numbers of its one line of
// output; empty when it cannot be run or says nothing.
namespace {

std::vector<double> run_child(const char* argument) {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) return {};
    exe[n] = '\0';
    const std::string command = "'" + std::string(exe) + "' " + argument;
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) return {};
    std::vector<double> numbers;
    double value = 0.0;
    while (std::fscanf(child, "%lf", &value) == 1) numbers.push_back(value);
    if (pclose(child) != 0) return {};
    return numbers;
}

}  // namespace

// Start-up against its floor: new processes, in turns (ours, the floor's, ...), so that
// load falls on both alike; medians over the rounds. The gap is the median of each
// round's own difference, which a slow stretch of the machine moves far less than the
// difference of the two medians: both processes of a round see the same load.
StartupFigures measure_startup() {
    constexpr int rounds = 15;
    std::vector<double> ours, floors, over, before_main, start_up, first_frame, cpu, floor_cpu;
    for (int round = 0; round < rounds; ++round) {
        const std::vector<double> self = run_child("--startup-self");
        const std::vector<double> floor = run_child("--startup-floor");
        if (self.size() != 5 || floor.size() != 2) continue;
        ours.push_back(self[0]);
        before_main.push_back(self[1]);
        start_up.push_back(self[2]);
        first_frame.push_back(self[3]);
        cpu.push_back(self[4]);
        floors.push_back(floor[0]);
        over.push_back(self[0] - floor[0]);
        floor_cpu.push_back(floor[1]);
    }
    StartupFigures figures;
    if (ours.empty()) {
        std::fprintf(stderr, "atlasbench-measure: the start-up rounds did not run; start-up is measured once\n");
        return figures;
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
    };
    figures.ms = median(ours);
    figures.floor_ms = median(floors);
    figures.over_floor_ms = median(over);
    figures.cpu_ms = median(cpu);
    figures.floor_cpu_ms = median(floor_cpu);
    figures.before_main_ms = median(before_main);
    figures.start_up_ms = median(start_up);
    figures.first_frame_ms = median(first_frame);
    figures.rounds = static_cast<int>(ours.size());
    return figures;
}

}  // namespace bench::measure
