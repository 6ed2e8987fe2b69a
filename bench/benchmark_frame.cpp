/*
 * Fills the particle class's two image tables from one sprite table and runs the frames that use
 * them. Entry i of both tables comes from row i, so a sprite number means the same row on either
 * drawing path. In a frame, control passes from the key tests through emission, update and drawing
 * to the status text, and presenting is a separate call.
 */
#include "bench/benchmark_frame.h"

#include "atlimage/atl_image.h"
#include "bench/dinfo.h"
#include "bench/frame_rate.h"
#include "bench/particles.h"
#include "atlimage/platform/graphics.h"
#include "atlimage/platform/image.h"
#include "platform/random.h"

namespace bench {
namespace {

constexpr std::int32_t particle_life = 500;
constexpr float particle_speed = 0.6f;

void emit_particle() {
    // Two draws, spin first, before the two that Create makes.
    const auto spin = static_cast<float>(gfx::rnd(-1.0, 1.0));
    const auto angle = static_cast<float>(gfx::rnd(0.0, 360.0));
    const auto x = static_cast<float>(gfx::display_width() / 2);
    const auto y = static_cast<float>(gfx::display_height() / 2);
    TPart::Create(particle_life, x, y, angle, particle_speed, spin);
}

}  // namespace

void LoadSeparateImages() {
    for (std::size_t i = 0; i < sprite_table.size(); ++i) {
        const SpriteSetup& s = sprite_table[i];
        TPart::images[i] = gfx::load_anim_image(s.url, s.cellWidth, s.cellHeight, 0, s.cells, -1);
    }
}

void MakeAtlasImages(const std::shared_ptr<atlas::TAtl>& atlas) {
    for (std::size_t i = 0; i < sprite_table.size(); ++i)
        TPart::atlasImages[i] = atlas ? atlas::TAtlImage::Create(atlas, sprite_table[i].group) : nullptr;
}

bool DrawBenchmarkFrame(DisplaySwitches& switches, const KeySource& keyHit, StatusLines& lines) {
    if (keyHit(key_escape)) return false;
    gfx::clear_screen();
    // Emission precedes the F test, so in a frame that changes the display the new particle is
    // still placed by the size read before the change.
    emit_particle();

    // The flip relies on the value being 0 or 1; a 2 would become -1 and then 2 again.
    if (keyHit(key_s)) TPart::singleSurface = 1 - TPart::singleSurface;
    if (keyHit(key_f)) {
        switches.fullScreen = 1 - switches.fullScreen;
        OpenScreen(switches.fullScreen);
    }
    if (keyHit(key_d)) {
        switches.directX = 1 - switches.directX;
        // This sees the fullScreen value as F left it, even when both keys were hit in one frame.
        SelectDriver(switches.directX, switches.fullScreen);
    }
    if (keyHit(key_v)) switches.vWait = 1 - switches.vWait;

    TPart::UpdateAll();
    TPart::DrawAll();

    const std::int32_t fps = FRR::CountFrame();
    lines[0] = "FPS:  " + std::to_string(fps);
    lines[1] = "PART: " + std::to_string(TPart::particleCount);
    lines[2] = "[S]ingle Surface: " + std::to_string(TPart::singleSurface);
    lines[3] = "[F]ullscreen: " + std::to_string(switches.fullScreen);
    lines[4] = "[D]irectX: " + std::to_string(switches.directX);
    lines[5] = "[V]wait: " + std::to_string(switches.vWait);
    // AddLine takes its string by value, so the queue gets copies and the caller's array stays
    // filled.
    for (const std::string& line : lines) dinfo::AddLine(line);
    dinfo::DrawLines();
    return true;
}

void PresentFrame(const DisplaySwitches& switches) { gfx::present(switches.vWait == 1); }

}  // namespace bench
