// The face: a cheerful round head with copper hair, green eyes and a big smile,
// head and shoulders in a 64x64 cell. Every shape is evaluated on a 4x4 grid
// of samples per pixel, so the edges get real partial alpha.
#include <array>
#include <cmath>

#include "draw.h"
#include "sprites.h"

namespace art {
namespace {

struct Colour {
    float r = 0, g = 0, b = 0, a = 0;  // straight alpha
};

Colour rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }

Colour lerp(Colour p, Colour q, float t) {
    t = clamp01(t);
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

// Normalised ellipse radius: below 1 inside.
float ell(float x, float y, float cx, float cy, float rx, float ry) {
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return std::sqrt(dx * dx + dy * dy);
}

// Distance from (x, y) to the segment from (ax, ay) to (bx, by).
float segment_distance(float x, float y, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay;
    const float t = clamp01(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy));
    const float dx = x - ax - t * vx, dy = y - ay - t * vy;
    return std::sqrt(dx * dx + dy * dy);
}

const Colour kSkinLight = rgb(255, 222, 190), kSkinMid = rgb(240, 184, 146), kSkinDark = rgb(196, 128, 100);
const Colour kSkinLine = rgb(140, 72, 60);
const Colour kHairDark = rgb(120, 40, 22), kHairMid = rgb(210, 92, 38), kHairLight = rgb(255, 168, 80);
const Colour kShirt = rgb(40, 150, 170), kShirtDark = rgb(24, 88, 120), kShirtLight = rgb(110, 210, 220);

constexpr float kHeadX = 32.0f, kHeadY = 31.0f, kHeadRx = 19.0f, kHeadRy = 21.5f;

Colour shade(Colour dark, Colour mid, Colour light, float level) {
    return level < 0.5f ? lerp(dark, mid, level * 2.0f) : lerp(mid, light, level * 2.0f - 1.0f);
}

Colour hair_colour(float x, float y) {
    const float l = sphere_light((x - kHeadX) / 24.0f, (y - 26.0f) / 24.0f, 0.1f);
    // Strands: gentle stripes that curve with the head.
    const float strands = 0.08f * std::sin((x - kHeadX) * 1.3f + (y - 10.0f) * 0.25f);
    Colour c = shade(kHairDark, kHairMid, kHairLight, l + strands);
    // A glossy band across the crown.
    const float band = ell(x, y, 30.0f, 27.0f, 17.0f, 15.5f);
    if (band > 0.93f && band < 1.02f && y < 20.0f && x < 38.0f) c = lerp(c, rgb(255, 220, 160), 0.7f);
    return c;
}

bool in_fringe(float x, float y) {
    if (ell(x, y, kHeadX, 24.0f, 21.0f, 17.0f) >= 1.0f) return false;
    // Scalloped lower edge: three locks swept to the side.
    const float t = (x - 12.0f) / 40.0f;
    const float wave = 3.2f * std::abs(std::sin(t * 3.0f * 3.14159265f + 0.4f));
    const float edge = 20.0f + 5.0f * (1.0f - std::abs(x - 30.0f) / 22.0f) - wave;
    return y < edge;
}

Colour eye(float x, float y, float cx, float cy, Colour under) {
    const float e = ell(x, y, cx, cy, 4.6f, 5.4f);
    Colour c = under;
    // Upper lid line with a small flick at the outer corner.
    const float lid = ell(x, y, cx, cy + 0.4f, 5.4f, 6.2f);
    if (lid < 1.0f && y < cy - 0.8f) c = rgb(60, 30, 30);
    if (e >= 1.0f) return c;
    c = e > 0.86f ? rgb(110, 70, 70) : rgb(250, 250, 255);
    const float ix = cx + 0.6f, iy = cy + 0.6f;
    const float ir = std::sqrt((x - ix) * (x - ix) + (y - iy) * (y - iy));
    if (ir < 3.4f) {
        c = lerp(rgb(40, 150, 110), rgb(120, 220, 150), (y - iy + 3.4f) / 6.8f);
        if (ir > 2.8f) c = rgb(26, 80, 60);
        if (ir < 1.7f) c = rgb(18, 20, 30);
    }
    if (e < 1.0f && y < cy - 3.0f) c = lerp(c, rgb(120, 90, 100), 0.35f);  // lid shadow
    if (std::hypot(x - (cx - 0.6f), y - (cy - 1.0f)) < 1.2f) c = rgb(255, 255, 255);
    if (std::hypot(x - (cx + 1.9f), y - (cy + 2.1f)) < 0.6f) c = rgb(230, 245, 255);
    return c;
}

Colour sample(float x, float y) {
    Colour c{};
    // Shoulders and collar.
    if (ell(x, y, kHeadX, 74.0f, 27.0f, 17.0f) < 1.0f) {
        const float l = sphere_light((x - kHeadX) / 27.0f, (y - 74.0f) / 17.0f, 0.2f);
        c = shade(kShirtDark, kShirt, kShirtLight, l);
        if (std::abs(x - kHeadX) < 7.5f - (y - 56.0f) * 0.9f && y > 56.0f) c = rgb(250, 240, 230);  // collar
    }
    // Hair behind the head, falling to the jaw.
    if (ell(x, y, kHeadX, 29.0f, 24.0f, 22.0f) < 1.0f && y < 44.0f) c = hair_colour(x, y);
    // Neck.
    if (std::abs(x - kHeadX) < 6.5f && y > 44.0f && y < 60.0f) {
        c = lerp(kSkinDark, kSkinMid, 0.3f + (x - kHeadX + 6.5f) / 26.0f);
        if (y < 51.0f) c = lerp(c, kSkinDark, 0.5f);  // under the chin
    }
    // Ears.
    for (float side : {-1.0f, 1.0f}) {
        const float ex = kHeadX + side * 18.5f;
        const float e = ell(x, y, ex, 33.0f, 3.4f, 4.6f);
        if (e < 1.0f) c = e > 0.75f ? kSkinLine : lerp(kSkinMid, kSkinDark, 1.0f - e);
    }
    // Head.
    const float h = ell(x, y, kHeadX, kHeadY, kHeadRx, kHeadRy);
    if (h < 1.0f) {
        const float l = sphere_light((x - kHeadX) / kHeadRx, (y - kHeadY) / kHeadRy, 0.35f);
        c = shade(kSkinDark, kSkinMid, kSkinLight, l);
        if (h > 0.955f) c = kSkinLine;
        // Blush.
        for (float side : {-1.0f, 1.0f})
            if (ell(x, y, kHeadX + side * 10.5f, 40.5f, 4.2f, 2.6f) < 1.0f)
                c = lerp(c, rgb(255, 120, 130), 0.45f);
        // Eyebrows.
        for (float side : {-1.0f, 1.0f})
            if (std::min(segment_distance(x, y, kHeadX + side * 3.5f, 23.6f, kHeadX + side * 8.0f, 22.4f),
                         segment_distance(x, y, kHeadX + side * 8.0f, 22.4f, kHeadX + side * 12.0f, 24.0f)) < 1.1f)
                c = kHairDark;
        c = eye(x, y, kHeadX - 7.5f, 32.0f, c);
        c = eye(x, y, kHeadX + 7.5f, 32.0f, c);
        // Nose: a soft shadow on the right and a highlight on the left.
        if (ell(x, y, kHeadX + 0.8f, 39.0f, 2.0f, 1.5f) < 1.0f) c = lerp(c, kSkinDark, 0.6f);
        if (std::hypot(x - (kHeadX - 0.8f), y - 37.8f) < 0.9f) c = lerp(c, rgb(255, 245, 235), 0.8f);
        // Open smile with teeth and tongue.
        const float m = ell(x, y, kHeadX, 42.5f, 7.5f, 6.5f);
        if (m < 1.0f && y > 43.5f) {
            c = rgb(110, 28, 40);
            if (y < 45.4f) c = rgb(252, 248, 240);
            if (std::hypot(x - kHeadX, y - 50.5f) < 3.6f) c = rgb(236, 104, 114);
            if (m > 0.88f) c = rgb(150, 50, 55);
        }
        if (m < 1.0f && y > 42.7f && y <= 43.5f) c = rgb(150, 50, 55);
        // Fringe over the forehead.
        if (in_fringe(x, y)) {
            c = hair_colour(x, y);
            if (!in_fringe(x, y + 1.0f)) c = lerp(c, kHairDark, 0.5f);
        }
    } else if (in_fringe(x, y)) {
        c = hair_colour(x, y);
    }
    return c;
}

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); }

}  // namespace

Canvas draw_face() {
    constexpr int kGrid = 4;
    Canvas out(kFaceSize, kFaceSize);
    for (int y = 0; y < kFaceSize; ++y) {
        for (int x = 0; x < kFaceSize; ++x) {
            float r = 0, g = 0, b = 0, a = 0;  // premultiplied sums
            for (int j = 0; j < kGrid; ++j) {
                for (int i = 0; i < kGrid; ++i) {
                    const Colour s = sample(static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / kGrid,
                                            static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / kGrid);
                    r += s.r * s.a;
                    g += s.g * s.a;
                    b += s.b * s.a;
                    a += s.a;
                }
            }
            if (a <= 0.0f) continue;
            out.set(x, y, {to_byte(r / a), to_byte(g / a), to_byte(b / a), to_byte(a * 255.0f / (kGrid * kGrid))});
        }
    }
    return out;
}

}  // namespace art
