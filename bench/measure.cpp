// atlasbench-measure: runs the benchmark frame headless and prints frame times.
//
//   atlasbench-measure [--seconds S] [--only BACKEND[:PATH]] [--chart FILE.svg]
//   atlasbench-measure --screenshot FILE
//   atlasbench-measure --help
//
// Meant to run under Xvfb (xvfb-run -a). Vertical-blank wait stays off. help_text below
// says what every line and field means; it is what --help prints.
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
#include "bench/dinfo.h"
#include "bench/frame_loop.h"
#include "bench/frame_rate.h"
#include "bench/particles.h"
#include "bench/png_file.h"
#include "atlimage/platform/graphics.h"
#include "atlimage/platform/random.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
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

constexpr const char* help_text = R"(usage: atlasbench-measure [--seconds S] [--only BACKEND[:PATH]] [--chart FILE.svg]
       atlasbench-measure --screenshot FILE
       atlasbench-measure --help

Runs the real benchmark frame headless (run it under xvfb-run -a), vertical-blank wait
off, after a warm-up to the steady state of 500 live particles, on both back-ends
(opengl, sdl_renderer), and prints one line per result as soon as it is measured.

Each configuration runs for S seconds (default 2.5) in ten slices, interleaved with the
other configurations of the same back-end; a frame time is the median over the slices.

Lines:
  startup_ms=T shapes_ms=U
      T: milliseconds from process start to the first presented benchmark frame
      (embedded files registered, window open, sprites and atlas loaded, tight shapes
      computed). U: what computing the tight shapes of every sprite frame, atlas entry
      and the atlas image costs, measured again after start-up.
  backend=B path=P fps=F ms_per_frame=M ms_min=A ms_max=Z draw_calls=D texture_binds=T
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
                        without particle or atlas-image code: the floor for `atlas`.
      F frames per second and M milliseconds per frame (median over the slices), A and Z
      the fastest and slowest slice; D, T, N draw calls, texture binds and triangles of
      one steady frame (-1 where a back-end cannot count); K live particles.
  backend=B path=stress|stress_quads ... scale=0.1 sprites_per_s=R
      50,000 long-lived particles at scale 0.1 on the atlas path, so that the cost per
      sprite rather than rasterisation is measured, with and without tight geometry
      (interleaved); R particles drawn per second.
  backend=B ratio=X/Y fps_ratio=Q | ms_ratio=Q
      Q = X's frame rate over Y's (fps_ratio) or X's frame time over Y's (ms_ratio), for
      atlas/separate, atlas/atlas_quads, separate/separate_quads,
      atlas_polygons/atlas, atlas/reference and stress/stress_quads. An ms_ratio below 1
      means X is faster.
  backend=B unavailable
      That back-end cannot be opened here; its lines are left out.

Options:
  --seconds S        measuring time per configuration (default 2.5)
  --only B[:P]       warm up, then measure one back-end, or one configuration of it (P as
                     above, or stress / stress_quads), for profiling
  --chart FILE.svg   also draw every configuration's frame time (median, with the fastest
                     and slowest slice) as a bar chart
  --screenshot FILE  instead run 600 benchmark frames and write the last one as a PNG
  --help             this text

Progress goes to standard error while it runs, when that is a terminal.
)";

// Milliseconds since the process started, from the kernel's record of its start (the
// time before main counts too); since the first call when that cannot be read.
double ms_since_process_start() {
    static const auto first_call = Clock::now();
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto paren = text.rfind(')');
    timespec now{};
    const long ticks = sysconf(_SC_CLK_TCK);
    if (paren != std::string::npos && ticks > 0 && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
        std::istringstream fields(text.substr(paren + 1));
        std::string field;
        for (int i = 3; i <= 22 && fields >> field; ++i)
            if (i == 22) {
                const double started_s = std::strtod(field.c_str(), nullptr) / static_cast<double>(ticks);
                return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - started_s) * 1000.0;
            }
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - first_call).count();
}

// One-line progress on standard error, only when that is a terminal.
class Progress {
public:
    Progress() : on_(isatty(STDERR_FILENO) == 1) {}
    void show(const std::string& text) const {
        if (on_) std::fprintf(stderr, "\r\033[K%s", text.c_str());
    }
    void clear() const {
        if (on_) std::fprintf(stderr, "\r\033[K");
    }

private:
    bool on_;
};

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
    double ms_min() const { return slice_ms.empty() ? 0.0 : *std::min_element(slice_ms.begin(), slice_ms.end()); }
    double ms_max() const { return slice_ms.empty() ? 0.0 : *std::max_element(slice_ms.begin(), slice_ms.end()); }
};

gfx::FrameStats last_stats() {
    const gfx::Backend* backend = gfx::current_backend();
    return backend != nullptr ? backend->last_frame_stats() : gfx::FrameStats{-1, -1, -1, -1};
}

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

void benchmark_frame(bench::DisplaySwitches& switches) {
    bench::StatusLines lines;
    if (bench::DrawBenchmarkFrame(switches, no_keys, lines)) bench::PresentFrame(switches);
}

// One quad of the reference frame: what DrawEntry would draw for a particle.
struct ReferenceQuad {
    float x, y, rotation, alpha, scale;
    float u0, v0, u1, v1;
    float width, height, handleX, handleY;
    const gfx::FrameShape* shape;  // the entry's, as DrawEntry hands it on
};

std::vector<ReferenceQuad> snapshot_quads(const atlas::TAtl& atlas) {
    std::vector<ReferenceQuad> quads;
    for (const TPart& p : TPart::particles) {
        const auto& image = TPart::atlasImages[static_cast<std::size_t>(p.sprite)];
        if (!image || p.frame > image->lastFrame) continue;
        const auto e = static_cast<std::size_t>((*image->frames)[static_cast<std::size_t>(p.frame)]);
        quads.push_back({p.x, p.y, p.rotation, p.alpha, p.scale, atlas.u0[e], atlas.v0[e], atlas.u1[e], atlas.v1[e],
                         static_cast<float>(atlas.widths[e]), static_cast<float>(atlas.heights[e]),
                         static_cast<float>(atlas.widths[e] / 2), static_cast<float>(atlas.heights[e] / 2),
                         e < atlas.shapes.size() ? &atlas.shapes[e] : nullptr});
    }
    return quads;
}

// The reference frame: clear, the particles' shapes straight through the drawing layer, the same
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
        frame->set_shape(q.shape);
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

// A measured configuration, kept for the chart.
struct Bar {
    std::string label;
    double median, fastest, slowest;
};

void print_line(const Progress& progress, const char* backend, const char* path, const Result& r, bool with_rate,
                std::vector<Bar>& bars) {
    progress.clear();
    std::printf("backend=%s path=%s fps=%.0f ms_per_frame=%.2f ms_min=%.2f ms_max=%.2f draw_calls=%lld "
                "texture_binds=%lld triangles=%lld particles=%d",
                backend, path, r.fps(), r.ms_per_frame(), r.ms_min(), r.ms_max(),
                static_cast<long long>(r.stats.draw_calls), static_cast<long long>(r.stats.texture_binds),
                static_cast<long long>(r.stats.triangles), r.particles);
    if (with_rate) {
        const double rate = r.seconds > 0.0 ? static_cast<double>(r.sprites) / r.seconds : 0.0;
        std::printf(" scale=%.1f sprites_per_s=%.0f", static_cast<double>(stress_scale), rate);
    }
    std::printf("\n");
    std::fflush(stdout);
    bars.push_back({std::string(backend) + " " + path, r.ms_per_frame(), r.ms_min(), r.ms_max()});
}

void print_ratio(const Progress& progress, const char* backend, const char* what, const char* kind, double ratio) {
    progress.clear();
    std::printf("backend=%s ratio=%s %s=%.3f\n", backend, what, kind, ratio);
    std::fflush(stdout);
}

// Horizontal bars, one per configuration: the median frame time, with a whisker from
// the fastest to the slowest slice. Stress bars get their own scale, being ten times
// slower.
bool write_chart(const std::string& path, const std::vector<Bar>& bars) {
    constexpr int label_width = 230, plot_width = 460, row = 24, top = 40, value_width = 90;
    const int width = label_width + plot_width + value_width;
    const int height = top + row * static_cast<int>(bars.size()) + 30;
    double scale_normal = 0.0, scale_stress = 0.0;
    for (const Bar& bar : bars) {
        double& scale = bar.label.find("stress") != std::string::npos ? scale_stress : scale_normal;
        scale = std::max(scale, bar.median * 1.5);  // a stalled slice must not squash the bars
    }
    std::ofstream out(path);
    if (!out) return false;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" font-family=\"sans-serif\" font-size=\"13\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"10\" y=\"22\" font-size=\"15\">atlasbench-measure: ms per frame (median; whisker: fastest to "
           "slowest slice, clipped; stress bars on their own scale)</text>\n";
    char buffer[512];
    int y = top;
    for (const Bar& bar : bars) {
        const bool stress = bar.label.find("stress") != std::string::npos;
        const double scale = stress ? scale_stress : scale_normal;
        const auto x_of = [&](double ms) {
            return label_width + (scale > 0.0 ? std::min(ms / scale, 1.0) * plot_width : 0.0);  // whiskers clipped
        };
        const bool quads = bar.label.find("quads") != std::string::npos;
        const char* fill = stress ? (quads ? "#c9a0dc" : "#7b3fa0") : quads ? "#9ecae1" : "#2171b5";
        std::snprintf(buffer, sizeof buffer,
                      "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>\n"
                      "<rect x=\"%d\" y=\"%d\" width=\"%.1f\" height=\"%d\" fill=\"%s\"/>\n"
                      "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"black\"/>\n"
                      "<text x=\"%d\" y=\"%d\">%.2f ms</text>\n",
                      label_width - 8, y + 16, bar.label.c_str(), label_width, y + 3, x_of(bar.median) - label_width,
                      row - 6, fill, x_of(bar.fastest), y + row / 2, x_of(bar.slowest), y + row / 2,
                      label_width + plot_width + 8, y + 16, bar.median);
        out << buffer;
        y += row;
    }
    out << "</svg>\n";
    return static_cast<bool>(out);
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
    atlas::EntryShapes(atlas, atlas.shapes.size());
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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

// The configurations of one back-end, in the order their slices take turns.
struct Config {
    const char* name;
    std::int32_t single_surface;
    gfx::Geometry geometry;
    bool reference;
};
constexpr Config configs[] = {
    {"atlas", 1, gfx::Geometry::measured, false},
    {"atlas_quads", 1, gfx::Geometry::full_quads, false},
    {"atlas_polygons", 1, gfx::Geometry::polygons, false},
    {"separate", 0, gfx::Geometry::measured, false},
    {"separate_quads", 0, gfx::Geometry::full_quads, false},
    {"reference", 1, gfx::Geometry::measured, true},
};
constexpr int config_count = static_cast<int>(std::size(configs));
int config_index(const char* name) {
    for (int i = 0; i < config_count; ++i)
        if (std::strcmp(configs[i].name, name) == 0) return i;
    return -1;
}

int run_measurement(double seconds, const std::string& only, const std::string& chart) {
    const auto wanted = [&](const char* backend, const char* path) {
        return only.empty() || only == backend || only == std::string(backend) + ":" + path;
    };
    const Progress progress;
    std::vector<Bar> bars;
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
    const double startup = ms_since_process_start();
    progress.clear();
    std::printf("startup_ms=%.1f shapes_ms=%.2f\n", startup, shapes_ms(*atlas));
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
        bool any = false;
        for (const Config& config : configs) any = any || wanted(label, config.name);
        if (!any || !use_backend(directX)) continue;
        const std::vector<ReferenceQuad> quads = snapshot_quads(*atlas);
        Result results[config_count];
        for (int slice = 0; slice < slices; ++slice) {
            for (int c = 0; c < config_count; ++c) {
                const Config& config = configs[c];
                if (!wanted(label, config.name)) continue;
                progress.show(std::string("measuring ") + label + ": slice " + std::to_string(slice + 1) + "/" +
                              std::to_string(slices) + ", " + config.name);
                TPart::singleSurface = config.single_surface;
                gfx::set_geometry(config.geometry);
                Result& result = results[c];
                if (config.reference) {
                    add_slice(result, seconds / slices, slice_settle,
                              [&] { reference_frame(*atlas->image, quads, switches); });
                    result.particles = static_cast<std::int32_t>(quads.size());
                } else {
                    add_slice(result, seconds / slices, slice_settle, frame);
                }
            }
        }
        gfx::set_geometry(default_geometry);
        TPart::singleSurface = 1;
        for (int c = 0; c < config_count; ++c)
            if (results[c].frames > 0) print_line(progress, label, configs[c].name, results[c], false, bars);
        const auto ratio = [&](const char* x, const char* y, bool fps) {
            const Result& a = results[config_index(x)];
            const Result& b = results[config_index(y)];
            if (a.frames == 0 || b.frames == 0) return;
            const std::string what = std::string(x) + "/" + y;
            if (fps)
                print_ratio(progress, label, what.c_str(), "fps_ratio", a.fps() / b.fps());
            else
                print_ratio(progress, label, what.c_str(), "ms_ratio", a.ms_per_frame() / b.ms_per_frame());
        };
        ratio("atlas", "separate", true);
        ratio("atlas", "atlas_quads", false);
        ratio("separate", "separate_quads", false);
        ratio("atlas_polygons", "atlas", false);
        ratio("atlas", "reference", false);
    }

    // Stress: the steady particles are replaced by 50,000 long-lived small ones spread
    // over the display; the benchmark frame still emits its one particle per frame.
    // With and without tight geometry, in interleaved slices.
    for (const std::int32_t directX : {0, 1}) {
        const char* label = backend_label(directX);
        const bool tight = wanted(label, "stress");
        const bool whole = wanted(label, "stress_quads");
        if ((!tight && !whole) || !use_backend(directX)) continue;
        progress.show(std::string("measuring ") + label + ": stress set-up");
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
        Result results[2];
        for (int slice = 0; slice < slices; ++slice) {
            for (int way = 0; way < 2; ++way) {
                if (!(way == 0 ? tight : whole)) continue;
                progress.show(std::string("measuring ") + label + ": slice " + std::to_string(slice + 1) + "/" +
                              std::to_string(slices) + ", " + (way == 0 ? "stress" : "stress_quads"));
                gfx::set_geometry(way == 0 ? default_geometry : gfx::Geometry::full_quads);
                add_slice(results[way], seconds / slices, 1, frame);
            }
        }
        gfx::set_geometry(default_geometry);
        if (tight) print_line(progress, label, "stress", results[0], true, bars);
        if (whole) print_line(progress, label, "stress_quads", results[1], true, bars);
        if (tight && whole)
            print_ratio(progress, label, "stress/stress_quads", "ms_ratio",
                        results[0].ms_per_frame() / results[1].ms_per_frame());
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
    std::string screenshot;
    std::string only;
    std::string chart;
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(help_text, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--seconds") == 0 && has_value) {
            char* end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(seconds > 0.0) || seconds > 3600.0) {
                std::fprintf(stderr, "atlasbench-measure: --seconds wants a number of seconds above 0, got '%s'\n",
                             argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--only") == 0 && has_value) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && has_value) {
            screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--chart") == 0 && has_value) {
            chart = argv[++i];
        } else {
            std::fprintf(stderr, "atlasbench-measure: unknown option or missing value: '%s' (--help lists them)\n",
                         argv[i]);
            return 2;
        }
    }
    if (!only.empty()) {
        const std::string backend = only.substr(0, only.find(':'));
        const std::string path = only.find(':') == std::string::npos ? "" : only.substr(only.find(':') + 1);
        const bool known_backend = backend == backend_label(0) || backend == backend_label(1);
        const bool known_path = only.find(':') == std::string::npos || path == "stress" || path == "stress_quads" ||
                                config_index(path.c_str()) >= 0;
        if (!known_backend || !known_path) {
            std::fprintf(stderr, "atlasbench-measure: --only '%s' names no back-end or configuration (--help lists them)\n",
                         only.c_str());
            return 2;
        }
    }
    return screenshot.empty() ? run_measurement(seconds, only, chart) : take_screenshot(screenshot);
}
