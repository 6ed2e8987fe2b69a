#include "bench/measure_scene.h"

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
#include "atlimage/platform/png_writer.h"
#include "atlimage/platform/graphics.h"
#include "platform/random.h"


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

using bench::TPart;

bool no_keys(int) { return false; }

// True when the back-end that runs is the one `directX` asks for (no fallback).
bool running_requested_backend(std::int32_t directX) {
    const gfx::Backend* backend = gfx::current_backend();
    if (backend == nullptr) return false;
    return backend->capabilities().kind == (directX == 1 ? gfx::BackendKind::sdl_renderer : gfx::BackendKind::opengl);
}

namespace {
// The status lines of the last benchmark frame, for the floors to show the same.
bench::StatusLines last_status_lines;
}  // namespace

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

// The kind of OpenGL context the opengl back-end and its floor draw on (--gl-context).
const char* gl_context_kind() {
    const char* kind = std::getenv("ATLAS_GL_CONTEXT");
    return kind != nullptr && *kind != '\0' ? kind : "2.1";
}

// Ends the opengl back-end's lines with the kind of context they were measured on.
void print_gl_context(const char* backend) {
    if (std::strcmp(backend, backend_label(0)) == 0) std::printf(" gl_context=%s", gl_context_kind());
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
    print_gl_context(backend);
    std::printf("\n");
    std::fflush(stdout);
    bars.push_back({std::string(backend) + " " + path, r.ms_per_frame(), r.ms_min(), r.ms_max()});
}

// A ratio line; `cpu_ratio` (the same ratio of CPU time per frame) is printed when positive.
void print_ratio(const Progress& progress, const char* backend, const char* what, const char* kind, double ratio,
                 double cpu_ratio) {
    progress.clear();
    std::printf("backend=%s ratio=%s %s=%.3f", backend, what, kind, ratio);
    if (cpu_ratio > 0.0) std::printf(" cpu_ratio=%.3f", cpu_ratio);
    print_gl_context(backend);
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

// Exact draws sampling the nearest texel (the default) or linearly, on the back-end
// that draws now.
void use_nearest_for_exact_draws(bool on) {
    gfx::default_renderer().set_nearest_for_exact_draws(on);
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

}  // namespace bench::measure
