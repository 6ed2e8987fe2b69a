// atlasbench-measure: runs the benchmark frame headless and prints frame times.
//
//   atlasbench-measure [--seconds S | --frames N] [--only BACKEND[:PATH]] [--chart FILE.svg]
//   atlasbench-measure --sweep FILE.svg [--seconds S]
//   atlasbench-measure --screenshot FILE
//   atlasbench-measure --help
//
// Meant to run under Xvfb (xvfb-run -a). Vertical-blank wait stays off. help_text below
// says what every line and field means; it is what --help prints.
//
// This file parses the command line, runs the measurement and prints its lines. The
// pieces it runs live beside it:
//   measure_configs.h    the configurations, their names and ratios, --only matching
//   measure_stats.h      a configuration's figures and the timed slice
//   measure_reference.h  the reference frame (the atlas path's quads drawn bare)
//   measure_chart.h      the SVG bar chart
//   measure_process.h    time since process start, the progress line
//   measure_scene.h      the frame, particles, floors and printed lines the jobs share
//   measure_startup.h    start-up against its floor, in child processes
//   measure_sweep.h      the sweep of sprite counts
//   measure_help.h       the --help text
//
// ON INTERLEAVING
// The machine may be shared, so every configuration of one back-end runs in slices
// taken in turn (atlas, atlas_quads, ..., atlas, atlas_quads, ...): a change of
// background load falls on all of them alike and leaves their ratios alone. A line is
// printed as soon as the configurations it needs are measured: a back-end's lines after
// its slices, each stress pair after its own.
#include "atlimage/atl_image.h"
#include "atlimage/atl_shapes.h"
#include "bench/allocator_tuning.h"
#include "bench/display.h"
#include "bench/benchmark_frame.h"
#include "bench/frame_loop.h"
#include "bench/measure_chart.h"
#include "bench/measure_configs.h"
#include "bench/measure_help.h"
#include "bench/measure_scene.h"
#include "bench/measure_startup.h"
#include "bench/measure_sweep.h"
#include "bench/measure_floor.h"
#include "bench/measure_process.h"
#include "bench/measure_reference.h"
#include "bench/measure_stats.h"
#include "bench/particles.h"
#include "atlimage/platform/graphics.h"
#include "atlimage/platform/png_writer.h"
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

namespace {

using bench::TPart;
using namespace bench::measure;

constexpr int warm_up_frames = 520;
constexpr int slices = 10;      // per configuration and back-end
constexpr int slice_settle = 3;
constexpr int screenshot_frame = 600;

// Poses the live particles for one slice (Config::pose) and gives each back its own
// turn, spin and position afterwards, so that the configurations measured after it see
// the scene as it moves. A particle emitted during a frame is posed from the next frame
// on: one particle in 500 draws turned in each frame.
class Posing {
public:
    explicit Posing(Pose pose) : pose_(pose) {}
    Posing(const Posing&) = delete;
    Posing& operator=(const Posing&) = delete;
    ~Posing() {
        for (TPart& p : TPart::particles) {
            const auto it = kept_.find(&p);
            if (it == kept_.end()) continue;
            p.rotation = it->second.rotation;
            p.spin = it->second.spin;
            p.x += it->second.moved_x;
            p.y += it->second.moved_y;
        }
    }

    void before_frame() {
        if (pose_ == Pose::as_they_move) return;
        bool half = false;
        for (TPart& p : TPart::particles) {
            Kept& kept = kept_.try_emplace(&p, Kept{p.rotation, p.spin, 0.0f, 0.0f}).first->second;
            p.rotation = 0.0f;
            p.spin = 0.0f;
            if (pose_ == Pose::upright) continue;
            // The frame moves each particle before it draws it: start it where that move
            // ends on a whole pixel (float rounding stays far inside what counts as whole),
            // or for every other one of a mixed pose, half a pixel on.
            const float shift = pose_ == Pose::upright_mixed && half ? 0.5f : 0.0f;
            half = !half;
            const float x = p.x + p.dx, y = p.y + p.dy;
            const float to_x = std::round(x) + shift, to_y = std::round(y) + shift;
            kept.moved_x += x - to_x;
            kept.moved_y += y - to_y;
            p.x = to_x - p.dx;
            p.y = to_y - p.dy;
        }
    }

private:
    struct Kept {
        float rotation, spin, moved_x, moved_y;
    };
    Pose pose_;
    std::unordered_map<const TPart*, Kept> kept_;
};

int take_screenshot(const std::string& path) {
    bench::DisplaySwitches switches;
    bench::StartUp(switches);
    bool written = false;
    bench::LoopOptions options;
    options.keyHit = no_keys;
    options.frameLimit = screenshot_frame;
    options.onFrame = [&](std::int64_t frame, const bench::StatusLines&) {
        if (frame != screenshot_frame) return;
        const int w = gfx::display_width();
        const int h = gfx::display_height();
        gfx::Pixmap shot{w, h, true, gfx::read_pixels(0, 0, w, h)};
        // The back buffer's alpha means nothing on screen; the picture is opaque.
        for (std::size_t i = 3; i < shot.rgba.size(); i += 4) shot.rgba[i] = 255;
        written = gfx::write_png_file(path, shot);
    };
    bench::RunFrameLoop(switches, options);
    if (!written) {
        std::fprintf(stderr, "could not read the back buffer or write %s\n", path.c_str());
        return 1;
    }
    std::printf("wrote %s after %d frames\n", path.c_str(), screenshot_frame);
    return 0;
}

// What the measurement's jobs share: the switches of the benchmark frame, the atlas, the
// options, the progress line and the bars of the chart.
struct Session {
    bench::DisplaySwitches switches;
    std::shared_ptr<atlas::TAtl> atlas;
    double seconds = 2.5;
    std::string only;
    Progress progress;
    std::vector<Bar> bars;
    bool available[2] = {true, true};

    void frame() { benchmark_frame(switches); }
    bool wanted(const char* backend, const char* path) const { return selected(only, backend, path); }
    // Selects back-end `directX` in a window, as the D key does; false (and a note)
    // when that back-end cannot be had here.
    bool use_backend(std::int32_t directX) {
        if (switches.directX != directX) {
            switches.directX = directX;
            bench::SelectDriver(switches.directX, switches.fullScreen);
        }
        if (running_requested_backend(directX)) return true;
        progress.clear();
        if (available[directX]) std::printf("backend=%s unavailable\n", backend_label(directX));
        std::fflush(stdout);
        available[directX] = false;
        return false;
    }
};

// One slice of configuration `config`, added to `result`.
void config_slice(Session& s, const Config& config, const std::vector<ReferenceQuad>& quads, Floor* floor,
                  Result& result) {
    TPart::singleSurface = config.single_surface;
    gfx::set_geometry(config.geometry);
    switch (config.drawer) {
    case Drawer::reference_frame:
        add_slice(result, s.seconds / slices, slice_settle, [&] { reference_frame(*s.atlas->image, quads, s.switches); });
        result.particles = static_cast<std::int32_t>(quads.size());
        break;
    case Drawer::benchmark_frame: {
        Posing posing(config.pose);
        use_nearest_for_exact_draws(config.nearest_for_exact_draws);
        add_slice(result, s.seconds / slices, slice_settle, [&] {
            posing.before_frame();
            s.frame();
        });
        use_nearest_for_exact_draws(true);
        break;
    }
    case Drawer::floor:
        floor_slice(result, *floor, quads.size(), s.seconds / slices, slice_settle);
        break;
    }
}

// The configurations of back-end `directX` in interleaved slices, then their lines and
// ratios; false when its floor cannot be opened.
bool measure_configs(Session& s, std::int32_t directX, gfx::Geometry default_geometry) {
    const char* label = backend_label(directX);
    bool want[config_count] = {};
    bool any = false;
    for (int c = 0; c < config_count; ++c) {
        want[c] = runs_on(configs[c], directX) && s.wanted(label, configs[c].name);
        any = any || want[c];
    }
    if (!any || !s.use_backend(directX)) return true;
    s.frame();  // on this back-end, so that the floor shows the status lines this back-end's frames show
    const std::vector<ReferenceQuad> quads = snapshot_quads(*s.atlas);
    std::unique_ptr<Floor> floor;
    if (want[config_index(floor_name(directX))]) {
        floor = open_floor(directX, floor_scene(quads, s.atlas->image->picture(), last_status_text()));
        if (!floor) return false;
    }
    Result results[config_count];
    for (int slice = 0; slice < slices; ++slice)
        for (int c = 0; c < config_count; ++c) {
            if (!want[c]) continue;
            s.progress.show(std::string("measuring ") + label + ": slice " + std::to_string(slice + 1) + "/" +
                            std::to_string(slices) + ", " + configs[c].name);
            config_slice(s, configs[c], quads, floor.get(), results[c]);
        }
    gfx::set_geometry(default_geometry);
    TPart::singleSurface = 1;
    for (int c = 0; c < config_count; ++c)
        if (results[c].frames > 0) print_line(s.progress, label, configs[c].name, results[c], false, s.bars);
    for (const Ratio& r : ratios) {
        const Result& a = results[config_index(r.x)];
        const Result& b = results[config_index(r.y)];
        if (a.frames == 0 || b.frames == 0) continue;
        const std::string what = std::string(r.x) + "/" + r.y;
        if (r.fps)
            print_ratio(s.progress, label, what.c_str(), "fps_ratio", a.fps() / b.fps());
        else
            print_ratio(s.progress, label, what.c_str(), "ms_ratio", a.ms_per_frame() / b.ms_per_frame(),
                        a.cpu_ms_per_frame() / b.cpu_ms_per_frame());
    }
    return true;
}

// Stress on back-end `directX`: the steady particles are replaced by 50,000 long-lived
// small ones spread over the display; the benchmark frame still emits its one particle
// per frame. With and without tight geometry, and the floor, in interleaved slices;
// false when the floor cannot be opened.
bool measure_stress(Session& s, std::int32_t directX, gfx::Geometry default_geometry) {
    constexpr int stress_count = static_cast<int>(std::size(stress_configs));
    const char* label = backend_label(directX);
    bool want[stress_count] = {};
    bool any = false;
    int floor_way = -1;
    for (int way = 0; way < stress_count; ++way) {
        want[way] = runs_on(stress_configs[way], directX) && s.wanted(label, stress_configs[way].name);
        any = any || want[way];
        if (want[way] && stress_configs[way].floor) floor_way = way;
    }
    if (!any || !s.use_backend(directX)) return true;
    s.progress.show(std::string("measuring ") + label + ": stress set-up");
    make_stress_particles(stress_particles);
    s.frame();
    std::unique_ptr<Floor> floor;
    if (floor_way >= 0) {
        floor = open_floor(directX, floor_scene(snapshot_quads(*s.atlas), s.atlas->image->picture(), last_status_text()));
        if (!floor) return false;
    }
    TPart::singleSurface = 1;
    Result results[stress_count];
    for (int slice = 0; slice < slices; ++slice)
        for (int way = 0; way < stress_count; ++way) {
            if (!want[way]) continue;
            s.progress.show(std::string("measuring ") + label + ": slice " + std::to_string(slice + 1) + "/" +
                            std::to_string(slices) + ", " + stress_configs[way].name);
            if (stress_configs[way].floor) {
                floor_slice(results[way], *floor, stress_particles, s.seconds / slices, 1);
                continue;
            }
            gfx::set_geometry(stress_configs[way].full_quads ? gfx::Geometry::full_quads : default_geometry);
            add_slice(results[way], s.seconds / slices, 1, [&] { s.frame(); });
        }
    gfx::set_geometry(default_geometry);
    for (int way = 0; way < stress_count; ++way)
        if (want[way]) print_line(s.progress, label, stress_configs[way].name, results[way], true, s.bars);
    if (want[0] && want[1]) {
        const std::string what = std::string(stress_configs[0].name) + "/" + stress_configs[1].name;
        print_ratio(s.progress, label, what.c_str(), "ms_ratio", results[0].ms_per_frame() / results[1].ms_per_frame(),
                    results[0].cpu_ms_per_frame() / results[1].cpu_ms_per_frame());
    }
    if (want[0] && floor_way >= 0) {
        const std::string what = std::string(stress_configs[0].name) + "/" + stress_configs[floor_way].name;
        const Result& floor_result = results[floor_way];
        print_ratio(s.progress, label, what.c_str(), "rate_ratio",
                    sprites_per_second(results[0]) / sprites_per_second(floor_result),
                    floor_result.cpu_ms_per_frame() / results[0].cpu_ms_per_frame() *
                        static_cast<double>(results[0].particles) / static_cast<double>(floor_result.particles));
    }
    return true;
}

// The start-up lines: against the floor when it was measured, else this process's own.
void print_startup(const StartupFigures& startup, const atlas::TAtl& atlas) {
    if (!startup.empty()) {
        std::printf("startup_ms=%.1f startup_floor_ms=%.1f startup_over_floor_ms=%.1f shapes_ms=%.2f\n",
                    startup.ms, startup.floor_ms, startup.over_floor_ms, shapes_ms(atlas));
        std::printf("startup_phases before_main_ms=%.1f start_up_ms=%.1f first_frame_ms=%.1f cpu_ms=%.1f "
                    "floor_cpu_ms=%.1f rounds=%d\n",
                    startup.before_main_ms, startup.start_up_ms, startup.first_frame_ms, startup.cpu_ms,
                    startup.floor_cpu_ms, startup.rounds);
    } else {
        std::printf("startup_ms=%.1f shapes_ms=%.2f\n", ms_since_process_start(), shapes_ms(atlas));
    }
    std::fflush(stdout);
}

int run_measurement(double seconds, const std::string& only, const std::string& chart) {
    Session s;
    s.seconds = seconds;
    s.only = only;
    StartupFigures startup;
    if (only.empty() && counted_frames == 0) {
        s.progress.show("measuring start-up");
        startup = measure_startup();
    }
    s.progress.show("starting up");
    bench::StartUp(s.switches);
    if (!gfx::display_is_open()) {
        s.progress.clear();
        std::fprintf(stderr, "atlasbench-measure: cannot open a window: %s (run it under xvfb-run -a)\n",
                     bench::LastOpenError().message().c_str());
        return 1;
    }
    s.atlas = TPart::atlasImages[0] ? TPart::atlasImages[0]->atlas : nullptr;
    if (!s.atlas || !s.atlas->image) {
        s.progress.clear();
        std::fprintf(stderr, "atlasbench-measure: the embedded atlas did not load\n");
        return 1;
    }
    s.frame();
    s.progress.clear();
    print_startup(startup, *s.atlas);

    // Warm-up to the steady state: 500 live particles from frame 500 on (on the one
    // back-end that --only names, so that a profile shows that back-end alone).
    s.progress.show("warming up");
    if (only.starts_with(backend_label(1))) s.use_backend(1);
    TPart::singleSurface = 1;
    for (int i = 0; i < warm_up_frames; ++i) s.frame();

    const gfx::Geometry default_geometry = gfx::get_geometry();
    for (const std::int32_t directX : {0, 1})
        if (!measure_configs(s, directX, default_geometry)) return 1;
    for (const std::int32_t directX : {0, 1})
        if (!measure_stress(s, directX, default_geometry)) return 1;
    remove_all_particles();
    s.progress.clear();
    if (!chart.empty() && !write_chart(chart, s.bars)) {
        std::fprintf(stderr, "atlasbench-measure: could not write the chart to %s\n", chart.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ms_since_process_start();  // the fallback clock starts here
    bench::TuneAllocator();
    double seconds = 2.5;
    bool seconds_per_point_given = false;
    std::string screenshot;
    std::string only;
    std::string chart;
    std::string sweep;
    if (argc == 2 && std::strcmp(argv[1], "--startup-self") == 0) return startup_self();
    if (argc == 2 && std::strcmp(argv[1], "--startup-floor") == 0) return startup_floor_child();
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(help_text, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--seconds") == 0 && has_value) {
            seconds_per_point_given = true;
            char* end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(seconds > 0.0) || seconds > 3600.0) {
                std::fprintf(stderr, "atlasbench-measure: --seconds wants a number of seconds above 0, got '%s'\n",
                             argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--frames") == 0 && has_value) {
            char* end = nullptr;
            counted_frames = std::strtoll(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || counted_frames <= 0 || counted_frames > 1000000) {
                std::fprintf(stderr, "atlasbench-measure: --frames wants a whole number of frames from 1 to 1000000, "
                                     "got '%s'\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--only") == 0 && has_value) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && has_value) {
            screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--chart") == 0 && has_value) {
            chart = argv[++i];
        } else if (std::strcmp(argv[i], "--sweep") == 0 && has_value) {
            sweep = argv[++i];
        } else if (std::strcmp(argv[i], "--gl-context") == 0 && has_value) {
            const std::string kind = argv[++i];
            if (kind != "2.1" && kind != "3.3core" && kind != "es3.0") {
                std::fprintf(stderr, "atlasbench-measure: --gl-context wants 2.1, 3.3core or es3.0, got '%s'\n",
                             kind.c_str());
                return 2;
            }
            setenv("ATLAS_GL_CONTEXT", kind.c_str(), 1);  // our window, the floor's and the start-up children's
        } else {
            std::fprintf(stderr, "atlasbench-measure: unknown option or missing value: '%s' (--help lists them)\n",
                         argv[i]);
            return 2;
        }
    }
    if (!only.empty() && !names_known_configuration(only)) {
        std::fprintf(stderr, "atlasbench-measure: --only '%s' names no back-end or configuration (--help lists them)\n",
                     only.c_str());
        return 2;
    }
    if (!sweep.empty()) return run_sweep(sweep, seconds_per_point_given ? seconds : 0.6);
    return screenshot.empty() ? run_measurement(seconds, only, chart) : take_screenshot(screenshot);
}
