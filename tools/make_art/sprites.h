// The sprite painters. Each returns a whole sheet, cells side by side (or top
// to bottom for the particle), with transparent pixels as kClear.
#pragma once

#include "canvas.h"

namespace art {

inline constexpr int kMotherCellW = 98, kMotherCellH = 78, kMotherFrames = 3;
inline constexpr int kParticleCell = 64, kParticleFrames = 8;
inline constexpr int kFaceSize = 64;
inline constexpr int kAlienCellW = 32, kAlienCellH = 16, kAlienFrames = 3;
inline constexpr int kSaucerW = 32, kSaucerH = 14;
inline constexpr int kShotCellW = 16, kShotCellH = 8, kShotFrames = 4;
inline constexpr int kBulletW = 4, kBulletH = 12;

Canvas draw_mothership_sheet();   // helmeted mothership, lights blinking
Canvas draw_particle_sheet();     // soft glowing particle, pulsing and twinkling
Canvas draw_face();               // a face, real alpha edges
Canvas draw_alien_sheet();        // walking alien
Canvas draw_saucer();             // flying saucer
Canvas draw_alien_shot_sheet();   // flickering plasma shot
Canvas draw_gun_bullet();         // small tracer bullet

}  // namespace art
