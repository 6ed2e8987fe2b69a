// The measurement's configurations: which exist, their names, how each is drawn, which
// ratios between them are printed, and which of them an --only value selects.
//
// Guaranteed: `configs` is the order in which one back-end's configurations take their
// slices and are printed; `stress_configs` are measured apart from them, after every
// back-end's configurations, in the order listed. Every name is unique across both
// tables, and every ratio names two entries of `configs` (the tests hold the tables to
// this). Names are what the output's `path=` field and --only use.
#pragma once

#include "atlimage/platform/graphics.h"

#include <cstdint>
#include <iterator>
#include <string_view>

namespace bench::measure {

// The name of the back-end that the benchmark's directX switch selects: 0 "opengl",
// 1 "sdl_renderer".
const char* backend_label(std::int32_t directX);

// What draws a configuration's frames.
enum class Drawer {
    benchmark_frame,  // the real benchmark frame (particles emitted, updated, drawn)
    reference_frame,  // measure_reference.h: a snapshot of the particles' quads, drawn bare
    floor,            // measure_floor.h: the same snapshot drawn by a plain program of its own
};

// Any back-end, for Config::backend.
inline constexpr std::int32_t any_backend = -1;

// How the benchmark frame's particles are posed while a configuration draws them.
enum class Pose {
    as_they_move,  // turned and placed as the particles move
    upright,       // not turned (rotation and spin 0)
    upright_whole, // not turned, each on whole pixels: every particle's draw is exact
    upright_mixed, // not turned, every other particle on whole pixels and the rest on half
                   // pixels, as sprites moving at sub-pixel speed: exact draws among others
};

// One configuration of a back-end: the singleSurface switch (1 atlas, 0 separate
// images), the geometry setting, what draws it, the one back-end (directX value) it is
// measured beside or any_backend, the pose of the particles, and whether exact draws
// sample the nearest texel (the drawing layer's default) or every filtered draw samples
// linearly.
struct Config {
    const char* name;
    std::int32_t single_surface;
    gfx::Geometry geometry;
    Drawer drawer;
    std::int32_t backend = any_backend;
    Pose pose = Pose::as_they_move;
    bool nearest_for_exact_draws = true;
};

// Whether `config` is measured on back-end `directX`.
constexpr bool runs_on(const Config& config, std::int32_t directX) {
    return config.backend == any_backend || config.backend == directX;
}

// The configurations of one back-end, in the order their slices take turns.
inline constexpr Config configs[] = {
    {"atlas", 1, gfx::Geometry::measured, Drawer::benchmark_frame},
    {"atlas_quads", 1, gfx::Geometry::full_quads, Drawer::benchmark_frame},
    {"atlas_polygons", 1, gfx::Geometry::polygons, Drawer::benchmark_frame},
    {"separate", 0, gfx::Geometry::measured, Drawer::benchmark_frame},
    {"separate_quads", 0, gfx::Geometry::full_quads, Drawer::benchmark_frame},
    {"reference", 1, gfx::Geometry::measured, Drawer::reference_frame},
    {"floor_gl", 1, gfx::Geometry::full_quads, Drawer::floor, 0},
    {"floor_sdl", 1, gfx::Geometry::full_quads, Drawer::floor, 1},
    {"upright", 1, gfx::Geometry::measured, Drawer::benchmark_frame, any_backend, Pose::upright},
    {"upright_whole", 1, gfx::Geometry::measured, Drawer::benchmark_frame, any_backend, Pose::upright_whole},
    {"upright_whole_linear", 1, gfx::Geometry::measured, Drawer::benchmark_frame, any_backend, Pose::upright_whole,
     false},
    {"upright_mixed", 1, gfx::Geometry::measured, Drawer::benchmark_frame, any_backend, Pose::upright_mixed},
};
inline constexpr int config_count = static_cast<int>(std::size(configs));

// Index of the configuration called `name` in `configs`; -1 when there is none.
int config_index(std::string_view name);

// The ratios printed after a back-end's configurations, in this order: X's frame rate
// over Y's (fps) or X's frame time over Y's; those of a configuration that does not run
// on the back-end are left out.
struct Ratio {
    const char* x;
    const char* y;
    bool fps;
};
inline constexpr Ratio ratios[] = {
    {"atlas", "separate", true},
    {"atlas", "atlas_quads", false},
    {"separate", "separate_quads", false},
    {"atlas_polygons", "atlas", false},
    {"atlas", "reference", false},
    {"atlas_quads", "floor_gl", false},
    {"atlas", "floor_gl", false},
    {"atlas_quads", "floor_sdl", false},
    {"atlas", "floor_sdl", false},
    {"upright", "atlas", false},
    {"upright_whole", "upright_whole_linear", false},
    {"upright_mixed", "upright", false},
};

// The stress configurations: the atlas path with 50,000 small long-lived particles, with
// the default geometry and with whole quads, and the floor of the back-end drawing the
// same particles, in interleaved slices; the ratios of the first one's frame time over
// the second one's and of its sprites per second over the floor's follow them.
struct StressConfig {
    const char* name;
    bool full_quads;  // false: the geometry setting the program started with
    bool floor = false;
    std::int32_t backend = any_backend;
};
inline constexpr StressConfig stress_configs[] = {
    {"stress", false},
    {"stress_quads", true},
    {"stress_floor_gl", true, true, 0},
    {"stress_floor_sdl", true, true, 1},
};

constexpr bool runs_on(const StressConfig& config, std::int32_t directX) {
    return config.backend == any_backend || config.backend == directX;
}

// Whether `only` (the --only value; empty selects everything) selects configuration
// `path` of back-end `backend`: it is empty, the back-end's name, or "backend:path".
bool selected(std::string_view only, std::string_view backend, std::string_view path);

// Whether `only` names a back-end, or a back-end, a colon and one of the configurations
// measured on it (stress ones included). The empty value is not a name.
bool names_known_configuration(std::string_view only);

}  // namespace bench::measure
