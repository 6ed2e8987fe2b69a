// What atlasbench-measure's jobs (the steady and stress measurement, the start-up, the
// sweep) share: the benchmark frame as they run it, the particles they set up, the
// floors beside it, and the lines they print.
#pragma once

#include "atlimage/atl.h"
#include "bench/benchmark_frame.h"
#include "bench/measure_chart.h"
#include "bench/measure_floor.h"
#include "bench/measure_process.h"
#include "bench/measure_stats.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace bench::measure {

inline constexpr int stress_particles = 50000;
inline constexpr float stress_scale = 0.1f;

// A key source that never reports a key.
bool no_keys(int);
// True when the back-end that runs is the one `directX` asks for (no fallback).
bool running_requested_backend(std::int32_t directX);
// One benchmark frame, drawn and presented; its status lines are kept for the floors.
void benchmark_frame(bench::DisplaySwitches& switches);
// The status block of the last benchmark frame, as the floors draw it.
FloorText last_status_text();

void remove_all_particles();
// Replaces every particle by `count` long-lived ones at scale 0.1, spread over the
// display at random, turned at random, moving and spinning as the benchmark's do.
void make_stress_particles(int count);
double sprites_per_second(const Result& r);

// The kind of OpenGL context the opengl back-end and its floor draw on (--gl-context).
const char* gl_context_kind();
// Ends the opengl back-end's lines with the kind of context they were measured on.
void print_gl_context(const char* backend);
// A configuration's line, its bar added to `bars`.
void print_line(const Progress& progress, const char* backend, const char* path, const Result& r, bool with_rate,
                std::vector<Bar>& bars);
// A ratio line; `cpu_ratio` (the same ratio of CPU time per frame) is printed when positive.
void print_ratio(const Progress& progress, const char* backend, const char* what, const char* kind, double ratio,
                 double cpu_ratio = 0.0);
// Milliseconds that computing every tight shape the benchmark holds takes.
double shapes_ms(const atlas::TAtl& atlas);

// Exact draws sampling the nearest texel (the default) or linearly, on the back-end
// that draws now.
void use_nearest_for_exact_draws(bool on);
const char* floor_name(std::int32_t directX);
// The floor beside back-end `directX`, hidden, at the display's size; null, and a line
// on standard error, when it cannot be opened.
std::unique_ptr<Floor> open_floor(std::int32_t directX, const FloorScene& scene);
// One slice of a floor, its window shown over the drawing layer's for the time.
void floor_slice(Result& result, Floor& floor, std::size_t sprites, double seconds, int settle);

}  // namespace bench::measure
