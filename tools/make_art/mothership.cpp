// The helmeted mothership: a wide steel saucer carrying a bronze crested
// helmet with glowing eyes. Frames differ in the chasing rim lights, the eye
// glow and the thruster flames.
#include <array>
#include <cmath>

#include "draw.h"
#include "sprites.h"

namespace art {
namespace {

const Ramp kSteel{opaque(22, 26, 44),    opaque(40, 48, 78),    opaque(62, 76, 112), opaque(92, 110, 148),
                  opaque(130, 150, 186), opaque(176, 194, 222), opaque(225, 235, 250)};
const Ramp kBronze{opaque(54, 26, 20),   opaque(100, 50, 26),   opaque(150, 84, 34), opaque(196, 124, 48),
                   opaque(230, 168, 76), opaque(250, 212, 130), opaque(255, 246, 210)};
const Ramp kCrest{opaque(70, 12, 28),   opaque(128, 22, 40),   opaque(182, 40, 48),
                  opaque(226, 70, 62),  opaque(250, 128, 100), opaque(255, 190, 160)};
const Ramp kFlame{opaque(110, 24, 60),  opaque(190, 50, 40),   opaque(240, 110, 30),
                  opaque(255, 180, 50), opaque(255, 235, 140), opaque(255, 255, 230)};
const Ramp kEyeGlow{opaque(26, 16, 40),    opaque(24, 60, 96),    opaque(30, 110, 170),
                    opaque(50, 180, 230),  opaque(140, 230, 255), opaque(230, 252, 255)};
constexpr Rgba kInterior = opaque(26, 16, 40);
constexpr Rgba kWindow = opaque(255, 210, 120);

constexpr float kCx = 49.0f;  // the picture is symmetric about this line

// Hull: a flattened disc seen slightly from above.
constexpr float kHullCy = 50.0f, kHullRx = 48.5f, kHullRy = 10.5f;
// Belly under the hull, carrying the thrusters.
constexpr float kBellyCy = 58.0f, kBellyRx = 31.0f, kBellyRy = 8.0f;
// Helmet dome and the crest arching over it.
constexpr float kHelmCy = 35.0f, kHelmRx = 22.5f, kHelmRy = 24.0f;
constexpr float kCrestCy = 33.0f, kCrestRx = 26.0f, kCrestRy = 30.5f;

constexpr std::array<float, 3> kThrusterX{36.0f, 49.0f, 62.0f};
constexpr float kNozzleTop = 62.0f, kFlameTop = 67.0f;

float ellipse(float px, float py, float cx, float cy, float rx, float ry) {
    const float dx = (px - cx) / rx, dy = (py - cy) / ry;
    return dx * dx + dy * dy;
}

// y of the front edge of the hull rim (where the top surface meets the side).
float rim_y(float px) {
    const float u = (px - kCx) / kHullRx;
    return kHullCy + 3.0f * std::sqrt(std::max(0.0f, 1.0f - u * u));
}

// y where the helmet meets the hull top, in front.
float helmet_base_y(float px) {
    const float u = (px - kCx) / kHelmRx;
    return 46.0f + 4.0f * std::sqrt(std::max(0.0f, 1.0f - u * u));
}

struct Opening {
    bool inside = false;
    float glow = 0.0f;  // eye glow level, 0 outside the eyes
    float depth = 0.0f; // 0 at the upper lip, growing downwards
};

// The T-shaped face opening of the helmet: two slanted eye holes and a slot
// below the nose guard.
Opening face_opening(float px, float py, int frame) {
    static constexpr std::array<float, kMotherFrames> kGlowSize{1.0f, 1.3f, 0.75f};
    static constexpr std::array<float, kMotherFrames> kGlowGain{1.0f, 1.15f, 0.7f};
    const float ax = std::abs(px - kCx);
    Opening o;
    const float u = ax - 9.5f;
    const float v = py - (30.5f - 0.22f * u);
    if (ax > 2.5f && (u / 7.5f) * (u / 7.5f) + (v / 3.3f) * (v / 3.3f) < 1.0f) {
        o.inside = true;
        o.depth = v + 3.3f;
        const float s = kGlowSize[frame];
        const float g = std::exp(-(u * u) / (14.0f * s * s) - (v * v) / (3.0f * s * s));
        o.glow = kGlowGain[frame] * g;
        return o;
    }
    if (ax < 2.2f && py > 36.0f && py < helmet_base_y(px)) {
        o.inside = true;
        o.depth = py - 36.0f;
    }
    return o;
}

void paint_flames(Canvas& cell, int frame) {
    static constexpr std::array<std::array<float, 3>, kMotherFrames> kLength{
        {{7.0f, 10.5f, 6.0f}, {5.5f, 8.5f, 8.0f}, {8.0f, 11.0f, 5.0f}}};
    for (int y = static_cast<int>(kFlameTop); y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            for (std::size_t i = 0; i < kThrusterX.size(); ++i) {
                const float len = kLength[frame][i];
                const float t = (py - kFlameTop) / len;
                if (t >= 1.0f) continue;
                const float wobble = 0.6f * std::sin(py * 1.7f + static_cast<float>(frame * 3 + i) * 2.1f) * t;
                const float half = (i == 1 ? 3.4f : 2.8f) * std::pow(1.0f - t, 0.6f);
                const float dx = (px - kThrusterX[i] - wobble) / half;
                if (std::abs(dx) >= 1.0f) continue;
                cell.set(x, y, kFlame.pick((1.0f - t) * (1.0f - 0.7f * dx * dx) * 1.1f, x, y));
            }
        }
    }
}

void paint_belly(Canvas& cell) {
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            if (ellipse(px, py, kCx, kBellyCy, kBellyRx, kBellyRy) < 1.0f) {
                const float level = 0.75f * sphere_light((px - kCx) / kBellyRx, (py - kBellyCy) / kBellyRy * 0.5f, 0.2f);
                cell.set(x, y, kSteel.pick(level * 0.7f, x, y));
            }
            // Thruster nozzles, widening downwards, glowing at the mouth.
            for (float tx : kThrusterX) {
                const float half = 2.5f + 0.35f * (py - kNozzleTop);
                if (py < kNozzleTop || py > kFlameTop || std::abs(px - tx) > half) continue;
                const float side = (px - tx) / half;
                Rgba c = kSteel.pick(0.45f - 0.3f * side, x, y);
                if (py > kFlameTop - 1.0f) c = kFlame[std::abs(side) < 0.6f ? 4 : 2];
                cell.set(x, y, c);
            }
        }
    }
    // A row of lit windows along the belly.
    for (int i = -3; i <= 3; ++i) {
        const int x = static_cast<int>(kCx) + i * 7 - 1;
        cell.set(x, 56, kWindow);
        cell.set(x + 1, 56, mix(kWindow, opaque(255, 255, 255), 0.5f));
    }
}

void paint_hull(Canvas& cell, int frame) {
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            if (ellipse(px, py, kCx, kHullCy, kHullRx, kHullRy) >= 1.0f) continue;
            const float rim = rim_y(px);
            const float nx = (px - kCx) / kHullRx;
            Rgba c;
            if (py < rim - 1.0f) {
                // Top surface: lit from the upper left, darker in the helmet's shadow.
                const float ny = (py - kHullCy) / kHullRy;
                float level = 0.12f + 0.68f * sphere_light(nx, ny * 0.6f - 0.3f, 0.25f);
                // A raised ring round the helmet: lit on its far side, shadowed on the near side.
                const float ring = std::sqrt(ellipse(px, py, kCx, 48.0f, 40.0f, 5.2f));
                if (ring > 0.95f && ring < 1.05f) level += py < 48.0f ? 0.25f : -0.3f;
                const float base = helmet_base_y(px);
                const float near_helmet = std::abs(px - kCx) < kHelmRx + 3.0f ? std::max(0.0f, 1.0f - std::abs(py - base - 1.0f) / 3.0f) : 0.0f;
                level -= 0.35f * near_helmet;
                // Panel seams radiating from the centre of the disc.
                const float u = (px - kCx) / kHullRx, w = (py - 47.0f) / kHullRy;
                for (int k = 1; k < 8; ++k) {
                    const float a = static_cast<float>(k) * 3.14159265f / 8.0f;
                    if (std::abs(u * std::sin(a) + w * std::cos(a)) * 30.0f < 0.6f && w > 0.0f) level -= 0.3f;
                }
                c = kSteel.pick(level, x, y);
            } else if (py < rim + 1.0f) {
                c = kSteel[py < rim ? 6 : 4];  // bright rim band
            } else {
                c = kSteel.pick(0.25f + 0.2f * (1.0f - std::abs(nx)), x, y);
            }
            cell.set(x, y, c);
        }
    }
    // Rim lights: every third one is lit, and the lit set moves each frame.
    static const std::array<Rgba, 3> kLightColour{opaque(255, 214, 60), opaque(255, 80, 200), opaque(90, 255, 140)};
    for (int i = 0; i < 9; ++i) {
        const float lx = kCx + static_cast<float>(i - 4) * 10.5f;
        const int x = static_cast<int>(std::floor(lx));
        const int y = static_cast<int>(std::floor(rim_y(lx)));
        const Rgba colour = kLightColour[i % 3];
        const bool lit = (i + frame) % 3 == 0;
        const Rgba dark = opaque(20, 20, 30);
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const int ring = std::abs(dx) + std::abs(dy);
                if (ring == 0)
                    cell.set(x, y, lit ? mix(colour, opaque(255, 255, 255), 0.75f) : mix(colour, dark, 0.45f));
                else if (ring == 1)
                    cell.set(x + dx, y + dy, lit ? colour : mix(colour, dark, 0.7f));
                else if (ring == 2 && lit && std::abs(dx) < 2 && std::abs(dy) < 2)
                    cell.set(x + dx, y + dy, mix(colour, dark, 0.35f));
                else if (ring == 2 && lit)
                    cell.set(x + dx, y + dy, mix(colour, dark, 0.55f));
            }
        }
    }
}

void paint_helmet(Canvas& cell, int frame) {
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float e = ellipse(px, py, kCx, kHelmCy, kHelmRx, kHelmRy);
            if (e < 1.0f && py < helmet_base_y(px)) {
                const Opening o = face_opening(px, py, frame);
                if (o.inside) {
                    if (o.glow > 0.08f)
                        cell.set(x, y, kEyeGlow.pick(o.glow, x, y));
                    else
                        cell.set(x, y, o.depth < 1.0f ? kEyeGlow[0] : mix(kInterior, opaque(60, 30, 80), 0.0f));
                    continue;
                }
                const float nx = (px - kCx) / kHelmRx, ny = (py - kHelmCy) / kHelmRy;
                float level = 0.05f + 0.85f * std::pow(sphere_light(nx, ny, 0.05f), 1.4f);
                // A darker band of reflected sky across the middle of the dome.
                level -= 0.12f * std::exp(-(ny + 0.05f) * (ny + 0.05f) * 60.0f);
                // Glint on the upper left of the dome.
                const float gx = nx + 0.38f, gy = ny + 0.5f;
                level += 0.55f * std::exp(-(gx * gx + gy * gy) * 40.0f);
                // Lips around the opening: the lower edges catch the light.
                if (face_opening(px, py - 1.0f, frame).inside) level += 0.3f;
                if (face_opening(px, py + 1.0f, frame).inside) level -= 0.35f;
                if (e > 0.9f) level -= 0.25f;  // darker silhouette edge
                // A collar band where the helmet sits on the hull.
                const float above_base = helmet_base_y(px) - py;
                if (above_base < 3.0f) level = above_base < 1.0f ? level * 0.5f : level * 0.8f + 0.05f;
                else if (above_base < 4.0f) level += 0.25f;
                cell.set(x, y, kBronze.pick(level, x, y));
                continue;
            }
            // The transverse crest above the dome.
            if (e >= 1.0f && ellipse(px, py, kCx, kCrestCy, kCrestRx, kCrestRy) < 1.0f && py < 24.0f) {
                const float angle = std::atan2(py - kHelmCy, px - kCx);
                const float bristle = 0.14f * std::sin(angle * 48.0f);
                const float side = -(px - kCx) / kCrestRx * 0.25f;
                const float height = (24.0f - py) / 21.0f;
                const float level = 0.35f + 0.35f * height + side + bristle;
                cell.set(x, y, kCrest.pick(level, x, y));
            }
        }
    }
}

}  // namespace

Canvas draw_mothership_sheet() {
    Canvas sheet(kMotherCellW * kMotherFrames, kMotherCellH);
    for (int frame = 0; frame < kMotherFrames; ++frame) {
        Canvas cell(kMotherCellW, kMotherCellH);
        paint_flames(cell, frame);
        paint_belly(cell);
        paint_hull(cell, frame);
        paint_helmet(cell, frame);
        sheet.paste(cell, frame * kMotherCellW, 0);
    }
    return sheet;
}

}  // namespace art
