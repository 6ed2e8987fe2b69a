// Micro-benchmarks of the atlas library: TAtl::Load on large generated descriptions
// (MB/s of description text, and its growth with size), Load of the embedded atlas
// with its PNG decode, and the per-entry cost of DrawEntry on the recording back-end.
#include "atlimage/atl_check.h"
#include "atlimage/atl_image.h"

#include "atl_fixtures.h"
#include "atlimage/platform/graphics.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// A description of `rows` data rows, about 52 bytes each, in CR LF lines: groups of
// ten frames, highest frame first, fractional x, glyph advances.
std::string generate_description(int rows) {
    std::string text = "#generated for the load benchmark\r\n#frames: " + std::to_string(rows) +
                       "\r\n#name, x, y, w, h, charW, parent, frame\r\n";
    text.reserve(static_cast<std::size_t>(rows) * 56 + text.size());
    char line[128];
    for (int i = 0; i < rows; ++i) {
        const int group = i / 10;
        const int frame = 9 - i % 10;
        const int n = std::snprintf(line, sizeof line, "sprite_%06d, %d.5, %d, %d, %d, %d, group_%05d, %d\r\n", i,
                                    (i * 37) % 4000, (i * 53) % 4000, 16 + i % 48, 8 + i % 56, i % 20, group, frame);
        text.append(line, static_cast<std::size_t>(n));
    }
    return text;
}

// Registers a generated description of `rows` rows (once per size) with a small PNG;
// returns its URL and sets `bytes` to the description's size.
std::string generated_url(int rows, std::size_t& bytes) {
    const std::string name = "bench/generated" + std::to_string(rows);
    const std::string description = generate_description(rows);
    bytes = description.size();
    atl_test::register_block(name + ".atl", description);
    atl_test::register_block(name + ".png", atl_test::position_png(64, 64));
    return "incbin::" + name + ".atl";
}

void BM_LoadGeneratedDescription(benchmark::State& state) {
    std::size_t bytes = 0;
    const std::string url = generated_url(static_cast<int>(state.range(0)), bytes);
    for (auto _ : state) {
        auto atl = atlas::TAtl::Load(url, -1);
        if (!atl || atl->widths.size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("generated description did not load");
            break;
        }
        benchmark::DoNotOptimize(atl);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    state.SetComplexityN(state.range(0));
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_LoadGeneratedDescription)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A description the checks find nothing in: `rows` 8 x 8 rectangles a pixel apart on a
// 4096 x 4096 picture, in groups of ten frames.
std::string clean_description(int rows) {
    std::string text = "#frames: " + std::to_string(rows) + "\r\n";
    char line[128];
    for (int i = 0; i < rows; ++i) {
        const int n = std::snprintf(line, sizeof line, "sprite_%06d, %d, %d, 8, 8, 8, group_%05d, %d\r\n", i,
                                    (i % 455) * 9, (i / 455) * 9, i / 10, i % 10);
        text.append(line, static_cast<std::size_t>(n));
    }
    return text;
}

// The description checks, for comparison with a load: on the generated descriptions
// (whose random rectangles overlap, tens of thousands of findings) and on a clean one.
void BM_CheckGeneratedDescription(benchmark::State& state) {
    const std::string description = state.range(1) != 0 ? clean_description(static_cast<int>(state.range(0)))
                                                        : generate_description(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto report = atlas::check_description_text(description, 4096, 4096);
        benchmark::DoNotOptimize(report);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(description.size()));
}
BENCHMARK(BM_CheckGeneratedDescription)->Args({100'000, 0})->Args({100'000, 1})->Unit(benchmark::kMillisecond);

// A load that hands back its findings, against the plain load, on the clean description
// with a 4096 x 4096 image made once (so that no PNG decode hides the difference):
// argument 1 is 0 for the plain load, 1 with findings, 2 with findings and the sweep
// over pairs of rectangles.
void BM_LoadWithFindings(benchmark::State& state) {
    const auto rows = static_cast<int>(state.range(0));
    const std::string description = clean_description(rows);
    const std::string name = "bench/clean" + std::to_string(rows) + ".atl";
    atl_test::register_block(name, description);
    gfx::Pixmap picture;
    picture.width = picture.height = 4096;
    picture.rgba.assign(static_cast<std::size_t>(4096) * 4096 * 4, 0);
    const auto image = std::make_shared<gfx::TImage>(std::move(picture), 4096, 4096, 0, 1, 0);
    std::vector<atlas::CheckFinding> findings;
    atlas::TAtl::LoadOptions options;
    options.image = image;
    if (state.range(1) > 0) options.findings = &findings;
    options.rectangle_pairs = state.range(1) > 1;
    for (auto _ : state) {
        auto atl = atlas::TAtl::Load("incbin::" + name, options);
        if (!atl || atl->widths.size() != static_cast<std::size_t>(rows) || !findings.empty()) {
            state.SkipWithError("the clean description did not load clean");
            break;
        }
        benchmark::DoNotOptimize(atl);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(description.size()));
}
BENCHMARK(BM_LoadWithFindings)
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Args({100'000, 2})
    ->Unit(benchmark::kMillisecond);

// The same loads as a game makes them: the description with its 4096 x 4096 PNG, decoded
// on every load; argument 0 plain, 1 with findings.
void BM_LoadWithFindingsAndPicture(benchmark::State& state) {
    const auto rows = static_cast<int>(state.range(0));
    const std::string name = "bench/pictured" + std::to_string(rows);
    atl_test::register_block(name + ".atl", clean_description(rows));
    static const std::string picture = atl_test::position_png(4096, 4096);
    atl_test::register_block(name + ".png", picture);
    std::vector<atlas::CheckFinding> findings;
    atlas::TAtl::LoadOptions options;
    if (state.range(1) > 0) options.findings = &findings;
    for (auto _ : state) {
        auto atl = atlas::TAtl::Load("incbin::" + name + ".atl", options);
        if (!atl || !findings.empty()) {
            state.SkipWithError("the clean description did not load clean");
            break;
        }
        benchmark::DoNotOptimize(atl);
    }
}
BENCHMARK(BM_LoadWithFindingsAndPicture)->Args({100'000, 0})->Args({100'000, 1})->Unit(benchmark::kMillisecond);

// False, with the benchmark skipped, when the files are not there.
bool register_atlone(benchmark::State& state) {
    const std::string description = atl_test::read_file(std::string(ASSETS_DIR) + "/atlone.atl");
    const std::string image = atl_test::read_file(std::string(ASSETS_DIR) + "/atlone.png");
    if (description.empty() || image.empty()) {
        state.SkipWithError("assets/nGFX/atlone.* not found");
        return false;
    }
    atl_test::register_block("nGFX/atlone.atl", description);
    atl_test::register_block("nGFX/atlone.png", image);
    return true;
}

// The benchmark's own start-up load: 1089 bytes of description and a 512 x 512 PNG.
void BM_LoadEmbeddedAtlas(benchmark::State& state) {
    if (!register_atlone(state)) return;
    for (auto _ : state) {
        auto atl = atlas::TAtl::Load("incbin::nGFX/atlone.atl", -1);
        if (!atl) {
            state.SkipWithError("atlone did not load");
            break;
        }
        benchmark::DoNotOptimize(atl);
    }
}
BENCHMARK(BM_LoadEmbeddedAtlas)->Unit(benchmark::kMicrosecond);

// CPU cost of one Draw through an atlas image, quads built but not stored: under the
// drawing state (argument 0), or with its own transform, DrawParams (argument 1).
void BM_AtlasImageDraw(benchmark::State& state) {
    if (!register_atlone(state)) return;
    atl_test::RecordingDisplay display(gfx::FrameKind::opengl, /*record_quads=*/false);
    const auto atl = atlas::TAtl::Load("incbin::nGFX/atlone.atl", -1);
    const auto image = atlas::TAtlImage::Create(atl, "part_2");
    const bool with_params = state.range(0) == 1;
    gfx::set_rotation(with_params ? 0 : 33);
    const gfx::DrawParams params{.x = 400, .y = 300, .rotation = 33, .pivot = gfx::DrawParams::Pivot::centre};
    int frame = 0;
    for (auto _ : state) {
        if (with_params)
            image->Draw(frame, params);
        else
            image->Draw(400, 300, frame);
        frame = frame == image->lastFrame ? 0 : frame + 1;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_AtlasImageDraw)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
