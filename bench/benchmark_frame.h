// The benchmark frame and its sprite set-up.
//
// Seven sprites are loaded twice: as separate multi-frame images (TPart::images) and
// as atlas images of the one embedded atlas (TPart::atlasImages). Every frame emits
// one particle at the display centre, lets S flip the drawing path and F/D/V the
// display switches, updates and draws the particles, counts the frame and draws six
// status lines under the memory line.
#pragma once

#include "atlimage/atl.h"
#include "bench/display.h"
#include "atlimage/platform/keyboard.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace bench {

struct SpriteSetup {
    const char* url;     // separate image
    int cellWidth;
    int cellHeight;
    int cells;
    const char* group;   // atlas group
};

// Index = sprite number.
inline constexpr std::array<SpriteSetup, 7> sprite_table{{
    {"incbin::nGFX/mother.helmet.png", 98, 78, 3, "mother.helmet_2"},
    {"incbin::nGFX/part.png", 64, 64, 8, "part_2"},
    {"incbin::nGFX/testa.png", 64, 64, 1, "testa"},
    {"incbin::nGFX/aliensc1.5.png", 32, 16, 3, "aliensc1.5_2"},
    {"incbin::nGFX/saucer.5.png", 32, 14, 1, "saucer.5"},
    {"incbin::nGFX/alienshots.5.png", 16, 8, 4, "alienshots.5_2"},
    {"incbin::nGFX/alienMGUN.5.png", 4, 12, 1, "alienMGUN.5"},
}};

inline constexpr char atlas_url[] = "incbin::nGFX/atlone.atl";

// Virtual-key codes the frame asks about: 27 Escape, 70 F, 68 D, 86 V, 83 S.
inline constexpr int key_escape = gfx::vk_escape;
inline constexpr int key_f = gfx::vk_f;
inline constexpr int key_d = gfx::vk_d;
inline constexpr int key_v = gfx::vk_v;
inline constexpr int key_s = gfx::vk_s;
static_assert(key_escape == 27 && key_f == 70 && key_d == 68 && key_v == 86 && key_s == 83);

// Where key hits come from: true when `vk` was hit since it was last asked about.
using KeySource = std::function<bool(int vk)>;

// The six status lines of a frame, in drawing order.
using StatusLines = std::array<std::string, 6>;

// Loads the seven separate images into TPart::images (first cell 0, flags -1).
void LoadSeparateImages();
// Makes the seven atlas images of `atlas` into TPart::atlasImages (empty entries
// when there is no atlas: particles then draw nothing on the atlas path).
void MakeAtlasImages(const std::shared_ptr<atlas::TAtl>& atlas);

// Frame steps 1 to 9: Escape test, clear, emit one particle, S, F, D, V, update and
// draw the particles, count the frame, queue and draw the status lines (also copied
// into `lines`). Returns false when Escape was hit: that frame then does nothing else.
// The caller presents the frame (PresentFrame) when this returns true.
bool DrawBenchmarkFrame(DisplaySwitches& switches, const KeySource& keyHit, StatusLines& lines);

// Frame step 10: presents, waiting for the vertical blank when vWait is 1.
void PresentFrame(const DisplaySwitches& switches);

}  // namespace bench
