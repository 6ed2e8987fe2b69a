// Helpers shared by the benchmark's test suites: putting the program's static state
// back to its start values, a scripted clock, and a recording display with the real
// embedded sprites loaded.
#pragma once

#include "atlimage/atl.h"
#include "atlimage/atl_image.h"
#include "bench/benchmark_frame.h"
#include "bench/dinfo.h"
#include "bench/embedded_assets.h"
#include "bench/frame_rate.h"
#include "bench/particles.h"
#include "atlimage/platform/graphics.h"
#include "atlimage/platform/image_font.h"
#include "atlimage/platform/keyboard.h"
#include "tests/support/recording_backend.h"
#include "platform/timer.h"

#include <cstdint>
#include <memory>
#include <ostream>

namespace bench_test {

// Removes every particle and puts the particle counter back to 0.
inline void clear_particles() {
    while (!bench::TPart::particles.empty()) bench::TPart::particles.front().Remove();
    bench::TPart::particleCount = 0;
}

// A clock the test sets; FRR reads it through FRR::timer.
inline std::int32_t fake_now = 0;
inline std::int32_t fake_timer() { return fake_now; }

// FRR's state at program start, with the fake clock installed (or the real one).
inline void reset_frr(bool fake_clock = true) {
    using bench::FRR;
    FRR::timer = fake_clock ? fake_timer : gfx::millisecs;
    FRR::frameCount = FRR::frameWindowStart = FRR::framesPerSecond = 0;
    FRR::tickCount = FRR::tickWindowStart = FRR::ticksPerSecond = 0;
    FRR::ticksThisFrame = 0;
    FRR::tickSamples.fill(0);
    FRR::sampleIndex = 0;
    FRR::rate = 20.0;
    FRR::lastTime = FRR::currentStep = FRR::previousStep = 0.0;
}

inline void reset_dinfo() {
    bench::dinfo::stateStack.clear();
    bench::dinfo::infoLines.clear();
    bench::dinfo::peakMemory = 0;
}

// The benchmark's static state as the program starts it, for a test about to run
// frames: no particles, FRR on the fake clock, nothing queued, separate path, no keys.
inline void reset_program_state() {
    clear_particles();
    reset_frr();
    reset_dinfo();
    bench::TPart::singleSurface = 0;
    gfx::flush_keys();
}

// Undoes what a test's frames left behind: its particles, and the fake clock.
inline void release_program_state() {
    clear_particles();
    reset_frr(/*fake_clock=*/false);
}

// Selects a recording back-end, opens a display of the given size and returns the
// back-end (owned by the drawing layer until the next select_backend).
inline gfx::RecordingBackend* open_recording_display(int width = 800, int height = 600, bool record_quads = true) {
    auto backend = std::make_unique<gfx::RecordingBackend>(gfx::FrameKind::opengl, record_quads);
    gfx::RecordingBackend* raw = backend.get();
    gfx::select_backend(gfx::recording_opener(std::move(backend)));
    gfx::open_display(width, height);
    return raw;
}

// Loads the seven sprites both ways from the embedded files, as start-up does, with
// centre handles on. Returns the atlas.
inline std::shared_ptr<atlas::TAtl> load_sprites() {
    bench::RegisterEmbeddedFiles();
    gfx::set_auto_mid_handle(true);
    bench::LoadSeparateImages();
    auto atlas = atlas::TAtl::Load(bench::atlas_url, -1);
    bench::MakeAtlasImages(atlas);
    return atlas;
}

// All twelve items of the drawing state, read through the getters.
struct State {
    float alpha;
    int blend;
    int clear[3];
    int rgb[3];
    float handle[2];
    std::shared_ptr<gfx::ImageFont> font;
    float line_width;
    int mask[3];
    float origin[2];
    float rotation;
    float scale[2];
    int viewport[4];
    bool operator==(const State&) const = default;
};

inline void PrintTo(const State& s, std::ostream* os) {
    *os << "alpha " << s.alpha << " blend " << s.blend << " clear " << s.clear[0] << "," << s.clear[1] << ","
        << s.clear[2] << " colour " << s.rgb[0] << "," << s.rgb[1] << "," << s.rgb[2] << " handle " << s.handle[0]
        << "," << s.handle[1] << " font " << s.font.get() << " line " << s.line_width << " mask " << s.mask[0] << ","
        << s.mask[1] << "," << s.mask[2] << " origin " << s.origin[0] << "," << s.origin[1] << " rotation "
        << s.rotation << " scale " << s.scale[0] << "," << s.scale[1] << " viewport " << s.viewport[0] << ","
        << s.viewport[1] << "," << s.viewport[2] << "," << s.viewport[3];
}

inline State read_state() {
    State s{};
    s.alpha = gfx::get_alpha();
    s.blend = gfx::get_blend();
    gfx::get_clear_colour(s.clear[0], s.clear[1], s.clear[2]);
    gfx::get_colour(s.rgb[0], s.rgb[1], s.rgb[2]);
    gfx::get_handle(s.handle[0], s.handle[1]);
    s.font = gfx::get_image_font();
    s.line_width = gfx::get_line_width();
    gfx::get_mask_colour(s.mask[0], s.mask[1], s.mask[2]);
    gfx::get_origin(s.origin[0], s.origin[1]);
    s.rotation = gfx::get_rotation();
    gfx::get_scale(s.scale[0], s.scale[1]);
    gfx::get_viewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    return s;
}

inline void apply_state(const State& s) {
    gfx::set_alpha(s.alpha);
    gfx::set_blend(s.blend);
    gfx::set_clear_colour(s.clear[0], s.clear[1], s.clear[2]);
    gfx::set_colour(s.rgb[0], s.rgb[1], s.rgb[2]);
    gfx::set_handle(s.handle[0], s.handle[1]);
    gfx::set_image_font(s.font);
    gfx::set_line_width(s.line_width);
    gfx::set_mask_colour(s.mask[0], s.mask[1], s.mask[2]);
    gfx::set_origin(s.origin[0], s.origin[1]);
    gfx::set_rotation(s.rotation);
    gfx::set_scale(s.scale[0], s.scale[1]);
    gfx::set_viewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
}

}  // namespace bench_test
