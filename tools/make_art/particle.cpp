// The glowing particle: a white-hot core in a cyan glow with a violet haze,
// crossed by a four-pointed twinkle. Over the eight frames the glow pulses and
// the twinkle turns by a quarter turn, so the loop closes without a jump.
#include <array>
#include <cmath>

#include "draw.h"
#include "sprites.h"

namespace art {
namespace {

constexpr float kPi = 3.14159265358979f;

struct Stop {
    float at;
    float r, g, b;
};

// Colour by glow intensity: violet haze, blue, cyan, white core.
constexpr std::array<Stop, 5> kGlowColours{{
    {0.00f, 110, 40, 200},
    {0.25f, 70, 110, 255},
    {0.50f, 60, 200, 255},
    {0.75f, 170, 240, 255},
    {1.00f, 255, 255, 255},
}};

void glow_colour(float t, float& r, float& g, float& b) {
    t = clamp01(t);
    for (std::size_t i = 1; i < kGlowColours.size(); ++i) {
        const Stop& lo = kGlowColours[i - 1];
        const Stop& hi = kGlowColours[i];
        if (t <= hi.at) {
            const float k = (t - lo.at) / (hi.at - lo.at);
            r = lo.r + (hi.r - lo.r) * k;
            g = lo.g + (hi.g - lo.g) * k;
            b = lo.b + (hi.b - lo.b) * k;
            return;
        }
    }
    r = g = b = 255;
}

// Brightness of one spike of length `len` pointing along `angle`, at offset (dx, dy).
float spike(float dx, float dy, float angle, float len, float width) {
    const float along = dx * std::cos(angle) + dy * std::sin(angle);
    const float across = -dx * std::sin(angle) + dy * std::cos(angle);
    const float a = std::abs(along);
    if (a >= len) return 0.0f;
    const float w = width * (1.0f - a / len) + 0.35f;
    return std::exp(-(across * across) / (w * w)) * std::pow(1.0f - a / len, 1.6f);
}

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); }

}  // namespace

Canvas draw_particle_sheet() {
    Canvas sheet(kParticleCell, kParticleCell * kParticleFrames);
    constexpr float kCentre = kParticleCell / 2.0f;
    for (int frame = 0; frame < kParticleFrames; ++frame) {
        const float phase = 2.0f * kPi * static_cast<float>(frame) / kParticleFrames;
        const float pulse = 0.5f - 0.5f * std::cos(phase);  // 0 at frame 0, 1 at frame 4
        const float twist = static_cast<float>(frame) * (kPi / 2.0f) / kParticleFrames;
        const float core_r = 2.6f + 1.4f * pulse;
        const float halo_r = 5.5f + 2.5f * pulse;
        const float main_len = 22.0f + 7.0f * pulse;
        const float minor_len = 13.0f - 4.0f * pulse;  // the diagonal twinkle breathes against the main one
        for (int y = 0; y < kParticleCell; ++y) {
            for (int x = 0; x < kParticleCell; ++x) {
                const float dx = static_cast<float>(x) + 0.5f - kCentre;
                const float dy = static_cast<float>(y) + 0.5f - kCentre;
                const float d = std::sqrt(dx * dx + dy * dy);
                const float haze = 0.6f * std::exp(-d / halo_r) + 0.22f * std::exp(-(d * d) / 150.0f);
                float glow = std::exp(-(d * d) / (core_r * core_r)) + haze * (1.0f - smoothstep(8.0f, 30.0f, d));
                float star = 0.0f;
                for (int k = 0; k < 2; ++k) {
                    star += spike(dx, dy, twist + static_cast<float>(k) * kPi / 2.0f, main_len, 1.4f);
                    star += 0.7f * spike(dx, dy, twist + kPi / 4.0f + static_cast<float>(k) * kPi / 2.0f, minor_len, 1.0f);
                }
                glow += 0.75f * star;
                // Fade out well inside the cell so the glow is never cut off.
                glow *= 1.0f - smoothstep(26.0f, 31.5f, d);
                const float alpha = clamp01(1.25f * std::pow(clamp01(glow), 0.8f));
                if (alpha * 255.0f < 0.5f) continue;
                float r, g, b;
                glow_colour(glow * 0.95f, r, g, b);
                sheet.set(x, frame * kParticleCell + y, {to_byte(r), to_byte(g), to_byte(b), to_byte(alpha * 255.0f)});
            }
        }
    }
    return sheet;
}

}  // namespace art
