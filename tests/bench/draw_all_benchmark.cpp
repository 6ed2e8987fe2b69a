// CPU cost of TPart::DrawAll on the atlas path, without a GPU: a recording back-end
// that only counts receives the draw lists. Reports ns_per_particle (target: at most 50).
//
// What the figures count: everything the library does for a sprite up to the back-end,
// as on a real one: the vertices written into the draw list's arrays, their indices,
// the run's tint and sampling notes, and the lists handed over. The back-end takes each
// run's counts, as one that draws a run in one call does; what a driver then does with
// the arrays (copying them to the GPU) is not counted, on any side.
//
// BM_DrawAllOverBareLoop sets it beside the least a program can do for the same
// vertices: a bare loop over the same particles that looks each sprite frame up in a
// table made once (its trimmed rectangle and texture coordinates), computes the same
// rotated corners and writes the same vertices into an array. Both run in turns within
// one benchmark, timed by the thread's CPU clock, so load from other processes falls on
// both alike; `ratio` is DrawAll's time over the bare loop's. Each turn runs every loop
// several times over: reading the thread's CPU clock is a system call (some 2 us on a
// virtual machine), which in a turn of one pass would add as much as 4 ns a particle
// to each side and make the ratio look smaller than it is. Before timing, the bare
// loop's vertices are checked against the ones DrawAll hands the back-end, so the two
// do the same work.
//
// A third loop, in the same turns, sets the least any DrawAll can cost: the same
// particles drawn through atlas images whose atlas draws nothing. What is left is the
// per-particle calls themselves (set_alpha, set_transform with its sine and cosine,
// TAtlImage::Draw with its checks, the virtual DrawEntry), which every draw of the
// state-based API makes; `call_chain_ratio` is that loop's time over the bare loop's,
// and `drawing_ns` what DrawEntry's own work (pointing frame 0, the vertices, the
// back-end) adds per particle.
//
// BM_BatchDrawOverBareLoop sets the batch call, Renderer::draw(std::span<const Sprite>),
// beside the same bare loop, in turns: the sprites are the particles as a game that draws
// a crowd keeps them, a region of each sprite frame (TAtl::EntryRegion, taken once) and a
// transform per particle. Its vertices are checked against the bare loop's first.
#include "bench/particles.h"

#include "bench_test_support.h"
#include "platform/random.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

using bench::TPart;

gfx::RecordingBackend* recorder = nullptr;  // of the display set_up opened last

std::shared_ptr<atlas::TAtl> set_up(int particles, bool record = false) {
    static const std::shared_ptr<atlas::TAtl> atlas = bench_test::load_sprites();
    recorder = bench_test::open_recording_display(800, 600, record);
    bench_test::clear_particles();
    gfx::seed_random(1);
    for (int i = 0; i < particles; ++i) {
        const auto angle = static_cast<float>(gfx::rnd(0.0, 360.0));
        TPart::Create(500, 400.0f, 300.0f, angle, 0.6f, static_cast<float>(gfx::rnd(-1.0, 1.0)));
    }
    for (int i = 0; i < 100; ++i) TPart::UpdateAll();  // spread out and turned
    TPart::singleSurface = 1;
    TPart::DrawAll();  // makes the atlas texture
    return atlas;
}

void BM_DrawAllAtlasPath(benchmark::State& state) {
    const auto particles = static_cast<int>(state.range(0));
    set_up(particles);
    for (auto _ : state) {
        TPart::DrawAll();
        gfx::present(false);
    }
    // Seconds per particle, printed with its SI prefix (e.g. "45ns").
    state.counters["time_per_particle"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * particles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench_test::clear_particles();
}
BENCHMARK(BM_DrawAllAtlasPath)->Arg(500)->Arg(50000)->Unit(benchmark::kMicrosecond);

// ---- the bare loop -----------------------------------------------------------------------

// What the bare loop knows of a sprite frame: its trimmed rectangle around the centre
// and the texture coordinates of its edges, worked out once.
struct FrameRect {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

float mix(float a, float b, float f) { return (1.0f - f) * a + f * b; }

// table[sprite][frame], from the atlas the way the drawing layer trims an entry.
std::vector<std::vector<FrameRect>> frame_table(const atlas::TAtl& atlas) {
    std::vector<std::vector<FrameRect>> table(TPart::sprite_count);
    for (std::size_t s = 0; s < TPart::sprite_count; ++s) {
        const auto& image = TPart::atlasImages[s];
        if (!image) continue;
        for (std::int32_t f = 0; f <= image->lastFrame; ++f) {
            const auto e = static_cast<std::size_t>((*image->frames)[static_cast<std::size_t>(f)]);
            const auto w = static_cast<float>(atlas.widths[e]), h = static_cast<float>(atlas.heights[e]);
            const float hx = static_cast<float>(atlas.widths[e] / 2), hy = static_cast<float>(atlas.heights[e] / 2);
            const float x0 = -hx, y0 = -hy, x1 = w - hx, y1 = h - hy;
            const gfx::FrameShape* shape = e < atlas.shapes.size() ? &atlas.shapes[e] : nullptr;
            if (shape == nullptr || shape->full) {
                table[s].push_back({x0, y0, x1, y1, atlas.u0[e], atlas.v0[e], atlas.u1[e], atlas.v1[e]});
                continue;
            }
            table[s].push_back({mix(x0, x1, shape->x0), mix(y0, y1, shape->y0), mix(x0, x1, shape->x1),
                                mix(y0, y1, shape->y1), mix(atlas.u0[e], atlas.u1[e], shape->x0),
                                mix(atlas.v0[e], atlas.v1[e], shape->y0), mix(atlas.u0[e], atlas.u1[e], shape->x1),
                                mix(atlas.v0[e], atlas.v1[e], shape->y1)});
        }
    }
    return table;
}

// The bare loop: every particle's four corners into `out`; returns the vertices written.
std::size_t bare_loop(const std::vector<std::vector<FrameRect>>& table, gfx::Vertex* out) {
    gfx::Vertex* v = out;
    for (const TPart& p : TPart::particles) {
        const FrameRect& r = table[static_cast<std::size_t>(p.sprite)][static_cast<std::size_t>(p.frame)];
        const float radians = p.rotation * 0.017453292f;
        const float c = std::cos(radians), n = std::sin(radians);
        const float m00 = c * p.scale, m01 = -n * p.scale, m10 = n * p.scale, m11 = c * p.scale;
        const float a = p.alpha >= 0.0f ? (p.alpha <= 1.0f ? p.alpha : 1.0f) : 0.0f;
        const auto alpha = static_cast<std::uint8_t>(a * 255.0f + 0.5f);
        const float lx[4] = {r.x0, r.x1, r.x1, r.x0};
        const float ly[4] = {r.y0, r.y0, r.y1, r.y1};
        const float u[4] = {r.u0, r.u1, r.u1, r.u0};
        const float w[4] = {r.v0, r.v0, r.v1, r.v1};
        for (int k = 0; k < 4; ++k, ++v)
            *v = {p.x + m00 * lx[k] + m01 * ly[k], p.y + m10 * lx[k] + m11 * ly[k], 255, 255, 255, alpha, u[k], w[k]};
    }
    return static_cast<std::size_t>(v - out);
}

// The first vertex where the bare loop and DrawAll differ, or -1.
long first_difference(const std::vector<gfx::Vertex>& bare, const gfx::RecordingBackend& drawn) {
    std::size_t i = 0;
    for (const auto& polygon : drawn.polygons)
        for (int k = 0; k < polygon.count; ++k, ++i) {
            const gfx::Vertex& a = polygon.vertices[k];
            if (i >= bare.size()) return static_cast<long>(i);
            const gfx::Vertex& b = bare[i];
            if (a.x != b.x || a.y != b.y || a.u != b.u || a.v != b.v || a.a != b.a || a.r != b.r)
                return static_cast<long>(i);
        }
    return i == bare.size() ? -1 : static_cast<long>(i);
}

// An atlas whose entry draws return at once: DrawAll through its images costs the calls
// down to DrawEntry and nothing of the drawing.
class AtlasThatDrawsNothing final : public atlas::TAtl {
public:
    explicit AtlasThatDrawsNothing(const atlas::TAtl& loaded) : atlas::TAtl(loaded) {}
    using atlas::TAtl::DrawEntry;
    void DrawEntry(float, float, std::int32_t, float, float) override {}
};

// The sprites' atlas images over an AtlasThatDrawsNothing copy of `atlas`; the real
// images stay in TPart::atlasImages.
std::array<std::shared_ptr<atlas::TAtlImage>, TPart::sprite_count> images_drawing_nothing(const atlas::TAtl& atlas) {
    const auto real = TPart::atlasImages;
    bench::MakeAtlasImages(std::make_shared<AtlasThatDrawsNothing>(atlas));
    auto nothing = TPart::atlasImages;
    TPart::atlasImages = real;
    return nothing;
}

// The calling thread's CPU time: other processes' load on a shared machine stretches
// wall time, not this.
double thread_cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// This thread's CPU time, in nanoseconds, of `passes` runs of `loop`.
template <class Loop>
double cpu_ns_of(int passes, Loop&& loop) {
    const double start = thread_cpu_ns();
    for (int pass = 0; pass < passes; ++pass) loop();
    return thread_cpu_ns() - start;
}

void BM_DrawAllOverBareLoop(benchmark::State& state) {
    const auto particles = static_cast<int>(state.range(0));
    const std::shared_ptr<atlas::TAtl> atlas = set_up(particles, /*record=*/true);
    const auto table = frame_table(*atlas);
    std::vector<gfx::Vertex> vertices(static_cast<std::size_t>(particles) * 4);
    vertices.resize(bare_loop(table, vertices.data()));
    recorder->polygons.clear();
    TPart::DrawAll();
    if (const long at = first_difference(vertices, *recorder); at >= 0) {
        state.SkipWithError(("the bare loop's vertex " + std::to_string(at) + " is not DrawAll's").c_str());
        return;
    }
    set_up(particles, /*record=*/false);
    auto drawing_nothing = images_drawing_nothing(*atlas);

    constexpr int passes = 8;  // per loop and turn, so that the clock's own cost is small beside them
    double draw_all = 0.0, bare = 0.0, chain = 0.0;  // nanoseconds of this thread's CPU time
    const auto draw_all_pass = [] {
        TPart::DrawAll();
        gfx::present(false);
    };
    const auto bare_pass = [&] {
        benchmark::DoNotOptimize(bare_loop(table, vertices.data()));
        benchmark::ClobberMemory();
    };
    for (auto _ : state) {
        draw_all += cpu_ns_of(passes, draw_all_pass);
        bare += cpu_ns_of(passes, bare_pass);
        TPart::atlasImages.swap(drawing_nothing);
        chain += cpu_ns_of(passes, draw_all_pass);
        TPart::atlasImages.swap(drawing_nothing);
    }
    const double n = static_cast<double>(state.iterations()) * passes * particles;
    state.counters["draw_all_ns"] = draw_all / n;
    state.counters["bare_ns"] = bare / n;
    state.counters["ratio"] = draw_all / bare;
    state.counters["call_chain_ratio"] = chain / bare;
    state.counters["drawing_ns"] = (draw_all - chain) / n;
    bench_test::clear_particles();
}
BENCHMARK(BM_DrawAllOverBareLoop)->Arg(500)->Arg(50000)->Unit(benchmark::kMicrosecond);

// ---- the batch call ------------------------------------------------------------------------

// regions[sprite][frame]: each sprite frame's region on the default renderer.
std::vector<std::vector<gfx::Region>> region_table(const atlas::TAtl& atlas) {
    std::vector<std::vector<gfx::Region>> table(TPart::sprite_count);
    for (std::size_t s = 0; s < TPart::sprite_count; ++s) {
        const auto& image = TPart::atlasImages[s];
        if (!image) continue;
        for (std::int32_t f = 0; f <= image->lastFrame; ++f)
            table[s].push_back(atlas.EntryRegion(gfx::default_renderer(), (*image->frames)[static_cast<std::size_t>(f)]));
    }
    return table;
}

// The particles as sprites, each about the handle TAtlImage gives it (half its size,
// halved as integers).
std::vector<gfx::Sprite> sprites_of(const std::vector<std::vector<gfx::Region>>& regions) {
    std::vector<gfx::Sprite> sprites;
    for (const TPart& p : TPart::particles) {
        const gfx::Region& region = regions[static_cast<std::size_t>(p.sprite)][static_cast<std::size_t>(p.frame)];
        gfx::Sprite sprite{&region, {}};
        gfx::Transform& t = sprite.transform;
        t.x = p.x;
        t.y = p.y;
        t.scale_x = t.scale_y = p.scale;
        t.rotation = p.rotation;
        t.alpha = p.alpha;
        t.pivot = gfx::Transform::Pivot::given;
        t.pivot_x = static_cast<float>(static_cast<int>(region.whole_width) / 2);
        t.pivot_y = static_cast<float>(static_cast<int>(region.whole_height) / 2);
        sprites.push_back(sprite);
    }
    return sprites;
}

void BM_BatchDrawOverBareLoop(benchmark::State& state) {
    const auto particles = static_cast<int>(state.range(0));
    const std::shared_ptr<atlas::TAtl> atlas = set_up(particles, /*record=*/true);
    const auto table = frame_table(*atlas);
    const auto regions = region_table(*atlas);
    const std::vector<gfx::Sprite> sprites = sprites_of(regions);
    std::vector<gfx::Vertex> vertices(static_cast<std::size_t>(particles) * 4);
    vertices.resize(bare_loop(table, vertices.data()));
    recorder->polygons.clear();
    gfx::default_renderer().draw(sprites);
    if (const long at = first_difference(vertices, *recorder); at >= 0) {
        state.SkipWithError(("the bare loop's vertex " + std::to_string(at) + " is not the batch draw's").c_str());
        return;
    }
    set_up(particles, /*record=*/false);
    const auto live_regions = region_table(*atlas);  // the texture of the new display
    const std::vector<gfx::Sprite> live = sprites_of(live_regions);

    constexpr int passes = 8;
    double batch = 0.0, bare = 0.0;
    for (auto _ : state) {
        batch += cpu_ns_of(passes, [&] {
            gfx::default_renderer().draw(live);
            gfx::present(false);
        });
        bare += cpu_ns_of(passes, [&] {
            benchmark::DoNotOptimize(bare_loop(table, vertices.data()));
            benchmark::ClobberMemory();
        });
    }
    const double n = static_cast<double>(state.iterations()) * passes * particles;
    state.counters["batch_ns"] = batch / n;
    state.counters["bare_ns"] = bare / n;
    state.counters["ratio"] = batch / bare;
    bench_test::clear_particles();
}
BENCHMARK(BM_BatchDrawOverBareLoop)->Arg(500)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
