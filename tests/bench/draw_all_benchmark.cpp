// CPU cost of TPart::DrawAll on the atlas path, without a GPU: a recording back-end
// that only counts receives the quads. Reports ns_per_particle (target: at most 50).
#include "bench/particles.h"

#include "bench_test_support.h"
#include "platform/random.h"

#include <benchmark/benchmark.h>

namespace {

using bench::TPart;

void set_up(int particles) {
    static const std::shared_ptr<atlas::TAtl> atlas = bench_test::load_sprites();
    bench_test::open_recording_display(800, 600, /*record_quads=*/false);
    bench_test::clear_particles();
    gfx::seed_random(1);
    for (int i = 0; i < particles; ++i) {
        const auto angle = static_cast<float>(gfx::rnd(0.0, 360.0));
        TPart::Create(500, 400.0f, 300.0f, angle, 0.6f, static_cast<float>(gfx::rnd(-1.0, 1.0)));
    }
    for (int i = 0; i < 100; ++i) TPart::UpdateAll();  // spread out and turned
    TPart::singleSurface = 1;
    TPart::DrawAll();  // makes the atlas texture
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

}  // namespace

BENCHMARK_MAIN();
