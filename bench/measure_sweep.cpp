#include "bench/measure_sweep.h"

#include "atlimage/atl_image.h"
#include "atlimage/platform/graphics.h"
#include "bench/display.h"
#include "bench/frame_loop.h"
#include "bench/measure_chart.h"
#include "bench/measure_configs.h"
#include "bench/measure_floor.h"
#include "bench/measure_process.h"
#include "bench/measure_reference.h"
#include "bench/measure_scene.h"
#include "bench/measure_stats.h"
#include "bench/particles.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace bench::measure {

using bench::TPart;

namespace {

constexpr int sweep_counts[] = {500, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000};
constexpr int sweep_rounds = 3;

// EQUAL WORK
// Every benchmark frame emits a particle of life 500 at scale 1 at the display's
// centre. Left alive, they would pile up through the slices (some 230 big sprites
// beside 500 small ones at 0.5 s a point), and the line for a count would measure a
// larger scene than its floor's. So the sweep removes each one after its frame: every
// frame draws the count of small particles and one emitted particle, and the floor
// draws the same sprites under the same status text (set_up_point).

// One benchmark frame, its emitted particle removed after it.
void frame_holding_count(bench::DisplaySwitches& switches) {
    benchmark_frame(switches);
    TPart::particles.back().Remove();
}

// The particles of a point, and its floor's scene: the sprites and status text of one
// benchmark frame at `count`.
void set_up_point(Floor& floor, const atlas::TAtl& atlas, bench::DisplaySwitches& switches, int count) {
    make_stress_particles(count);
    benchmark_frame(switches);
    floor.set_sprites(floor_scene(snapshot_quads(atlas), {}).sprites);
    floor.set_text(last_status_text().vertices);
    TPart::particles.back().Remove();
}

// The atlas path, the separate path and the floor at `count` in turns, a line each,
// each line's point added to `lines`.
void measure_point(const Progress& progress, Floor& floor, bench::DisplaySwitches& switches, const char* label,
                   int count, double seconds_per_point, SweepSeries (&lines)[3]) {
    const int drawn = count + 1;  // the emitted particle too, on all three
    const auto frame = [&] { frame_holding_count(switches); };
    Result results[3];
    const double slice = seconds_per_point / sweep_rounds;
    for (int round = 0; round < sweep_rounds; ++round) {
        TPart::singleSurface = 1;
        add_slice(results[0], slice, 1, frame, drawn);
        TPart::singleSurface = 0;
        add_slice(results[1], slice, 1, frame, drawn);
        floor_slice(results[2], floor, static_cast<std::size_t>(drawn), slice, 1);
    }
    progress.clear();
    const char* paths[3] = {"atlas", "separate", floor_name(switches.directX)};
    for (int k = 0; k < 3; ++k) {
        const Result& r = results[k];
        const double cpu_rate = r.cpu_ms_per_frame() > 0.0 ? r.particles * 1000.0 / r.cpu_ms_per_frame() : 0.0;
        std::printf("sweep backend=%s path=%s sprites=%d ms_per_frame=%.2f cpu_ms=%.2f sprites_per_s=%.0f "
                    "sprites_per_cpu_s=%.0f",
                    label, paths[k], r.particles, r.ms_per_frame(), r.cpu_ms_per_frame(), sprites_per_second(r),
                    cpu_rate);
        print_gl_context(label);
        std::printf("\n");
        lines[k].points.push_back({static_cast<double>(count), cpu_rate});
    }
    std::fflush(stdout);
}

}  // namespace

// Sprites per second against sprites per frame, on both back-ends: for each count of
// long-lived particles at scale 0.1, the atlas path, the separate path and the floor in
// turns; a line per point as it is measured, then the chart.
int run_sweep(const std::string& path, double seconds_per_point) {
    const Progress progress;
    progress.show("starting up");
    bench::DisplaySwitches switches;
    bench::StartUp(switches);
    const std::shared_ptr<atlas::TAtl> atlas = TPart::atlasImages[0] ? TPart::atlasImages[0]->atlas : nullptr;
    if (!gfx::display_is_open() || !atlas || !atlas->image) {
        progress.clear();
        std::fprintf(stderr, "atlasbench-measure: cannot open a window or load the atlas: %s\n",
                     bench::LastOpenError().message().c_str());
        return 1;
    }
    std::vector<SweepSeries> series;
    for (const std::int32_t directX : {0, 1}) {
        const char* label = backend_label(directX);
        if (switches.directX != directX) {
            switches.directX = directX;
            bench::SelectDriver(switches.directX, switches.fullScreen);
        }
        if (!running_requested_backend(directX)) {
            progress.clear();
            std::printf("backend=%s unavailable\n", label);
            continue;
        }
        benchmark_frame(switches);  // the status text, from which the floor makes its font
        std::unique_ptr<Floor> floor = open_floor(directX, floor_scene({}, atlas->image->picture(), last_status_text()));
        if (!floor) return 1;
        SweepSeries lines[3] = {{std::string(label) + " atlas", {}},
                                {std::string(label) + " separate", {}},
                                {std::string(label) + " " + floor_name(directX), {}}};
        for (const int count : sweep_counts) {
            progress.show(std::string("sweep ") + label + ": " + std::to_string(count) + " sprites");
            set_up_point(*floor, *atlas, switches, count);
            measure_point(progress, *floor, switches, label, count, seconds_per_point, lines);
        }
        for (SweepSeries& line : lines) series.push_back(std::move(line));
    }
    remove_all_particles();
    TPart::singleSurface = 1;
    progress.clear();
    if (!write_text(path, sweep_svg(series))) {
        std::fprintf(stderr, "atlasbench-measure: could not write the sweep chart to %s\n", path.c_str());
        return 1;
    }
    return 0;
}

}  // namespace bench::measure
