// atlasbench-measure: runs the benchmark frame headless and prints frame rates.
//
//   atlasbench-measure [--seconds S] [--only BACKEND:PATH] [--screenshot FILE]
//
// Meant to run under Xvfb (xvfb-run -a). Vertical-blank wait stays off. After a
// warm-up to the steady state of 500 live particles it measures, for S seconds each
// (default 2.5, in ten slices interleaved with the other paths of the same back-end;
// frame time and rate are the median over the slices), the real benchmark frame on
// both back-ends and both drawing paths, one line per configuration:
//   backend=opengl path=atlas fps=812 ms_per_frame=1.23 draw_calls=2 texture_binds=2 particles=500
// (draw calls and texture binds of one steady frame, -1 where a back-end cannot count),
// then per back-end:
//   - the frame-rate ratio atlas/separate;
//   - a reference line: the same particles' quads drawn through the bare drawing layer
//     (gfx::draw_image_rect from the atlas image, same transforms, same status text),
//     without particle or atlas-image code: the floor the atlas path is compared with,
//     and the frame-time ratio atlas/reference;
//   - a stress line: 50,000 live particles at scale 0.1 on the atlas path, so that the
//     per-sprite cost rather than rasterisation is measured, with sprites_per_s.
// --only runs the warm-up and then one back-end (opengl or sdl_renderer) or one
// configuration of it (opengl:atlas; paths atlas, separate, reference, stress), for
// profiling. With --screenshot it instead runs 600 benchmark
// frames and writes the last one's back buffer to FILE as a PNG.
#include "atlimage/atl_image.h"
#include "bench/allocator_tuning.h"
#include "bench/benchmark_frame.h"
#include "bench/dinfo.h"
#include "bench/frame_loop.h"
#include "bench/frame_rate.h"
#include "bench/particles.h"
#include "bench/png_file.h"
#include "atlimage/platform/graphics.h"
#include "atlimage/platform/random.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using bench::TPart;

constexpr int warm_up_frames = 520;
constexpr int slices = 10;      // per configuration and back-end
constexpr int slice_settle = 3;
constexpr int stress_particles = 50000;
constexpr float stress_scale = 0.1f;
constexpr int screenshot_frame = 600;

bool no_keys(int) { return false; }

const char* backend_label(std::int32_t directX) { return directX == 1 ? "sdl_renderer" : "opengl"; }

// True when the back-end that runs is the one `directX` asks for (no fallback).
bool running_requested_backend(std::int32_t directX) {
    const gfx::Backend* backend = gfx::current_backend();
    if (backend == nullptr || !gfx::display_is_open()) return false;
    return backend->kind() == (directX == 1 ? gfx::BackendKind::sdl_renderer : gfx::BackendKind::opengl);
}

struct Result {
    std::int64_t frames = 0;
    double seconds = 0.0;
    gfx::FrameStats stats;
    std::int64_t sprites = 0;  // particles drawn, summed over the measured frames
    std::int32_t particles = 0;

    std::vector<double> slice_ms;  // milliseconds per frame of each slice

    // The median over the slices: a burst of background load spoils a slice or two,
    // not the figure.
    double ms_per_frame() const {
        if (slice_ms.empty()) return 0.0;
        std::vector<double> sorted = slice_ms;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    }
    double fps() const { return ms_per_frame() > 0.0 ? 1000.0 / ms_per_frame() : 0.0; }
};

gfx::FrameStats last_stats() {
    const gfx::Backend* backend = gfx::current_backend();
    return backend != nullptr ? backend->last_frame_stats() : gfx::FrameStats{-1, -1, -1};
}

// Runs `frame` (which draws and presents one frame) untimed `settle` times, then
// timed until `seconds` have passed.
// Adds one timed slice to `result`: `settle` untimed frames (a path switch, new
// textures), then frames until `seconds` have passed.
template <typename Frame>
void add_slice(Result& result, double seconds, int settle, Frame&& frame) {
    for (int i = 0; i < settle; ++i) frame();
    const auto start = Clock::now();
    const auto limit = std::chrono::duration<double>(seconds);
    std::int64_t frames = 0;
    do {
        frame();
        ++frames;
        result.sprites += TPart::particleCount;
    } while (Clock::now() - start < limit);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    result.frames += frames;
    result.seconds += elapsed;
    result.slice_ms.push_back(elapsed * 1000.0 / static_cast<double>(frames));
    result.stats = last_stats();
    result.particles = TPart::particleCount;
}

template <typename Frame>
Result measure(double seconds, int settle, Frame&& frame) {
    Result result;
    add_slice(result, seconds, settle, frame);
    return result;
}

void benchmark_frame(bench::DisplaySwitches& switches) {
    bench::StatusLines lines;
    if (bench::DrawBenchmarkFrame(switches, no_keys, lines)) bench::PresentFrame(switches);
}

// One quad of the reference frame: what DrawEntry would draw for a particle.
struct ReferenceQuad {
    float x, y, rotation, alpha, scale;
    float u0, v0, u1, v1;
    float width, height, handleX, handleY;
};

std::vector<ReferenceQuad> snapshot_quads(const atlas::TAtl& atlas) {
    std::vector<ReferenceQuad> quads;
    for (const TPart& p : TPart::particles) {
        const auto& image = TPart::atlasImages[static_cast<std::size_t>(p.sprite)];
        if (!image || p.frame > image->lastFrame) continue;
        const auto e = static_cast<std::size_t>((*image->frames)[static_cast<std::size_t>(p.frame)]);
        quads.push_back({p.x, p.y, p.rotation, p.alpha, p.scale, atlas.u0[e], atlas.v0[e], atlas.u1[e], atlas.v1[e],
                         static_cast<float>(atlas.widths[e]), static_cast<float>(atlas.heights[e]),
                         static_cast<float>(atlas.widths[e] / 2), static_cast<float>(atlas.heights[e] / 2)});
    }
    return quads;
}

// The reference frame: clear, the quads straight through the drawing layer, the same
// six status lines, present.
void reference_frame(gfx::TImage& image, const std::vector<ReferenceQuad>& quads,
                     const bench::DisplaySwitches& switches) {
    gfx::clear_screen();
    for (const ReferenceQuad& q : quads) {
        gfx::set_alpha(q.alpha);
        gfx::set_transform(q.rotation, q.scale, q.scale);
        image.set_handle(q.handleX, q.handleY);
        gfx::TImageFrame* frame = image.frame(0);
        if (frame == nullptr) continue;
        if (frame->kind() == gfx::FrameKind::opengl) {
            auto* gl = static_cast<gfx::TGLImageFrame*>(frame);
            gl->left = q.u0;
            gl->top = q.v0;
            gl->right = q.u1;
            gl->bottom = q.v1;
        } else {
            static_cast<gfx::TSdlImageFrame*>(frame)->SetTexCoords(q.u0, q.v0, q.u1, q.v1);
        }
        gfx::draw_image_rect(image, q.x, q.y, q.width, q.height, 0);
    }
    const std::int32_t fps = bench::FRR::CountFrame();
    bench::dinfo::AddLine("FPS:  " + std::to_string(fps));
    bench::dinfo::AddLine("PART: " + std::to_string(quads.size()));
    bench::dinfo::AddLine("[S]ingle Surface: " + std::to_string(TPart::singleSurface));
    bench::dinfo::AddLine("[F]ullscreen: " + std::to_string(switches.fullScreen));
    bench::dinfo::AddLine("[D]irectX: " + std::to_string(switches.directX));
    bench::dinfo::AddLine("[V]wait: " + std::to_string(switches.vWait));
    bench::dinfo::DrawLines();
    gfx::present(false);
}

void remove_all_particles() {
    while (!TPart::particles.empty()) TPart::particles.front().Remove();
}

void print_line(const char* backend, const char* path, const Result& r, bool with_rate) {
    std::printf("backend=%s path=%s fps=%.0f ms_per_frame=%.2f draw_calls=%lld texture_binds=%lld particles=%d", backend,
                path, r.fps(), r.ms_per_frame(), static_cast<long long>(r.stats.draw_calls),
                static_cast<long long>(r.stats.texture_binds), r.particles);
    if (with_rate) {
        const double rate = r.seconds > 0.0 ? static_cast<double>(r.sprites) / r.seconds : 0.0;
        std::printf(" scale=%.1f sprites_per_s=%.0f", static_cast<double>(stress_scale), rate);
    }
    std::printf("\n");
    std::fflush(stdout);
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
        std::vector<std::uint8_t> pixels = gfx::read_pixels(0, 0, w, h);
        // The back buffer's alpha means nothing on screen; the picture is opaque.
        for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
        written = bench::WritePng(path, w, h, pixels);
    };
    bench::RunFrameLoop(switches, options);
    if (!written) {
        std::fprintf(stderr, "could not read the back buffer or write %s\n", path.c_str());
        return 1;
    }
    std::printf("wrote %s after %d frames\n", path.c_str(), screenshot_frame);
    return 0;
}

int run_measurement(double seconds, const std::string& only) {
    const auto wanted = [&](const char* backend, const char* path) {
        return only.empty() || only == backend || only == std::string(backend) + ":" + path;
    };
    bench::DisplaySwitches switches;
    bench::StartUp(switches);
    if (!gfx::display_is_open()) {
        std::fprintf(stderr, "atlasbench-measure: cannot open a window: %s (run it under xvfb-run -a)\n",
                     gfx::display_error().c_str());
        return 1;
    }
    const std::shared_ptr<atlas::TAtl> atlas = TPart::atlasImages[0] ? TPart::atlasImages[0]->atlas : nullptr;
    if (!atlas || !atlas->image) {
        std::fprintf(stderr, "the embedded atlas did not load\n");
        return 1;
    }
    // Selects back-end `directX` in a window, as the D key does; false (and a note)
    // when that back-end cannot be had here.
    bool available[2] = {true, true};
    const auto use_backend = [&](std::int32_t directX) {
        if (switches.directX != directX) {
            switches.directX = directX;
            bench::SelectDriver(switches.directX, switches.fullScreen);
        }
        if (running_requested_backend(directX)) return true;
        if (available[directX]) std::printf("backend=%s unavailable\n", backend_label(directX));
        available[directX] = false;
        return false;
    };
    const auto frame = [&] { benchmark_frame(switches); };

    // Warm-up to the steady state: 500 live particles from frame 500 on (on the one
    // back-end that --only names, so that a profile shows that back-end alone).
    if (only.starts_with(backend_label(1))) use_backend(1);
    TPart::singleSurface = 1;
    for (int i = 0; i < warm_up_frames; ++i) frame();

    // Atlas path, separate path and reference on each back-end. The machine may be
    // shared, so the three run in interleaved slices (atlas, separate, reference,
    // atlas, ...): a change of background load then falls on all three alike and
    // leaves their ratios alone.
    enum { atlas_path, separate_path, reference_path, path_count };
    const char* const path_names[path_count] = {"atlas", "separate", "reference"};
    Result results[2][path_count];
    for (const std::int32_t directX : {0, 1}) {
        const char* label = backend_label(directX);
        bool any = false;
        for (const char* name : path_names) any = any || wanted(label, name);
        if (!any || !use_backend(directX)) continue;
        const std::vector<ReferenceQuad> quads = snapshot_quads(*atlas);
        for (int slice = 0; slice < slices; ++slice) {
            for (int path = 0; path < path_count; ++path) {
                if (!wanted(label, path_names[path])) continue;
                TPart::singleSurface = path == separate_path ? 0 : 1;
                Result& result = results[directX][path];
                if (path == reference_path)
                    add_slice(result, seconds / slices, slice_settle,
                              [&] { reference_frame(*atlas->image, quads, switches); });
                else
                    add_slice(result, seconds / slices, slice_settle, frame);
                if (path == reference_path) result.particles = static_cast<std::int32_t>(quads.size());
            }
        }
    }
    const auto have = [&](std::int32_t directX, int path) { return results[directX][path].frames > 0; };
    for (const std::int32_t directX : {0, 1})
        for (const int path : {atlas_path, separate_path})
            if (have(directX, path)) print_line(backend_label(directX), path_names[path], results[directX][path], false);
    for (const std::int32_t directX : {0, 1})
        if (have(directX, atlas_path) && have(directX, separate_path))
            std::printf("backend=%s ratio=atlas/separate fps_ratio=%.3f\n", backend_label(directX),
                        results[directX][atlas_path].fps() / results[directX][separate_path].fps());
    for (const std::int32_t directX : {0, 1}) {
        if (!have(directX, reference_path)) continue;
        print_line(backend_label(directX), "reference", results[directX][reference_path], false);
        if (have(directX, atlas_path))
            std::printf("backend=%s ratio=atlas/reference ms_ratio=%.3f\n", backend_label(directX),
                        results[directX][atlas_path].ms_per_frame() / results[directX][reference_path].ms_per_frame());
    }
    std::fflush(stdout);

    // Stress: the steady particles are replaced by 50,000 long-lived small ones spread
    // over the display; the benchmark frame still emits its one particle per frame.
    for (const std::int32_t directX : {0, 1}) {
        const char* label = backend_label(directX);
        if (!wanted(label, "stress") || !use_backend(directX)) continue;
        remove_all_particles();
        const auto w = static_cast<double>(gfx::display_width());
        const auto h = static_cast<double>(gfx::display_height());
        for (int i = 0; i < stress_particles; ++i) {
            const auto x = static_cast<float>(gfx::rnd(0.0, w));
            const auto y = static_cast<float>(gfx::rnd(0.0, h));
            const auto angle = static_cast<float>(gfx::rnd(0.0, 360.0));
            const auto spin = static_cast<float>(gfx::rnd(-1.0, 1.0));
            TPart::Create(1000000, x, y, angle, 0.6f, spin).scale = stress_scale;
        }
        TPart::singleSurface = 1;
        print_line(label, "atlas", measure(seconds, 3, frame), true);
    }
    remove_all_particles();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::TuneAllocator();
    double seconds = 2.5;
    std::string screenshot;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--seconds S] [--only BACKEND:PATH] [--screenshot FILE]\n", argv[0]);
            return 2;
        }
    }
    if (seconds <= 0.0) seconds = 2.5;
    return screenshot.empty() ? run_measurement(seconds, only) : take_screenshot(screenshot);
}
