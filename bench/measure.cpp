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
#include "bench/benchmark_frame.h"
#include "bench/frame_loop.h"
#include "bench/measure_chart.h"
#include "bench/measure_configs.h"
#include "bench/measure_floor.h"
#include "bench/measure_process.h"
#include "bench/measure_reference.h"
#include "bench/measure_stats.h"
#include "bench/particles.h"
#include "atlimage/platform/graphics.h"
#include "atlimage/platform/png_writer.h"
#include "platform/batching_backend.h"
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
constexpr int stress_particles = 50000;
constexpr float stress_scale = 0.1f;
constexpr int screenshot_frame = 600;

constexpr const char* help_text = R"(usage: atlasbench-measure [--seconds S | --frames N] [--only BACKEND[:PATH]] [--chart FILE.svg]
       atlasbench-measure --sweep FILE.svg [--seconds S]
       atlasbench-measure --screenshot FILE
       atlasbench-measure --help

Runs the real benchmark frame headless (run it under xvfb-run -a), vertical-blank wait
off, after a warm-up to the steady state of 500 live particles, on both back-ends
(opengl, sdl_renderer), and prints one line per result as soon as it is measured.

Each configuration runs for S seconds (default 2.5) in ten slices, interleaved with the
other configurations of the same back-end; a frame time is the median over the slices.

Lines:
  startup_ms=T startup_floor_ms=F startup_over_floor_ms=D shapes_ms=U
  startup_phases before_main_ms=B start_up_ms=S first_frame_ms=P cpu_ms=C floor_cpu_ms=G
      rounds=N
      T: milliseconds from process start to the first presented benchmark frame
      (embedded files registered, window open, sprites and atlas loaded, tight shapes
      computed, first frame drawn), F: the same for a plain program that opens the same
      SDL window and OpenGL context, clears and presents; both the median of N new
      processes started in turns, D the median of each round's ours minus the floor's
      run just after it. B, S, P: T's phases (before main, the
      program's StartUp, the first frame with its texture uploads and text); C and G the
      CPU time (all threads) of ours and of the floor up to their present, medians,
      which load from other processes stretches far less than T and F. U: what
      computing the tight shapes of every sprite frame, atlas entry and the atlas image
      costs, measured again after start-up. With --only or --frames, only
      startup_ms=T shapes_ms=U, T this process's own.
  backend=B path=P fps=F ms_per_frame=M ms_min=A ms_max=Z cpu_ms=C draw_calls=D texture_binds=T
      triangles=N particles=K
      One configuration. P is one of
        atlas           particles drawn through the atlas images (one texture), with the
                        tight geometry of the measured rule (the default);
        atlas_quads     the same with tight geometry off: every sprite as its whole quad;
        atlas_polygons  the same with every sprite that has one as its tight polygon;
        separate        particles drawn through the seven separate images (tight
                        geometry on), one texture per sprite;
        separate_quads  the same with whole quads;
        reference       the atlas path's polygons sent straight through the drawing layer,
                        without particle or atlas-image code: the floor for `atlas`;
        floor_gl        (opengl only) the atlas path's particles as whole quads, drawn by a
                        plain OpenGL program of its own in its own window: one vertex
                        array, one draw call, the same texture, blending and filtering,
                        then the frame's status lines in a second call from the font's
                        texture, sampled nearest;
        floor_sdl       (sdl_renderer only) the same through one SDL_RenderGeometry call;
        upright         `atlas` with every particle unturned;
        upright_whole   `upright` with every particle on whole pixels: every draw is
                        exact and samples the nearest texel;
        upright_whole_linear  the same with exact draws sampled linearly.
      F frames per second and M milliseconds per frame (median over the slices), A and Z
      the fastest and slowest slice, C the process's CPU time per frame (all threads, the
      rasteriser's too; median over the slices: load from other processes stretches it
      far less than wall time); D, T, N draw calls, texture binds and triangles of
      one steady frame (-1 where a back-end cannot count); K live particles.
  backend=B path=stress|stress_quads|stress_floor_gl|stress_floor_sdl ... scale=0.1
      sprites_per_s=R
      50,000 long-lived particles at scale 0.1 on the atlas path, so that the cost per
      sprite rather than rasterisation is measured, with and without tight geometry, and
      the same particles drawn by the back-end's floor (interleaved); R particles drawn
      per second.
  backend=B ratio=X/Y fps_ratio=Q | ms_ratio=Q
      Q = X's frame rate over Y's (fps_ratio) or X's frame time over Y's (ms_ratio), for
      atlas/separate, atlas/atlas_quads, separate/separate_quads,
      atlas_polygons/atlas, atlas/reference, atlas_quads/floor_gl, atlas/floor_gl,
      atlas_quads/floor_sdl, atlas/floor_sdl, upright/atlas,
      upright_whole/upright_whole_linear and stress/stress_quads. An ms_ratio below 1
      means X is faster; cpu_ratio is the same ratio of CPU time per frame.
  backend=B ratio=stress/stress_floor_gl|stress_floor_sdl rate_ratio=Q cpu_ratio=P
      Q = the stress line's sprites per second over the floor's; P the same ratio of
      sprites per second of CPU time. Above 1 means ours draws more.
  backend=B unavailable
      That back-end cannot be opened here; its lines are left out.

Options:
  --seconds S        measuring time per configuration (default 2.5)
  --frames N         instead measure exactly N frames per slice, with callgrind's
                     instrumentation on for them alone: with --only and
                     valgrind --tool=callgrind --instr-atstart=no, a repeatable count of
                     one configuration's instructions (LP_NUM_THREADS=0 keeps llvmpipe's
                     rasterising on the main thread)
  --only B[:P]       warm up, then measure one back-end, or one configuration of it (P as
                     above, or stress / stress_quads), for profiling
  --chart FILE.svg   also draw every configuration's frame time (median, with the fastest
                     and slowest slice) as a bar chart
  --sweep FILE.svg   instead sweep 500 to 200,000 particles at scale 0.1 on both
                     back-ends: the atlas path, the separate path and the floor, in
                     turns, S seconds each per count (default 0.6); prints
                       sweep backend=B path=P sprites=K ms_per_frame=M cpu_ms=C
                             sprites_per_s=R sprites_per_cpu_s=Q
                     per point (Q: sprites per second of the process's CPU time, all
                     threads, which load from other processes hardly moves) and draws Q
                     against K as a line chart
  --screenshot FILE  instead run 600 benchmark frames and write the last one as a PNG
  --help             this text

Progress goes to standard error while it runs, when that is a terminal.
)";

bool no_keys(int) { return false; }

// True when the back-end that runs is the one `directX` asks for (no fallback).
bool running_requested_backend(std::int32_t directX) {
    const gfx::Backend* backend = gfx::current_backend();
    if (backend == nullptr || !gfx::display_is_open()) return false;
    return backend->kind() == (directX == 1 ? gfx::BackendKind::sdl_renderer : gfx::BackendKind::opengl);
}

// The status lines of the last benchmark frame, for the floors to show the same.
bench::StatusLines last_status_lines;

void benchmark_frame(bench::DisplaySwitches& switches) {
    if (bench::DrawBenchmarkFrame(switches, no_keys, last_status_lines)) bench::PresentFrame(switches);
}

// The status block of the last benchmark frame, as the floors draw it: DrawLines leaves
// the drawing state as it found it, so the alpha now is the one the text was drawn in.
FloorText last_status_text() { return floor_status_text(last_status_lines, gfx::get_alpha()); }

void remove_all_particles() {
    while (!TPart::particles.empty()) TPart::particles.front().Remove();
}

// Replaces every particle by `count` long-lived ones at scale 0.1, spread over the
// display at random, turned at random, moving and spinning as the benchmark's do.
void make_stress_particles(int count) {
    remove_all_particles();
    const auto w = static_cast<double>(gfx::display_width());
    const auto h = static_cast<double>(gfx::display_height());
    for (int i = 0; i < count; ++i) {
        const auto x = static_cast<float>(gfx::rnd(0.0, w));
        const auto y = static_cast<float>(gfx::rnd(0.0, h));
        const auto angle = static_cast<float>(gfx::rnd(0.0, 360.0));
        const auto spin = static_cast<float>(gfx::rnd(-1.0, 1.0));
        TPart::Create(1000000, x, y, angle, 0.6f, spin).scale = stress_scale;
    }
}

double sprites_per_second(const Result& r) { return r.seconds > 0.0 ? static_cast<double>(r.sprites) / r.seconds : 0.0; }

void print_line(const Progress& progress, const char* backend, const char* path, const Result& r, bool with_rate,
                std::vector<Bar>& bars) {
    progress.clear();
    std::printf("backend=%s path=%s fps=%.0f ms_per_frame=%.2f ms_min=%.2f ms_max=%.2f cpu_ms=%.2f draw_calls=%lld "
                "texture_binds=%lld triangles=%lld particles=%d",
                backend, path, r.fps(), r.ms_per_frame(), r.ms_min(), r.ms_max(), r.cpu_ms_per_frame(),
                static_cast<long long>(r.stats.draw_calls), static_cast<long long>(r.stats.texture_binds),
                static_cast<long long>(r.stats.triangles), r.particles);
    if (with_rate)
        std::printf(" scale=%.1f sprites_per_s=%.0f", static_cast<double>(stress_scale), sprites_per_second(r));
    std::printf("\n");
    std::fflush(stdout);
    bars.push_back({std::string(backend) + " " + path, r.ms_per_frame(), r.ms_min(), r.ms_max()});
}

// A ratio line; `cpu_ratio` (the same ratio of CPU time per frame) is printed when positive.
void print_ratio(const Progress& progress, const char* backend, const char* what, const char* kind, double ratio,
                 double cpu_ratio = 0.0) {
    progress.clear();
    std::printf("backend=%s ratio=%s %s=%.3f", backend, what, kind, ratio);
    if (cpu_ratio > 0.0) std::printf(" cpu_ratio=%.3f", cpu_ratio);
    std::printf("\n");
    std::fflush(stdout);
}

// Milliseconds that computing every tight shape the benchmark holds takes: the frames
// of the seven sprites, the atlas image's one frame and every atlas entry.
double shapes_ms(const atlas::TAtl& atlas) {
    const auto start = Clock::now();
    for (const auto& image : TPart::images) {
        if (!image) continue;
        const bool filtered = (image->flags() & gfx::image_filtered) != 0;
        for (int i = 0; i < image->frame_count(); ++i) {
            const gfx::TImage::Cell cell = image->cell(i);
            gfx::compute_frame_shape(image->picture(), cell.x, cell.y, image->width(), image->height(), filtered);
        }
    }
    const gfx::Pixmap& picture = atlas.image->picture();
    gfx::compute_frame_shape(picture, 0, 0, picture.width, picture.height,
                             (atlas.image->flags() & gfx::image_filtered) != 0);
    atlas::entry_shapes(atlas, atlas.shapes.size());
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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
        for (TPart& p : TPart::particles) {
            Kept& kept = kept_.try_emplace(&p, Kept{p.rotation, p.spin, 0.0f, 0.0f}).first->second;
            p.rotation = 0.0f;
            p.spin = 0.0f;
            if (pose_ != Pose::upright_whole) continue;
            // The frame moves each particle before it draws it: start it where that move
            // ends on a whole pixel (float rounding stays far inside what counts as whole).
            const float x = p.x + p.dx, y = p.y + p.dy;
            kept.moved_x += x - std::round(x);
            kept.moved_y += y - std::round(y);
            p.x = std::round(x) - p.dx;
            p.y = std::round(y) - p.dy;
        }
    }

private:
    struct Kept {
        float rotation, spin, moved_x, moved_y;
    };
    Pose pose_;
    std::unordered_map<const TPart*, Kept> kept_;
};

// Exact draws sampling the nearest texel (the default) or linearly, on the back-end
// that draws now.
void use_nearest_for_exact_draws(bool on) {
    if (auto* batching = dynamic_cast<gfx::BatchingBackend*>(gfx::current_backend()))
        batching->set_nearest_for_exact_draws(on);
}

const char* floor_name(std::int32_t directX) { return directX == 1 ? "floor_sdl" : "floor_gl"; }

// The floor beside back-end `directX`, hidden, at the display's size; null, and a line
// on standard error, when it cannot be opened.
std::unique_ptr<Floor> open_floor(std::int32_t directX, const FloorScene& scene) {
    std::string error;
    const int w = gfx::display_width();
    const int h = gfx::display_height();
    auto floor = directX == 1 ? open_sdl_floor(scene, w, h, error) : open_gl_floor(scene, w, h, error);
    if (!floor) std::fprintf(stderr, "atlasbench-measure: %s: %s\n", floor_name(directX), error.c_str());
    return floor;
}

// One slice of a floor, its window shown over the drawing layer's for the time.
void floor_slice(Result& result, Floor& floor, std::size_t sprites, double seconds, int settle) {
    floor.show();
    add_slice(result, seconds, settle, [&] { floor.frame(); }, static_cast<std::int32_t>(sprites));
    floor.hide();
    result.stats = floor.stats();
}

// ---- start-up ----------------------------------------------------------------------------

// One start-up of the benchmark, as the child process `--startup-self` runs it: the
// program's StartUp and its first frame, presented. Prints its phases on one line.
int startup_self() {
    const double before_main = ms_since_process_start();
    bench::DisplaySwitches switches;
    bench::StartUp(switches);
    const double started = ms_since_process_start();
    if (!gfx::display_is_open()) {
        std::fprintf(stderr, "atlasbench-measure: cannot open a window: %s (run it under xvfb-run -a)\n",
                     gfx::display_error().c_str());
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

struct StartupFigures {
    double ms = 0.0, floor_ms = 0.0;
    double cpu_ms = 0.0, floor_cpu_ms = 0.0;  // the processes' CPU time up to the present
    double before_main_ms = 0.0, start_up_ms = 0.0, first_frame_ms = 0.0;
    double over_floor_ms = 0.0;  // the median of the rounds' own differences
    int rounds = 0;
    bool empty() const { return rounds == 0; }
};

// Runs this program again with `argument` and reads the numbers of its one line of
// output; empty when it cannot be run or says nothing.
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

// ---- sweep -------------------------------------------------------------------------------

constexpr int sweep_counts[] = {500, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000};
constexpr int sweep_rounds = 3;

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
                     gfx::display_error().c_str());
        return 1;
    }
    const auto frame = [&] { benchmark_frame(switches); };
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
        std::unique_ptr<Floor> floor = open_floor(directX, floor_scene({}, atlas->image->picture(), last_status_text()));
        if (!floor) return 1;
        SweepSeries lines[3] = {{std::string(label) + " atlas", {}},
                                {std::string(label) + " separate", {}},
                                {std::string(label) + (directX == 1 ? " floor_sdl" : " floor_gl"), {}}};
        const char* paths[3] = {"atlas", "separate", floor_name(directX)};
        for (const int count : sweep_counts) {
            progress.show(std::string("sweep ") + label + ": " + std::to_string(count) + " sprites");
            make_stress_particles(count);
            floor->set_sprites(floor_scene(snapshot_quads(*atlas), {}).sprites);
            Result results[3];
            const double slice = seconds_per_point / sweep_rounds;
            for (int round = 0; round < sweep_rounds; ++round) {
                TPart::singleSurface = 1;
                add_slice(results[0], slice, 1, frame);
                TPart::singleSurface = 0;
                add_slice(results[1], slice, 1, frame);
                floor_slice(results[2], *floor, static_cast<std::size_t>(count), slice, 1);
            }
            progress.clear();
            for (int k = 0; k < 3; ++k) {
                const Result& r = results[k];
                const double cpu_rate = r.cpu_ms_per_frame() > 0.0 ? r.particles * 1000.0 / r.cpu_ms_per_frame() : 0.0;
                std::printf("sweep backend=%s path=%s sprites=%d ms_per_frame=%.2f cpu_ms=%.2f sprites_per_s=%.0f "
                            "sprites_per_cpu_s=%.0f\n",
                            label, paths[k], r.particles, r.ms_per_frame(), r.cpu_ms_per_frame(),
                            sprites_per_second(r), cpu_rate);
                lines[k].points.push_back({static_cast<double>(count), cpu_rate});
            }
            std::fflush(stdout);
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

int run_measurement(double seconds, const std::string& only, const std::string& chart) {
    const auto wanted = [&](const char* backend, const char* path) { return selected(only, backend, path); };
    const Progress progress;
    std::vector<Bar> bars;
    StartupFigures startup;
    if (only.empty() && counted_frames == 0) {
        progress.show("measuring start-up");
        startup = measure_startup();
    }
    progress.show("starting up");
    bench::DisplaySwitches switches;
    bench::StartUp(switches);
    if (!gfx::display_is_open()) {
        progress.clear();
        std::fprintf(stderr, "atlasbench-measure: cannot open a window: %s (run it under xvfb-run -a)\n",
                     gfx::display_error().c_str());
        return 1;
    }
    const std::shared_ptr<atlas::TAtl> atlas = TPart::atlasImages[0] ? TPart::atlasImages[0]->atlas : nullptr;
    if (!atlas || !atlas->image) {
        progress.clear();
        std::fprintf(stderr, "atlasbench-measure: the embedded atlas did not load\n");
        return 1;
    }
    const auto frame = [&] { benchmark_frame(switches); };
    frame();
    progress.clear();
    if (!startup.empty()) {
        std::printf("startup_ms=%.1f startup_floor_ms=%.1f startup_over_floor_ms=%.1f shapes_ms=%.2f\n",
                    startup.ms, startup.floor_ms, startup.over_floor_ms, shapes_ms(*atlas));
        std::printf("startup_phases before_main_ms=%.1f start_up_ms=%.1f first_frame_ms=%.1f cpu_ms=%.1f "
                    "floor_cpu_ms=%.1f rounds=%d\n",
                    startup.before_main_ms, startup.start_up_ms, startup.first_frame_ms, startup.cpu_ms,
                    startup.floor_cpu_ms, startup.rounds);
    } else {
        std::printf("startup_ms=%.1f shapes_ms=%.2f\n", ms_since_process_start(), shapes_ms(*atlas));
    }
    std::fflush(stdout);

    // Selects back-end `directX` in a window, as the D key does; false (and a note)
    // when that back-end cannot be had here.
    bool available[2] = {true, true};
    const auto use_backend = [&](std::int32_t directX) {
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
    };

    // Warm-up to the steady state: 500 live particles from frame 500 on (on the one
    // back-end that --only names, so that a profile shows that back-end alone).
    progress.show("warming up");
    if (only.starts_with(backend_label(1))) use_backend(1);
    TPart::singleSurface = 1;
    for (int i = 0; i < warm_up_frames; ++i) frame();

    const gfx::Geometry default_geometry = gfx::get_geometry();
    for (const std::int32_t directX : {0, 1}) {
        const char* label = backend_label(directX);
        bool want[config_count] = {};
        bool any = false;
        for (int c = 0; c < config_count; ++c) {
            want[c] = runs_on(configs[c], directX) && wanted(label, configs[c].name);
            any = any || want[c];
        }
        if (!any || !use_backend(directX)) continue;
        frame();  // on this back-end, so that the floor shows the status lines this back-end's frames show
        const std::vector<ReferenceQuad> quads = snapshot_quads(*atlas);
        std::unique_ptr<Floor> floor;
        if (want[config_index(floor_name(directX))]) {
            floor = open_floor(directX, floor_scene(quads, atlas->image->picture(), last_status_text()));
            if (!floor) return 1;
        }
        Result results[config_count];
        for (int slice = 0; slice < slices; ++slice) {
            for (int c = 0; c < config_count; ++c) {
                const Config& config = configs[c];
                if (!want[c]) continue;
                progress.show(std::string("measuring ") + label + ": slice " + std::to_string(slice + 1) + "/" +
                              std::to_string(slices) + ", " + config.name);
                TPart::singleSurface = config.single_surface;
                gfx::set_geometry(config.geometry);
                Result& result = results[c];
                switch (config.drawer) {
                case Drawer::reference_frame:
                    add_slice(result, seconds / slices, slice_settle,
                              [&] { reference_frame(*atlas->image, quads, switches); });
                    result.particles = static_cast<std::int32_t>(quads.size());
                    break;
                case Drawer::benchmark_frame: {
                    Posing posing(config.pose);
                    use_nearest_for_exact_draws(config.nearest_for_exact_draws);
                    add_slice(result, seconds / slices, slice_settle, [&] {
                        posing.before_frame();
                        frame();
                    });
                    use_nearest_for_exact_draws(true);
                    break;
                }
                case Drawer::floor:
                    floor_slice(result, *floor, quads.size(), seconds / slices, slice_settle);
                    break;
                }
            }
        }
        gfx::set_geometry(default_geometry);
        TPart::singleSurface = 1;
        for (int c = 0; c < config_count; ++c)
            if (results[c].frames > 0) print_line(progress, label, configs[c].name, results[c], false, bars);
        for (const Ratio& r : ratios) {
            const Result& a = results[config_index(r.x)];
            const Result& b = results[config_index(r.y)];
            if (a.frames == 0 || b.frames == 0) continue;
            const std::string what = std::string(r.x) + "/" + r.y;
            if (r.fps)
                print_ratio(progress, label, what.c_str(), "fps_ratio", a.fps() / b.fps());
            else
                print_ratio(progress, label, what.c_str(), "ms_ratio", a.ms_per_frame() / b.ms_per_frame(),
                            a.cpu_ms_per_frame() / b.cpu_ms_per_frame());
        }
    }

    // Stress: the steady particles are replaced by 50,000 long-lived small ones spread
    // over the display; the benchmark frame still emits its one particle per frame.
    // With and without tight geometry, and the floor, in interleaved slices.
    constexpr int stress_count = static_cast<int>(std::size(stress_configs));
    for (const std::int32_t directX : {0, 1}) {
        const char* label = backend_label(directX);
        bool want[stress_count] = {};
        bool any = false;
        int floor_way = -1;
        for (int way = 0; way < stress_count; ++way) {
            want[way] = runs_on(stress_configs[way], directX) && wanted(label, stress_configs[way].name);
            any = any || want[way];
            if (want[way] && stress_configs[way].floor) floor_way = way;
        }
        if (!any || !use_backend(directX)) continue;
        progress.show(std::string("measuring ") + label + ": stress set-up");
        make_stress_particles(stress_particles);
        frame();
        std::unique_ptr<Floor> floor;
        if (floor_way >= 0) {
            floor = open_floor(directX, floor_scene(snapshot_quads(*atlas), atlas->image->picture(), last_status_text()));
            if (!floor) return 1;
        }
        TPart::singleSurface = 1;
        Result results[stress_count];
        for (int slice = 0; slice < slices; ++slice) {
            for (int way = 0; way < stress_count; ++way) {
                if (!want[way]) continue;
                progress.show(std::string("measuring ") + label + ": slice " + std::to_string(slice + 1) + "/" +
                              std::to_string(slices) + ", " + stress_configs[way].name);
                if (stress_configs[way].floor) {
                    floor_slice(results[way], *floor, stress_particles, seconds / slices, 1);
                    continue;
                }
                gfx::set_geometry(stress_configs[way].full_quads ? gfx::Geometry::full_quads : default_geometry);
                add_slice(results[way], seconds / slices, 1, frame);
            }
        }
        gfx::set_geometry(default_geometry);
        for (int way = 0; way < stress_count; ++way)
            if (want[way]) print_line(progress, label, stress_configs[way].name, results[way], true, bars);
        if (want[0] && want[1]) {
            const std::string what = std::string(stress_configs[0].name) + "/" + stress_configs[1].name;
            print_ratio(progress, label, what.c_str(), "ms_ratio", results[0].ms_per_frame() / results[1].ms_per_frame(),
                        results[0].cpu_ms_per_frame() / results[1].cpu_ms_per_frame());
        }
        if (want[0] && floor_way >= 0) {
            const std::string what = std::string(stress_configs[0].name) + "/" + stress_configs[floor_way].name;
            print_ratio(progress, label, what.c_str(), "rate_ratio",
                        sprites_per_second(results[0]) / sprites_per_second(results[floor_way]),
                        results[floor_way].cpu_ms_per_frame() / results[0].cpu_ms_per_frame() *
                            static_cast<double>(results[0].particles) / static_cast<double>(results[floor_way].particles));
        }
    }
    remove_all_particles();
    progress.clear();
    if (!chart.empty() && !write_chart(chart, bars)) {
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
